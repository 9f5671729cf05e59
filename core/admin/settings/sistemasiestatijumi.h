#pragma once

#include "core/admin/settings/systemsettings.h"
#include "core/ui/fieldbinder.h"
#include "core/ui/toolwindow.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace core {

class TMainFormDati;

// "Sistēmas iestatījumi": the office's data of the one N_ISI row. Each showing reads the row
// again; "Saglabāt" (edit flag of right "12") writes it and reloads the settings at once.
class TSistemasIestatijumi : public core::ToolWindow
{
    Q_OBJECT
public:
    explicit TSistemasIestatijumi(QWidget *owner = nullptr);
    TSistemasIestatijumi(TMainFormDati &session, QWidget *owner);
    ~TSistemasIestatijumi() override;

    SystemSettings &settings() { return *m_settings; }

protected:
    void reload() override;

private Q_SLOTS:
    void btSaveClick();

private:
    // A line box bound to its column, wide enough for `minChars` characters.
    QLineEdit *boundEdit(const QString &column, int minChars);
    QFormLayout *buildOfficeForm();
    QGroupBox *buildBankBox();
    QFormLayout *buildDiscountForm();
    QGroupBox *buildFormatBox();
    void buildButtons();
    void connectSignals();
    void loadControls();

    std::unique_ptr<SystemSettings> m_settings;
    core::FieldBinder m_binder;
    QTabWidget *pgPages = nullptr;
    QWidget *tabVispInfo = nullptr;
    QComboBox *m_discount = nullptr;
    QButtonGroup *m_format = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btClose = nullptr;
};

// The one instance, made through the window registry; nullptr before and after its owner is gone.
extern TSistemasIestatijumi *SistemasIestatijumi;

// The menu's "Sistēmas iestatīšana": makes the window on first use (owned by `owner`) and shows
// it non-modally. Does nothing for a user without the view flag of right "12".
void showSystemSettings(QWidget *owner);

} // namespace core
