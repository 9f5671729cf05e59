#pragma once

#include "core/ui/editorwindow.h"

class QDateEdit;
class QLineEdit;

// The contract of a client: the number is unique over all contracts; new ones get the day's next
// number; the date is kept without its time.
class Tn_ligumsEdit : public core::EditorWindow
{
    Q_OBJECT
    Q_PROPERTY(int ClientIsn MEMBER ClientIsn)
public:
    Tn_ligumsEdit(core::TMainFormDati &session, QWidget *owner);
    int ClientIsn = 0;

    QDateEdit *datePicker() const { return m_date; }

protected:
    void afterLoad() override;
    bool beforeSave() override;

private:
    QDateEdit *m_date = nullptr;
    QLineEdit *m_number = nullptr;
};
