#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The marker language of document templates: fields, sums, groups, record numbers and the
// functions (FST, FLA, FLS, FLM, FLD, FFL, DatLat, SumLat/Eng/Rus/Swe), worked either on a
// text (repeat blocks) or on a range of a document in place.

namespace documents {

// A fetched result: every row in memory with its values as text, and a current record that
// moves as a dataset's does (next() on the last record sets eof() and stays there).
class FetchedRows
{
public:
    FetchedRows() = default;
    FetchedRows(QStringList fieldNames, QList<QStringList> rows);

    int fieldIndex(const QString &name) const; // ignoring case; -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    int recordCount() const { return int(m_rows.size()); }
    QString text(int record, int field) const; // record and field from 0
    QString text(int field) const;             // the current record's; empty when none

    void first();
    void next();
    bool eof() const { return m_eof; }
    int recNo() const { return m_rows.isEmpty() ? 0 : m_current + 1; }

private:
    QStringList m_names;
    QList<QStringList> m_rows;
    int m_current = 0;
    bool m_eof = true;
};

// What range replacement needs of a document range: its text and Word's replace-all (literal,
// ignoring case).
class TextRange
{
public:
    virtual ~TextRange();
    virtual QString text() const = 0;
    virtual int replaceAll(const QString &findText, const QString &replacement) = 0;
};

// A range held in a string, for tests and the fuzzer; it finds as a document range does.
class StringRange : public TextRange
{
public:
    explicit StringRange(QString text = QString())
        : m_text(std::move(text))
    {}
    QString text() const override { return m_text; }
    int replaceAll(const QString &findText, const QString &replacement) override;

private:
    QString m_text;
};

// Messages of one call: each text is shown once, however many records repeat it.
class CallMessages
{
public:
    void show(const QString &text);
    QStringList shown() const { return m_order; }

private:
    QSet<QString> m_seen;
    QStringList m_order;
};

// What the markers read: the main and second query (either may be missing), the number of
// repeat tables met so far, and where messages go.
struct MarkerContext
{
    FetchedRows *main = nullptr;
    FetchedRows *second = nullptr;
    int repeatTableCount = 0;
    CallMessages *messages = nullptr;
};

// "," -> ";", then blanks trimmed.
QString CommasToSemicolons(const QString &text);

// Text expansion: fields, sums, FST, FLA, FLS, FFL and ### from the main query.
QString ExpandTemplateText(MarkerContext &context, const QString &text);

// Range replacement: group, field and sum markers, FST, arithmetic, ###, DatLat, amounts.
// Returns whether the range changed.
bool ReplaceInRange(MarkerContext &context, TextRange &range);

} // namespace documents
