/*
 * Hosts the report designer and preview. A TDizaineris holds a data table filled from an SQL query
 * and hooks into each report, so that labels with reserved names are rewritten as amounts or dates
 * in words while printing. The current host is kept in DizainerisF, made on demand by
 * currentHost() and replaced by CreateDesignerHost. A preview keeps a shared pointer to its host,
 * so an older host lives as long as that preview. LoadDesignerData fills the current host's table,
 * DesignNewReport and PreviewReportFile attach reports to it, and attach installs the hooks that
 * the band handler and FillWordsLabel rely on.
 */
#include "reports/dizaineris.h"

#include "core/session/mainformdati.h"
#include "documents/words.h"
#include "platform/askingwindow.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/report/designer.h"
#include "platform/report/export.h"
#include "platform/report/layoutfile.h"
#include "platform/report/preview.h"

#include <QApplication>
#include <QDate>
#include <QLocale>

#include <ibase.h>

namespace reports {

// The destructor clears this pointer when it points at the host being destroyed.
TDizaineris *Dizaineris = nullptr;
std::unique_ptr<TDizainerisF> DizainerisF;

namespace {

// How FillWordsLabel reads a label: an amount or a date, taken either from the field its caption
// names or from the caption's own text.
enum WordKind {
    AmountFromField = 0,
    AmountFromCaption = 1,
    DateFromField = 2,
    DateFromCaption = 3
};

bool readNumber(const QString &text, double *value)
{
    bool ok = false;
    const QString t = text.trimmed();
    *value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        *value = QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok;
}

bool readsAsDate(const QString &text)
{
    const QString t = text.trimmed();
    // Only validity is checked; the trimmed text itself is what goes to the words function.
    for (const char *form : {"dd.MM.yyyy", "d.M.yyyy"}) {
        if (QDate::fromString(t, QLatin1String(form)).isValid())
            return true;
    }
    return false;
}

QString amountInWords(int language, double amount, const QString &currency)
{
    // Language 1 to 3 picks Latvian, English or Russian, and any other value, 4 included, picks
    // Swedish. This matches the order of the `languages` table in the band handler.
    switch (language) {
    case 1:
        return AmountInWordsLatvian(amount, currency, QString());
    case 2:
        return AmountInWordsEnglish(amount, currency, QString());
    case 3:
        return AmountInWordsRussian(amount, currency, QString());
    default:
        return AmountInWordsSwedish(amount, currency, QString());
    }
}

QString dateInWords(int language, const QString &date)
{
    switch (language) {
    case 1:
        return DateInWordsLatvian(date);
    case 2:
        return DateInWordsEnglish(date);
    case 3:
        return DateInWordsRussian(date);
    default:
        return DateInWordsSwedish(date);
    }
}

// Keeps a host alive while a window of it is open.
void keepHostWith(QObject *window, std::shared_ptr<TDizaineris> host)
{
    // The lambda's copy of the shared pointer keeps the host alive; it is reset when the window is
    // destroyed, dropping that reference.
    QObject::connect(window, &QObject::destroyed, [host]() mutable { host.reset(); });
}

std::shared_ptr<TDizaineris> currentHost()
{
    // Makes the holder and a host on first use, or again after releaseDesignerHosts.
    if (!DizainerisF || !DizainerisF->host)
        CreateDesignerHost();
    return DizainerisF->host;
}

} // namespace

TDizaineris::TDizaineris(core::TMainFormDati *session, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , DizainierisDataSet(QStringLiteral("DizainierisDataSet"))
    , m_session(session ? session : core::MainFormDati)
{
    setObjectName(QStringLiteral("Dizaineris"));
    setWindowTitle(QStringLiteral("Dizaineris"));
}

TDizaineris::~TDizaineris()
{
    if (Dizaineris == this)
        Dizaineris = nullptr;
}

void TDizaineris::LoadData(const fb::Sql &sql, const QVariantMap &values)
{
    // The table is cleared first, so a load with no session leaves an empty table rather than the
    // previous rows.
    DizainierisDataSet.clear();
    if (!m_session)
        return;
    try {
        fb::Query q(m_session->CORVANTIS_DB_TRAN, sql);
        q.setParams(values);
        q.prepare();
        std::vector<bool> asNumber;
        for (const fb::Column &c : q.columns()) {
            // 32-bit integers and floats stay numbers; everything else goes through its text.
            const bool integer = c.type == SQL_LONG && c.scale == 0;
            const bool floating
                    = c.type == SQL_FLOAT || c.type == SQL_DOUBLE || c.type == SQL_D_FLOAT;
            DizainierisDataSet.addField(c.name,
                                        integer    ? report::FieldType::Integer
                                        : floating ? report::FieldType::Float
                                                   : report::FieldType::Text);
            // asNumber runs parallel to the row's fields and says whether each column is read as a
            // number.
            asNumber.push_back(integer || floating);
        }
        for (const fb::Query &row : q.rows()) {
            QVariantList values;
            values.reserve(row.fieldCount());
            for (int i = 0; i < row.fieldCount(); ++i) {
                const fb::FieldValue v = row.field(i);
                if (v.isNull())
                    values << QVariant();
                else if (asNumber[size_t(i)])
                    values << (DizainierisDataSet.field(i).type == report::FieldType::Integer
                                       ? QVariant(v.asInt())
                                       : QVariant(v.asDouble()));
                else
                    values << v.asString();
            }
            DizainierisDataSet.appendRow(std::move(values));
        }
    } catch (const std::exception &e) {
        // The designer still opens, on an empty table.
        DizainierisDataSet.clear();
        // After the message, the table stays empty and the caller goes on as usual.
        platform::dialogs().message(QString::fromUtf8(e.what()));
    }
}

void TDizaineris::attach(report::Report &report)
{
    report.setData(&DizainierisDataSet);
    // The band hook records which report is printing, so FillWordsLabel looks labels up in that
    // report.
    report.onBandBeforePrint = [this, r = &report](report::Band &band) {
        m_printing = r;
        ReportDesignerDialog1BandBeforePrint(band);
    };
    // Any onStart already set is kept and runs after the caption cache is cleared, so each run
    // starts from the layout's own captions.
    auto start = report.onStart;
    report.onStart = [this, start](report::Report &r) {
        m_captions.clear();
        if (start)
            start(r);
    };
}

void TDizaineris::ReportDesignerDialog1BandBeforePrint(report::Band &band)
{
    static const QString languages[] = {QStringLiteral("Lat"),
                                        QStringLiteral("Eng"),
                                        QStringLiteral("Rus"),
                                        QStringLiteral("Swe")};
    struct Variant
    {
        const char *prefix;
        const char *suffix;
        bool euro;
        int kind;
    };
    // Label names are prefix, language, suffix and an optional digit 1 to 5. For example,
    // SumEngEurExpr3 is an English amount with EUR read from its own caption. That makes 4 × 6 × 6
    // = 144 names tried on every band.
    static const Variant variants[] = {{"Sum", "", false, AmountFromField},
                                       {"Sum", "Expr", false, AmountFromCaption},
                                       {"Sum", "Eur", true, AmountFromField},
                                       {"Sum", "EurExpr", true, AmountFromCaption},
                                       {"Dat", "", false, DateFromField},
                                       {"Dat", "Expr", false, DateFromCaption}};
    for (int language = 1; language <= 4; ++language) {
        for (const Variant &v : variants) {
            const QString name
                    = QLatin1String(v.prefix) + languages[language - 1] + QLatin1String(v.suffix);
            const QString currency = v.euro ? QStringLiteral("EUR") : QString();
            FillWordsLabel(band, name, currency, v.kind, language);
            for (int digit = 1; digit <= 5; ++digit)
                FillWordsLabel(band, name + QString::number(digit), currency, v.kind, language);
        }
    }
}

void TDizaineris::FillWordsLabel(
        report::Band &, const QString &labelName, const QString &currency, int kind, int language)
{
    // Nothing is done until attach's band hook has set m_printing.
    if (!m_printing)
        return;
    report::Item *label = m_printing->findItem(labelName);
    if (!label || label->kind != report::ItemKind::Label)
        return;
    // Every printing starts from the layout's caption: each record gets its own words.
    auto known = m_captions.constFind(label);
    // The first time a label is seen, its layout text is stored. Later bands restore that text
    // before rewriting it, so one record's words never feed the next.
    if (known == m_captions.constEnd())
        known = m_captions.insert(label, label->text);
    const QString caption = *known;
    label->text = caption;

    const report::DataTable &data = DizainierisDataSet;
    const int row = m_printing->currentRow();
    const auto fieldText = [&](const QString &name, QString *text) {
        const int index = data.fieldIndex(name);
        if (index < 0 || row < 0 || row >= data.rowCount())
            return false;
        *text = data.value(row, index).toString();
        return true;
    };

    // The caption names a field; that field's text in the current row becomes the date in words. A
    // missing field or row leaves the caption.
    if (kind == DateFromField) {
        QString text;
        if (fieldText(caption, &text))
            label->text = dateInWords(language, text);
        return;
    }
    if (kind == DateFromCaption) {
        if (readsAsDate(caption))
            label->text = dateInWords(language, caption.trimmed());
        return;
    }
    double amount = 0;
    if (kind == AmountFromField) {
        const int index = data.fieldIndex(caption);
        if (index < 0 || row < 0 || row >= data.rowCount())
            return;
        const QVariant value = data.value(row, index);
        // A NULL field leaves the amount at 0, which is still written in words. Text that is not a
        // number leaves the caption.
        if (!value.isNull() && !readNumber(value.toString(), &amount))
            return;
    } else if (!readNumber(caption, &amount)) {
        return;
    }
    QString code = currency;
    // Variants without EUR take the currency from the row's VALUTA field; without it the caption
    // stays.
    if (code.isEmpty() && !fieldText(QStringLiteral("VALUTA"), &code))
        return;
    try {
        label->text = amountInWords(language, amount, code);
    } catch (const std::exception &) {
        // If the words function throws, the label keeps its caption.
        label->text = caption;
    }
}

void CreateDesignerHost()
{
    // The holder is made once, and each call replaces its host.
    if (!DizainerisF)
        DizainerisF = std::make_unique<TDizainerisF>();
    // The earlier host lives on only while a preview or designer of it is open.
    DizainerisF->host = std::make_shared<TDizaineris>();
}

void LoadDesignerData(const fb::Sql &sql)
{
    LoadDesignerData(sql, {});
}

void LoadDesignerData(const fb::Sql &sql, const QVariantMap &values)
{
    currentHost()->LoadData(sql, values);
}

void DesignNewReport(const QString &fileName)
{
    std::shared_ptr<TDizaineris> host = currentHost();
    // The designer's attach callback holds its own copy of the host.
    report::ReportDesigner designer(
            host->DizainierisDataSet,
            [host](report::Report &r) { host->attach(r); },
            platform::dialogOwner());
    designer.setObjectName(QStringLiteral("ReportDesignerDialog1"));
    designer.newReport(fileName, true);
    designer.exec();
}

report::ReportPreview *PreviewReportFile(const QString &reportFile, const QString &pdfFile)
{
    std::shared_ptr<TDizaineris> host = currentHost();
    std::unique_ptr<report::Report> layout = report::loadLayout(reportFile);
    host->attach(*layout);
    report::Document document = layout->prepare();
    // PDF export runs before the preview opens; a failed export throws platform::Error with the
    // exporter's text, and no preview is shown.
    if (!pdfFile.isEmpty()) {
        report::PdfOptions options;
        options.fontSubstitutions
                = report::parseFontSubstitutions(QStringLiteral("Arial:Times New Roman"));
        QString error;
        if (!report::exportPdf(document, pdfFile, options, &error))
            throw platform::Error(error);
    }
    report::ReportPreview *preview = report::ReportPreview::showNonModal(
            std::move(document), report::ReportPreview::Zoom::FitPage);
    // The preview holds the host, so it survives a later CreateDesignerHost or
    // releaseDesignerHosts.
    keepHostWith(preview, host);
    return preview;
}

void releaseDesignerHosts()
{
    // Drops the holder and its host reference; hosts held by open previews stay alive until those
    // close.
    DizainerisF.reset();
}

} // namespace reports
