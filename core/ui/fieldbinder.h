#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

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

    // Text: the column's length limits the input; integer columns get whole numbers.
    void bind(QLineEdit *edit, const QString &column);
    // A number shown with that many decimals ("0.00"); typed with the locale's decimal
    // separator or ".". A text that is no number is stored as typed (the save refuses it).
    void bind(QLineEdit *edit, const QString &column, int decimals);
    void bind(QPlainTextEdit *edit, const QString &column);
    // The items' data are the keys stored in the column.
    void bind(QComboBox *combo, const QString &column);
    // "T" when ticked, "F" when not.
    void bind(QCheckBox *box, const QString &column);
    // The checked button's id is the value.
    void bind(QButtonGroup *group, const QString &column);

    void load();
    void store();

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
