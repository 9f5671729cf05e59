#pragma once

#include "reference/classifier/smalleditor.h"

// User groups: stamps the user and moment of preparation, paints no required field, and its
// "&Aizvērt" drops the pending changes at once.
class Tn_usergroupEdit : public reference::SmallEditor
{
    Q_OBJECT
public:
    Tn_usergroupEdit(core::TMainFormDati &session, QWidget *owner);
};

// The one instance, made by the list (core::ensureInstance); nullptr before and after.
extern Tn_usergroupEdit *n_usergroupEdit;
