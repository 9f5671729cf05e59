/*
 * Builds the record editor setups for the five reference tables: each names the table, the columns
 * written, the required fields with their messages, and the function that yields the audit name.
 * named covers the four tables keyed by ISN and GNOS and adds their own columns. Agents are built
 * by hand. Only user groups get a stamp function, which fills the four stamp columns from the
 * session's current user and the clock.
 */
#include "reference/classifier/editorsetups.h"

#include "core/session/mainformdati.h"

#include <QDateTime>

namespace reference {

namespace {

// Every setup writes these four stamp columns after its own.
const QList<fb::Sql> stamps{"ISUSER_NEW", "ISUSER_EDIT", "IEVDAT_NEW", "IEVDAT_EDIT"};

std::function<QString(const fb::DataSet &)> fieldText(const QString &column)
{
    // The column name is captured by value, so the returned function outlives the argument.
    return [column](const fb::DataSet &d) {
        return d.field(column).asString();
    };
}

core::RecordEditorSetup
named(const fb::Sql &table, const QList<fb::Sql> &own, const QString &message)
{
    core::RecordEditorSetup s;
    s.table = table;
    // Columns go in order ISN, GNOS, the table's own columns, then the stamps; for N_BANKA that is
    // ISN, GNOS, KODS and the four stamp columns.
    s.columns = QList<fb::Sql>{"ISN", "GNOS"} + own + stamps;
    s.required = {{QStringLiteral("GNOS"), message}};
    s.auditName = fieldText(QStringLiteral("GNOS"));
    return s;
}

} // namespace

core::RecordEditorSetup agentsEditorSetup()
{
    core::RecordEditorSetup s;
    s.table = "N_AGENTS";
    s.columns = QList<fb::Sql>{"ISN",
                               "UZVARDS",
                               "VARDS",
                               "INOS",
                               "AMATS",
                               "PERS_KODS",
                               "E_MAIL",
                               "TELEFONS",
                               "BLOKETS"}
                + stamps;
    s.required = {
            {QStringLiteral("UZVARDS"),
             QStringLiteral("Nav ievadīts partnera/darbinieka uzvārds !!!")},
            {QStringLiteral("VARDS"), QStringLiteral("Nav ievadīts partnera/darbinieka vārds !!!")},
            {QStringLiteral("AMATS"), QStringLiteral("Nav ievadīts amats !!!")}};
    // Agents' audit name is the first name alone, not the surname.
    s.auditName = fieldText(QStringLiteral("VARDS"));
    return s;
}

core::RecordEditorSetup bankaEditorSetup()
{
    return named("N_BANKA", {"KODS"}, QStringLiteral("Nav ievadīts bankas nosaukums !!!"));
}

core::RecordEditorSetup klgrupaEditorSetup()
{
    return named("N_KLGRUPA", {}, QStringLiteral("Nav ievadīts grupas nosaukums !!!"));
}

core::RecordEditorSetup apmveidsEditorSetup()
{
    return named(
            "N_APMVEIDS", {"TIPS"}, QStringLiteral("Nav ievadīts apmaksas veida nosaukums !!!"));
}

core::RecordEditorSetup usergroupEditorSetup(core::TMainFormDati &session)
{
    core::RecordEditorSetup s
            = named("N_USERGROUP", {}, QStringLiteral("Nav ievadīts nosaukums !!!"));
    // Only a pointer is captured, so the session must outlive every use of the returned setup.
    core::TMainFormDati *user = &session;
    s.stamp = [user](fb::DataSet &d, core::RecordEditorSetup::Preparation p) {
        // One moment serves both the creation and the edit columns, so a new record gets equal
        // values in both.
        const QDateTime now = QDateTime::currentDateTime();
        // Any preparation other than Edit also fills the creation stamps; an edit changes only the
        // edit stamps.
        if (p != core::RecordEditorSetup::Preparation::Edit) {
            d.setValue(QStringLiteral("ISUSER_NEW"), user->CurrentUserIsn);
            d.setValue(QStringLiteral("IEVDAT_NEW"), now);
        }
        d.setValue(QStringLiteral("ISUSER_EDIT"), user->CurrentUserIsn);
        d.setValue(QStringLiteral("IEVDAT_EDIT"), now);
    };
    return s;
}

} // namespace reference
