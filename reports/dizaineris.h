#pragma once

#include <QWidget>

// The report designer host, made hidden at start-up right after the main window. The designer
// itself comes with the reports.
class TDizaineris : public QWidget
{
    Q_OBJECT

public:
    explicit TDizaineris(QWidget *owner = nullptr);
    ~TDizaineris() override;
};

// The host the start-up made.
extern TDizaineris *Dizaineris;
