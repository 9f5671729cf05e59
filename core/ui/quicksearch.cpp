/*
 * Finds the first row whose column text starts with a prefix. Also watches a line edit's key
 * presses, so the search runs on the text as it will read after the key, while Enter goes to a
 * callback instead of the field.
 */
#include "core/ui/quicksearch.h"

#include "platform/fb/dataset.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace core {

int findPrefixRow(const fb::DataSet &data,
                  int column,
                  const QString &prefix,
                  Qt::CaseSensitivity cs)
{
    // An empty prefix or an out-of-range column returns -1 before any row is read.
    if (prefix.isEmpty() || column < 0 || column >= data.fieldCount())
        return -1;
    const int rows = data.recordCount();
    // Rows are scanned in list order and the first match wins. With rows "Anna" and "Andris", the
    // prefix "An" gives row 0.
    for (int r = 0; r < rows; ++r)
        if (data.text(r, column).startsWith(prefix, cs))
            return r;
    return -1;
}

QuickSearch::QuickSearch(QLineEdit *field,
                         std::function<void(const QString &)> find,
                         std::function<void()> onEnter)
    : QObject(field)
    , m_field(field)
    , m_find(std::move(find))
    , m_onEnter(std::move(onEnter))
{
    field->installEventFilter(this);
}

bool QuickSearch::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_field || e->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (m_onEnter)
            m_onEnter();
        // Returning true swallows Enter, so the field never sees it.
        return true;
    }
    if (!key->text().isEmpty() && m_find)
        m_find(m_field->text() + key->text());
    // Returning false lets the field insert the character after find has run.
    return false;
}

} // namespace core
