/*
 * Shows an already prepared report document in a dialog, with a toolbar for zoom, page navigation,
 * printing, saving and closing. A screen-resolution printer feeds a Qt print preview widget, whose
 * paintRequested signal calls paint to draw every page of the document, and whose previewChanged
 * signal refreshes the page label. Printing opens the system print dialog on a separate
 * high-resolution printer and hands that printer to the document. Saving asks the platform file
 * dialog for a path and exports the document to it. The static show functions wrap construction
 * for modal use and for self-deleting non-modal use.
 */
#include "platform/report/preview.h"

#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

ReportPreview::ReportPreview(Document document, QWidget *parent)
    : QDialog(parent)
    , m_document(std::move(document))
{
    setObjectName(QStringLiteral("ReportPreview"));
    // An empty document title falls back to a generic caption.
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Atskaite") : m_document.title);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    // Adds a named action and connects its trigger to a lambda with target as the context object,
    // so the connection ends when target is destroyed.
    auto add = [bar](const QString &text, const QString &name, auto slot, QObject *target) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, target, slot);
        return a;
    };
    add(
            QStringLiteral("Visa lapa"),
            QStringLiteral("acFitPage"),
            [this] { setZoom(Zoom::FitPage); },
            this);
    add(
            QStringLiteral("Lapas platums"),
            QStringLiteral("acPageWidth"),
            [this] { setZoom(Zoom::PageWidth); },
            this);
    bar->addSeparator();
    add(
            QStringLiteral("|<"), QStringLiteral("acFirst"), [this] { firstPage(); }, this);
    add(
            QStringLiteral("<"), QStringLiteral("acPrevious"), [this] { previousPage(); }, this);
    // The label sits between the previous and next buttons and shows "current / total".
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lbPage"));
    bar->addWidget(m_pageLabel);
    add(
            QStringLiteral(">"), QStringLiteral("acNext"), [this] { nextPage(); }, this);
    add(
            QStringLiteral(">|"), QStringLiteral("acLast"), [this] { lastPage(); }, this);
    bar->addSeparator();
    add(
            QStringLiteral("Drukāt"), QStringLiteral("acPrint"), [this] { print(); }, this);
    add(
            QStringLiteral("Saglabāt"), QStringLiteral("acSave"), [this] { save(); }, this);
    add(
            QStringLiteral("Aizvērt"), QStringLiteral("acClose"), [this] { close(); }, this);

    // Full-page mode makes the paint area the whole sheet, so document positions are measured from
    // the paper edge.
    auto *printer = new QPrinter(QPrinter::ScreenResolution);
    printer->setPageLayout(m_document.layout);
    printer->setFullPage(true);
    m_view = new QPrintPreviewWidget(printer, this);
    m_view->setObjectName(QStringLiteral("pvPages"));
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paint);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);
    // The preview widget does not own the printer it is given.
    connect(this, &QObject::destroyed, [printer] { delete printer; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    // Fit-page zoom is applied here first; the show functions may change it afterwards.
    setZoom(Zoom::FitPage);
    // The preview is built at once, so the widget's current page is valid when the label is first
    // filled.
    m_view->updatePreview();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::paint(QPrinter *printer)
{
    QPainter painter(printer);
    // Printer resolution in dots per inch divided by 25.4 mm per inch; at 96 dpi this gives about
    // 3.78 dots per millimetre.
    const double dotsPerMm = printer->resolution() / 25.4;
    for (int i = 0; i < m_document.pageCount(); ++i) {
        // A new sheet is started before every page except the first, because the painter already
        // begins on one.
        if (i > 0)
            printer->newPage();
        m_document.renderPage(painter, i, dotsPerMm);
    }
}

void ReportPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    // m_zoom only records the choice; the widget does the fitting.
    if (zoom == Zoom::FitPage)
        m_view->fitInView();
    else
        m_view->fitToWidth();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::setCurrentPage(int page)
{
    // Clamps to 1..pageCount. The upper bound is kept at least 1 so an empty document still has a
    // valid range. For 5 pages, 0 becomes 1 and 6 becomes 5.
    m_view->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

void ReportPreview::firstPage()
{
    setCurrentPage(1);
}

void ReportPreview::previousPage()
{
    // Previous and next rely on the clamping in setCurrentPage at either end.
    setCurrentPage(currentPage() - 1);
}

void ReportPreview::nextPage()
{
    setCurrentPage(currentPage() + 1);
}

void ReportPreview::lastPage()
{
    setCurrentPage(pageCount());
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(currentPage()).arg(pageCount()));
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_document.layout);
    printer.setDocName(m_document.title);
    // The print range and the dialog's bounds both span the whole document, with 1 to 1 as the
    // lowest.
    printer.setFromTo(1, std::max(1, pageCount()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    // Cancelling the dialog prints nothing.
    if (dialog.exec() == QDialog::Accepted)
        m_document.print(printer);
}

bool ReportPreview::saveTo(const QString &path, ExportFormat format, QString *error) const
{
    return exportDocument(m_document, format, path, error);
}

void ReportPreview::save()
{
    platform::FileDialogRequest request;
    request.caption = QStringLiteral("Saglabāt atskaiti");
    request.filter = QStringLiteral("PDF|*.pdf|RTF|*.rtf|Excel|*.xlsx|Teksts|*.txt");
    request.defaultExtension = QStringLiteral("pdf");
    QString path = platform::dialogs().saveFile(request);
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    static const char *const extensions[] = {".pdf", ".rtf", ".xlsx", ".txt"};
    const ExportFormat format = formatForPath(path);
    const QString ext = QLatin1String(extensions[int(format)]);
    // The extension for the chosen format is added when the path does not already end with it,
    // ignoring case.
    if (!path.endsWith(ext, Qt::CaseInsensitive))
        path += ext;
    QString error;
    if (!saveTo(path, format, &error))
        platform::dialogs().message(error, windowTitle(), platform::DialogIcon::Warning);
}

void ReportPreview::showModal(Document document, Zoom zoom, QWidget *parent)
{
    // Lives on the stack: exec blocks until the dialog closes, and the preview is destroyed on
    // return.
    ReportPreview preview(std::move(document), parent);
    preview.setZoom(zoom);
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

ReportPreview *ReportPreview::showNonModal(Document document, Zoom zoom, QWidget *parent)
{
    auto *preview = new ReportPreview(std::move(document), parent);
    // Deleted when closed, so the returned pointer must not be used after the user closes the
    // window.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setZoom(zoom);
    preview->setModal(false);
    preview->showMaximized();
    return preview;
}

} // namespace report
