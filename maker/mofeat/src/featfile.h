// mofeat internals: coverage feature files on disk, read and written record by record through
// bounded memory (fstore.h), and the units they are open on.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fstr.h"
#include "fstore.h"
#include "store.h"

namespace mofeat_impl {

enum class FKind { Arc, Lab, Pal, Tic, Bnd, Tol, Rxp };

struct TicRec {
  int32_t id = 0;
  double x = 0, y = 0;
};
struct TolRec {
  int32_t kind = 0, set = 0;
  double value = 0;
};

// One feature file of a coverage. Records follow the 32-byte header one after the other; a
// file being written lives under a hidden name beside its place (its header's record count
// -1 until it is complete) and is renamed into place when its unit is closed. An update
// copies the file on its first write. A record rewritten with another length goes to a side
// file; the file is compacted when it is closed.
struct FeatFile {
  static constexpr int32_t kStride = 8;  // records between two marks of the offset index

  FKind kind = FKind::Arc;
  int32_t member = 0;
  int32_t precision = 1;
  std::string path;         // the file's place
  std::string cover_final;  // the coverage it belongs to
  Pending* pending = nullptr;
  bool writable = false, created = false, dirty = false;
  bool temp_arc = false;  // the temporary ARC file of a coverage in place

  FileStore store;  // the file as read, or the hidden file being written
  FileStore side;   // records rewritten with another length
  std::unordered_map<int32_t, uint64_t> moved;  // their offsets in `side`
  int32_t nrec = 0;
  int32_t maxpts = 0;      // arcs: the largest vertex count
  bool max_stale = false;  // a rewrite may have lowered it
  std::vector<uint64_t> marks;  // offset of record 1 + k * kStride (once indexed)
  bool indexed = false;
  int32_t cur_rec = 0;  // a record whose offset is known (0 none)
  uint64_t cur_off = 0;
  size_t next = 0;  // index of the next record for sequential reading
  long last = -1;   // index of the record read or written last
  std::vector<char> scratch;  // a record being encoded

  size_t cs() const { return precision == 2 ? 8 : 4; }
  // A coordinate as the file keeps it (rounded to single precision in single files).
  double keep(double v) const { return precision == 2 ? v : static_cast<double>(static_cast<float>(v)); }
  // Whether the file's precision can hold the value (finite, and within the range of a single
  // in a single-precision file).
  bool holds(double v) const;
  double coord(const char* p) const;       // a stored coordinate
  void put_coord(char* p, double v) const;  // stores one (cs() bytes)
};

// Opens a feature file for reading and checks it whole (a message names a corrupt file).
// kOk, kMissing, kCorrupt.
int32_t open_file(const std::string& path, FKind kind, FeatFile& f);
// Opens a member file of a resolved coverage for reading, without a unit.
int32_t open_member(const CoverRef& ref, FKind kind, int32_t member, FeatFile& f);

// Record r (1 .. nrec): its bytes, valid until the next call on the file; null when there is no
// such record or it cannot be read. `size` receives its length.
const char* record(FeatFile& f, int32_t r, size_t& size);
// Appends a record of n bytes; rewrites record r (1 .. nrec). kOk or kWriteFailed.
int32_t append_record(FeatFile& f, const char* bytes, size_t n);
int32_t rewrite_record(FeatFile& f, int32_t r, const char* bytes, size_t n);
// Grows the last record of the file by n bytes at its end and sets its word `word` (an entry
// count) to `count`. kOk or kWriteFailed.
int32_t extend_last(FeatFile& f, int32_t word, int32_t count, const char* bytes, size_t n);
// The largest vertex count of an ARC file.
int32_t arc_maxpts(FeatFile& f);

// Opens a member file of a coverage on a new unit. `create`: a new, empty, writable file
// (a coverage that does not exist is started); else the file must exist, and access 2 makes
// it writable. kOk, kMissing, kRefused, kCorrupt.
int32_t open_feature(FKind kind, int32_t member, Fstr cover, const std::string& sub, int32_t access,
                     bool create, int32_t& unit);
// The open file of a unit, of that kind, or null.
FeatFile* unit_file(int32_t unit, FKind kind);
// Closes a unit; puts a file created or changed into place. True when nothing failed.
bool close_feature(int32_t unit, FKind kind);

// Small files read whole: the BND (kOk, kMissing, kCorrupt) and the tolerances.
int32_t read_bnd(const CoverRef& ref, double* box);
int32_t read_tols(const CoverRef& ref, std::vector<TolRec>& tols);
// The bytes of a whole small file: BND, TOL or TIC.
std::string bnd_bytes(int32_t precision, const double* box);
std::string tol_bytes(int32_t precision, const std::vector<TolRec>& tols);
std::string tic_bytes(int32_t precision, const std::vector<TicRec>& tics);

// The extent of the arcs and label points (0, 0, 0, 0 when there are none). kOk or kCorrupt.
int32_t feature_extent(const CoverRef& ref, double* box);
// Writes the BND of a coverage, starting it when it does not exist.
int32_t write_bnd(CoverRef& ref, const double* box);

}  // namespace mofeat_impl
