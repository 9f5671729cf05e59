#pragma once

#include "reference/classifier/smalleditor.h"

class Tn_apmveidsEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    Tn_apmveidsEdit(core::TMainFormDati &session, QWidget *owner);
};

// The one instance, made by the list (core::ensureInstance); nullptr before and after.
extern Tn_apmveidsEdit *n_apmveidsEdit;
