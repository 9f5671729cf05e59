#pragma once

#include "core/ui/listwindow.h"
#include "platform/fb/dataset.h"
#include "reference/classifier/classifier.h"

// The generic list of the small reference tables (employees, banks, client groups, payment
// types, user groups): which one is set in TableName before each showing. Shown on its own from
// the main menu, or modally as a picker that returns SelectedIsn.
class TKlasifikators : public core::ListWindow
{
    Q_OBJECT
    Q_PROPERTY(QString TableName READ tableName WRITE setTableName)
public:
    explicit TKlasifikators(QWidget *owner = nullptr);
    TKlasifikators(core::TMainFormDati &session, QWidget *owner);

    QString tableName() const { return m_table ? m_table->name.text() : QString(); }
    // One of the five names; any other is refused and the table stays.
    void setTableName(const QString &name);
    QString RightCode() const { return rightCode(); }

    // Rebuilds the list, back on the same row position or the first row.
    void RefreshReferenceList();

protected:
    QString rightCode() const override { return m_table ? m_table->rightCode : QString(); }
    void refreshList() override;
    void beforeActivation() override;
    QWidget *editorWindow() override;
    bool mayEdit(int isn) override;
    void deleteClicked() override;

private:
    reference::Classifier m_logic;
    fb::DataSet MainSql;
    const reference::ClassifierTable *m_table = nullptr;
};

// The one instance, made through the window registry; nullptr before and after it is gone.
extern TKlasifikators *Klasifikators;
