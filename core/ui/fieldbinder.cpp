/*
 * Binds editor controls to the columns of one fb::DataSet row and moves values both ways. load()
 * fills each control from its column, then records the control's resulting state and the field's
 * original value. refusal() tests only line and plain-text boxes whose state differs from that
 * loaded state. store() writes back only changed controls, and puts the original value back for a
 * control changed back after an earlier store. load() must therefore run before refusal() or
 * store(). Each binding keeps an untyped control pointer that is cast by its kind.
 */
#include "core/ui/fieldbinder.h"

#include "core/procs/money.h"
#include "core/procs/numberrules.h"
#include "core/procs/textutil.h"
#include "core/ui/refusals.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <cmath>

namespace core {

namespace {

const fb::Column *columnOf(const fb::DataSet &data, const QString &name)
{
    // A negative field index means the data set has no such field; callers treat the nullptr as an
    // unknown column.
    const int i = data.fieldIndex(name);
    return i < 0 ? nullptr : &data.columns()[size_t(i)];
}

bool isWholeNumberColumn(const fb::Column *c)
{
    // Numeric, not floating and without scale; a null column pointer gives false.
    return c && c->isNumeric() && !c->isFloat() && c->scale == 0;
}

// Decimals: a floating column, or a scaled one (NUMERIC(15,2)).
bool isDecimalColumn(const fb::Column *c)
{
    // Decimal places are counted as a negative scale here, so two places means scale -2.
    return c && c->isNumeric() && (c->isFloat() || c->scale < 0);
}

// The largest whole value an integer column holds; for a scaled one, of its stored digits.
qint64 integerLimit(const fb::Column &c)
{
    // Chosen by the column's length: 2 gives 32767, 4 gives 2147483647, and any other length gives
    // the 18-digit limit.
    return c.length == 2 ? 32767 : c.length == 4 ? 2147483647 : 999999999999999999LL;
}

// What a box refuses: a number its column cannot store. The refusal names the column.
std::optional<Refusal> numberRefusal(const fb::Column &c,
                                     const QString &text,
                                     const QString &caption,
                                     const QString &column)
{
    if (isWholeNumberColumn(&c)) {
        // Both the pattern and toLongLong must accept the trimmed text. The range then allows one
        // more on the negative side, for example -32768 to 32767 for a length-2 column.
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d{1,19}$"));
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        const qint64 limit = integerLimit(c);
        if (whole.match(text.trimmed()).hasMatch() && ok && n >= -limit - 1 && n <= limit)
            return std::nullopt;
        return Refusal{QStringLiteral("Nekorekta vērtība laukā \"%1\": jābūt veselam skaitlim no "
                                      "%2 līdz %3 !!!")
                               .arg(caption)
                               .arg(-limit - 1)
                               .arg(limit),
                       column};
    }
    // Every floating column here holds amounts, hours or rates, all inside an amount's range.
    if (c.isFloat())
        return core::checkTypedAmount(caption, text, column);
    // When no number can be read, a text that isOutOfRangeNumber still gets the amount message
    // rather than the not-a-number one.
    const std::optional<double> v = core::readTypedNumber(text);
    if (!v && !core::isOutOfRangeNumber(text))
        return Refusal{core::noNumberMessage(caption), column};
    // The limit of the stored digits is divided by ten to the number of places. For example, a
    // length-8 column with scale -2 accepts absolute values below 999999999999999999 / 100.
    if (v && std::fabs(*v) < double(integerLimit(c)) / std::pow(10.0, -c.scale))
        return std::nullopt;
    return Refusal{core::amountMessage(caption), column};
}

} // namespace

FieldBinder::FieldBinder(fb::DataSet &data)
    : m_data(data)
{}

void FieldBinder::bind(QLineEdit *edit, const QString &column)
{
    m_bindings.append(Binding{Kind::Line, column, edit, {}, {}, false});
}

void FieldBinder::bind(QLineEdit *edit, const QString &column, int decimals)
{
    // With decimals of zero or more, load() shows the value through formatDecimal with that many
    // places, and valueToStore() reads the text as a number whatever the column type.
    m_bindings.append(Binding{Kind::Line, column, edit, {}, {}, false, decimals});
}

void FieldBinder::bind(QPlainTextEdit *edit, const QString &column)
{
    m_bindings.append(Binding{Kind::Plain, column, edit, {}, {}, false});
}

void FieldBinder::bind(QComboBox *combo, const QString &column)
{
    m_bindings.append(Binding{Kind::Combo, column, combo, {}, {}, false});
}

void FieldBinder::bind(QCheckBox *box, const QString &column)
{
    m_bindings.append(Binding{Kind::Check, column, box, {}, {}, false});
}

void FieldBinder::bind(QButtonGroup *group, const QString &column)
{
    m_bindings.append(Binding{Kind::Group, column, group, {}, {}, false});
}

QWidget *FieldBinder::control(const QString &column) const
{
    for (const Binding &b : m_bindings) {
        // Column names match without regard to case, and the first matching binding wins.
        if (b.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (b.kind == Kind::Group) {
            // A button group has no single widget, so its first button stands for it; an empty
            // group gives nullptr.
            const auto buttons = static_cast<QButtonGroup *>(b.control)->buttons();
            return buttons.isEmpty() ? nullptr : buttons.first();
        }
        return static_cast<QWidget *>(b.control);
    }
    return nullptr;
}

QStringList FieldBinder::columns() const
{
    QStringList out;
    for (const Binding &b : m_bindings)
        out << b.column;
    return out;
}

QVariant FieldBinder::controlState(const Binding &b) const
{
    switch (b.kind) {
    case Kind::Line:
        return static_cast<QLineEdit *>(b.control)->text();
    case Kind::Plain:
        return static_cast<QPlainTextEdit *>(b.control)->toPlainText();
    case Kind::Combo:
        // The combo's state is its index; valueToStore() turns it into the item's data.
        return static_cast<QComboBox *>(b.control)->currentIndex();
    case Kind::Check:
        return static_cast<QCheckBox *>(b.control)->isChecked();
    case Kind::Group:
        // checkedId is -1 when no button is checked, which valueToStore() turns into NULL.
        return static_cast<QButtonGroup *>(b.control)->checkedId();
    }
    return {};
}

void FieldBinder::load()
{
    for (Binding &b : m_bindings) {
        const fb::Column *column = columnOf(m_data, b.column);
        // An unknown column stops the whole load, and the controls before it stay already filled.
        if (!column)
            throw fb::DbError(QStringLiteral("Lauks '%1' nav atrasts").arg(b.column));
        const fb::FieldValue field = m_data.field(b.column);
        // NULL shows as empty text; otherwise the value gets a fixed number of places or the
        // column's own display text.
        const QString text = field.isNull()    ? QString()
                             : b.decimals >= 0 ? core::formatDecimal(field.asDouble(), b.decimals)
                                               : fb::displayText(*column, field.value());
        switch (b.kind) {
        case Kind::Line: {
            auto *edit = static_cast<QLineEdit *>(b.control);
            // A text longer than the column would only fail at the save. A number box takes every
            // key: its whole text is read at the save and refused there when it is no number.
            if (column->isText())
                edit->setMaxLength(int(column->length));
            edit->setText(text);
            // The box counts as untouched right after loading.
            edit->setModified(false);
            break;
        }
        case Kind::Plain:
            static_cast<QPlainTextEdit *>(b.control)->setPlainText(text);
            break;
        case Kind::Combo: {
            auto *combo = static_cast<QComboBox *>(b.control);
            // findData gives -1 when no item carries the stored value, which leaves the combo
            // empty, the same as for NULL.
            combo->setCurrentIndex(field.isNull() ? -1 : combo->findData(field.value()));
            break;
        }
        case Kind::Check:
            // Only a displayed text of exactly T checks the box; NULL and anything else leave it
            // unchecked.
            static_cast<QCheckBox *>(b.control)->setChecked(!field.isNull()
                                                            && text == QLatin1String("T"));
            break;
        case Kind::Group: {
            auto *group = static_cast<QButtonGroup *>(b.control);
            const int id = field.isNull() ? -1 : field.asInt();
            // No button is checked for NULL: an exclusive group cannot uncheck its last button.
            group->setExclusive(false);
            for (QAbstractButton *button : group->buttons())
                button->setChecked(group->id(button) == id);
            group->setExclusive(true);
            break;
        }
        }
        // The state is read back from the controls after they were set. A value a control cannot
        // show exactly, such as a text cut to the column length or a missing combo item, therefore
        // counts as unchanged until the user edits it.
        b.loaded = controlState(b);
        b.original = field.value();
        b.written = false;
    }
}

QVariant FieldBinder::valueToStore(const Binding &b, const QVariant &state) const
{
    switch (b.kind) {
    case Kind::Line:
    case Kind::Plain: {
        const QString text = state.toString();
        // An empty box stores NULL, for text columns as well.
        if (text.isEmpty())
            return QVariant();
        const fb::Column *column = columnOf(m_data, b.column);
        // A text that does not read as a number is passed on unchanged.
        if (b.decimals >= 0 || isDecimalColumn(column)) {
            if (const auto v = core::readTypedNumber(text))
                return *v;
            return text;
        }
        if (isWholeNumberColumn(column)) {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (ok)
                return n;
        }
        return text;
    }
    case Kind::Combo: {
        const int index = state.toInt();
        // An index of -1 (no item selected) stores NULL.
        return index < 0 ? QVariant() : static_cast<QComboBox *>(b.control)->itemData(index);
    }
    case Kind::Check:
        // A check box always gives T or F here, never NULL, even when the field was NULL.
        return state.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case Kind::Group:
        return state.toInt() < 0 ? QVariant() : QVariant(state.toInt());
    }
    return {};
}

std::optional<Refusal> FieldBinder::refusal() const
{
    for (const Binding &b : m_bindings) {
        // Only typed text is tested; the other kinds are skipped.
        if (b.kind != Kind::Line && b.kind != Kind::Plain)
            continue;
        const fb::Column *column = columnOf(m_data, b.column);
        if (!column)
            continue;
        const QVariant state = controlState(b);
        const QString text = state.toString();
        // An unchanged box is not tested, so a loaded value that these rules would refuse does not
        // block the save.
        if (state == b.loaded)
            continue;
        auto *control = static_cast<QWidget *>(b.control);
        // Non-numeric columns get the code-page test. Numeric ones are tested only when not blank,
        // because a blank box stores NULL.
        if (!column->isNumeric()) {
            if (auto r = codePageRefusal(captionOf(control, b.column), text, b.column))
                return r;
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        if (auto r = numberRefusal(*column, text, captionOf(control, b.column), b.column))
            return r;
    }
    return std::nullopt;
}

bool FieldBinder::checkInput() const
{
    const auto r = refusal();
    if (!r)
        return true;
    showRefusal(*r, *this);
    return false;
}

void FieldBinder::store()
{
    // The last guard: nothing of a box's text that its column cannot hold reaches the row.
    if (const auto r = refusal())
        throw platform::Error(r->message);
    for (Binding &b : m_bindings) {
        const QVariant state = controlState(b);
        if (state == b.loaded) {
            // Changed back after an earlier store (a save refused for a required field).
            if (b.written)
                m_data.setValue(b.column, b.original);
            b.written = false;
            continue;
        }
        m_data.setValue(b.column, valueToStore(b, state));
        // written marks a value this binder put into the row, so a later store can restore the
        // original when the control is changed back.
        b.written = true;
    }
}

} // namespace core
