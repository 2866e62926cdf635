// menudump: a menu file read through the real readers, and the working area it fills printed
// in a canonical text form.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

namespace menudump {

// How one kind of menu file is read and printed: the reader takes the open file after its
// header line (and closes it); the printer writes the working area the reader filled. Kinds
// without an entry are refused.
struct KindDump {
  int32_t kind;  // the header's kind, 1 to 8
  void (*read)(const std::string& file, int32_t kind, int32_t handle, int32_t& status);
  void (*print)(std::ostream& out, int32_t kind);
};
// The entries by kind (one table, so that a kind is added in one place).
const KindDump* find_kind(int32_t kind);

// Starts the interpreter with its menu system (string pool, menu stores) afresh.
void start();
// Reads the menu file and prints its dump to `out`; the readers' messages go to standard
// output as they are issued. Status 0, or the reader's (or the header check's) failure, after
// which `out` gets the line "status N".
int32_t dump(const std::string& file, std::ostream& out);

}  // namespace menudump
