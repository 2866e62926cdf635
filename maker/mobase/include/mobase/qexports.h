// mobase: macro-language exports. Each runs the routine registered in its base slot with the
// export's own arguments; with the slot empty it does nothing and returns its "nothing" result,
// except where said.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Slot signatures, one per export.
using RDLINE_fn = void(Fstr line, int32_t& endflag);
using QEXPRM_fn = void(Fstr prompt);
using QEXSTU_fn = void(Fstr file);
using QEXEOF_fn = void(Fstr text);
using QEXCHS_fn = void(const int32_t& code, Fstr text);
using QEXSND_fn = void(const int32_t& force);
using QEXRCV_fn = void();
using QEXVOID_fn = void();
using QIACOPEN_fn = int32_t();
using MOSRVR_DISCONNECT_fn = int32_t();
using AEXIT_fn = void(const int32_t& kind);
using CLILST_fn = void(Fstr text);

// Base slot 16 / 77: the next prepared input line. With the slot empty: shows the prompt set
// by PRMSTR and reads one line of standard input; at its end the line is "QUIT" and the end
// flag 1 (the tokeniser reports end of input).
MO_EXPORT void RDLINE(Fstr line, int32_t& endflag);
MO_EXPORT void RDLINE2(Fstr line, int32_t& endflag);
MO_EXPORT void QEXPRM(Fstr prompt);        // slot 17
MO_EXPORT void QEXSTU(Fstr file);          // slot 18
MO_EXPORT void QEXQIT();                   // slot 25
MO_EXPORT void QEXINI();                   // slot 26
MO_EXPORT void QEXEOF(Fstr text);          // slot 32
MO_EXPORT void QEXCHS(const int32_t& code, Fstr text);  // slot 35
MO_EXPORT void QEXSND(const int32_t& force);            // slot 36
MO_EXPORT void QEXRCV();                   // slot 37
MO_EXPORT void SMGRST();                   // slot 42
MO_EXPORT void QEXDPR();                   // slot 56
MO_EXPORT int32_t QIACOPEN();              // slot 73: 0 when empty
MO_EXPORT int32_t MOSRVR_DISCONNECT();     // slot 74: 0 when empty
MO_EXPORT void BASE_LastUsage(Fstr text); // slot 79: the last usage text
MO_EXPORT void BASE_PollCallbacks();       // slot 78: poll of the database gateway's area

// True once QEXINI has run through its slot and QEXQIT has not.
MO_EXPORT bool QEXLIVE();
