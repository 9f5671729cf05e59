#pragma once

#include "reference/classifier/smalleditor.h"

class Tn_agentsEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    Tn_agentsEdit(core::TMainFormDati &session, QWidget *owner);
};

// The one instance, made by the list (core::ensureInstance); nullptr before and after.
extern Tn_agentsEdit *n_agentsEdit;
