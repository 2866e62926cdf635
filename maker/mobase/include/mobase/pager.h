// mobase: paged listings, sections of the session log and the terminal bell.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// A listing: P23INI opens it, P23WRT writes one line of it (up to its last non-blank) as a
// message line, P23END closes it. The status of P23WRT is non-zero when the listing is to stop;
// replies come from the reply source, never from the listing, so it is always 0 here.
MO_EXPORT void P23INI();
MO_EXPORT void P23WRT(Fstr line, int32_t& status);
MO_EXPORT void P23END();
// Number of lines written since the last P23INI (for tests of listings).
MO_EXPORT int32_t P23CNT();

// Sections of the session log: STALOG opens a section under a name, ENDLOG closes the newest
// section of that name (`mark` "#" closes it whatever it holds). The commands keep no session
// log file of their own, so a section only brackets the lines written inside it.
MO_EXPORT void STALOG(Fstr name);
MO_EXPORT void ENDLOG(Fstr mark, Fstr name);
// Number of sections open (for tests: every STALOG is matched by an ENDLOG).
MO_EXPORT int32_t LOGDEP();

// The terminal bell: written only when standard output is a terminal.
MO_EXPORT void TTBELL();
