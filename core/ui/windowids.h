#pragma once

#include <QLatin1String>

// The names of the program's one-instance windows: the name of each window's global instance,
// under which it registers (registerWindow) and the menu and pickers reach it.
namespace core::windows {

inline constexpr QLatin1String n_prece{"n_prece"};
inline constexpr QLatin1String n_klientsSaraksts{"n_klientsSaraksts"};
inline constexpr QLatin1String n_nodalaSaraksts{"n_nodalaSaraksts"};
// The generic list window; the menu sets its "TableName".
inline constexpr QLatin1String Klasifikators{"Klasifikators"};
inline constexpr QLatin1String o_zurnalsEdit{"o_zurnalsEdit"};
inline constexpr QLatin1String o_zurnalsNewEdit{"o_zurnalsNewEdit"};
inline constexpr QLatin1String o_pavoutEdit{"o_pavoutEdit"};
inline constexpr QLatin1String o_apmaksEdit{"o_apmaksEdit"};
// Opened from the payments window, which owns it.
inline constexpr QLatin1String ImportsNoBankam{"ImportsNoBankam"};
inline constexpr QLatin1String Atskaites{"Atskaites"};
inline constexpr QLatin1String SistemasIestatijumi{"SistemasIestatijumi"};
inline constexpr QLatin1String LietotajuTiesibas{"LietotajuTiesibas"};
inline constexpr QLatin1String Arhivesana{"Arhivesana"};
inline constexpr QLatin1String AtlautasDienas{"AtlautasDienas"};
inline constexpr QLatin1String PreceKlientMaina{"PreceKlientMaina"};
inline constexpr QLatin1String ImportsNoXLS{"ImportsNoXLS"};
// Data copy with purge; the menu sets its "DatabasePath".
inline constexpr QLatin1String DatuAttirisana{"DatuAttirisana"};

} // namespace core::windows
