// tinio internals: messages, the mask file, the whole-set writer, and the checks and upgrades
// of an opened TIN.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/path.h"
#include "tinio/context.h"

namespace tinio_impl {

// Messages of the engine, naming their routine: inform 0, warning 1, non-fatal 2, fatal 3.
void say(const char* routine, int level, const char* text);

// Installs the node-coordinate accessors the context's transforms ask for (the plain ones
// without transforms).
void install_coordinates(TinContext* tin);

// The record-file magic number of a mask file ("TMSK").
inline constexpr int32_t kMaskMagic = 0x4B534D54;

using base::is_dir;   // links followed
using base::is_file;

// Prepares the mask for writing: trailing zero data words dropped and the three leading words
// filled (data word count, 0, bit count). Its word count, or 0 when no data word is set (then
// nothing is changed).
int32_t mask_prepare(TinContext* tin);
// Writes a mask file of the first n words of the mask channel; false with the cause set.
bool write_mask_file(TinContext* tin, int32_t n, const std::string& file);

// One file of a set: its name inside the directory and the routine that writes it at a path
// (false with the cause set).
struct SetFile {
  std::string name;
  std::function<bool(const std::string& file)> write;
};
// Writes a set of files into a directory at once: a copy of the directory is built under a
// temporary name beside it (the files of the set written, those named in `drop` left out,
// every other entry carried over) and put in its place in one step. 0; -2 when no directory
// can be made there; -1 when a file cannot be written or the set cannot be put in place (the
// directory is then as it was). The cause is set on failure.
int32_t write_set(const std::string& dir, const std::vector<SetFile>& files, const std::vector<std::string>& drop);

// The checks of an opened TIN: counts against the component files, node numbers, edge codes
// (range and partner), hull words and triangle areas. 0, or -1 with the cause naming the
// component.
int32_t check_counts(TinContext* tin);
int32_t check_records(TinContext* tin);
// The upgrades of TINs of version 60100 and older, in memory.
void upgrade(TinContext* tin);

}  // namespace tinio_impl
