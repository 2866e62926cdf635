// mobase: texts of the macro language: the code-page class, character substitution, string
// replacement and counting, case folding by the code page, numbers on the NUL-terminated side.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// The class of the current code page: 0 or less single-byte text; in classes 12, 13 and 22
// every byte of 128 or more leads a double-byte character; 11 and 12 also have four-byte
// characters (142 then 162 or 174, and 194 then 203). Class 0 until ceucset names another.
MO_EXPORT int32_t ceucchk();
MO_EXPORT int32_t EUCCHK();
MO_EXPORT void ceucset(int32_t cls);
// Bytes of the character that begins at p, of the `left` bytes that remain, in class cls: 1
// below 128 or in a single-byte class (0 or less); otherwise 4 for the four-byte sequences of
// classes 11 and 12, else 2; never more than `left`.
MO_EXPORT int32_t chrmbl(const char* p, int32_t left, int32_t cls);

// Replaces, in place, every character of the text that occurs in `from` by the character at
// the same position of `to` (the first occurrence in `from` counts). A character of `from`
// beyond the length of `to` has no replacement and stays as it is.
MO_EXPORT void strsub(char* text, const char* from, const char* to);
// A new text in which every occurrence of `search` is replaced by `replacement`, scanning
// left to right without overlaps; the number of replacements in *count (when not null). An
// empty search string replaces nothing: the copy is the text itself. Null when memory runs
// out. The text is released with strrpl_mem_free.
MO_EXPORT char* strrpl(const char* text, const char* search, const char* replacement, int32_t* count);
MO_EXPORT void strrpl_mem_free(char* text);
// Occurrences of the character c among the first `length` bytes of the text (length < 0: up
// to its NUL).
MO_EXPORT int32_t strcnt(const char* text, int32_t length, int32_t c);

// Case folding by the code page, in place: the letters a-z and A-Z change; in a class of 1 or
// more, a byte of 128 or more begins a character of several bytes, which is passed over whole;
// in single-byte classes bytes of 128 or more are left alone (their meaning depends on the
// code page). chrfcs8C and CHRFCS8 fold to upper case, CHRFLW8 to lower case.
MO_EXPORT void chrfcs8C(char* text);
MO_EXPORT void CHRFCS8(Fstr text);
MO_EXPORT void CHRFLW8(Fstr text);

// The number a NUL-terminated text holds, read as DECSTR reads it; status 0 when it is one.
MO_EXPORT int32_t decstrC(const char* text, double* value);
