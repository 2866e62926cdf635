// mofeat internals of dataset storage: paths and conventions, byte buffers, atomic file
// writes, the coverages being built, and the unit tables of open files.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fstr.h"
#include "base/path.h"
#include "base/text.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "our files are little-endian: host order");

namespace mofeat_impl {

// Status words shared by the storage routines.
constexpr int32_t kOk = 0;
constexpr int32_t kMissing = -1;
constexpr int32_t kRefused = -2;
constexpr int32_t kSmall = -3;
constexpr int32_t kCorrupt = -4;
constexpr int32_t kWriteFailed = -5;
constexpr int32_t kBadCoord = -6;  // a coordinate the file's precision cannot hold

// ---- Paths -------------------------------------------------------------------------------
using base::base_of;
using base::dir_of;
using base::exists;
using base::is_dir;
using base::is_file;
using base::join;
using base::lower;
using base::upper;
// Lexically normalised absolute path ("." and ".." resolved, repeated "/" dropped); the path
// as given when the working directory cannot be read.
std::string absolute(const std::string& path);
// Removes a directory tree without following symbolic links; true when it is gone.
bool remove_tree(const std::string& path);
// Random lower-case letters and digits.
std::string random_text(int n);

// File-name conventions of a workspace, as the naming service of the base library gives them
// (mobase/wsnames.h).
enum class Conv { New, Pre };
Conv conv_of(int32_t names);
int32_t names_of(Conv conv);
// The convention of the workspace directory (its QIRO directory's, else the session's).
Conv workspace_conv(const std::string& workspace);
// The file name of a coverage member in a convention ("" for a bad member or subclass).
std::string member_file(Conv conv, int32_t precision, int32_t member, const std::string& sub);

// ---- Messages ----------------------------------------------------------------------------
// Non-fatal error "<what> <path>" with the path queued (so that no character of it is taken
// for a placeholder).
void report(const char* what, const std::string& path);
// A qualified table name (database@library@directory!owner!table) placed by feature slot 1:
// its QIRO directory path, owner word and table name. False when the slot is empty or refuses
// the name.
bool place_qualified(const std::string& name, std::string& dir, std::string& word, std::string& table);
// True once the end-of-process cleanup runs: reports are silent then (mobase's message block
// may be gone at a plain exit).
bool process_ending();

// ---- Byte buffers ------------------------------------------------------------------------
struct Writer {
  std::string b;
  void i32(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
  void f32(float v) { b.append(reinterpret_cast<const char*>(&v), 4); }
  void f64(double v) { b.append(reinterpret_cast<const char*>(&v), 8); }
  void bytes(const void* p, size_t n) {
    if (n) b.append(static_cast<const char*>(p), n);
  }
  void text(std::string_view s, size_t n) {  // blank-padded or cut to n
    size_t k = s.size() < n ? s.size() : n;
    b.append(s.data(), k);
    b.append(n - k, ' ');
  }
  void zeros(size_t n) { b.append(n, '\0'); }
};

// A bounds-checked reader: every read past the end fails (and stays failed).
struct Reader {
  const char* p = nullptr;
  size_t n = 0, at = 0;
  bool bad = false;
  Reader(const std::string& s) : p(s.data()), n(s.size()) {}
  size_t left() const { return bad ? 0 : n - at; }
  bool take(void* out, size_t k) {
    if (bad || n - at < k) {
      bad = true;
      return false;
    }
    if (k) std::memcpy(out, p + at, k);
    at += k;
    return true;
  }
  int32_t i32() {
    int32_t v = 0;
    take(&v, 4);
    return v;
  }
  float f32() {
    float v = 0;
    take(&v, 4);
    return v;
  }
  double f64() {
    double v = 0;
    take(&v, 8);
    return v;
  }
};

// Reads a whole file. kOk, kMissing (no such file) or kCorrupt (unreadable).
int32_t read_file(const std::string& path, std::string& out);
// Creates a new hidden file ".<stem>.<random>" in dir, exclusively, open for reading and
// writing; -1 when it cannot be made.
int create_hidden(const std::string& dir, const std::string& stem, std::string& name);
// Writes a file in one step: a hidden temporary file beside it, synced, renamed over it.
bool write_atomic(const std::string& path, const std::string& bytes);
// Writes a hidden temporary file in `dir` and gives its name (registered for removal at
// exit until it is renamed into place with commit_file).
bool write_temp(const std::string& dir, const std::string& stem, const std::string& bytes, std::string& temp);
// Renames a temporary file into place and forgets it; false when the rename fails.
bool commit_file(const std::string& temp, const std::string& path);
// Files removed when the process ends unless forgotten first.
void transient_add(const std::string& path);
void transient_forget(const std::string& path);
bool transient_has(const std::string& path);

// Common header of a coverage file: magic, version, precision, record count, 4 reserved words.
constexpr int32_t kFileVersion = 1;
constexpr size_t kHeadBytes = 32;
int32_t magic_word(const char (&m)[5]);
void put_head(Writer& w, int32_t magic, int32_t precision, int32_t count);
// Checks a header; gives precision and count. kOk or kCorrupt (a message names the file).
int32_t get_head(Reader& r, int32_t magic, const std::string& path, int32_t& precision, int32_t& count);

// ---- Coverages being built ---------------------------------------------------------------
// A table stored for a coverage being built: it enters the QIRO directory with the coverage.
struct DeferredTable {
  std::string dir, word, table;  // dir absolute; word upper; table lower
  std::string temp;              // its table file, written under a temporary name
};

struct Pending {
  std::string final;  // absolute path, name lower-cased
  std::string temp;   // the hidden directory it is built in
  int32_t precision = 1;
  Conv conv = Conv::New;
  bool replace = false;
  bool finished = false;  // EXTCOV has run
  bool spoiled = false;   // a file failed to write
  bool done = false;      // moved into place or discarded
  int32_t open_files = 0;
  int pid = 0;
  std::vector<DeferredTable> tables;
  // What was under the final name when the coverage was started (with its output locked): a
  // move into place never replaces anything else.
  bool had = false;
  uint64_t had_dev = 0, had_ino = 0;
};

// A coverage name resolved.
struct CoverRef {
  std::string given;  // the name as given
  std::string final;  // absolute, name lower-cased
  std::string dir;    // where its files are now
  Pending* pending = nullptr;
  bool exists = false;    // the directory exists (final or being built)
  int32_t precision = 0;  // 0 not a coverage (no TIC marker), 1, 2
  Conv conv = Conv::New;
  std::string path(int32_t member, const std::string& sub = {}) const {
    return join(dir, member_file(conv, precision ? precision : 1, member, sub));
  }
};
// Resolves a coverage name; false for a blank name.
bool cover_ref(Fstr name, CoverRef& ref);
bool cover_ref(const std::string& name, CoverRef& ref);
// The live coverage being built under that final path (this process's), or null.
Pending* find_pending(const std::string& final);
// The live coverages being built by this process.
std::vector<Pending*> live_pendings();
// Starts a coverage being built. kOk, kMissing (no parent directory), kRefused.
int32_t start_pending(CoverRef& ref, int32_t precision, bool replace);
// Moves a finished coverage into place (with its tables). kOk, kRefused, kWriteFailed.
int32_t commit_pending(Pending& p);
// While held, coverages completed by EXTCOV wait; commit_held moves every completed one into
// place (keep) or discards every coverage still being built (not keep).
bool pending_held();
void set_hold(bool on);
int32_t commit_held(bool keep);
// Removes a coverage being built and its deferred tables.
void discard_pending(Pending& p);
// A file of the coverage closed: commits a finished coverage whose last file this was.
void pending_file_closed(Pending* p);
// The live coverage being built that a table "<prefix>.<suffix>" of the directory belongs to.
Pending* pending_for_table(const std::string& dir_abs, const std::string& table);
// A path inside a coverage being built, mapped into its temporary directory.
std::string resolve_path(const std::string& path);
// Registers the end-of-process cleanup (once).
void hook_exit();
// The ARC file of a coverage is deleted once the temporary ARC file is renamed over it.
bool arc_marked_deleted(const std::string& final);
void arc_mark_deleted(const std::string& final, bool on);

// Unit numbers come from mobase's pool.
int32_t take_unit();
void give_unit(int32_t unit);

// ---- QIRO hooks used by coverage code ----------------------------------------------------
// Stores a table file for (dir, word, table): at once, or deferred with a coverage being
// built. The temp file is consumed. kOk or kWriteFailed.
int32_t store_table(const std::string& dir_abs, const std::string& word, const std::string& table,
                    const std::string& temp);
// Enters a table file into the directory now (replacing a table of that name).
int32_t commit_table(const std::string& dir_abs, const std::string& word, const std::string& table,
                     const std::string& temp);
// Erases the tables "<prefix>.<suffix>" of a directory, except those in `keep`.
void erase_cover_tables(const std::string& dir_abs, const std::string& prefix,
                        const std::vector<std::string>& keep);
// Names of the live tables of a directory (lower case), deferred ones of this process included.
std::vector<std::string> table_names(const std::string& dir_abs, const std::string& word);
bool table_exists(const std::string& dir_abs, const std::string& word, const std::string& table);
// Erases the temporary tables still present (end of process).
void erase_temp_tables();

}  // namespace mofeat_impl
