#pragma once

#include <QString>

namespace core {

// The right codes, each written once: the menu, the windows and the list tables name these.
namespace rights {
inline constexpr char Pakalpojumi[] = "00";
inline constexpr char Klienti[] = "02";
inline constexpr char KlientuGrupas[] = "03";
inline constexpr char Nodalas[] = "04";
inline constexpr char Partneri[] = "05";
inline constexpr char Bankas[] = "06";
inline constexpr char ApmaksuVeidi[] = "07";
inline constexpr char Zurnals[] = "08";
inline constexpr char Rekini[] = "09";
inline constexpr char Apmaksas[] = "10";
inline constexpr char Atskaites[] = "11";
inline constexpr char SistemasIestatisana[] = "12";
inline constexpr char LietotajuTiesibas[] = "13";
inline constexpr char Arhivesana[] = "14";
inline constexpr char PerioduBlokesana[] = "15";
inline constexpr char ImportsNoXLS[] = "16";
// A restriction: its holder sees no prices.
inline constexpr char NeraditCenas[] = "17";
inline constexpr char LietotajuGrupas[] = "18";
// The catalogue grants the form editor under the user groups' code.
inline constexpr char RekinuFormuRedaktors[] = "18";
inline constexpr char ZurnalaAtskaites[] = "19";
inline constexpr char RekinuAtskaites[] = "20";
inline constexpr char ApmaksuAtskaites[] = "21";
inline constexpr char LigumuAtskaites[] = "22";
inline constexpr char LietuAtskaites[] = "23";
inline constexpr char PreceKlientMaina[] = "24";
inline constexpr char DatuAttirisana[] = "25";
// The invoice window's pay command, beside Apmaksas; not in the catalogue.
inline constexpr char RekinaApmaksa[] = "27";
} // namespace rights

// Whether the logged-on user (CurrentUserName, CurrentUserRights of MainFormDati) holds the right
// `code` (two digits) with `flag` 0 view, 1 edit, 2 new or 3 delete. Reads no database.
bool HasRight(const QString &code, int flag);
// The same for the user of a given session.
class TMainFormDati;
bool HasRight(const TMainFormDati &session, const QString &code, int flag);

// The rule itself: "KELDU" holds every right but "17"; anyone else the flag of the code's entry
// in the rights string (entries "cc_VENT", seven characters each, flags "T" or "F").
bool rightGranted(const QString &userName, const QString &rights, const QString &code, int flag);

} // namespace core
