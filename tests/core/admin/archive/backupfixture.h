#pragma once

#include "core/session/logon.h"
#include "core/session/mainformdati.h"
#include "platform/fb/database.h"
#include "platform/registry.h"
#include "tests/support/child.h"
#include "tests/support/sqltestdoor.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <zip.h>

namespace testsupport {

// One entry of a ZIP archive as libzip reads it back.
struct ZipEntry
{
    QString name;
    int method = -1;
    QByteArray data;
};

inline QList<ZipEntry> readZip(const QString &path)
{
    QList<ZipEntry> entries;
    int error = 0;
    zip_t *archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        ZipEntry entry{QString::fromUtf8(st.name), int(st.comp_method), QByteArray()};
        entry.data.resize(qsizetype(st.size));
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(file, entry.data.data(), st.size);
        zip_fclose(file);
        entries << entry;
    }
    zip_discard(archive);
    return entries;
}

// Every row of a table as text, ordered by its first column.
inline QStringList tableRows(fb::Transaction &tran, const QString &table, const QString &order)
{
    QStringList rows;
    fb::Query q(tran, fb::Sql("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + order);
    for (const fb::Query &row : q.rows()) {
        QStringList values;
        for (int i = 0; i < row.fieldCount(); ++i)
            values << (row.field(i).isNull() ? QStringLiteral("<null>") : row.field(i).asString());
        rows << values.join(u'|');
    }
    return rows;
}

// Logs on to the database at `path` as a new office would: the built-in administrator of a
// database without users.
inline void expectLogOn(const QString &path)
{
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\OSTRELM\\Corvantis\\Bazes"), true));
        reg.writeString(QStringLiteral("Atjaunotā"), path);
    }
    core::TMainFormDati session;
    core::LogonService logon(session);
    logon.ensureDefaultRows = [&session] {
        fb::Query q(session.CORVANTIS_DB_TRAN,
                    fb::Sql("UPDATE OR INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (1, 'Nav "
                            "noteikts') MATCHING (ISN)"));
        q.exec();
    };
    logon.load();
    const qsizetype index = logon.choices().databasePaths.indexOf(path);
    ASSERT_GE(index, 0);
    const auto rejection = logon.logOn(int(index), QStringLiteral("KELDU"), QString());
    EXPECT_FALSE(rejection) << (rejection ? rejection->message.toStdString() : std::string());
    EXPECT_EQ(session.CurrentUserName, QStringLiteral("KELDU"));
    core::endSession(session);
}

// With CORVANTIS_SHOT_DIR set, the window as its user sees it goes there as a PNG.
inline void saveShot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("CORVANTIS_SHOT_DIR");
    if (!dir.isEmpty())
        window.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace testsupport
