#include "documents/templates/folders.h"
#include "platform/word/document.h"
#include "tests/support/docxwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace documents;

namespace {

const QStringList Shipped{"CorvantisRekins.docx",
                          "CorvantisRekinsArAtlaidi.docx",
                          "CorvantisRekinsBezIzdevumiem.docx",
                          "CorvantisRekinsBezIzdevumiemArAtlaidi.docx",
                          "CorvantisRekinaProjekts.docx",
                          "CorvantisRekinaProjektsArAtlaidi.docx",
                          "CorvantisRekinaProjektsBezIzdevumiem.docx",
                          "CorvantisRekinaProjektsBezIzdevumiemArAtlaidi.docx"};

TEST(TemplateFolders, TheShippedTemplatesLieBesideTheProgramAndOpen)
{
    // The build tree holds them where an installation does: ../share/corvantis/templates from
    // the program's folder (build/app, or a test's folder beside it).
    EXPECT_EQ(shippedTemplatesFolder(),
              QDir::cleanPath(QCoreApplication::applicationDirPath()
                              + "/../share/corvantis/templates"));
    for (const QString &name : Shipped) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(shippedTemplatesFolder()).filePath(name);
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(testsupport::checkPackage(path), QString());
        EXPECT_FALSE(word::Document::open(path).paragraphs().isEmpty());
    }
}

TEST(TemplateFolders, AnOfficesOwnCopyStandsInForTheShippedOne)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString own = QDir(ownTemplatesFolder()).filePath("CorvantisRekins.docx");
    EXPECT_EQ(ownTemplatesFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                      + "/Corvantis/templates");
    QFile::remove(own);
    EXPECT_EQ(proposedTemplate("CorvantisRekins.docx"),
              QDir(shippedTemplatesFolder()).filePath("CorvantisRekins.docx"));
    ASSERT_TRUE(QDir().mkpath(ownTemplatesFolder()));
    ASSERT_TRUE(QFile::copy(QDir(shippedTemplatesFolder()).filePath("CorvantisRekins.docx"), own));
    EXPECT_EQ(proposedTemplate("CorvantisRekins.docx"), own);
    EXPECT_TRUE(QFile::remove(own));
    EXPECT_EQ(proposedTemplate("Nav.docx"), QString());
}

TEST(TemplateFolders, APrivateFolderTakesOverTheFormerOne)
{
    QTemporaryDir dir;
    const QString former = dir.filePath("OSTRELM/Corvantis/documents");
    const QString folder = dir.filePath("Corvantis/documents");
    ASSERT_TRUE(QDir().mkpath(former));
    QFile old(former + "/CorvantisRekins.docx");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();

    EXPECT_EQ(privateFolder(folder, former), folder);
    EXPECT_TRUE(QFileInfo::exists(folder + "/CorvantisRekins.docx"));
    EXPECT_FALSE(QFileInfo::exists(former));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    // Once the folder exists, a former one is left alone.
    ASSERT_TRUE(QDir().mkpath(former));
    EXPECT_EQ(privateFolder(folder, former), folder);
    EXPECT_TRUE(QFileInfo(former).isDir());
    EXPECT_TRUE(QFileInfo::exists(folder + "/CorvantisRekins.docx"));
}

} // namespace
