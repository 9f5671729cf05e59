#pragma once

#include "core/ui/lookuplist.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <utility>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;
namespace core {
class TMainFormDati;
}

namespace platform {
class Registry;
}

namespace core {

// The base of the lists' selection dialogs: the period, its quick periods, the client, the
// "Atlasīt" button and the registry key that keeps the choices from run to run. A dialog makes
// the parts it shows, lays them out with its own controls and keeps what it adds through
// readChoices/writeChoices.
class SelectionDialog : public QDialog
{
    Q_OBJECT
public:
    QDate periodFrom() const;
    QDate periodTo() const;
    void setPeriod(const QDate &from, const QDate &to);
    // The chosen client's key, 0 when none.
    int client() const;

    // One action per quick period, each setting the period and then running `after`.
    void addQuickPeriods(QMenu *menu, const std::function<void()> &after = {});

protected:
    // The period starts as 01.01.1900 - 01.01.3000 until restoreChoices() reads the key.
    SelectionDialog(core::TMainFormDati &session,
                    const QString &objectName,
                    const QString &title,
                    const QString &registryKey,
                    QWidget *parent,
                    Qt::WindowFlags flags = {});

    core::TMainFormDati &session() const { return m_session; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }

    // "from - to" in one row.
    QHBoxLayout *periodRow();

    struct Lookup
    {
        QComboBox *box;
        QToolButton *clear;
    };
    // A look-up box and its "X" button, which clears the choice: to the leading empty entry
    // with BlankItem::First, to none without.
    Lookup lookup(const QString &boxName, const QString &clearName, BlankItem blank);
    // The client's box ("cmbN_KLIENTS"), filled from `clients` each time the dialog shows: the
    // clients' store stands above the kit, so the dialog hands its reader in.
    using LoadItems = std::function<LookupItems(core::TMainFormDati &)>;
    Lookup clientLookup(const QString &clearName, BlankItem blank, LoadItems clients);
    // Lays a look-up out as row `row` of `grid`: its label, the box (30 items shown, at least 280
    // wide) and its "X" button; `row` moves on. Returns the box.
    QComboBox *placeLookup(QGridLayout *grid, int &row, const Lookup &l, const QString &label);
    // Fills the box again, keeping its choice while the list still holds it; else the leading
    // empty entry with BlankItem::First, none without.
    static void refill(QComboBox *box, const LookupItems &items, BlankItem blank);

    // "Atlasīt", which closes the dialog.
    QPushButton *selectButton(const QString &objectName);

    // The quick periods in menu order, and the period of the one at `index` on `today`; they
    // also pop up on a right click on the dialog ("popQuicPeriods").
    using QuickPeriod = std::function<std::pair<QDate, QDate>(int index, const QDate &today)>;
    void setQuickPeriods(const QStringList &captions, QuickPeriod periodOf);

    // A dialog calls restoreChoices() at the end of its constructor and keepChoices() in its
    // destructor: the base's own constructor and destructor cannot reach the dialog's controls.
    void restoreChoices();
    void keepChoices();
    virtual void readChoices(const platform::Registry &reg);
    virtual void writeChoices(platform::Registry &reg) const;

    // Fills the look-up boxes as the dialog shows; the base fills the client's.
    virtual void reloadLookups();
    void showEvent(QShowEvent *e) override;

private:
    core::TMainFormDati &m_session;
    const QString m_key;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_client = nullptr;
    BlankItem m_clientBlank = BlankItem::No;
    LoadItems m_loadClients;
    QStringList m_quickCaptions;
    QuickPeriod m_quickPeriod;
};

} // namespace core
