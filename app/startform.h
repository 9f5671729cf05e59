#pragma once

#include <QWidget>

class QLabel;

// The splash window: borderless, on top, centred. Its first activation runs the log-on dialog.
// It goes down before any other box or dialog shows, which it would otherwise cover.
class TStartForm : public QWidget
{
    Q_OBJECT

public:
    explicit TStartForm(QWidget *owner = nullptr);
    ~TStartForm() override;

    // Shows the log-on dialog modally the first time; later calls do nothing.
    void FormActivate();
    bool logonShown() const { return m_activated; }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_activated = false;
};

// The one splash window, from the start-up to the end of the program.
extern TStartForm *StartForm;
