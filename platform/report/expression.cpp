/*
 * Compiles a report expression into a tree of Nodes and evaluates it against one row of a
 * DataTable. Parser reads the text by recursive descent, resolves field names to column indexes at
 * compile time, and throws report::Error at the first problem. Each SUM call is registered in the
 * Expression's sum list. accumulate adds a row's inner value to every registered SUM, evaluate
 * reads the totals, and reset zeroes them, so a caller accumulates the rows before evaluating.
 */
#include "platform/report/expression.h"

#include "platform/report/error.h"
#include "platform/report/format.h"

namespace report {

struct Expression::Node
{
    // For FieldRef, field is the column index. For Sum, left is the argument and total the running
    // sum.
    enum Kind { Constant, FieldRef, Add, Subtract, Multiply, Divide, Negate, Sum } kind = Constant;
    QVariant constant;
    int field = -1;
    std::unique_ptr<Node> left, right;
    double total = 0;
};

namespace {

using Node = Expression::Node;

class Parser
{
public:
    Parser(const QString &text, const DataTable *table)
        : m_text(text)
        , m_table(table)
    {}

    // sums receives raw pointers to the Sum nodes inside the returned tree, valid only while that
    // tree lives.
    std::unique_ptr<Node> parse(std::vector<Node *> &sums)
    {
        m_sums = &sums;
        auto node = additive();
        skipSpace();
        // Anything left over after a whole expression, such as the ")" in "a)", is an error.
        if (m_pos < m_text.size())
            fail(QStringLiteral("lieka zīme"));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // The position counts from 1 and is where parsing stopped.
        throw Error(QStringLiteral("Kļūda izteiksmē \"%1\" (%2. zīme): %3")
                            .arg(m_text)
                            .arg(m_pos + 1)
                            .arg(what));
    }
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool take(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    static std::unique_ptr<Node>
    binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }
    std::unique_ptr<Node> additive()
    {
        // The loop makes operators left-associative, so "10-4-3" is (10-4)-3 = 3; * and / bind
        // tighter because each operand is a whole multiplicative.
        auto node = multiplicative();
        for (;;) {
            if (take('+'))
                node = binary(Node::Add, std::move(node), multiplicative());
            else if (take('-'))
                node = binary(Node::Subtract, std::move(node), multiplicative());
            else
                return node;
        }
    }
    std::unique_ptr<Node> multiplicative()
    {
        auto node = unary();
        for (;;) {
            if (take('*'))
                node = binary(Node::Multiply, std::move(node), unary());
            else if (take('/'))
                node = binary(Node::Divide, std::move(node), unary());
            else
                return node;
        }
    }
    std::unique_ptr<Node> unary()
    {
        // Negation binds tighter than * and /, so "-2*3" parses as (-2)*3.
        if (take('-')) {
            auto n = std::make_unique<Node>();
            n->kind = Node::Negate;
            n->left = unary();
            return n;
        }
        return primary();
    }
    QString identifier()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    std::unique_ptr<Node> primary()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("trūkst vērtības"));
        auto n = std::make_unique<Node>();
        const QChar c = m_text[m_pos];
        // A parenthesised expression replaces the prepared node with its inner tree.
        if (take('(')) {
            n = additive();
            if (!take(')'))
                fail(QStringLiteral("trūkst \")\""));
            return n;
        }
        if (c == '\'') {
            QString s;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("neaizvērts teksts"));
                if (m_text[m_pos] == '\'') {
                    // A doubled quote stands for one quote: 'it''s' gives it's.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                        s += '\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text[m_pos++];
            }
            n->constant = s;
            return n;
        }
        if (c.isDigit() || c == '.') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == '.'))
                ++m_pos;
            bool ok = false;
            const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("nepareizs skaitlis"));
            n->constant = v;
            return n;
        }
        if (!c.isLetter() && c != '_')
            fail(QStringLiteral("negaidīta zīme"));
        QString name = identifier();
        // SUM counts only when "(" follows; otherwise a field named SUM is looked up. The node is
        // registered after its argument, so a SUM nested inside another comes earlier in the list.
        if (name.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0 && take('(')) {
            n->kind = Node::Sum;
            n->left = additive();
            if (!take(')'))
                fail(QStringLiteral("trūkst \")\""));
            m_sums->push_back(n.get());
            return n;
        }
        // A qualified "set.field" must name the table, case-insensitively, unless the table has no
        // name.
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            const QString dataset = name;
            ++m_pos;
            name = identifier();
            if (name.isEmpty())
                fail(QStringLiteral("trūkst lauka nosaukuma"));
            if (m_table && !m_table->name().isEmpty()
                && dataset.compare(m_table->name(), Qt::CaseInsensitive) != 0)
                fail(QStringLiteral("nav datu kopas %1").arg(dataset));
        }
        n->kind = Node::FieldRef;
        // Without a table every field reference fails.
        n->field = m_table ? m_table->fieldIndex(name) : -1;
        if (n->field < 0)
            fail(QStringLiteral("nav lauka %1").arg(name));
        return n;
    }

    const QString &m_text;
    const DataTable *m_table;
    qsizetype m_pos = 0;
    std::vector<Node *> *m_sums = nullptr;
};

double number(const QVariant &v)
{
    // Null counts as 0, and so does text that does not read as a number.
    if (v.isNull())
        return 0;
    if (isNumber(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QVariant eval(const Node &n, const DataTable *table, int row)
{
    switch (n.kind) {
    case Node::Constant:
        return n.constant;
    case Node::FieldRef:
        return table ? table->value(row, n.field) : QVariant();
    case Node::Sum:
        return n.total;
    case Node::Negate:
        return -number(eval(*n.left, table, row));
    case Node::Add: {
        const QVariant l = eval(*n.left, table, row);
        const QVariant r = eval(*n.right, table, row);
        // + adds when both sides are numbers or null, a null side counting as 0, and otherwise
        // joins their formatted texts; two nulls give null.
        if (l.isNull() && r.isNull())
            return {};
        const bool ln = l.isNull() || isNumber(l);
        const bool rn = r.isNull() || isNumber(r);
        if (ln && rn)
            return number(l) + number(r);
        return formatValue(l) + formatValue(r);
    }
    case Node::Subtract:
        return number(eval(*n.left, table, row)) - number(eval(*n.right, table, row));
    case Node::Multiply:
        return number(eval(*n.left, table, row)) * number(eval(*n.right, table, row));
    case Node::Divide: {
        const double d = number(eval(*n.right, table, row));
        // The divisor is evaluated first and the dividend only when the divisor is not zero.
        if (d == 0)
            return {}; // prints empty rather than inf
        return number(eval(*n.left, table, row)) / d;
    }
    }
    return {};
}

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;

Expression Expression::compile(const QString &text, const DataTable *table)
{
    Expression e;
    // A blank text compiles to an empty expression, whose evaluate returns a null QVariant.
    if (text.trimmed().isEmpty())
        return e;
    // parse fills e.m_sums with pointers into the tree that e.m_root now owns; moving e moves only
    // the owning pointer, so those pointers stay valid.
    e.m_root = Parser(text, table).parse(e.m_sums);
    return e;
}

QVariant Expression::evaluate(const DataTable *table, int row) const
{
    return m_root ? eval(*m_root, table, row) : QVariant();
}

void Expression::accumulate(const DataTable *table, int row)
{
    // Each SUM adds its argument's value for this row: for SUM(Price*Qty) with 2.5 and 4, the
    // total grows by 10.
    for (Node *sum : m_sums)
        sum->total += number(eval(*sum->left, table, row));
}

void Expression::reset()
{
    for (Node *sum : m_sums)
        sum->total = 0;
}

} // namespace report
