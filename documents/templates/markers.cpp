#include "documents/templates/markers.h"

#include "core/procs/logging.h"
#include "documents/words.h"
#include "platform/decimal.h"
#include "platform/dialogs.h"
#include "platform/error.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace documents {

namespace {

const QString FieldErrorText = QStringLiteral("Kļūda! ");
const QString TextErrorText = QStringLiteral("Kļūda!! ");
const QString RangeFieldErrorText = QStringLiteral("Kļūda!!!! ");
const QString RangeErrorText = QStringLiteral("Kļūda!!!!! ");

const QString Fst = QStringLiteral("FST(");
const QString DatLat = QStringLiteral("DatLat(");
const QString RecordNumber = QStringLiteral("###");
const QString Group = QStringLiteral("GROUP<");

// Inserted values stand in the text as tokens until the work is done, so that no later step
// reads a value as a marker while an outer marker still takes the value as its argument. A
// token is a sentinel the text did not hold (U+F000...U+F8FF) and two index characters
// (U+E000...U+EFFF): no marker character, and never mistaken for part of another token.
class Values
{
public:
    explicit Values(const QString &original)
    {
        for (char16_t c = 0xF8FF; c >= 0xF000; --c) {
            if (!original.contains(QChar(c))) {
                m_sentinel = QChar(c);
                return;
            }
        }
        throw platform::Error(QStringLiteral("Teksts satur pārāk daudz speciālo rakstzīmju"));
    }

    QString add(const QString &value)
    {
        const qsizetype i = m_values.size();
        if (i >= IndexSpan * IndexSpan)
            throw platform::Error(QStringLiteral("Pārāk daudz vērtību vienā tekstā"));
        m_values.append(value);
        const QChar token[3] = {m_sentinel,
                                QChar(char16_t(0xE000 + i / IndexSpan)),
                                QChar(char16_t(0xE000 + i % IndexSpan))};
        return QString(token, 3);
    }

    QString resolve(const QString &text) const
    {
        if (!text.contains(m_sentinel))
            return text;
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype v = indexAt(text, i);
            if (v >= 0) {
                out += m_values.at(v);
                i += 2;
            } else {
                out += text.at(i);
            }
        }
        return out;
    }

    // The tokens still in the text, each once.
    QStringList tokensIn(const QString &text) const
    {
        QStringList out;
        QSet<qsizetype> seen;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype v = indexAt(text, i);
            if (v < 0)
                continue;
            if (!seen.contains(v)) {
                seen.insert(v);
                out.append(text.mid(i, 3));
            }
            i += 2;
        }
        return out;
    }

    QString value(const QString &token) const { return m_values.at(indexAt(token, 0)); }

private:
    static constexpr qsizetype IndexSpan = 0x1000;

    qsizetype indexAt(const QString &text, qsizetype i) const
    {
        if (text.at(i) != m_sentinel || i + 2 >= text.size())
            return -1;
        const qsizetype hi = text.at(i + 1).unicode() - 0xE000;
        const qsizetype lo = text.at(i + 2).unicode() - 0xE000;
        if (hi < 0 || hi >= IndexSpan || lo < 0 || lo >= IndexSpan)
            return -1;
        const qsizetype v = hi * IndexSpan + lo;
        return v < m_values.size() ? v : -1;
    }

    QChar m_sentinel;
    QStringList m_values;
};

// One step of text expansion over a text, from left to right. A marker's result goes in as a
// token, in which no marker of the step can start, so the next marker is sought after it: each
// marker is read and replaced once, however many the text holds. The text is the step's result
// when the step ends, also when it ends with an error.
class Splice
{
public:
    explicit Splice(QString &text)
        : m_text(text)
        , m_source(text)
    {}
    ~Splice()
    {
        m_out += QStringView(m_source).mid(m_from);
        m_text = std::move(m_out);
    }
    Splice(const Splice &) = delete;
    Splice &operator=(const Splice &) = delete;

    const QString &source() const { return m_source; }
    // Where the text not yet worked begins.
    qsizetype from() const { return m_from; }
    void put(qsizetype start, qsizetype length, const QString &token)
    {
        m_out += QStringView(m_source).mid(m_from, start - m_from);
        m_out += token;
        m_from = start + length;
    }

private:
    QString &m_text;
    const QString m_source;
    QString m_out;
    qsizetype m_from = 0;
};

// A text as a message quotes it: a long one only by its beginning.
QString quoted(const QString &text)
{
    constexpr qsizetype Shown = 60;
    return u'"' + (text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text) + u'"';
}

// Numbers are read and written with "." whatever the locale.
double readNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        throw platform::Error(quoted(t) + QStringLiteral(" nav skaitlis"));
    return v;
}

qint64 readWholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || text.isEmpty() || text.at(0).isSpace() || text.back().isSpace())
        throw platform::Error(quoted(text) + QStringLiteral(" nav vesels skaitlis"));
    return v;
}

QString generalFormat(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'g', 15);
}

// x with n decimals, rounded as amounts are (RoundHalfAway: halves away from zero, on the
// value's decimal digits), so that a line and a total of the same amount print alike.
QString fixedDecimals(double x, qint64 n)
{
    const int places = int(std::clamp<qint64>(n, 0, 18));
    const double rounded = platform::roundHalfAway(places, x);
    // The shortest form that reads back as the rounded value: its decimal digits, no binary
    // tail. Any finite double fits in 330 characters written out in full.
    char buffer[400];
    const auto written = std::to_chars(
            buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed);
    QString out = QString::fromLatin1(buffer, written.ptr - buffer);
    const qsizetype point = out.indexOf(QLatin1Char('.'));
    const qsizetype decimals = point < 0 ? 0 : out.size() - point - 1;
    if (decimals > places)
        return QString::number(rounded, 'f', places);
    if (places > 0 && point < 0)
        out += QLatin1Char('.');
    return out + QString(places - decimals, QLatin1Char('0'));
}

QString fieldMissing(const QString &name)
{
    return QStringLiteral("Lauks ") + quoted(name) + QStringLiteral(" nav atrasts");
}

QString sumOf(const FetchedRows *rows, const QString &name)
{
    double total = 0;
    const int field = rows ? rows->fieldIndex(name) : -1;
    if (field >= 0) {
        for (int r = 0; r < rows->recordCount(); ++r) {
            try {
                total += readNumber(rows->text(r, field));
            } catch (const platform::Error &error) {
                // a value that is no number adds nothing
                qCDebug(core::lcTemplates) << "sum of" << name << "passes by:" << error.message();
            }
        }
    }
    return generalFormat(total);
}

QString recordNumber(const FetchedRows *rows)
{
    if (!rows)
        throw platform::Error(QStringLiteral("Vaicājums nav atvērts"));
    return QString::number(rows->recNo());
}

// A function marker from its name to the first ")" after it.
struct FunctionMarker
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString content; // between the name and ")"
};

FunctionMarker functionMarkerAt(const QString &text, qsizetype start, const QString &name)
{
    const qsizetype close = text.indexOf(QLatin1Char(')'), start + name.size());
    if (close < 0)
        throw platform::Error(QStringLiteral("%1 bez \")\"").arg(name));
    FunctionMarker m;
    m.start = start;
    m.length = close + 1 - start;
    m.content = text.mid(start + name.size(), close - start - name.size());
    return m;
}

// The two arguments of a function marker, tokens resolved and blanks trimmed. Without a comma
// the first is empty and the whole content is the second.
std::pair<QString, QString> arguments(const Values &values, const QString &content)
{
    const qsizetype comma = content.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {QString(), values.resolve(content).trimmed()};
    return {values.resolve(content.left(comma)).trimmed(),
            values.resolve(content.mid(comma + 1)).trimmed()};
}

QString arithmetic(const QString &name, const QString &a, const QString &b, bool wholeDigits)
{
    if (name == QLatin1StringView("FLA("))
        return generalFormat(readNumber(a) + readNumber(b));
    if (name == QLatin1StringView("FLS("))
        return generalFormat(readNumber(a) - readNumber(b));
    if (name == QLatin1StringView("FLM("))
        return generalFormat(readNumber(a) * readNumber(b));
    if (name == QLatin1StringView("FLD(")) {
        const double divisor = readNumber(b);
        if (divisor == 0)
            return QStringLiteral("0.00");
        return generalFormat(readNumber(a) / divisor);
    }
    // FFL(
    const double x = readNumber(a);
    if (wholeDigits)
        return fixedDecimals(x, readWholeNumber(b));
    const double n = readNumber(b);
    return fixedDecimals(x, qint64(std::clamp(std::trunc(n), -1.0, 100.0)));
}

QString amountWords(const QString &name, const QString &a, const QString &c)
{
    const double amount = readNumber(a);
    const QString currency = c.isEmpty() ? QStringLiteral("EUR") : c;
    if (name == QLatin1StringView("SumLat("))
        return AmountInWordsLatvian(amount, currency, QString());
    if (name == QLatin1StringView("SumEng("))
        return AmountInWordsEnglish(amount, currency, QString());
    if (name == QLatin1StringView("SumRus("))
        return AmountInWordsRussian(amount, currency, QString());
    return AmountInWordsSwedish(amount, currency, QString());
}

// FST(text,n): the first n characters after "FST(" of the marker (tokens resolved).
QString firstCharacters(const Values &values, const QString &text, qsizetype start, qsizetype *end)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','), start + Fst.size());
    const qsizetype close = comma < 0 ? -1 : text.indexOf(QLatin1Char(')'), comma + 1);
    if (close < 0)
        throw platform::Error(QStringLiteral("FST( bez \",\" vai \")\""));
    const qint64 n = readWholeNumber(values.resolve(text.mid(comma + 1, close - comma - 1)));
    *end = close + 1;
    const QString following
            = values.resolve(text.mid(start + Fst.size(), close + 1 - start - Fst.size()));
    return n <= 0 ? QString() : following.left(qsizetype(std::min<qint64>(n, following.size())));
}

const QStringList ArithmeticNames{QStringLiteral("FLA("),
                                  QStringLiteral("FLS("),
                                  QStringLiteral("FLM("),
                                  QStringLiteral("FLD("),
                                  QStringLiteral("FFL(")};
const QStringList AmountNames{QStringLiteral("SumLat("),
                              QStringLiteral("SumEng("),
                              QStringLiteral("SumRus("),
                              QStringLiteral("SumSwe(")};

// Range replacement reads the range again after each marker, so its work grows with the markers
// times the range's length, and nested markers are worked one inside the other: a range holding
// more markers than any template needs, or nesting them deeper, is left as it stands.
constexpr qsizetype MaxRangeMarkers = 1000;
constexpr qsizetype MaxNesting = 32;

void checkMarkerLoad(const QString &text)
{
    static const QStringList functions = ArithmeticNames + AmountNames + QStringList{Fst, DatLat};
    qsizetype markers = 0;
    qsizetype depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<')) {
            ++markers;
        } else if (c == QLatin1Char(')')) {
            depth = std::max<qsizetype>(depth - 1, 0);
        } else if (c == QLatin1Char('(')) {
            const QStringView upTo = QStringView(text).left(i + 1);
            for (const QString &name : functions) {
                if (upTo.endsWith(name)) {
                    ++markers;
                    ++depth;
                    break;
                }
            }
        }
        if (markers > MaxRangeMarkers)
            throw platform::Error(
                    QStringLiteral("vienā vietā vairāk nekā %1 marķieru").arg(MaxRangeMarkers));
        if (depth > MaxNesting)
            throw platform::Error(
                    QStringLiteral("marķieri ielikti cits citā dziļāk par %1 līmeņiem")
                            .arg(MaxNesting));
    }
}

void report(MarkerContext &context, const QString &text)
{
    if (context.messages)
        context.messages->show(text);
    else
        platform::dialogs().message(text);
}

// The work on one range; every inserted value is a token until the end.
class RangeWork
{
public:
    RangeWork(MarkerContext &context, TextRange &range, const QString &text)
        : m_context(context)
        , m_range(range)
        , m_values(text)
        , m_text(text)
    {}

    void run(QString s)
    {
        checkMarkerLoad(s);
        removeGroupMarkers(s);
        s = text();
        replaceFields(s);
        s = text();
        for (qsizetype p; (p = s.indexOf(Fst)) >= 0; s = text()) {
            qsizetype end = 0;
            const QString result = firstCharacters(m_values, s, p, &end);
            replace(s.mid(p, end - p), result);
        }
        ReplaceArithmeticInRange(1);
        s = text();
        if (s.contains(RecordNumber)) {
            const FetchedRows *rows
                    = m_context.repeatTableCount >= 2 ? m_context.second : m_context.main;
            replace(RecordNumber, recordNumber(rows));
            s = text();
        }
        for (qsizetype p; (p = s.indexOf(DatLat)) >= 0; s = text()) {
            const FunctionMarker m = functionMarkerAt(s, p, DatLat);
            replace(s.mid(m.start, m.length),
                    DateInWordsLatvian(m_values.resolve(m.content).trimmed()));
        }
        ReplaceAmountWordsInRange(1);
    }

    // Puts the values in place of their tokens; nothing after this reads the range's text.
    void insertValues()
    {
        if (!m_changed)
            return;
        for (const QString &token : m_values.tokensIn(text()))
            replaceAll(token, m_values.value(token));
    }
    bool changed() const { return m_changed; }

    // The function markers of the range, the last first, so that inner markers are worked
    // before the outer ones that take their results.
    void ReplaceArithmeticInRange(qsizetype start) { replaceFunctions(start, ArithmeticNames); }
    void ReplaceAmountWordsInRange(qsizetype start) { replaceFunctions(start, AmountNames); }

private:
    // The range's text is read again only after a change: every read of a document range
    // walks its XML.
    QString text()
    {
        if (m_stale) {
            m_text = m_range.text();
            m_stale = false;
        }
        return m_text;
    }

    int replaceAll(const QString &findText, const QString &replacement)
    {
        const int n = m_range.replaceAll(findText, replacement);
        if (n > 0) {
            m_changed = true;
            m_stale = true;
        }
        return n;
    }

    void replace(const QString &marker, const QString &value)
    {
        // Each step goes on while its marker is in the text, so a marker that replace-all
        // cannot find would never end.
        if (replaceAll(marker, m_values.add(value)) == 0)
            throw platform::Error(quoted(marker) + QStringLiteral(" nav atrodams"));
    }

    void removeGroupMarkers(QString copy)
    {
        for (qsizetype p; (p = copy.indexOf(Group)) >= 0;) {
            const qsizetype close = copy.indexOf(QLatin1Char('>'), p + Group.size());
            if (close < 0)
                return;
            replaceAll(copy.mid(p, close + 1 - p), QString());
            copy.remove(p, close + 1 - p);
        }
    }

    void replaceFields(QString s)
    {
        for (qsizetype p; (p = s.indexOf(QLatin1Char('<'))) >= 0; s = text()) {
            const qsizetype close = s.indexOf(QLatin1Char('>'), p + 1);
            if (close < 0) {
                report(m_context, RangeFieldErrorText + QStringLiteral("\"<\" bez \">\""));
                replace(QStringLiteral("<"), QStringLiteral("<"));
                continue;
            }
            const QString name = s.mid(p + 1, close - p - 1);
            const bool isSum = p >= 3 && QStringView(s).mid(p - 3, 3) == QLatin1StringView("SUM");
            const QString sumMarker = QStringLiteral("SUM<") + name + QLatin1Char('>');
            // Replacing "<X>" everywhere would also take the "<X>" of a "SUM<X>" further on.
            if (isSum || s.indexOf(sumMarker, close) >= 0) {
                replace(sumMarker, sumInRange(name));
                continue;
            }
            QString value;
            if (const FetchedRows *rows = fieldSource(name))
                value = rows->text(rows->fieldIndex(name));
            else
                report(m_context, RangeFieldErrorText + fieldMissing(name));
            if (s.contains(Fst))
                value = CommasToSemicolons(value);
            replace(s.mid(p, close + 1 - p), value);
        }
    }

    QString sumInRange(const QString &name) const
    {
        const FetchedRows *rows = m_context.main;
        if (m_context.repeatTableCount >= 2 && !(rows && rows->hasField(name)))
            rows = m_context.second;
        return sumOf(rows, name);
    }

    const FetchedRows *fieldSource(const QString &name) const
    {
        const FetchedRows *first = m_context.main;
        const FetchedRows *other = m_context.second;
        if (m_context.repeatTableCount >= 2)
            std::swap(first, other);
        if (first && first->hasField(name))
            return first;
        if (other && other->hasField(name))
            return other;
        return nullptr;
    }

    void replaceFunctions(qsizetype start, const QStringList &names)
    {
        for (;;) {
            const QString s = text();
            qsizetype at = -1;
            QString name;
            for (const QString &n : names) {
                const qsizetype p = s.lastIndexOf(n);
                if (p >= start - 1 && p > at) {
                    at = p;
                    name = n;
                }
            }
            if (at < 0)
                return;
            const FunctionMarker m = functionMarkerAt(s, at, name);
            const auto [a, b] = arguments(m_values, m.content);
            const QString result = names == AmountNames ? amountWords(name, a, b)
                                                        : arithmetic(name, a, b, false);
            replace(s.mid(m.start, m.length), result);
        }
    }

    MarkerContext &m_context;
    TextRange &m_range;
    Values m_values;
    QString m_text;
    bool m_stale = false;
    bool m_changed = false;
};

} // namespace

// --- FetchedRows

FetchedRows::FetchedRows(QStringList fieldNames, QList<QStringList> rows)
    : m_names(std::move(fieldNames))
    , m_rows(std::move(rows))
{
    first();
}

int FetchedRows::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString FetchedRows::text(int record, int field) const
{
    if (record < 0 || record >= m_rows.size() || field < 0)
        return QString();
    const QStringList &row = m_rows.at(record);
    return field < row.size() ? row.at(field) : QString();
}

QString FetchedRows::text(int field) const
{
    return text(m_current, field);
}

void FetchedRows::first()
{
    m_current = 0;
    m_eof = m_rows.isEmpty();
}

void FetchedRows::next()
{
    if (m_current + 1 < m_rows.size())
        ++m_current;
    else
        m_eof = true;
}

// --- ranges and messages

TextRange::~TextRange() = default;

int StringRange::replaceAll(const QString &findText, const QString &replacement)
{
    if (findText.isEmpty())
        return 0;
    int count = 0;
    QString out;
    qsizetype from = 0;
    for (qsizetype at; (at = m_text.indexOf(findText, from, Qt::CaseInsensitive)) >= 0;) {
        out += QStringView(m_text).mid(from, at - from);
        out += replacement;
        from = at + findText.size();
        ++count;
    }
    if (count > 0) {
        out += QStringView(m_text).mid(from);
        m_text = out;
    }
    return count;
}

void CallMessages::show(const QString &text)
{
    if (m_seen.contains(text))
        return;
    m_seen.insert(text);
    m_order.append(text);
    platform::dialogs().message(text);
}

// --- the two ways of filling

QString CommasToSemicolons(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char(','), QLatin1Char(';'));
    return s.trimmed();
}

QString ExpandTemplateText(MarkerContext &context, const QString &text)
{
    Values values(text);
    QString s = text;
    try {
        const FetchedRows *rows = context.main;
        const bool hasFst = text.contains(Fst);
        {
            Splice step(s);
            const QString &t = step.source();
            QString unclosed; // the one token for every "<" without ">"
            for (qsizetype p = t.indexOf(QLatin1Char('<')); p >= 0;
                 p = t.indexOf(QLatin1Char('<'), step.from())) {
                // No ">" after this "<" means none after the later ones either.
                const qsizetype close
                        = unclosed.isEmpty() ? t.indexOf(QLatin1Char('>'), p + 1) : -1;
                if (close < 0) {
                    if (unclosed.isEmpty()) {
                        report(context, FieldErrorText + QStringLiteral("\"<\" bez \">\""));
                        unclosed = values.add(QStringLiteral("<"));
                    }
                    step.put(p, 1, unclosed);
                    continue;
                }
                const QString name = t.mid(p + 1, close - p - 1);
                // Text already worked is a token, which never reads "SUM".
                const bool isSum = p - 3 >= step.from()
                                   && QStringView(t).mid(p - 3, 3) == QLatin1StringView("SUM");
                const qsizetype start = isSum ? p - 3 : p;
                QString value;
                if (isSum) {
                    value = sumOf(rows, name);
                } else if (rows && rows->hasField(name)) {
                    value = rows->text(rows->fieldIndex(name));
                    if (hasFst)
                        value = CommasToSemicolons(value);
                } else {
                    report(context, FieldErrorText + fieldMissing(name));
                }
                step.put(start, close + 1 - start, values.add(value));
            }
        }
        {
            Splice step(s);
            const QString &t = step.source();
            for (qsizetype p = t.indexOf(Fst); p >= 0; p = t.indexOf(Fst, step.from())) {
                qsizetype end = 0;
                const QString result = firstCharacters(values, t, p, &end);
                step.put(p, end - p, values.add(result));
            }
        }
        for (const char *name : {"FLA(", "FLS(", "FFL("}) {
            const QString n = QString::fromLatin1(name);
            Splice step(s);
            const QString &t = step.source();
            for (qsizetype p = t.indexOf(n); p >= 0; p = t.indexOf(n, step.from())) {
                const FunctionMarker m = functionMarkerAt(t, p, n);
                const auto [a, b] = arguments(values, m.content);
                step.put(m.start, m.length, values.add(arithmetic(n, a, b, true)));
            }
        }
        {
            Splice step(s);
            const QString &t = step.source();
            for (qsizetype p = t.indexOf(RecordNumber); p >= 0;
                 p = t.indexOf(RecordNumber, step.from()))
                step.put(p, RecordNumber.size(), values.add(recordNumber(rows)));
        }
    } catch (const platform::Error &e) {
        report(context, TextErrorText + e.message());
    }
    return values.resolve(s);
}

bool ReplaceInRange(MarkerContext &context, TextRange &range)
{
    const QString text = range.text();
    RangeWork work(context, range, text);
    try {
        work.run(text);
    } catch (const platform::Error &e) {
        report(context, RangeErrorText + e.message());
    }
    work.insertValues();
    return work.changed();
}

} // namespace documents
