#pragma once

#include "platform/report/report.h"

#include <QDialog>
#include <QPageLayout>
#include <QStringList>

#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace report {

// The new-report wizard's answers: the fields in print order, the title, the orientation and
// the number fields summed at the end.
struct WizardChoice
{
    QStringList fields;
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QStringList sumFields;
};
// A page header (title, print time, page), a column header, a detail and a summary.
std::unique_ptr<Report> wizardReport(const DataTable &data, const WizardChoice &choice);

class NewReportWizard : public QDialog
{
    Q_OBJECT

public:
    explicit NewReportWizard(const DataTable &data, QWidget *parent = nullptr);
    WizardChoice choice() const;

    QListWidget *fieldList() const { return m_fields; }
    QLineEdit *titleEdit() const { return m_title; }
    QComboBox *orientationBox() const { return m_orientation; }

private:
    QListWidget *m_fields;
    QLineEdit *m_title;
    QComboBox *m_orientation;
};

} // namespace report
