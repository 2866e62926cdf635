// The names of the macro language's directives and functions, and their codes.
#pragma once
#include <cstdint>
#include "base/fstr.h"

constexpr int32_t kDirEntries = 85, kDirWidth = 18;
constexpr int32_t kFunEntries = 99, kFunWidth = 12, kFunCodes = 100;

// Directive table: upper-case names with their codes (several aliases share a code), and the
// display list of &COMMANDS (the full names as displayed; blank at the aliases' positions).
struct DirectiveTable {
  char name[kDirEntries][kDirWidth];
  int32_t code[kDirEntries];
  int32_t count;
  char display[kDirEntries][kDirWidth];
};
extern DirectiveTable dircmn;

// Function table in alphabetical order, names cut to 12 characters; index[c] is the entry
// (1-based) of code c, 0 for a code no function carries.
struct FunctionTable {
  char name[kFunEntries][kFunWidth];
  int32_t code[kFunEntries];
  int32_t index[kFunCodes + 1];
};
extern FunctionTable funcmn;

// Initialisers, run in this order.
void DIRBD();
void FUNBD();

// Lookups by unique abbreviation (the base library's FNDLST): entry 0 when the word matches
// no name, negative when it matches several; code 0 unless one entry matches.
void DIRLKP(Fstr word, int32_t& entry, int32_t& code);
void FUNLKP(Fstr word, int32_t& entry, int32_t& code);
// A function's 12-character name by its code; blank for a code no function carries.
void FUNNAM(const int32_t& code, Fstr name);
