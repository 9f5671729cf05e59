#pragma once

#include "reference/classifier/smalleditor.h"

class Tn_bankaEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    Tn_bankaEdit(core::TMainFormDati &session, QWidget *owner);
};

// The one instance, made by the list (core::ensureInstance); nullptr before and after.
extern Tn_bankaEdit *n_bankaEdit;
