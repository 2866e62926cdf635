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
using QEXLIN_fn = void(Fstr line);
using QEXATL_fn = void(Fstr command, int32_t& status);
using QEXPRG_fn = void(Fstr name);
using QEXGPR_fn = void(Fstr name);
using QEXLAT_fn = void(Fstr prefix, const int32_t& length);
using QEXSPR_fn = void(Fstr prompt, const int32_t& length);
using SRCFNS_fn = void(Fstr name, const int32_t& type, Fstr full);
using THRID_fn = void(Fstr name, int32_t& id);
using RPTPRJ_fn = void(Fstr name, const int32_t& option, int32_t& status);
using QEXMOF_fn = void(const int32_t& flag);
using QEXINT_fn = int32_t(const int32_t& number);
using QEXLOG_fn = int32_t(const int32_t& number);
using FUNQRY_fn = void(Fstr prompt, Fstr dflt, Fstr answer, int32_t& length, int32_t& status);
using QEXFIL_fn = void(Fstr name, Fstr args, int32_t& status);
using lstgetC_fn = void(char* buffer, int32_t index, int32_t length);
using qexwaitC_fn = void(const char* text, int32_t length, int32_t seconds);
using QEXWEC_fn = void(Fstr text);
using AEXIT_fn = void(const int32_t& kind);
using CLILST_fn = void(Fstr text);
using SMGFIL_fn = void(Fstr file, const int32_t& unit, int32_t& status);
using SMGTXT_fn = void(Fstr line, int32_t& status);
using SMGWEE_fn = void(const int32_t& word, int32_t& lines);
using SMGBIG_fn = void(int32_t& lines);
using SMGTXI_fn = void(int32_t& status);
using VALSMG_fn = int32_t(const int32_t& code);
using SMGCHK_fn = void(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
                       const int32_t& first_column, int32_t& status);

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

// Further exports with an empty slot: nothing happens; a status out is -1, a text out blank,
// an integer result 0 (as are QEXLOG's false and QEXINT's nothing).
MO_EXPORT void QEXLIN(Fstr line);                          // slot 19
MO_EXPORT void QEXATL(Fstr command, int32_t& status);      // slot 20
MO_EXPORT void QEXCHK();                                   // slot 21
MO_EXPORT void QEXTTD();                                   // slot 22
MO_EXPORT void QEXTTX();                                   // slot 23
MO_EXPORT void QEXNTT();                                   // slot 24
MO_EXPORT void QEXPRG(Fstr name);                          // slot 27
MO_EXPORT void QEXGPR(Fstr name);                          // slot 28
MO_EXPORT void QEXLAT(Fstr prefix, const int32_t& length); // slot 29
MO_EXPORT void QEXSPR(Fstr prompt, const int32_t& length); // slot 30
MO_EXPORT void QEXRPR();                                   // slot 31
MO_EXPORT void SRCFNS(Fstr name, const int32_t& type, Fstr full);  // slot 33
MO_EXPORT void THRID(Fstr name, int32_t& id);              // slot 34: id 0 when empty
MO_EXPORT void RPTPRJ(Fstr name, const int32_t& option, int32_t& status);  // slot 38
MO_EXPORT void QEXRST();                                   // slot 39
MO_EXPORT void QEXMON();                                   // slot 40
MO_EXPORT void QEXMOF(const int32_t& flag);                // slot 41
MO_EXPORT void QEXEND();                                   // slot 51
MO_EXPORT void QEXTTY();                                   // slot 52
MO_EXPORT int32_t QEXINT(const int32_t& number);           // slot 53
MO_EXPORT int32_t QEXLOG(const int32_t& number);           // slot 54
MO_EXPORT void FUNQRY(Fstr prompt, Fstr dflt, Fstr answer, int32_t& length, int32_t& status);  // slot 55
MO_EXPORT void QEXFIL(Fstr name, Fstr args, int32_t& status);  // slot 59
// Slot 60: entry `index` of the interpreter's string list into a buffer of length + 1 bytes.
MO_EXPORT void lstgetC(char* buffer, int32_t index, int32_t length);
// Word n of the show list (the interpreter's string list, which the choice and list builders
// fill) into a buffer of length + 1 bytes, blank-padded and terminated; blank for a word past
// the last one, n below 1 or no interpreter.
MO_EXPORT void shwrdrC(char* buffer, int32_t n, int32_t length);
MO_EXPORT void LSTCLR();                                   // slot 61
MO_EXPORT void qexwaitC(const char* text, int32_t length, int32_t seconds);  // slot 62
MO_EXPORT void QEXWEC(Fstr text);                          // slot 64
// Screen operations by display class: a file or lines listed in the output window, the
// dialog lines, screen values by code, the placement check of a menu. With the slot empty
// the statuses are -1, the lines given in are left as they are and VALSMG gives 0.
MO_EXPORT void SMGFIL(Fstr file, const int32_t& unit, int32_t& status);  // slot 43
MO_EXPORT void SMGTXT(Fstr line, int32_t& status);         // slot 44
MO_EXPORT void SMGTXE();                                   // slot 45
MO_EXPORT void SMGWEE(const int32_t& word, int32_t& lines);  // slot 46
MO_EXPORT void SMGBIG(int32_t& lines);                     // slot 47
MO_EXPORT void SMGTXI(int32_t& status);                    // slot 48
MO_EXPORT int32_t VALSMG(const int32_t& code);             // slot 49
MO_EXPORT void SMGCHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
                      const int32_t& first_column, int32_t& status);  // slot 50
MO_EXPORT void SMGHIH();                                   // slot 57
MO_EXPORT void SMGLOW();                                   // slot 58
MO_EXPORT int32_t QIACOPEN();              // slot 73: 0 when empty
MO_EXPORT int32_t MOSRVR_DISCONNECT();     // slot 74: 0 when empty
MO_EXPORT void BASE_LastUsage(Fstr text); // slot 79: the last usage text
MO_EXPORT void BASE_PollCallbacks();       // slot 78: poll of the database gateway's area

// True once QEXINI has run through its slot and QEXQIT has not.
MO_EXPORT bool QEXLIVE();
