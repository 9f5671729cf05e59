#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

namespace fb {
class DataSet;
}

namespace core {

// The first row, in list order, whose value in `column` begins with `prefix` (case-sensitive
// unless told);
// -1 when none does or the prefix is empty.
int findPrefixRow(const fb::DataSet &data,
                  int column,
                  const QString &prefix,
                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The lists' quick-search field. Each key is handled before the field shows it: Enter calls
// `onEnter` (the list moves the focus to its grid and marks the row) and is swallowed; a key
// with text calls `find` with the field's text followed by that character, then the field takes
// the key as usual. Backspace's character is a control character no name begins with, so it
// finds nothing and the list stays where it is.
class QuickSearch : public QObject
{
public:
    QuickSearch(QLineEdit *field,
                std::function<void(const QString &text)> find,
                std::function<void()> onEnter);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QLineEdit *m_field;
    std::function<void(const QString &)> m_find;
    std::function<void()> m_onEnter;
};

} // namespace core
