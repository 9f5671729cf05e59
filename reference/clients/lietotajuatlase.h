#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
namespace core {
class TMainFormDati;
}

namespace fb {
class DataSet;
}

// The users allowed for a client: ATLAUTIELIETOTAJI of the editor's row, "name," per entry.
// Only "Aizvērt" writes the row; the close box leaves it.
class TLietotajuAtlasePieKlienta : public QDialog
{
    Q_OBJECT
public:
    TLietotajuAtlasePieKlienta(core::TMainFormDati &session, fb::DataSet &row, QWidget *owner);
    QListWidget *chkAtlasAgenti = nullptr;
    QPushButton *btClose = nullptr;

    void FormShow();
    void btCloseClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    core::TMainFormDati &m_session;
    fb::DataSet &m_row;
};

extern TLietotajuAtlasePieKlienta *LietotajuAtlasePieKlienta;
