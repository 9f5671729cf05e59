#pragma once

#include "platform/fb/sql.h"

namespace core::purge {

// What a purge keeps before its day: a payment that paid a kept invoice, and an invoice a kept
// payment paid, so that every kept row keeps its balance. Each run adds what the rows kept so far
// join; run both until neither adds a row.
inline const fb::Sql keepPayments
        = "INSERT INTO O_ATTIRISANA_PALIEK (VEIDS, ISN) SELECT 'A', H.ISN FROM O_APMAKS_HD H "
          "WHERE H.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE "
          "K.VEIDS='A' AND K.ISN=H.ISN) AND EXISTS (SELECT 1 FROM O_APMAKS_DT D JOIN O_PAVOUT_HD "
          "R ON R.ISN=D.ISPAVOUTHD WHERE D.ISAPMAKSHD=H.ISN AND (R.DATUMS>=:DATUMS OR EXISTS "
          "(SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE K.VEIDS='R' AND K.ISN=R.ISN)))";
inline const fb::Sql keepInvoices
        = "INSERT INTO O_ATTIRISANA_PALIEK (VEIDS, ISN) SELECT 'R', R.ISN FROM O_PAVOUT_HD R "
          "WHERE R.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE "
          "K.VEIDS='R' AND K.ISN=R.ISN) AND EXISTS (SELECT 1 FROM O_APMAKS_DT D JOIN O_APMAKS_HD "
          "H ON H.ISN=D.ISAPMAKSHD WHERE D.ISPAVOUTHD=R.ISN AND (H.DATUMS>=:DATUMS OR EXISTS "
          "(SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE K.VEIDS='A' AND K.ISN=H.ISN)))";
inline const fb::Sql keptCount
        = "SELECT COUNT(CASE WHEN VEIDS='A' THEN 1 END), COUNT(CASE WHEN VEIDS='R' THEN 1 END) "
          "FROM O_ATTIRISANA_PALIEK";

// The money still open among what a purge deletes: unpaid invoices, unspent advances and work
// not invoiced, each as a count and an amount.
inline const fb::Sql openInvoices
        = "SELECT COUNT(*), SUM(R.KOPSUMMA-COALESCE(R.APMAKS_SUM,0)) FROM O_PAVOUT_HD R WHERE "
          "R.DATUMS<:DATUMS AND R.KOPSUMMA-COALESCE(R.APMAKS_SUM,0)>0.005 AND NOT EXISTS (SELECT "
          "1 FROM O_ATTIRISANA_PALIEK K WHERE K.VEIDS='R' AND K.ISN=R.ISN)";
inline const fb::Sql openAdvances
        = "SELECT COUNT(*), SUM(H.PARPALIKUMS) FROM O_APMAKS_HD H WHERE H.DATUMS<:DATUMS AND "
          "H.PARPALIKUMS>0.005 AND NOT EXISTS (SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE "
          "K.VEIDS='A' AND K.ISN=H.ISN)";
inline const fb::Sql unbilledWork
        = "SELECT COUNT(*), SUM(Z.ILGUMS_REKINA), SUM(Z.CENA*Z.ILGUMS_REKINA*(1+COALESCE(Z.ATLAIDE,"
          "0)/100)) FROM O_ZURNALS Z WHERE Z.DATUMS<=:DATUMS AND (Z.NEIEKLAUT_REKINA IS NULL OR "
          "Z.NEIEKLAUT_REKINA='F') AND (Z.REKINS_IZRAKSTITS IS NULL OR Z.REKINS_IZRAKSTITS='F')";

// The statement lines of the payments deleted stay entered, marked with the purge's day (DIENA).
inline const fb::Sql markLines
        = "UPDATE O_IZRAKSTA_RINDAS L SET ATTIRITS=:DIENA WHERE EXISTS (SELECT 1 FROM O_APMAKS_HD "
          "H WHERE H.IZRAKSTA_RINDA=L.ATSLEGA AND H.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM "
          "O_ATTIRISANA_PALIEK K WHERE K.VEIDS='A' AND K.ISN=H.ISN))";

// The rows a purge deletes, in this order; each takes the purge date as DATUMS. Journal entries go
// on the date itself, payments and invoices only before it, but for those it keeps.
inline const fb::Sql deleteJournal = "DELETE FROM O_ZURNALS WHERE DATUMS<=:DATUMS";
inline const fb::Sql deleteAllocations
        = "DELETE FROM O_APMAKS_DT WHERE ISAPMAKSHD IN (SELECT H.ISN FROM O_APMAKS_HD H WHERE "
          "H.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE K.VEIDS='A' "
          "AND K.ISN=H.ISN))";
inline const fb::Sql deletePayments
        = "DELETE FROM O_APMAKS_HD H WHERE H.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM "
          "O_ATTIRISANA_PALIEK K WHERE K.VEIDS='A' AND K.ISN=H.ISN)";
inline const fb::Sql deleteInvoiceLines
        = "DELETE FROM O_PAVOUT_DT WHERE ISPAVOUTHD IN (SELECT R.ISN FROM O_PAVOUT_HD R WHERE "
          "R.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM O_ATTIRISANA_PALIEK K WHERE K.VEIDS='R' "
          "AND K.ISN=R.ISN))";
inline const fb::Sql deleteInvoices
        = "DELETE FROM O_PAVOUT_HD R WHERE R.DATUMS<:DATUMS AND NOT EXISTS (SELECT 1 FROM "
          "O_ATTIRISANA_PALIEK K WHERE K.VEIDS='R' AND K.ISN=R.ISN)";

} // namespace core::purge
