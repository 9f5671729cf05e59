#pragma once

#include "core/ui/editorwindow.h"

class QComboBox;

// The case of a client: new cases start with the client's responsible employee.
class Tn_lietaEdit : public core::EditorWindow
{
    Q_OBJECT
    Q_PROPERTY(int ClientIsn MEMBER ClientIsn)
public:
    Tn_lietaEdit(core::TMainFormDati &session, QWidget *owner);
    int ClientIsn = 0;

protected:
    void reload() override;

private:
    QComboBox *m_agents = nullptr;
};
