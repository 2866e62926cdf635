// mofeat internals: QIRO tables (their items, and their records on disk), their files, and
// the QIRO directory.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fstore.h"
#include "mobase/intr.h"
#include "store.h"

namespace mofeat_impl {

struct Item {
  std::string name, alt1, alt2;  // upper case, trimmed
  int32_t def[11] = {};
  int32_t pos = 0;  // byte offset in the record
  int32_t type() const { return def[0]; }
  int32_t width() const { return def[1]; }
};

// A table: its items, and its records on disk one after the other from `data_at` of its
// store (the table file as read, or a hidden table file being written, whose header counts -1
// records until it is complete). A table just defined has no file until its first record.
struct Table {
  std::vector<Item> items;
  int32_t reclen = 0;
  int32_t nrec = 0;
  FileStore store;
  uint64_t data_at = 0;
  // Record n's bytes, valid until the next call on the table; null when it cannot be read.
  const char* rec(int32_t n) {
    return store.view(data_at + static_cast<uint64_t>(n - 1) * static_cast<uint64_t>(reclen),
                      static_cast<size_t>(reclen));
  }
  // An empty record: blanks for text items, zeros for binary ones.
  std::vector<char> empty_record() const;
  void layout();  // positions and record length from the items
};

// True for a definition of a known type with a width that type can hold.
bool valid_def(const int32_t* def);
// Stores a value into the item a description (INFEXI's) names, in a record of at least
// desc[0] - 1 + desc[1] bytes: the text for character and date items, the value for numeric
// ones. 0; -1 a bad description; -2 a value a binary item cannot hold.
int32_t encode(char* rec, const int32_t* desc, double value, const std::string& text);
// Opens a table file for reading and checks it (a message names a corrupt file). kOk,
// kMissing or kCorrupt.
int32_t open_table_file(const std::string& path, Table& t);
// The header and item entries of a table file of the table's items and `nrec` records.
std::string table_head(const Table& t, int32_t nrec);
// Starts a hidden table file of the table's items in `dir`, without records (its header says
// -1 records until finish_table_file). False when it cannot be written.
bool new_table_file(const Table& t, const std::string& dir, FileStore& out);
// Completes the table's hidden file (its record count) and gives its name.
bool finish_table_file(Table& t, std::string& temp);

// Holds an exclusive lock on a QIRO directory while its directory file is read and rewritten.
// A command is not ended by an interrupt meanwhile (its end would wait for this lock).
struct DirLock {
  int fd = -1;
  explicit DirLock(const std::string& dir) {
    BASE_DeferInterrupts(1);
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~DirLock() {
    if (fd >= 0) ::close(fd);
    BASE_DeferInterrupts(-1);
  }
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
};

// One 380-byte record of a QIRO directory.
using DirRec = std::array<char, 380>;

struct QDir {
  std::string dir;  // absolute
  Conv conv = Conv::New;
  std::vector<DirRec> recs;
};
// The directory file of a QIRO directory in its convention.
std::string dir_file(const std::string& dir, Conv conv);
// Reads a QIRO directory (none yet: empty, in the session's convention). kOk or kCorrupt.
int32_t load_qdir(const std::string& dir_abs, QDir& d);
// Writes a QIRO directory's directory file in its convention (in one step).
bool save_qdir(const QDir& d);
// Makes sure the workspace has a QIRO directory with a directory file, made in the convention
// given when there is none: kOk, kMissing (no workspace directory, or "qiro" cannot be made),
// kWriteFailed.
int32_t ensure_qdir(const std::string& workspace, Conv conv);
// The live record of (word, table), or -1.
int find_rec(const QDir& d, const std::string& word, const std::string& table);
// The file number of a record, or -1.
int rec_number(const QDir& d, const DirRec& r);
std::string table_path(const QDir& d, int number);
// The name and the owner word of a record.
std::string rec_table(const DirRec& r);
std::string rec_word(const DirRec& r);
// A table kept for a coverage being built, or null.
DeferredTable* find_deferred(const std::string& dir_abs, const std::string& word, const std::string& table);
// Removes a deferred table (its file too); true when there was one.
bool drop_deferred(const std::string& dir_abs, const std::string& word, const std::string& table);
// Renames a table in the directory, replacing a table of the new name. kOk or kMissing.
int32_t rename_table(const std::string& dir_abs, const std::string& word, const std::string& from,
                     const std::string& to);
// Erases a table from the directory and removes its file. kOk or kMissing.
int32_t erase_table(const std::string& dir_abs, const std::string& word, const std::string& table);

// An open table.
struct QHandle {
  bool used = false;
  int32_t access = 0;  // 1 read, 2 update, 3 a table being defined
  std::string dir;     // the directory as the caller named it
  std::string dir_abs, word, table;
  Table t;
  bool dirty = false, erased = false;
  // The selection that record 0 of INFGET walks: asked of feature slot 4 once, its bit set (0:
  // every record) and the last record handed out.
  bool selection_asked = false;
  int32_t selection = 0, selection_last = 0;
  bool writable() const { return access >= 2; }
};
// The open table of a handle, or null.
QHandle* qhandle(int32_t handle);
// Makes an open table's records writable on disk (a copy for an update, a new file for a
// table just defined). False when the file cannot be written.
bool table_writable(QHandle& h);

}  // namespace mofeat_impl
