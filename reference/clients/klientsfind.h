#pragma once

#include "core/ui/findprompt.h"

// The client list's search prompt.
class Tn_klientsFind : public core::FindPrompt
{
    Q_OBJECT
public:
    explicit Tn_klientsFind(QWidget *owner)
        : FindPrompt(owner, QStringLiteral("n_klientsFind"))
    {}
};
