#pragma once

#include "core/ui/toolwindow.h"

class QListWidget;
class QPushButton;

namespace core {

class TMainFormDati;

// "Partneru/darbinieku atlase": ticks the employees a user may see. The caller sets AgentKeyList,
// shows it modally and reads AgentKeyList back; only "Aizvērt" changes it.
class TAgentuAtlaseUser : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TAgentuAtlaseUser(QWidget *owner = nullptr);
    TAgentuAtlaseUser(TMainFormDati &session, QWidget *owner);

    QString AgentKeyList;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    void btCloseClick();

    TMainFormDati &m_session;
    QListWidget *AgentList = nullptr;
    QPushButton *btClose = nullptr;
};

extern TAgentuAtlaseUser *AgentuAtlaseUser;

} // namespace core
