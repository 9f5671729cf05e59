#pragma once

#include "core/procs/refusal.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace fb {
class DataSet;
}

namespace core {

// Binds an editor's controls to the columns of the current row of a dataset. load() shows the
// row; store() writes back only what the user changed since, into the dataset's edit buffer
// (nothing is posted, so the dataset keeps its stored values for the audit's comparison).
// Empty text is stored as NULL; a NULL shows as empty text, no combo item, an unticked box and
// no radio button (so NULL, empty text and a combo's key are never confused).
class FieldBinder
{
public:
    explicit FieldBinder(fb::DataSet &data);

    // Text: the column's length limits the input. A number box takes every key; its whole text
    // is read at the save (refusal()): an integer column's box a whole number.
    void bind(QLineEdit *edit, const QString &column);
    // A number shown with that many decimals ("0.00"). A box of a floating or scaled column
    // takes decimals with "," or "." as the point, with or without this.
    void bind(QLineEdit *edit, const QString &column, int decimals);
    void bind(QPlainTextEdit *edit, const QString &column);
    // The items' data are the keys stored in the column.
    void bind(QComboBox *combo, const QString &column);
    // "T" when ticked, "F" when not.
    void bind(QCheckBox *box, const QString &column);
    // The checked button's id is the value.
    void bind(QButtonGroup *group, const QString &column);

    void load();
    // Throws platform::Error with the refusal's message when a box holds what its column
    // cannot store; nothing is written then.
    void store();

    // A box whose changed text its column cannot store (no number, a fraction in a whole-number
    // column, beyond the column's range or 10^13; characters the code page lacks), with a message
    // naming the box by its label; the refusal's field is the box's column.
    std::optional<Refusal> refusal() const;
    // Shows the first refusal and puts the focus on its box; false then.
    bool checkInput() const;

    // The control bound to the column (a group's first button), or nullptr.
    QWidget *control(const QString &column) const;
    QStringList columns() const;

private:
    enum class Kind { Line, Plain, Combo, Check, Group };
    struct Binding
    {
        Kind kind;
        QString column;
        void *control;
        QVariant loaded;   // the control's state as load() left it
        QVariant original; // the field's value then
        bool written = false;
        int decimals = -1; // a fixed-decimal number when 0 or more
    };
    QVariant controlState(const Binding &b) const;
    QVariant valueToStore(const Binding &b, const QVariant &state) const;

    fb::DataSet &m_data;
    QVector<Binding> m_bindings;
};

} // namespace core
