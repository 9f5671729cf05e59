#pragma once

#include "core/ui/editorwindow.h"

class QLineEdit;

// The name of one department (EditIsn), saved with an "L" audit record.
class Tn_nodalaEdit : public core::EditorWindow
{
    Q_OBJECT
public:
    Tn_nodalaEdit(core::TMainFormDati &session, QWidget *owner);
    QLineEdit *GNOS = nullptr;
};

extern Tn_nodalaEdit *n_nodalaEdit;
