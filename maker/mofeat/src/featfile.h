// mofeat internals: coverage feature files held in memory while a unit is open.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "store.h"

namespace mofeat_impl {

enum class FKind { Arc, Lab, Pal, Tic, Bnd, Tol, Rxp };

struct ArcRec {
  int32_t head[8] = {};
  std::vector<double> xy;  // 2 * head[7]
};
struct LabRec {
  int32_t i[2] = {};
  double r[4] = {};
};
struct PalRec {
  int32_t number = 0;
  std::vector<int32_t> ent;  // 3 words an entry
  double box[4] = {};
};
struct TicRec {
  int32_t id = 0;
  double x = 0, y = 0;
};
struct TolRec {
  int32_t kind = 0, set = 0;
  double value = 0;
};

// One feature file of a coverage, whole in memory.
struct FeatFile {
  FKind kind = FKind::Arc;
  int32_t member = 0;
  int32_t precision = 1;
  std::string path;         // the file, written there at close
  std::string cover_final;  // the coverage it belongs to
  Pending* pending = nullptr;
  bool writable = false, created = false, dirty = false;
  bool temp_arc = false;  // the temporary ARC file of a coverage in place
  std::vector<ArcRec> arcs;
  std::vector<LabRec> labs;
  std::vector<PalRec> pals;
  std::vector<TicRec> tics;
  std::vector<double> bnd;  // 4 values, or none
  std::vector<TolRec> tols;
  std::vector<std::vector<int32_t>> rxps;
  size_t next = 0;  // index of the next record for sequential reading
  long last = -1;   // index of the record read or written last
  size_t count() const;
  // A coordinate as the file keeps it (rounded to single precision in single files).
  double keep(double v) const { return precision == 2 ? v : static_cast<double>(static_cast<float>(v)); }
};

// Reads and checks a feature file. kOk, kMissing, kCorrupt (a message names the file).
int32_t load_feature(const std::string& path, FKind kind, FeatFile& f);
std::string dump_feature(const FeatFile& f);

// Opens a member file of a coverage on a new unit. `create`: a new, empty, writable file
// (a coverage that does not exist is started); else the file must exist, and access 2 makes
// it writable. kOk, kMissing, kRefused, kCorrupt.
int32_t open_feature(FKind kind, int32_t member, Fstr cover, const std::string& sub, int32_t access,
                     bool create, int32_t& unit);
// The open file of a unit, of that kind, or null.
FeatFile* unit_file(int32_t unit, FKind kind);
// Closes a unit; writes a file created or changed. True when nothing failed.
bool close_feature(int32_t unit, FKind kind);
// Loads a member file of a resolved coverage without a unit.
int32_t load_member(const CoverRef& ref, FKind kind, int32_t member, FeatFile& f);

// The extent of the arcs and label points (0, 0, 0, 0 when there are none). kOk or kCorrupt.
int32_t feature_extent(const CoverRef& ref, double* box);
// Writes the BND of a coverage, starting it when it does not exist.
int32_t write_bnd(CoverRef& ref, const double* box);

}  // namespace mofeat_impl
