#pragma once

#include "core/ui/editorwindow.h"

class QLineEdit;

// The name of one department (EditIsn), saved with an "L" audit record.
class Tn_nodalaEdit : public core::EditorWindow
{
    Q_OBJECT
public:
    explicit Tn_nodalaEdit(QWidget *owner);
    QLineEdit *GNOS = nullptr;
};

extern Tn_nodalaEdit *n_nodalaEdit;
