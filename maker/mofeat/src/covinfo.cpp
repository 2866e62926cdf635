// What a coverage holds, counted for its description, and the writers of its link,
// annotation and edit-mask files.
#include "mofeat/covinfo.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "covinfo_impl.h"
#include "featfile.h"
#include "internal.h"
#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/tol.h"

using namespace mofeat_impl;

namespace {

// These words stand in the head of each file of the family, and get_head is given the expected one
// when a file is read.
const int32_t kMagicTxt = magic_word("MFTX");
const int32_t kMagicLnk = magic_word("MFLK");
const int32_t kMagicMsk = magic_word("MFMK");
constexpr size_t kTextBytes = 32;  // the text of an annotation record

// Fixed record sizes of the files of this family, by the coordinate size of the file.
size_t record_size(int32_t magic, size_t cs) {
  // Two 4-byte integers, x and y, and the text: 8 + 16 + 32 = 56 bytes with 8-byte coordinates, 48
  // with 4-byte ones. This must stay in step with what ANOWRT writes, or read_family rejects the
  // files.
  if (magic == kMagicTxt) return 8 + 2 * cs + kTextBytes;
  // A 4-byte number and four coordinates, as LNKWRT writes them: 36 or 20 bytes.
  if (magic == kMagicLnk) return 4 + 4 * cs;
  return 32;  // an edit mask: its box as 4 doubles in either precision
}

// Here i counts 4-byte words from p. The copy avoids reading an integer through a pointer that may
// not be aligned.
int32_t word(const char* p, int i) {
  int32_t v;
  std::memcpy(&v, p + 4 * i, 4);
  return v;
}

// A file of this family read whole: its precision, record count and bytes. kOk, kMissing or
// kCorrupt (a message names the file).
int32_t read_family(const std::string& path, int32_t magic, int32_t& precision, int32_t& count,
                    std::string& bytes) {
  count = 0;
  int32_t st = read_file(path, bytes);
  if (st != kOk) return st;
  Reader r(bytes);
  if ((st = get_head(r, magic, path, precision, count)) != kOk) return st;
  // The sum is made in 64 bits, as a large count times the record size would overflow 32. Three
  // double-precision annotations need the head plus 3 * 56 = 168 bytes, and the file must have
  // exactly that size.
  const uint64_t need = kHeadBytes + static_cast<uint64_t>(count) * record_size(magic, precision == 2 ? 8 : 4);
  if (need != bytes.size()) {
    report(need > bytes.size() ? "Record count past the end of file" : "Bytes after the last record of file", path);
    return kCorrupt;
  }
  return kOk;
}

// The arcs, segments and (when asked) highest node number of the ARC file.
void count_arcs(Fstr cover, bool nodes, int32_t& arcs, int32_t& segments, int32_t& maxnode, int32_t& status) {
  arcs = segments = maxnode = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists || ref.precision == 0) {
    status = kMissing;
    return;
  }
  FeatFile f;
  int32_t st = open_member(ref, FKind::Arc, mofeat::kMemArc, f);
  // A coverage without an ARC file is a valid answer of zero arcs, not an error.
  if (st == kMissing) {
    status = kOk;
    return;
  }
  if (st != kOk) {
    status = st;
    return;
  }
  for (int32_t r = 1; r <= f.nrec; ++r) {
    size_t n = 0;
    const char* p = record(f, r, n);
    // An unreadable record ends the count with kCorrupt. By then segments and maxnode may hold
    // partial sums, while arcs is still 0, so the results count only with kOk.
    if (!p) {
      status = kCorrupt;
      return;
    }
    const int32_t points = word(p, mofeat::kArcCount);
    // An arc of n points has n - 1 segments, and one of 0 or 1 points has none. Arcs of 5, 2 and 1
    // points add 4 + 1 + 0 = 5.
    if (points > 1) segments += points - 1;
    // Words 3 and 4 of the record hold the arc's two node numbers. The result starts at 0, so it
    // does not go below that.
    if (nodes) maxnode = std::max({maxnode, word(p, 3), word(p, 4)});
  }
  arcs = f.nrec;
  status = kOk;
}

// A coverage that exists (in place or being built), for the writers.
bool writable_cover(Fstr cover, CoverRef& ref, int32_t& status) {
  // A pending coverage is accepted even when its precision is still 0; write_family then takes 1.
  if (!cover_ref(cover, ref) || !ref.exists || (!ref.pending && ref.precision == 0)) {
    status = kMissing;
    return false;
  }
  return true;
}

// Writes a file of the family: a header and the records `put` appends.
template <typename Put>
void write_family(CoverRef& ref, int32_t member, const std::string& sub, int32_t magic, int32_t n, Put put,
                  int32_t& status) {
  const int32_t precision = ref.precision ? ref.precision : 1;
  const std::string file = member_file(ref.conv, precision, member, sub);
  if (n < 0 || file.empty()) {
    status = kRefused;
    return;
  }
  Writer w;
  put_head(w, magic, precision, n);
  for (int32_t i = 0; i < n; ++i) {
    // The records are built in memory, so a value that does not fit ends the call before the disk
    // is touched and an earlier file stays as it was.
    if (!put(w, i, precision)) {
      status = kBadCoord;
      return;
    }
  }
  const std::string path = join(ref.dir, file);
  if (!write_atomic(path, w.b)) {
    report("Cannot write file", path);
    // The failed write may leave the coverage without this file, so the mark makes EXTCOV discard
    // it rather than complete it.
    if (ref.pending) ref.pending->spoiled = true;
    status = kWriteFailed;
    return;
  }
  status = kOk;
}

// A coordinate into a file of the precision: false when the precision cannot hold it.
bool put_real(Writer& w, int32_t precision, double v) {
  // NaN and infinity are refused in both precisions. The limit is the largest finite float, beyond
  // which the narrowing below would not give a usable number.
  if (!std::isfinite(v) || (precision == 1 && std::fabs(v) > 3.40282347e38)) return false;
  if (precision == 2)
    w.f64(v);
  else
    w.f32(static_cast<float>(v));
  return true;
}

bool valid_kind(int32_t kind) { return kind >= 1 && kind <= mofeat::kTolKinds; }

}  // namespace

void CNTARC(Fstr cover, int32_t& arcs, int32_t& segments, int32_t& maxnode, int32_t& status) {
  count_arcs(cover, true, arcs, segments, maxnode, status);
}

void QKCNTA(Fstr cover, int32_t& arcs, int32_t& segments, int32_t& status) {
  // QKCNTA needs the variable only for the call; with nodes false it stays 0.
  int32_t maxnode = 0;
  count_arcs(cover, false, arcs, segments, maxnode, status);
}

void CNTLAB(Fstr cover, int32_t& labels, int32_t& status) {
  labels = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists || ref.precision == 0) {
    status = kMissing;
    return;
  }
  FeatFile f;
  int32_t st = open_member(ref, FKind::Lab, mofeat::kMemLab, f);
  if (st == kOk) labels = f.nrec;
  // No LAB file means zero labels and kOk; other failures are passed on with labels at 0.
  status = st == kMissing ? kOk : st;
}

void TOLGTV(Fstr cover, const int32_t& n, const int32_t* kinds, int32_t* verified, double* values, int32_t& status) {
  // The outputs are cleared before any check, so they are defined on every return. All kinds are
  // checked next, and one bad kind refuses the whole request.
  for (int32_t i = 0; i < n; ++i) verified[i] = 0, values[i] = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!valid_kind(kinds[i])) {
      status = kRefused;
      return;
    }
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  std::vector<TolRec> tols;
  const int32_t st = read_tols(ref, tols);
  // Only a corrupt file stops here. With no TOL file the list is empty, and the call ends kOk with
  // zeros.
  if (st == kCorrupt) {
    status = st;
    return;
  }
  for (int32_t i = 0; i < n; ++i)
    for (const TolRec& t : tols)
      if (t.kind == kinds[i] && t.set) {
        values[i] = t.value;
        verified[i] = t.set == 2 ? 1 : 0;
      }
  status = kOk;
}

void TOLVER(Fstr cover, const int32_t& kind, int32_t& status) {
  if (!valid_kind(kind)) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!writable_cover(cover, ref, status)) return;
  std::vector<TolRec> tols;
  if ((status = read_tols(ref, tols)) != kOk) return;
  bool found = false;
  for (TolRec& t : tols)
    if (t.kind == kind && t.set) t.set = 2, found = true;
  if (!found) {
    status = kMissing;
    return;
  }
  const std::string path = ref.path(mofeat::kMemTol);
  // The file is replaced as a whole, with the other tolerances written back as they were read.
  status = write_atomic(path, tol_bytes(ref.precision ? ref.precision : 1, tols)) ? kOk : kWriteFailed;
  if (status != kOk && ref.pending) ref.pending->spoiled = true;
}

void CFCNT(Fstr cover, const int32_t& what, Fstr subclass, int32_t& count, int32_t& status) {
  count = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists || ref.precision == 0) {
    status = kMissing;
    return;
  }
  FeatFile f;
  switch (what) {
    case mofeat::kCountTic:
    case mofeat::kCountPal: {
      const bool tic = what == mofeat::kCountTic;
      status = open_member(ref, tic ? FKind::Tic : FKind::Pal, tic ? mofeat::kMemTic : mofeat::kMemPal, f);
      if (status == kOk) count = f.nrec;
      return;
    }
    case mofeat::kCountLink:
    case mofeat::kCountAnno: {
      const bool anno = what == mofeat::kCountAnno;
      // Links have no subclasses, so the argument is used only for annotation, trimmed and
      // lowered.
      const std::string sub = anno ? lower(std::string(subclass.trim())) : std::string();
      const std::string file = member_file(ref.conv, ref.precision, anno ? mofeat::kMemTxt : mofeat::kMemLnk, sub);
      if (file.empty()) {
        status = kRefused;
        return;
      }
      int32_t precision = 0;
      std::string bytes;
      status = read_family(join(ref.dir, file), anno ? kMagicTxt : kMagicLnk, precision, count, bytes);
      // read_family sets the count from the head before it compares the file's size, so a corrupt
      // file would otherwise leave a false count.
      if (status != kOk) count = 0;
      return;
    }
    default:
      status = kRefused;
  }
}

void MSKGET(Fstr cover, const int32_t& code, int32_t& present, double& area, double* box, int32_t& status) {
  present = 0;
  area = 0;
  for (int i = 0; i < 4; ++i) box[i] = 0;
  if (code != mofeat::kMaskEdit) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists || ref.precision == 0) {
    status = kMissing;
    return;
  }
  int32_t st = 0;
  // The box has a status of its own, which is not passed on; the result of this call depends on
  // the mask file alone.
  BOXGET(cover, box, st);
  int32_t precision = 0, count = 0;
  std::string bytes;
  status = read_family(ref.path(mofeat::kMemMsk), kMagicMsk, precision, count, bytes);
  // No mask file is a normal state: present and area stay 0.
  if (status == kMissing) {
    status = kOk;
    return;
  }
  if (status != kOk) return;
  for (int32_t i = 0; i < count; ++i) {
    double m[4];
    std::memcpy(m, bytes.data() + kHeadBytes + 32 * static_cast<size_t>(i), 32);
    // The areas are simply added, so ground covered by two boxes counts twice. A box of 0, 0, 10,
    // 5 adds 10 * 5 = 50.
    area += (m[2] - m[0]) * (m[3] - m[1]);
  }
  present = count > 0 ? 1 : 0;
}

// State 0 means there is no such region subclass, or no coverage; 1 that its PAL file is there;
// and 2 that its RXP file is there too.
void RTSTAT(Fstr cover, Fstr subclass, int32_t& state) {
  state = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return;
  const std::string sub = lower(std::string(subclass.trim()));
  const std::string pal = member_file(ref.conv, 1, mofeat::kMemSubPal, sub);
  if (pal.empty() || !is_file(join(ref.dir, pal))) return;
  state = is_file(ref.path(mofeat::kMemRxp, sub)) ? 2 : 1;
}

void ANOWRT(Fstr cover, Fstr subclass, const int32_t& n, const double* xy, int32_t& status) {
  CoverRef ref;
  if (!writable_cover(cover, ref, status)) return;
  const std::string sub = lower(std::string(subclass.trim()));
  if (member_file(ref.conv, 1, mofeat::kMemTxt, sub).empty()) {
    status = kRefused;
    return;
  }
  write_family(
      ref, mofeat::kMemTxt, sub, kMagicTxt, n,
      [&](Writer& w, int32_t i, int32_t precision) {
        // Numbers run from 1 in the order of xy, which holds one x, y pair for each annotation.
        w.i32(i + 1);
        w.i32(1);
        if (!put_real(w, precision, xy[2 * i]) || !put_real(w, precision, xy[2 * i + 1])) return false;
        // The text field must take its full width even with nothing in it, because the reader
        // finds the record count right only with fixed record sizes.
        w.text("", kTextBytes);
        return true;
      },
      status);
}

void LNKWRT(Fstr cover, const int32_t& n, const double* links, int32_t& status) {
  CoverRef ref;
  if (!writable_cover(cover, ref, status)) return;
  write_family(
      ref, mofeat::kMemLnk, "", kMagicLnk, n,
      [&](Writer& w, int32_t i, int32_t precision) {
        // Link i takes its four coordinates from links[4 * i] onward.
        w.i32(i + 1);
        for (int k = 0; k < 4; ++k)
          if (!put_real(w, precision, links[4 * i + k])) return false;
        return true;
      },
      status);
}

void MSKWRT(Fstr cover, const int32_t& n, const double* boxes, int32_t& status) {
  CoverRef ref;
  if (!writable_cover(cover, ref, status)) return;
  // The boxes are checked before any is written, since the record writer below accepts everything.
  // Minimum must not exceed maximum, which keeps the areas in MSKGET from being negative; a box of
  // zero width passes. A negative n skips this loop and is refused by write_family.
  for (int32_t i = 0; i < n; ++i) {
    const double* b = boxes + 4 * i;
    bool finite = true;
    for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(b[k]);
    if (!finite || b[0] > b[2] || b[1] > b[3]) {
      status = kRefused;
      return;
    }
  }
  write_family(
      ref, mofeat::kMemMsk, "", kMagicMsk, n,
      [&](Writer& w, int32_t i, int32_t) {
        // Masks are stored as doubles whatever the coverage's precision, matching the fixed 32
        // bytes in record_size.
        for (int k = 0; k < 4; ++k) w.f64(boxes[4 * i + k]);
        return true;
      },
      status);
}

namespace mofeat_impl {

namespace {

// Annotation subclasses: the annotation files of the coverage's directory ("" the plain one).
std::vector<std::string> anno_subclasses(const CoverRef& ref) {
  std::vector<std::string> subs;
  const std::string plain = member_file(ref.conv, 1, mofeat::kMemTxt, "");
  const std::string ending = ref.conv == Conv::New ? ".txt" : "txt";
  DIR* d = ::opendir(ref.dir.c_str());
  if (!d) return subs;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    std::string sub;
    // The plain file is tested first because its name may also fit the ending of the subclass
    // files.
    if (n == plain) {
      sub.clear();
    } else if (n.size() > ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0) {
      sub = n.substr(0, n.size() - ending.size());
      // The stem must lead back to exactly this file name. A file that merely shares the ending is
      // left out.
      if (member_file(ref.conv, 1, mofeat::kMemTxt, sub) != n) continue;
    } else {
      continue;
    }
    if (is_file(join(ref.dir, n))) subs.push_back(sub);
  }
  ::closedir(d);
  // readdir gives no fixed order. After sorting, the plain file comes first, as the empty string.
  std::sort(subs.begin(), subs.end());
  return subs;
}

// The subclass names after "<prefix><lead>" of the coverage's tables.
std::vector<std::string> table_subclasses(const CoverRef& ref, const std::string& lead) {
  std::vector<std::string> subs;
  const std::string prefix = base_of(ref.final) + lead;
  for (const std::string& t : table_names(qiro_dir(ref), "ZEM"))
    if (t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0) subs.push_back(t.substr(prefix.size()));
  return subs;
}

}  // namespace

std::vector<ClassEntry> class_entries(const CoverRef& ref, int32_t kind) {
  std::vector<ClassEntry> out;
  const std::string dir = qiro_dir(ref), base = base_of(ref.final);
  // The flag is turned round: 1 means that the class has no table, 0 that it has one.
  auto no_table = [&](const std::string& suffix) { return table_exists(dir, "ZEM", base + suffix) ? 0 : 1; };
  auto add_subs = [&](int32_t code, const std::vector<std::string>& subs, const char* table) {
    // A null table name means no lookup is made and the flag is 0. Otherwise the subclass is added
    // to the suffix, as in ".tat" plus its name.
    for (const std::string& s : subs) out.push_back({s, code, table ? no_table(table + s) : 0});
  };
  if (kind == mofeat::kScanAnno) {
    add_subs(mofeat::kClassAnno, anno_subclasses(ref), nullptr);
    return out;
  }
  if (kind == mofeat::kScanRoutes) {
    add_subs(mofeat::kClassRoute, table_subclasses(ref, ".rat"), nullptr);
    return out;
  }
  const bool arcs = is_file(ref.path(mofeat::kMemArc)) && !arc_marked_deleted(ref.final);
  const bool polygons = is_file(ref.path(mofeat::kMemPal));
  // Labels count as a point class only when there is no PAL file. Both classes would look to the
  // same ".pat" table.
  if (is_file(ref.path(mofeat::kMemLab)) && !polygons) out.push_back({"", mofeat::kClassPoint, no_table(".pat")});
  if (arcs) out.push_back({"", mofeat::kClassArc, no_table(".aat")});
  if (polygons) out.push_back({"", mofeat::kClassPolygon, no_table(".pat")});
  // Nodes have no file of their own in this test; they are there whenever the arcs are.
  if (arcs) out.push_back({"", mofeat::kClassNode, no_table(".nat")});
  if (is_file(ref.path(mofeat::kMemTic))) out.push_back({"", mofeat::kClassTic, no_table(".tic")});
  add_subs(mofeat::kClassAnno, anno_subclasses(ref), ".tat");
  add_subs(mofeat::kClassSection, table_subclasses(ref, ".sec"), nullptr);
  add_subs(mofeat::kClassRoute, table_subclasses(ref, ".rat"), nullptr);
  // For links no table is looked for, so the flag is fixed at 1.
  if (is_file(ref.path(mofeat::kMemLnk))) out.push_back({"", mofeat::kClassLink, 1});
  add_subs(mofeat::kClassRegion, region_subclasses(ref), ".pat");
  return out;
}

}  // namespace mofeat_impl
