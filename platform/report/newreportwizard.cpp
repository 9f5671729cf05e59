/*
 * Builds a starter report from a data table and the answers of a dialog that collects them. The
 * dialog lists every field of the table for checking and reordering by drag, a second list of only
 * the number fields to sum, a title and an orientation; choice() reads all of these back into a
 * WizardChoice. wizardReport then lays out a page header with title, print time and page number,
 * one column per chosen field in a column header and a detail band, and a summary band only when
 * some field is to be summed.
 */
#include "platform/report/newreportwizard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace report {

namespace {

// True only for integer and float fields; these are right-aligned in the report and are the only
// ones offered for summing.
bool isNumber(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Float;
}

} // namespace

std::unique_ptr<Report> wizardReport(const DataTable &data, const WizardChoice &choice)
{
    auto report = std::make_unique<Report>();
    report->title = choice.title;
    report->page.orientation = choice.orientation;
    // Set so that a table with no rows still yields a page with its headers, and its summary when
    // there is one.
    report->printIfEmpty = true;
    // Every width below is in millimetres across the printable area, so landscape gives wider
    // columns.
    const double width = report->page.printableWidthMm();

    // 18 mm tall: an 8 mm title at the top, then a 5 mm line at y 10 with the print time on the
    // left half and the page number right-aligned on the right half.
    Band &header = report->addBand(BandKind::PageHeader, QStringLiteral("LapasGalva1"), 18);
    Item &title = header.addSysData(
            QStringLiteral("Virsraksts1"), SysDataKind::ReportTitle, QRectF(0, 0, width, 8));
    title.font.setPointSize(14);
    title.font.setBold(true);
    title.alignment = Qt::AlignHCenter;
    header.addSysData(
                  QStringLiteral("Drukats1"), SysDataKind::DateTime, QRectF(0, 10, width / 2, 5))
            .text
            = QStringLiteral("Drukāts : ");
    Item &page = header.addSysData(QStringLiteral("Lappuse1"),
                                   SysDataKind::PageNumber,
                                   QRectF(width / 2, 10, width / 2, 5));
    page.text = QStringLiteral("Lappuse : ");
    page.alignment = Qt::AlignRight;

    Band &columns = report->addBand(BandKind::ColumnHeader, QStringLiteral("KolonnuGalva1"), 7);
    Band &detail = report->addBand(BandKind::Detail, QStringLiteral("Detalas1"), 6);
    Band *summary = nullptr;
    if (!choice.sumFields.isEmpty())
        summary = &report->addBand(BandKind::Summary, QStringLiteral("Kopsavilkums1"), 7);

    const int count = int(choice.fields.size());
    // Columns get equal whole-millimetre widths: a 190 mm width and 4 fields give a step of 47 mm,
    // and each item is 46 mm wide so neighbours keep a 1 mm gap. With no fields the loop does not
    // run; the guard only avoids dividing by zero.
    const double step = count ? std::floor(width / count) : width;
    for (int i = 0; i < count; ++i) {
        const QString &field = choice.fields.at(i);
        const QRectF column(i * step, 1, step - 1, 5);
        Item &caption = columns.addLabel(QStringLiteral("Uzraksts%1").arg(i + 1), field, column);
        caption.font.setBold(true);
        caption.frame.bottom = true;
        // The value uses the same rectangle as its caption, so it sits under its heading.
        Item &value = detail.addDbText(QStringLiteral("DatuTeksts%1").arg(i + 1), field, column);
        // A name not found in the table gives -1, and that column keeps the default alignment.
        const int index = data.fieldIndex(field);
        if (index >= 0 && isNumber(data.field(index).type))
            value.alignment = caption.alignment = Qt::AlignRight;
        // Matching ignores case. A summed field that is not also among the chosen fields gets no
        // total, because totals are placed only inside this loop.
        if (summary && choice.sumFields.contains(field, Qt::CaseInsensitive)) {
            // The total sits in the column's own rectangle in the summary band, as an aggregate
            // expression over the field.
            Item &sum = summary->addExpression(QStringLiteral("Summa%1").arg(i + 1),
                                               QStringLiteral("SUM(%1)").arg(field),
                                               column);
            sum.mask = QStringLiteral("#0.00");
            sum.alignment = Qt::AlignRight;
            sum.frame.top = true;
        }
    }
    return report;
}

NewReportWizard::NewReportWizard(const DataTable &data, QWidget *parent)
    : QDialog(parent)
    , m_fields(new QListWidget(this))
    , m_title(new QLineEdit(this))
    , m_orientation(new QComboBox(this))
{
    setObjectName(QStringLiteral("JaunasAtskaitesVednis"));
    setWindowTitle(QStringLiteral("Jaunas atskaites vednis"));
    m_fields->setObjectName(QStringLiteral("lbLauki"));
    m_title->setObjectName(QStringLiteral("edVirsraksts"));
    m_orientation->setObjectName(QStringLiteral("cbOrientacija"));
    // Internal move lets the user drag fields into print order; choice() reads the list top to
    // bottom.
    m_fields->setDragDropMode(QAbstractItemView::InternalMove);
    for (const Field &f : data.fields()) {
        auto *item = new QListWidgetItem(f.name, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Second column of check: summed at the end (numbers only).
        item->setData(Qt::UserRole, isNumber(f.type));
    }
    m_orientation->addItem(QStringLiteral("Portrets"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("Ainava"), int(QPageLayout::Landscape));
    // Not kept as a member. choice() finds this list again by its object name, so the name set
    // next must not change.
    auto *sums = new QListWidget(this);
    sums->setObjectName(QStringLiteral("lbSummas"));
    // Only number fields are listed here, in table order.
    for (const Field &f : data.fields()) {
        if (!isNumber(f.type))
            continue;
        auto *item = new QListWidgetItem(f.name, sums);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Lauki (atzīmētie, secībā):"), m_fields);
    form->addRow(QStringLiteral("Summēt:"), sums);
    form->addRow(QStringLiteral("Virsraksts:"), m_title);
    form->addRow(QStringLiteral("Orientācija:"), m_orientation);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Labi"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Atcelt"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

WizardChoice NewReportWizard::choice() const
{
    WizardChoice c;
    // Only checked fields are taken, in the list's current order after any dragging.
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            c.fields << m_fields->item(i)->text();
    c.title = m_title->text();
    // The item data holds the orientation enum as an int, as stored in the constructor.
    c.orientation = QPageLayout::Orientation(m_orientation->currentData().toInt());
    if (auto *sums = findChild<QListWidget *>(QStringLiteral("lbSummas")))
        for (int i = 0; i < sums->count(); ++i)
            if (sums->item(i)->checkState() == Qt::Checked)
                c.sumFields << sums->item(i)->text();
    return c;
}

} // namespace report
