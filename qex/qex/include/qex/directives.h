// qex: the directive handlers, by family, and the routine that installs them.
#pragma once
#include <cstdint>

namespace qex {

// Installs the handler of every directive built in this library (src/directives) in the
// dispatcher's table. Called by QEXCAL at start-up.
void dir_register();

// Every handler takes the dispatcher's argument (the listing kind of &LISTVAR and its
// family, else 0) and sets the status to 0 or -1 (after its message).

// Blocks: &IF, &ELSE, &DO, &END, &SELECT, &WHEN, &OTHERWISE.
void ADIF(const int32_t& arg, int32_t& status);
void ADELSE(const int32_t& arg, int32_t& status);
void ADDO(const int32_t& arg, int32_t& status);
void ADEND(const int32_t& arg, int32_t& status);
void ADSELE(const int32_t& arg, int32_t& status);
void ADWHEN(const int32_t& arg, int32_t& status);
void ADOTHE(const int32_t& arg, int32_t& status);

// Variables and arguments: &SETVAR, &DELVAR, &LISTVAR with &LISTLOCAL, &LISTGLOBAL and
// &LISTPROGRAM (kind 3, 1, 2, 4), &ARGS, &SETCHAR, &LISTCHAR, &ABBREVIATIONS.
void ADSET(const int32_t& arg, int32_t& status);
void ADDELV(const int32_t& arg, int32_t& status);
void ADLSTV(const int32_t& kind, int32_t& status);
void ADARGS(const int32_t& arg, int32_t& status);
void ADSETC(const int32_t& arg, int32_t& status);
void ADLSTC(const int32_t& arg, int32_t& status);
void ADABBR(const int32_t& arg, int32_t& status);

// Jumps, routines and condition actions: &GOTO, &LABEL, &CALL, &ROUTINE, &RETURN, &STOP,
// &SEVERITY.
void ADGOTO(const int32_t& arg, int32_t& status);
void ADLABE(const int32_t& arg, int32_t& status);
void ADCALL(const int32_t& arg, int32_t& status);
void ADROUT(const int32_t& arg, int32_t& status);
void ADRETU(const int32_t& arg, int32_t& status);
void ADSTOP(const int32_t& arg, int32_t& status);
void ADSEVE(const int32_t& arg, int32_t& status);

}  // namespace qex
