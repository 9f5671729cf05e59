#pragma once

#include "reference/classifier/smalleditor.h"

class Tn_klgrupaEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    Tn_klgrupaEdit(core::TMainFormDati &session, QWidget *owner);
};

// The one instance, made by the list (core::ensureInstance); nullptr before and after.
extern Tn_klgrupaEdit *n_klgrupaEdit;
