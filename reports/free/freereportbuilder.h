#pragma once

#include "core/procs/refusal.h"
#include "reports/free/reportsql.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {
class Dialogs;
}

namespace reports::freereport {

// A dictionary row as read, with what decides where it shows.
struct DictionaryRow
{
    ReportField field;
    QString FIELD_MAST;
    int FIELD_NUM = 0;
};

// A node of the field tree: a heading (no check box) or a field.
struct TreeNode
{
    FieldPtr field;
    int parent = -1;
    int state = 0;        // 0 no check box, 1 unticked, 2 ticked
    bool heading = false; // names a dictionary, not a column: never offered as a field
    std::vector<int> children;
};

// The settings the window keeps in the registry.
struct BuilderSettings
{
    int output = 0; // 0 print, 1 workbook, 2 CSV
    QString nameDbf = QStringLiteral("NameDBF");
    QString lastDefinitionFile;
};

inline const QString SettingsKey = QStringLiteral("Software\\OSTRELM\\TARVISKO");

// What a free-report window holds apart from its widgets: the dictionary it read, the field
// tree, the lists, the filter rows and the settings. The window shows it and passes clicks on.
class FreeReportBuilder
{
public:
    // Reads a dictionary table's rows in their natural order; throws on failure.
    using DictionaryReader = std::function<std::vector<DictionaryRow>(const QString &table)>;
    // None when the text may go into a statement, else why not.
    using NameCheck = std::function<std::optional<core::Refusal>(const QString &name)>;
    // A field's names are held to the main database's catalogue; a heading's name (FIELD_NUM 0,
    // no relation) to the dictionary database's tables. Without a check nothing is taken.
    struct NameChecks
    {
        NameCheck field;
        NameCheck heading;
    };

    FreeReportBuilder(const QString &rootDictionary, platform::Dialogs &dialogs);

    const QString &rootDictionary() const { return m_choices.rootDictionary; }

    // Reads the dictionary into the tree, the field combo and AllFields, then the
    // dictionaries it refers to. Failures are shown; what was read stays.
    void
    LoadDictionary(const QString &table, const DictionaryReader &reader, const NameChecks &checks);
    bool treeEmpty() const { return m_nodes.empty(); }

    const FieldList &AllFields() const { return m_allFields; }
    const std::vector<TreeNode> &nodes() const { return m_nodes; }
    const std::vector<int> &topLevel() const { return m_roots; }
    std::vector<int> treeOrder() const;
    const FieldList &comboFields() const { return m_combo; }
    // The first node in tree order for a FIELD_NAME, or -1.
    int findNode(const QString &fieldName) const;

    // A click on a node's check box.
    void toggleNode(int node);
    void ToggleFieldInLists(const ReportField &field);

    ReportChoices &choices() { return m_choices; }
    const ReportChoices &choices() const { return m_choices; }
    BuilderSettings &settings() { return m_settings; }
    const BuilderSettings &settings() const { return m_settings; }
    bool sortEnabled() const { return !m_choices.sort.empty(); }
    bool sumEnabled() const { return !m_choices.sum.empty(); }
    bool groupEnabled() const { return !m_choices.group.empty(); }
    // A dragged column dropped on the column at `to`.
    void moveColumn(int from, int to);

    // Generates the statement and saves the definition file. With an empty name: the message
    // and "-1". Empty when nothing may run (a message was shown); throws when the file cannot
    // be written.
    QString BuildReportSql(const QString &fileName, BuiltReport *built = nullptr);
    // Rebuilds lists, ticks, filter rows and settings from a definition's lines.
    void LoadDefinition(const QStringList &lines);

    // Filter grid, rows counted from 0 (grid row 1).
    std::vector<FilterRow> &filter() { return m_choices.filter; }
    void ClearFilterGrid();
    void addFilterRow();
    void AppendFilterRow();
    // Returns the row current afterwards.
    int deleteFilterRow(int row);
    void putMarker(int row, const QString &marker);
    void bracket(int row);
    // Operators offered for a field type.
    static QStringList operatorsFor(const QString &fieldType);

    void readSettings();
    void writeSettings() const;

private:
    void toggleIn(EntryList &list, const ReportField &field);

    platform::Dialogs &m_dialogs;
    FieldList m_allFields;
    std::vector<TreeNode> m_nodes;
    std::vector<int> m_roots;
    FieldList m_combo;
    QSet<QString> m_readDictionaries;
    ReportChoices m_choices;
    BuilderSettings m_settings;
};

// CALL_KLASF's look-up: table, list column, key column; empty when it names none usable.
struct Lookup
{
    QString table, listColumn, keyColumn;
};
std::optional<Lookup> parseLookup(const QString &callKlasf);
// CALL_KLASF's list of values ("T;F;" gives T and F).
QStringList listValues(const QString &callKlasf);
// "ATSKAITE.XLSX" -> "ATSKAITE.CSV" when the output choice changes to a file.
QString outputFileName(const QString &name, int choice);
// The users' password hashes: never selected or shown by a free report or a look-up.
inline const QString PasswordColumn = QStringLiteral("N_USERS.PASWORD");
// Checks a dictionary's field expression against the catalogue's TABLE.COLUMN names: columns,
// numbers, + - * /, brackets that close and calls of Firebird's own functions. PasswordColumn
// and the columns of `secret` (what the database makes of it) are refused.
std::optional<core::Refusal> checkFieldExpression(const QString &expression,
                                                  const QSet<QString> &catalogue,
                                                  const QSet<QString> &secret = {});
// Whether a word before "(" is one of Firebird's own functions.
bool isFirebirdFunction(const QString &word);

} // namespace reports::freereport
