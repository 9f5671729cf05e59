#include "core/ui/fieldbinder.h"

#include "core/procs/textutil.h"

#include "platform/fb/dataset.h"
#include "platform/fb/error.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace core {

namespace {

const fb::Column *columnOf(const fb::DataSet &data, const QString &name)
{
    const int i = data.fieldIndex(name);
    return i < 0 ? nullptr : &data.columns()[size_t(i)];
}

bool isWholeNumberColumn(const fb::Column *c)
{
    return c && c->isNumeric() && c->scale == 0 && !c->isText();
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
        if (b.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (b.kind == Kind::Group) {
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
        return static_cast<QComboBox *>(b.control)->currentIndex();
    case Kind::Check:
        return static_cast<QCheckBox *>(b.control)->isChecked();
    case Kind::Group:
        return static_cast<QButtonGroup *>(b.control)->checkedId();
    }
    return {};
}

void FieldBinder::load()
{
    for (Binding &b : m_bindings) {
        const fb::Column *column = columnOf(m_data, b.column);
        if (!column)
            throw fb::DbError(QStringLiteral("Lauks '%1' nav atrasts").arg(b.column));
        const fb::FieldValue field = m_data.field(b.column);
        const QString text = field.isNull()    ? QString()
                             : b.decimals >= 0 ? core::FormatDecimal(field.asDouble(), b.decimals)
                                               : fb::displayText(*column, field.value());
        switch (b.kind) {
        case Kind::Line: {
            auto *edit = static_cast<QLineEdit *>(b.control);
            // A text longer than the column would only fail at the save.
            if (column->isText())
                edit->setMaxLength(int(column->length));
            else if (isWholeNumberColumn(column) && !edit->validator())
                edit->setValidator(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("-?\\d{0,18}")), edit));
            edit->setText(text);
            edit->setModified(false);
            break;
        }
        case Kind::Plain:
            static_cast<QPlainTextEdit *>(b.control)->setPlainText(text);
            break;
        case Kind::Combo: {
            auto *combo = static_cast<QComboBox *>(b.control);
            combo->setCurrentIndex(field.isNull() ? -1 : combo->findData(field.value()));
            break;
        }
        case Kind::Check:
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
        if (text.isEmpty())
            return QVariant();
        if (b.decimals >= 0) {
            if (const auto v = core::ReadDecimal(text))
                return *v;
            return text;
        }
        if (isWholeNumberColumn(columnOf(m_data, b.column))) {
            bool ok = false;
            const qlonglong n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        return text;
    }
    case Kind::Combo: {
        const int index = state.toInt();
        return index < 0 ? QVariant() : static_cast<QComboBox *>(b.control)->itemData(index);
    }
    case Kind::Check:
        return state.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case Kind::Group:
        return state.toInt() < 0 ? QVariant() : QVariant(state.toInt());
    }
    return {};
}

void FieldBinder::store()
{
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
        b.written = true;
    }
}

} // namespace core
