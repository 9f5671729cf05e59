/*
 * Declares the catalogue's search prompt: a FindPrompt created under the object name n_preceFind.
 */
#pragma once

#include "core/ui/findprompt.h"

// The catalogue's search prompt.
class Tn_preceFind : public core::FindPrompt
{
    Q_OBJECT
public:
    explicit Tn_preceFind(QWidget *owner)
        : FindPrompt(owner, QStringLiteral("n_preceFind"))
    {}
};

extern Tn_preceFind *n_preceFind;
