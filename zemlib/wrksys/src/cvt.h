// Workspace conversion internals shared by its files: messages, access tests, renames, the
// directory file of a QIRO directory, and the interrupt.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/path.h"

namespace wrksys_cvt {

// An inform-level message with its placeholders filled in order.
void say(const char* tmpl, std::initializer_list<std::string> values = {});
// A line on standard output (the two process-failed lines).
void print_line(const char* line);
// The BREAK message, once, after an interrupt.
void note_break();

// A directory / a regular file, not a link to one.
inline bool is_dir(const std::string& path) { return base::is_dir(path, base::Links::nofollow); }
inline bool is_file(const std::string& path) { return base::is_file(path, base::Links::nofollow); }
using base::exists;  // anything of the name, links too
using base::join;
// Write access (and entry, for a directory) for the effective user.
bool writable(const std::string& path, bool directory);

// Renames without ever replacing a file; counts each rename done. On failure the message
// "ERROR: rename %1% to %2% failed." is given when `report` is set.
bool rename_file(const std::string& from, const std::string& to, bool report = true);

// The current directory is restored when this goes out of scope.
struct CwdKeeper {
  int fd = -1;
  CwdKeeper();
  ~CwdKeeper();
  CwdKeeper(const CwdKeeper&) = delete;
  CwdKeeper& operator=(const CwdKeeper&) = delete;
};

// A QIRO directory file of the feature library: a 16-byte header (magic "MFQD", version 1,
// record size 380, record count) and the 380-byte records.
using DirRecord = std::array<char, 380>;
// 0 read; -1 it cannot be opened; -2 it is no directory file (bad header, a size that does not
// match its records).
int32_t read_dir_file(const std::string& path, std::vector<DirRecord>& records);
// The whole file for a list of records.
std::string dir_file_bytes(const std::vector<DirRecord>& records);

}  // namespace wrksys_cvt
