// Both ways of filling markers over an in-memory range: no crash, no hang, and values stay
// literal. Input: a template text, then up to six field values, split by U+001F; the first
// byte chooses the repeat-table count.
#include "documents/templates/markers.h"
#include "platform/dialogs.h"

#include <cstdint>
#include <cstdlib>

namespace {

class SilentDialogs : public platform::Dialogs
{
protected:
    void showMessage(const QString &, const QString &, platform::DialogIcon) override {}
    bool askQuestion(const QString &, const QString &, platform::DefaultButton) override
    {
        return false;
    }
    QString chooseFile(const platform::FileDialogRequest &, bool) override { return {}; }
};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SilentDialogs silent;
    platform::setDialogs(&silent);
    if (size < 1 || size > 4096)
        return 0;
    const int count = data[0] % 4;
    const QString input
            = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QStringList parts = input.split(QChar(0x1f));
    const QString text = parts.takeFirst();
    while (parts.size() < 6)
        parts.append(QString());

    using documents::FetchedRows;
    FetchedRows main({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                     {{parts[0], parts[1], parts[2]}, {parts[3], parts[4], parts[5]}});
    FetchedRows second({QStringLiteral("A2"), QStringLiteral("B")}, {{parts[3], parts[0]}});
    documents::CallMessages messages;
    documents::MarkerContext context{&main, &second, count, &messages};

    documents::ExpandTemplateText(context, text);
    documents::StringRange range(text);
    documents::ReplaceInRange(context, range);

    // A value goes in as it is, whatever it holds.
    for (int field = 0; field < 3; ++field) {
        const QString name = QStringLiteral("ABC").mid(field, 1);
        const QString value = main.text(field);
        // A "<" in the surrounding text would start a marker of its own.
        documents::StringRange plain(QStringLiteral("x<%1>y").arg(name));
        if (count < 2) {
            documents::ReplaceInRange(context, plain);
            require(plain.text() == QStringLiteral("x") + value + QStringLiteral("y"));
        }
        const QString expanded
                = documents::ExpandTemplateText(context, QStringLiteral("x<%1>y").arg(name));
        require(expanded == QStringLiteral("x") + value + QStringLiteral("y"));
    }
    platform::setDialogs(nullptr);
    return 0;
}
