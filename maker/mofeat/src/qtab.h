// mofeat internals: QIRO tables in memory, their files, and the QIRO directory.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store.h"

namespace mofeat_impl {

struct Item {
  std::string name, alt1, alt2;  // upper case, trimmed
  int32_t def[11] = {};
  int32_t pos = 0;  // byte offset in the record
  int32_t type() const { return def[0]; }
  int32_t width() const { return def[1]; }
};

// A table whole in memory: its items and its records, one after the other.
struct Table {
  std::vector<Item> items;
  int32_t reclen = 0;
  int32_t nrec = 0;
  std::vector<char> recs;  // nrec * reclen bytes
  char* rec(int32_t n) { return recs.data() + static_cast<size_t>(n - 1) * static_cast<size_t>(reclen); }
  const char* rec(int32_t n) const {
    return recs.data() + static_cast<size_t>(n - 1) * static_cast<size_t>(reclen);
  }
  // An empty record: blanks for text items, zeros for binary ones.
  std::vector<char> empty_record() const;
  void layout();  // positions and record length from the items
};

// True for a definition of a known type with a width that type can hold.
bool valid_def(const int32_t* def);
int32_t parse_table(const std::string& bytes, const std::string& path, Table& t);
std::string dump_table(const Table& t);

// One 380-byte record of a QIRO directory.
using DirRec = std::array<char, 380>;

struct QDir {
  std::string dir;  // absolute
  Conv conv = Conv::New;
  std::vector<DirRec> recs;
};
// The directory file of a QIRO directory in its convention.
std::string dir_file(const std::string& dir, Conv conv);
// Reads a QIRO directory (none yet: empty, NEW). kOk or kCorrupt.
int32_t load_qdir(const std::string& dir_abs, QDir& d);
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
  bool writable() const { return access >= 2; }
};
// The open table of a handle, or null.
QHandle* qhandle(int32_t handle);

}  // namespace mofeat_impl
