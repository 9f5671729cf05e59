#pragma once

#include "platform/report/datatable.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace report {

// A report expression: field references (FIELD or DATASET.FIELD), numbers, 'texts',
// + - * / and parentheses, and SUM(...). "+" adds numbers and joins anything else as text.
// A SUM holds its running total, fed by accumulate() and cleared by reset().
class Expression
{
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;

    // Throws report::Error on a syntax error or a field the table lacks. An empty text
    // gives an expression whose value is null.
    static Expression compile(const QString &text, const DataTable *table);

    QVariant evaluate(const DataTable *table, int row) const;
    bool hasAggregate() const { return !m_sums.empty(); }
    void accumulate(const DataTable *table, int row);
    void reset();

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    std::vector<Node *> m_sums;
};

} // namespace report
