// qex: the dataset listings [LISTFILE] and [FILELIST]: their option parsers, the directory
// scan for datasets of a kind, the QIRO directory listing and the writers.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The parsed options of a listing.
struct ListOptions {
  Ftext<256> specifier;
  Ftext<32> class_text;
  Ftext<256> output;
  int32_t kind = 0, subkind = 0;
  bool full = false;
};
// [FILELIST] and [LISTFILE] options from argument fields of `width` characters one after the
// other. Status 0; -2 a wrong count; k argument k invalid.
void FUNAFS(const char* arguments, const int32_t& width, const int32_t& count, ListOptions& options,
            int32_t& status);
void FUNALF(const char* arguments, const int32_t& width, const int32_t& count, ListOptions& options,
            int32_t& status);
// The names of the datasets of a kind in a directory that match the pattern, as entries of the
// string list after the `count` already there. Status 0; -12 the directory cannot be opened;
// -13 a read error; -14 no such directory (each reported).
void FUNLCV(Fstr directory, Fstr pattern, Fstr class_text, const int32_t& kind, const int32_t& subkind,
            int32_t& count, int32_t& width, int32_t& status);
// The names of the tables of the QIRO directory of a workspace for a user that match the
// pattern (mode 1: without their extension), as string-list entries. Status 0; -12 the QIRO
// directory cannot be opened (reported).
void FUNLIN(Fstr directory, Fstr user, Fstr pattern, const int32_t& mode, int32_t& count, int32_t& width,
            int32_t& status);
// The writers: [FILELIST] (file always, entries read in 256 characters) and [LISTFILE].
void FUNFLS(const ListOptions& options, Fstr result, int32_t& length, int32_t& status);
void FUNLSF(const ListOptions& options, Fstr result, int32_t& length, int32_t& status);

void evl_register_listings();

}  // namespace qex
