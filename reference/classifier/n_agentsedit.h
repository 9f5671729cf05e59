#pragma once

#include "reference/classifier/smalleditor.h"

class Tn_agentsEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    explicit Tn_agentsEdit(QWidget *owner = nullptr);
};

// The one instance, made by the list (core::EnsureInstance); nullptr before and after.
extern Tn_agentsEdit *n_agentsEdit;
