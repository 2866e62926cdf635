// Coverages: creation, the PUT writer, completion (EXTCOV), deletion, names, scans.
#include "mofeat/cover.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "covinfo_impl.h"
#include "featfile.h"
#include "internal.h"
#include "mobase/mes.h"
#include "mofeat/arc.h"
#include "mofeat/label.h"
#include "mofeat/qiro.h"
#include "qtab.h"

namespace mofeat_impl {

namespace {

// Writer block: the coverage the PUT calls write to, and its open units.
struct WriterBlock {
  std::string cover;  // final path; empty when none
  int32_t arc_unit = 0;
  int32_t lab_unit = 0;
  bool derive = false;      // CMODE1 was called
  std::string derive_from;  // its source coverage
  // PUTLIN reassigns this whole for each arc; it lives here so that its storage is reused from one
  // arc to the next.
  std::vector<int32_t> rec;  // the arc record PUTLIN writes
};
// There is one writer for the whole process, built at first use, so the PUT calls serve a single
// coverage at a time.
WriterBlock& writer() {
  static WriterBlock block;
  return block;
}

constexpr int32_t kScans = 16;
struct Scan {
  bool used = false;
  int32_t kind = 0;
  // The names of a section or region scan. CENTRF reads these when entries is empty.
  std::vector<std::string> names;
  std::vector<ClassEntry> entries;  // kScanAll, kScanAnno, kScanRoutes (covinfo.cpp)
  size_t next = 0;
};
// Scan block: the open directory scans.
struct ScanBlock {
  // Scan numbers run from 1 to kScans. Index 0 is not handed out, because COPEN returns 0 for "no
  // scan opened".
  Scan s[kScans + 1];
};
ScanBlock& scans() {
  static ScanBlock block;
  return block;
}

// For bad data that need not stop the command: the caller gets a message and may go on putting
// records, but the mark stays on the pending coverage, and EXTCOV then discards it instead of
// completing it.
void spoil_writer(const char* what) {
  std::string t = std::string(what);
  nonftlC(t.c_str(), -1);
  if (Pending* p = find_pending(writer().cover)) p->spoiled = true;
}

// A file of the coverage being written cannot be written: the command stops here, with one
// message that names the file and the cause, rather than on every record that follows.
[[noreturn]] void writer_failed(const char* what) {
  // The mark has to be set first, because fatalC does not come back.
  if (Pending* p = find_pending(writer().cover)) p->spoiled = true;
  fatalC(what, -1);
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened looks the same as an empty one to the callers.
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    // This drops "." and ".." and also hidden files.
    if (e->d_name[0] == '.') continue;
    names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A name is good when member_file can make a file name from it. The New convention is the
// yardstick even for a coverage that uses the other one.
bool good_subclass(const std::string& s) {
  return !s.empty() && !member_file(Conv::New, 1, mofeat::kMemSubPal, s).empty();
}

}  // namespace

// Region subclasses: the subclass PAL files of the coverage's directory.
std::vector<std::string> region_subclasses(const CoverRef& ref) {
  std::vector<std::string> subs;
  for (auto& n : list_dir(ref.dir)) {
    std::string stem;
    if (ref.conv == Conv::New) {
      // The length test asks for at least one character before the ending: "parks.pal" gives
      // "parks", while a bare ".pal" leaves the stem empty and good_subclass rejects it. The other
      // convention has no dot, so there "parkspal" gives "parks".
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pal") == 0) stem = n.substr(0, n.size() - 4);
    } else if (n.size() > 3 && n.compare(n.size() - 3, 3, "pal") == 0) {
      stem = n.substr(0, n.size() - 3);
    }
    if (good_subclass(stem) && is_file(join(ref.dir, n))) subs.push_back(stem);
  }
  // Cutting the ending can change the order, so the sort in list_dir is not enough: "a-b.pal"
  // comes before "a.pal", but "a" comes before "a-b".
  std::sort(subs.begin(), subs.end());
  return subs;
}

// The tables lie beside the coverage's directory, not in it. Coverages with the same parent share
// this place and are told apart by the table name's prefix, and CDELET has to remove the tables
// separately.
std::string qiro_dir(const CoverRef& ref) { return join(dir_of(ref.final), "qiro"); }

namespace {

// Writes one of the external tables of a coverage: "<prefix>.<suffix>" with the items given
// and `count` records, record r made by row(r, rec). A name that does not fit leaves the table
// out.
void external_table(const CoverRef& ref, const char* suffix, const std::vector<std::string>& items,
                    const std::vector<std::array<int32_t, 11>>& defs, int32_t count,
                    const std::function<bool(int32_t, std::vector<char>&)>& row, int32_t& status) {
  std::string table = base_of(ref.final) + suffix;
  // Status is left alone here, so EXTCOV still succeeds without the table. With ".bnd" a base name
  // of 28 characters just fits and one of 29 does not.
  if (table.size() > 32) return;
  std::string dir = qiro_dir(ref);
  // A QIRO directory made for the tables of a coverage that is there already (EXTERNAL) takes
  // the coverage's file-name convention, so that the coverage belongs to it.
  int32_t h = 0, st = ref.pending ? kOk : ensure_qdir(dir_of(ref.final), ref.conv);
  if (st != kOk) {
    status = kWriteFailed;
    return;
  }
  INFDEF(Fstr(table), Fstr(dir), Fstr("ZEM"), 0, h, st);
  if (st != kOk) {
    status = kWriteFailed;
    return;
  }
  // Item i is described by defs[i], so defs must be at least as long as items. The first failure
  // ends both this loop and the record loop.
  for (size_t i = 0; i < items.size() && st == kOk; ++i)
    INFADI(h, Fstr(items[i]), Fstr(""), Fstr(""), defs[i].data(), mofeat::kAddLast, st);
  std::vector<char> rec;
  for (int32_t r = 1; r <= count && st == kOk; ++r) {
    rec.clear();
    if (!row(r, rec)) {
      st = kCorrupt;
      break;
    }
    // INFPUT takes 4-byte words, so a record is filled up with zero bytes to the next multiple of
    // 4: 18 bytes would become 20. A double-precision tic is already whole, with 4 + 2 * 8 = 20.
    rec.resize((rec.size() + 3) / 4 * 4);
    INFPUT(h, r, reinterpret_cast<const int32_t*>(rec.data()), st);
  }
  // Only a failure changes status. EXTCOV may call this twice with the same variable, and a good
  // second table must not hide a failed first one.
  if (st != kOk) status = st == kCorrupt ? kCorrupt : kWriteFailed;
  INFCLS(h);
}

template <typename T>
void put(std::vector<char>& rec, const T& v) {
  const char* p = reinterpret_cast<const char*>(&v);
  rec.insert(rec.end(), p, p + sizeof v);
}

// The bytes added, 8 for precision 2 and otherwise 4, must agree with the width w that EXTCOV
// gives in the item definitions.
void put_real(std::vector<char>& rec, int32_t precision, double v) {
  if (precision == 2)
    put(rec, v);
  else
    put(rec, static_cast<float>(v));
}

}  // namespace

}  // namespace mofeat_impl

using namespace mofeat_impl;

void COVCRE(Fstr cover, const int32_t& mode, int32_t& status) {
  // The previous coverage is closed before any check, so even a refused call ends its writing.
  // Closing does not complete it; that takes EXTCOV.
  if (!writer().cover.empty()) COVCLS();
  CoverRef ref;
  if (mode != mofeat::kCovNew && mode != mofeat::kCovReplace) {
    status = kRefused;
    return;
  }
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  // A coverage still being built is refused in both modes. One already in place is refused only
  // for kCovNew.
  if (ref.pending || (exists(ref.final) && mode == mofeat::kCovNew)) {
    status = kRefused;
    return;
  }
  status = start_pending(ref, new_precision(), mode == mofeat::kCovReplace);
  // The writer is set only on success; after a failed call PUTLIN and PUTLAB report that no
  // coverage is being written.
  if (status == kOk) writer().cover = ref.final;
}

// Closes the units that PUTLIN and PUTLAB opened and forgets the coverage. If EXTCOV ran while
// they were open, one of these closes can be the last one its completion waits for. Calling it
// with nothing open does no harm, as zero units are skipped.
void COVCLS() {
  WriterBlock& w = writer();
  if (w.arc_unit) ARCCLS(w.arc_unit);
  if (w.lab_unit) LABCLS(w.lab_unit);
  w.arc_unit = w.lab_unit = 0;
  w.cover.clear();
}

void PUTLIN(const int32_t& number, const int32_t& npts, const double* xy) {
  WriterBlock& w = writer();
  if (w.cover.empty()) {
    nonftlC("No coverage is being written (PUTLIN)", -1);
    return;
  }
  int32_t st = kOk;
  // The ARC file is created by the first arc, not by COVCRE. Later calls find the unit open and
  // keep st at kOk, which lets them through the next test.
  if (!w.arc_unit) ARCCRE(w.arc_unit, Fstr(w.cover), 1, 1, st);
  if (st != kOk || !w.arc_unit) {
    w.arc_unit = 0;
    writer_failed("Cannot create the ARC file of the coverage being written (PUTLIN)");
    return;
  }
  if (npts < 0) {
    spoil_writer("Negative vertex count (PUTLIN)");
    return;
  }
  std::vector<int32_t>& rec = w.rec;
  // Clearing the whole record gives zero to the header words that are not set below, whatever the
  // previous arc left there.
  rec.assign(static_cast<size_t>(mofeat::arc_words(npts)), 0);
  rec[mofeat::kArcNumber] = number;
  rec[mofeat::kArcUserId] = number;
  rec[mofeat::kArcCount] = npts;
  // The vertices follow the header as x, y pairs of doubles, 16 bytes each. With no vertices xy is
  // not touched.
  if (npts > 0)
    std::memcpy(rec.data() + mofeat::kArcHead, xy, static_cast<size_t>(npts) * 2 * sizeof(double));
  int32_t count = 0;
  // The record count is asked for each time and the arc goes one past it, so arcs are appended in
  // call order whatever their number is.
  ARCREC(w.arc_unit, count);
  ARCWTR(w.arc_unit, count + 1, rec.data(), st);
  // A coordinate that does not fit is a fault of this one arc, so the command goes on with the
  // coverage spoiled. Other errors concern the file itself and end the command.
  if (st == kBadCoord)
    spoil_writer("A vertex that the precision of the coverage cannot hold (PUTLIN)");
  else if (st != kOk)
    writer_failed("Cannot write an arc (PUTLIN)");
}

void PUTLAB(const int32_t& number, const int32_t& id, const double& x, const double& y, const double& v1,
            const double& v2) {
  WriterBlock& w = writer();
  if (w.cover.empty()) {
    nonftlC("No coverage is being written (PUTLAB)", -1);
    return;
  }
  int32_t st = kOk;
  // As with arcs, the file is created at the first label, and its unit stays open until COVCLS.
  if (!w.lab_unit) LABCRE(w.lab_unit, Fstr(w.cover), 1, 1, st);
  if (st != kOk || !w.lab_unit) {
    w.lab_unit = 0;
    writer_failed("Cannot create the label file of the coverage being written (PUTLAB)");
    return;
  }
  int32_t ipart[mofeat::kLabInt] = {number, id};
  double rpart[mofeat::kLabReal] = {x, y, v1, v2};
  LABWT(w.lab_unit, ipart, rpart, st);
  if (st == kBadCoord)
    spoil_writer("A value that the precision of the coverage cannot hold (PUTLAB)");
  else if (st != kOk)
    writer_failed("Cannot write a label point (PUTLAB)");
}

void PUTPNT(const int32_t& number, const double& x, const double& y) {
  // The point's number serves as its id too, and v1 and v2 are fixed at 0 and 1.
  PUTLAB(number, number, x, y, 0.0, 1.0);
}

// Completes a coverage by supplying a missing BND and TIC, writing the requested external tables
// and then committing it if it is pending. The BND comes first because missing tics are made from
// its corners. It also works on a coverage already in place, where no commit is needed.
void EXTCOV(Fstr cover, const int32_t& what, int32_t& status) {
  if (what != mofeat::kExtBnd && what != mofeat::kExtTic && what != mofeat::kExtBndTic) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  // Data lost during writing cannot be recovered here, so the whole pending coverage goes and the
  // caller must build it again.
  if (ref.pending && ref.pending->spoiled) {
    discard_pending(*ref.pending);
    status = kRefused;
    return;
  }
  // Without a known precision there is no telling how wide the coordinates of the tables should
  // be.
  if (!ref.pending && ref.precision == 0) {
    status = kRefused;
    return;
  }
  const int32_t prec = ref.precision;
  // The BND: as written, or the extent of the features.
  double box[4] = {0, 0, 0, 0};
  // An existing BND is taken as it is and not compared with the features; the extent is computed
  // only when the file is missing.
  int32_t st = read_bnd(ref, box);
  if (st == kMissing) {
    if ((st = feature_extent(ref, box)) != kOk || (st = write_bnd(ref, box)) != kOk) {
      status = st;
      return;
    }
  } else if (st != kOk) {
    status = st;
    return;
  }
  // The TIC: as written, or four tics at the corners of the BND.
  FeatFile tic;
  std::vector<TicRec> corners;
  st = open_member(ref, FKind::Tic, mofeat::kMemTic, tic);
  if (st == kCorrupt) {
    status = st;
    return;
  }
  if (st == kMissing) {
    // No TIC file was opened to supply the precision, so it is set by hand before keep() is used
    // on the corners.
    tic.precision = prec;
    // The box is xmin, ymin, xmax, ymax, and the tics go clockwise from the lower left. A box of
    // 0, 0, 10, 5 gives (0,0), (0,5), (10,5), (10,0).
    corners = {{1, box[0], box[1]}, {2, box[0], box[3]}, {3, box[2], box[3]}, {4, box[2], box[1]}};
    for (auto& t : corners) {
      t.x = tic.keep(t.x);
      t.y = tic.keep(t.y);
    }
    if (!write_atomic(ref.path(mofeat::kMemTic), tic_bytes(prec, corners))) {
      if (ref.pending) discard_pending(*ref.pending);
      status = kWriteFailed;
      return;
    }
  }
  // Here st still tells how the TIC was found: kMissing means the four corners made above,
  // otherwise the count comes from the opened file.
  const int32_t ntics = st == kMissing ? static_cast<int32_t>(corners.size()) : tic.nrec;
  // The external tables.
  status = kOk;
  const int32_t w = prec == 2 ? 8 : 4, ow = prec == 2 ? 18 : 12, dec = prec == 2 ? 5 : 3;
  const std::array<int32_t, 11> real = {6, w, ow, dec, 4, 0, -1, -1, -1, -1, 0};
  const std::array<int32_t, 11> integer = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  if (what == mofeat::kExtBnd || what == mofeat::kExtBndTic) {
    external_table(ref, ".bnd", {"XMIN", "YMIN", "XMAX", "YMAX"}, {real, real, real, real}, 1,
                   [&](int32_t, std::vector<char>& rec) {
                     for (double v : box) put_real(rec, prec, v);
                     return true;
                   },
                   status);
  }
  if (what == mofeat::kExtTic || what == mofeat::kExtBndTic) {
    external_table(ref, ".tic", {"IDTIC", "XTIC", "YTIC"}, {integer, real, real}, ntics,
                   [&](int32_t r, std::vector<char>& rec) {
                     TicRec t;
                     // Corners is filled only when the TIC was made in this call. Records count
                     // from 1, the vector from 0.
                     if (!corners.empty()) {
                       t = corners[static_cast<size_t>(r) - 1];
                     } else {
                       size_t n = 0;
                       const char* p = record(tic, r, n);
                       if (!p) return false;
                       // A TIC record is a 4-byte id, then x and y of cs() bytes each. With 8-byte
                       // coordinates x starts at byte 4 and y at byte 12.
                       std::memcpy(&t.id, p, 4);
                       t.x = tic.coord(p + 4);
                       t.y = tic.coord(p + 4 + tic.cs());
                     }
                     put(rec, t.id);
                     put_real(rec, prec, t.x);
                     put_real(rec, prec, t.y);
                     return true;
                   },
                   status);
  }
  // A pending coverage is dropped when a table fails, so it does not come into place half
  // described. One already in place is kept, and only status tells of the failure.
  if (status != kOk) {
    if (ref.pending) discard_pending(*ref.pending);
    return;
  }
  // A coverage being built is complete now: into place at once, or at its last close.
  if (Pending* p = ref.pending) {
    p->finished = true;
    // With files still open or a hold in force, status stays kOk although the coverage is not yet
    // in place.
    if (p->open_files == 0 && !pending_held()) status = commit_pending(*p);
  }
}

// Only notes the source. The next CCREAT uses the note once to choose its precision.
void CMODE1(Fstr source) {
  writer().derive = true;
  writer().derive_from = source.str();
}

void CCREAT(Fstr cover, int32_t& status) {
  WriterBlock& w = writer();
  int32_t precision = new_precision();
  if (w.derive) {
    int32_t rule = session().derived_precision;
    // A session rule of 1 or 2 overrides the source. Otherwise the source's precision is taken,
    // and if CTYPE gives 0 the default for new coverages stands.
    if (rule == 1 || rule == 2) {
      precision = rule;
    } else {
      int32_t src = 0;
      CTYPE(Fstr(w.derive_from), src);
      if (src) precision = src;
    }
    // Cleared before the name is checked, so a CCREAT that is then refused has used up the CMODE1
    // call as well.
    w.derive = false;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  if (ref.pending || exists(ref.final)) {
    status = kRefused;
    return;
  }
  // Unlike COVCRE, this does not make the coverage the target of the PUT calls.
  status = start_pending(ref, precision, false);
}

void CDELET(Fstr cover, int32_t& status) {
  CoverRef ref;
  if (!cover_ref(cover, ref)) {
    status = kMissing;
    return;
  }
  // The writer's units must be closed before their files are taken away, and later PUT calls must
  // not go to a deleted coverage.
  if (writer().cover == ref.final) COVCLS();
  // If the name is being built, only the pending version is discarded; the call returns before the
  // removal of the tree at the final path.
  if (ref.pending) {
    discard_pending(*ref.pending);
    status = kOk;
    return;
  }
  if (!ref.exists) {
    status = kMissing;
    return;
  }
  // The whole directory tree is about to be removed, so it must first show that it is a coverage,
  // by a known precision or by at least one ARC, LAB, PAL or BND file. Other directories are
  // refused.
  bool coverage = ref.precision != 0;
  for (int32_t m : {mofeat::kMemArc, mofeat::kMemLab, mofeat::kMemPal, mofeat::kMemBnd})
    coverage = coverage || is_file(ref.path(m));
  if (!coverage) {
    status = kRefused;
    return;
  }
  if (!remove_tree(ref.final)) {
    status = kWriteFailed;
    return;
  }
  erase_cover_tables(qiro_dir(ref), base_of(ref.final), {});
  status = kOk;
}

// Only the directory part of near is used. The seed is lowered, and "xx" stands in for an empty
// one.
void GENNAM(Fstr near, Fstr seed, Fstr name, int32_t& status) {
  name.clear();
  std::string n = near.str(), s = lower(seed.str());
  if (s.empty()) s = "xx";
  std::string dir = dir_of(n);
  for (int tries = 0; tries < 64; ++tries) {
    std::string cand = join(dir, s + random_text(6));
    CoverRef ref;
    if (!cover_ref(cand, ref) || exists(ref.final) || ref.pending) continue;
    // Further tries would not be shorter, so the search ends with kMissing and an empty name.
    if (static_cast<int32_t>(cand.size()) > name.len()) break;
    name.set(cand);
    status = kOk;
    return;
  }
  status = kMissing;
}

// The list is gathered in full here and CENTRF only walks it, so changes made to the coverage
// while the scan is open do not show. A slot stays taken until CCLOSE.
void COPEN(int32_t& scan, Fstr cover, const int32_t& kind, int32_t& status) {
  scan = 0;
  const bool listed = kind == mofeat::kScanAll || kind == mofeat::kScanAnno || kind == mofeat::kScanRoutes;
  if (kind != mofeat::kScanSections && kind != mofeat::kScanRegions && !listed) {
    status = kRefused;
    return;
  }
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) {
    status = kMissing;
    return;
  }
  int32_t slot = 0;
  for (int32_t i = 1; i <= kScans && !slot; ++i)
    if (!scans().s[i].used) slot = i;
  if (!slot) {
    status = kRefused;
    return;
  }
  Scan sc;
  sc.used = true;
  sc.kind = kind;
  if (listed) {
    sc.entries = class_entries(ref, kind);
  } else if (kind == mofeat::kScanRegions) {
    sc.names = region_subclasses(ref);
  } else {
    std::string prefix = base_of(ref.final) + ".sec";
    for (auto& t : table_names(qiro_dir(ref), "ZEM"))
      if (t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0)
        sc.names.push_back(t.substr(prefix.size()));
  }
  scans().s[slot] = std::move(sc);
  scan = slot;
  status = kOk;
}

void CENTRF(const int32_t& scan, Fstr name, int32_t& kind, int32_t& flag, int32_t& status) {
  name.clear();
  kind = 0;
  flag = 0;
  if (scan < 1 || scan > kScans || !scans().s[scan].used) {
    status = kRefused;
    return;
  }
  Scan& sc = scans().s[scan];
  // A listed scan that found nothing has both lists empty, so the count is 0 and the first call
  // reports kMissing. The end of the list gives the same status and leaves the scan open.
  const size_t count = sc.entries.empty() ? sc.names.size() : sc.entries.size();
  if (sc.next >= count) {
    status = kMissing;
    return;
  }
  if (sc.entries.empty()) {
    name.set(sc.names[sc.next++]);
    kind = sc.kind;
  } else {
    const ClassEntry& e = sc.entries[sc.next++];
    name.set(e.name);
    kind = e.code;
    flag = e.flag;
  }
  status = kOk;
}

void CENTRY(const int32_t& scan, Fstr name, int32_t& kind, int32_t& status) {
  int32_t flag = 0;
  CENTRF(scan, name, kind, flag, status);
}

void CCLOSE(const int32_t& scan) {
  // Assigning a fresh Scan frees the lists, resets the position and releases the slot. Other
  // numbers are ignored, so the 0 of a failed COPEN may be passed.
  if (scan >= 1 && scan <= kScans) scans().s[scan] = Scan{};
}

void REGEXI(Fstr cover, Fstr subclass, int32_t& exists_out) {
  exists_out = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return;
  std::string sub = lower(subclass.str());
  // The star asks whether the coverage has at least one region subclass.
  if (sub == "*") {
    exists_out = region_subclasses(ref).empty() ? 0 : 1;
    return;
  }
  std::string file = member_file(ref.conv, 1, mofeat::kMemSubPal, sub);
  exists_out = (!file.empty() && is_file(join(ref.dir, file))) ? 1 : 0;
}

// Level 0 means the class is absent, 1 that its feature file is there without the table, and 2
// that both are there.
void CFCEXI(Fstr cover, const int32_t& fclass, int32_t& level) {
  level = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref) || !ref.exists) return;
  int32_t member = 0;
  const char* suffix = nullptr;
  switch (fclass) {
    case 1:
      member = mofeat::kMemPal, suffix = ".pat";
      break;
    case 2:
      member = mofeat::kMemArc, suffix = ".aat";
      break;
    case 3:
      member = mofeat::kMemLab, suffix = ".pat";
      break;
    case 4:
      member = mofeat::kMemArc, suffix = ".nat";
      break;
    default:
      return;
  }
  // An ARC file can be on disk and still be marked deleted, and then neither arcs nor nodes exist.
  if (!is_file(ref.path(member)) || (member == mofeat::kMemArc && arc_marked_deleted(ref.final))) return;
  level = table_exists(qiro_dir(ref), "ZEM", base_of(ref.final) + suffix) ? 2 : 1;
}

void FEATHOLD(const int32_t& on) { mofeat_impl::set_hold(on != 0); }

void FEATCOMMIT(const int32_t& kind, int32_t& status) {
  // The caller sees only 0 or -5; the different causes of failure are not told apart.
  status = mofeat_impl::commit_held(kind == 1) == mofeat_impl::kOk ? 0 : -5;
}
