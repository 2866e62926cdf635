// qex: the string list of value lists (256-character entries), and the timed pause.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"

namespace qex {

constexpr int32_t kListWidth = 256;

// Entry i (from 1) is entries[i-1]: its text without the blanks that end it (read back blank
// padded), so that a list takes the room of its values, not 256 bytes an entry.
struct StringList {
  std::vector<std::string> entries;
  int32_t count = 0;
  // Sets entry i (1..count) to a text, at most 256 characters of it.
  void put(int32_t i, std::string_view text);
  // Entry i blank padded to 256 characters.
  void padded(int32_t i, char* out) const;
  // Keeps the first n entries.
  void keep(int32_t n);
};
// The string list.
extern StringList string_list;

// The first min(length, 256) characters of entry index, blanks up to the field's length;
// an index outside 1..count gives blanks.
void LSTGET(Fstr field, const int32_t& index);
// Sets entry index (1 or more; an index below 1 is ignored) to the first min(length, 256)
// characters of the text, growing the list with blank entries up to index.
void LSTSET(Fstr text, const int32_t& index, const int32_t& length);
void LSTINS(Fstr text, const int32_t& index, const int32_t& length);
void LSTDEL(const int32_t& index);
void LSTCLR();
void lstsetC(const char* text, int32_t index, int32_t length);
// Fills length characters as LSTGET does and ends them with a NUL: the buffer holds length+1 bytes.
void lstgetC(char* buffer, int32_t index, int32_t length);
// Appends the root of every drive of the machine ("C:\") after the `count` entries, counting them.
void LSTDRV(int32_t& count);

// Base slot 62: shows the text (its first 83 characters, when not blank) and waits `seconds`.
void qexwaitC(const char* text, int32_t length, int32_t seconds);

// File listing into the string list: kind 1 files, 2 directories, 3 directories that pass the
// existence test of code 60, 4 the drives. Status 0, -12 the directory cannot be opened, -13 a
// read error, -14 no such directory.
void FUNLFI(Fstr pattern, Fstr directory, const int32_t& kind, const int32_t& names_only, int32_t& count,
            int32_t& width, int32_t& status);
// Sorts the names of the string list and drops repeated names.
void FUNSRT();
void FUNSR1(int32_t* record, int32_t& end);
int32_t FUNSC1(const int32_t* a, const int32_t* b);
void FUNSW1(const int32_t* record);
// A file filter that accepts every entry.
int32_t FUNSOK(Fstr name);

}  // namespace qex
