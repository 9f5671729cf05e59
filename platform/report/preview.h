#pragma once

#include "platform/report/document.h"
#include "platform/report/export.h"

#include <QDialog>

class QPrintPreviewWidget;
class QPrinter;
class QLabel;

namespace report {

// The report preview: the prepared pages on screen, page navigation, zoom to the page or its
// width, print through the printer dialog, save as PDF (first offered), RTF, XLSX or text.
// Printing and saving use the prepared pages; nothing runs the report again.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class Zoom { FitPage, PageWidth };

    explicit ReportPreview(Document document, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const Document &document() const { return m_document; }
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    int pageCount() const { return m_document.pageCount(); }
    int currentPage() const; // 1-based
    void setCurrentPage(int page);

    // Writes the document; the save dialog's choice or a caller's path.
    bool saveTo(const QString &path, ExportFormat format, QString *error = nullptr) const;

    // Shows it maximized: modal (returns when closed) or not (returns at once and deletes
    // itself on close).
    static void showModal(Document document, Zoom zoom, QWidget *parent = nullptr);
    static ReportPreview *showNonModal(Document document, Zoom zoom, QWidget *parent = nullptr);

public Q_SLOTS:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void print();
    void save();

private:
    void paint(QPrinter *printer);
    void updatePageLabel();

    Document m_document;
    Zoom m_zoom = Zoom::FitPage;
    QPrintPreviewWidget *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
};

} // namespace report
