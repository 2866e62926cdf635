// qex: the reserved system variables (DSC$, GRD$, IMG$, STK$, TIN$, LAT$, PNT$, QEX$, PRJ$)
// and the small queries and settings of the interpreter.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The value of a reserved variable (the name upper case): found 1, or found 0 and length 0 for
// a name that is none, or whose description is missing (then after the interpreter's error).
void QEXGCM(Fstr name, Fstr value, int32_t& length, int32_t& found);
// NUL-terminated form: the value into a buffer of `length` + 1 bytes; found flag.
int32_t qexgcmC(const char* name, char* buffer, int32_t length, int32_t* status);

// Sets a variable from the fixed-field side (the value's significant length).
void QEXSVR(Fstr name, Fstr value);
void qexsvrC(const char* name, const char* value);

// A text setting by code 5001..5009 into the field; any other code ends the command.
void QEXCHR(Fstr field, const int32_t& length, const int32_t& code);
void QEXCHS(const int32_t& code, Fstr text);  // [35] 128 characters

// Function codes: by name (unique abbreviation; 0 none, negative ambiguous), and the
// 12-character name of a code (blank for none).
int32_t FUNCOD(Fstr name);
void FUNNDX(Fstr name, const int32_t& code);
void FUNNDC(const int32_t& code, Fstr name);
int32_t funnamC(const char* name);
// The name into a buffer of `length` + 1 bytes, trailing blanks cut.
void funndxC(int32_t code, char* buffer, int32_t length);

// Clears the no-terminal word.
void QEXYTT();

// The host description for &SHOW, padded to the field.
void OSHOST(Fstr field, const int32_t& length);

}  // namespace qex
