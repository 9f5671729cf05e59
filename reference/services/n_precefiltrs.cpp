/*
 * Builds the catalogue's filter dialog: four line edits for the start, end and part of a service
 * code and a part of its name, and two buttons that both close the dialog by accepting it. "Atcelt
 * filtrus" empties every edit before accepting, so whoever reads fields() after acceptance gets
 * four empty strings instead of the old values.
 */
#include "reference/services/n_precefiltrs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tn_preceFiltrs *n_preceFiltrs = nullptr;

Tn_preceFiltrs::Tn_preceFiltrs(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("n_preceFiltrs"));
    setWindowTitle(QStringLiteral("Atlase"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fieldForm());
    layout->addLayout(buttonRow());
    setMinimumWidth(360);
}

QLayout *Tn_preceFiltrs::fieldForm()
{
    auto *form = new QFormLayout;
    // Each call creates one edit, gives it the object name passed in and adds it as a labelled
    // form row, so the rows appear in the order of the calls below.
    const auto field = [this, form](const char *name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        form->addRow(label, e);
        return e;
    };
    sh2Artikuls = field("sh2Artikuls", QStringLiteral("Kods sākas ar :"));
    sh1Artikuls = field("sh1Artikuls", QStringLiteral("Kods beidzas ar :"));
    shArtikulsSatur = field("shArtikulsSatur", QStringLiteral("Kods satur :"));
    shNosaukums = field("shNosaukums", QStringLiteral("Nosaukums satur :"));
    return form;
}

QLayout *Tn_preceFiltrs::buttonRow()
{
    auto *apply = new QPushButton(QStringLiteral("Atlasīt"), this);
    apply->setObjectName(QStringLiteral("btAtlasit"));
    apply->setDefault(true);
    auto *clear = new QPushButton(QStringLiteral("Atcelt filtrus"), this);
    clear->setObjectName(QStringLiteral("btAtcelt"));
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    // Clearing ends in accept(), not reject(), so a caller that acts on acceptance applies the
    // emptied fields and with them a filter that has no conditions.
    connect(clear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : {sh2Artikuls, sh1Artikuls, shArtikulsSatur, shNosaukums})
            e->clear();
        accept();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(clear);
    return buttons;
}

reference::ServiceFilterFields Tn_preceFiltrs::fields() const
{
    // The aggregate is filled by position, so this order must follow ServiceFilterFields: code
    // start, code end, code part, name part.
    return {sh2Artikuls->text(), sh1Artikuls->text(), shArtikulsSatur->text(), shNosaukums->text()};
}
