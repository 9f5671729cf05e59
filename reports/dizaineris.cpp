#include "reports/dizaineris.h"

TDizaineris *Dizaineris = nullptr;

TDizaineris::TDizaineris(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("Dizaineris"));
    setWindowTitle(QStringLiteral("Dizaineris"));
}

TDizaineris::~TDizaineris()
{
    if (Dizaineris == this)
        Dizaineris = nullptr;
}
