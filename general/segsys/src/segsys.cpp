// Segment files: geometry records (double or single precision) and their attribute records,
// each coverage's attribute file shared by its segment files.
#include "segsys/segsys.h"

#include <cstring>
#include <string>

#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/cover.h"

// Handle h stands for entry h - 701, which holds the geometry unit and the index of the
// attribute-file entry in sgtenv. Opening fills both, handle() and attr_unit() check them on use,
// and SEGCLS gives both back.
SegHandleBlock seghdl;
SgtEnvBlock sgtenv;

namespace {

using Handle = SegHandleBlock::Handle;

[[noreturn]] void fatal_in(const char* routine, const char* text) {
  MESRTN(routine);
  FATAL(text, -1);
}

// Turns 701 to 710 into entries 0 to 9. Stopping on a free or foreign number keeps callers from
// indexing outside the table.
Handle& handle(int32_t h, const char* routine) {
  int32_t i = h - kSegFirstHandle;
  if (i < 0 || i >= kSegHandles || seghdl.h[i].unit < 0) {
    std::string text = std::string("BAD HANDLE (") + routine + ")";
    FATAL(text, -1);
  }
  return seghdl.h[i];
}

// The first free handle, fatal when there is none.
int32_t free_handle(const char* message) {
  // Gives the entry index, not the handle number, and reserves nothing: the entry stays free until
  // the caller stores a unit in it.
  for (int32_t i = 0; i < kSegHandles; ++i)
    if (seghdl.h[i].unit < 0) return i;
  FATAL(message, -1);
}

int32_t code_of(int32_t kind) { return kind == 1 ? kSegCode1 : (kind == 2 ? kSegCode2 : kSegCode3); }

bool path_of(Fstr cover, int32_t code, PathText& path) {
  int32_t status = 0;
  SEGNAM(cover, code, path, status);
  return status == 0;
}

bool exists(Fstr cover, int32_t code) {
  PathText path;
  if (!path_of(cover, code, path)) return false;
  int32_t status = -1;
  AEXIST(path, status);
  return status == 0;
}

int32_t attr_unit(const Handle& h, const char* routine) {
  if (h.sgt < 0 || h.sgt >= kSgtEntries || sgtenv.e[h.sgt].count <= 0) {
    std::string text = std::string("BAD HANDLE (") + routine + ")";
    FATAL(text, -1);
  }
  return sgtenv.e[h.sgt].unit;
}

int32_t sgt_entry_of(int32_t unit) {
  for (int32_t i = 0; i < kSgtEntries; ++i)
    if (sgtenv.e[i].count > 0 && sgtenv.e[i].unit == unit) return i;
  return -1;
}

// Geometry layout <-> stored record.
int32_t to_stored(const Handle& h, const int32_t* geom, int32_t* rec) {
  if (h.dbl) {
    std::memcpy(rec, geom, kSegGeomWords * sizeof(int32_t));
    return kSegGeomWords;
  }
  // The words go through memcpy because an int32_t buffer need not be aligned for doubles.
  // Narrowing loses digits: 0.1 comes back from a single-precision file as about 0.1000000015.
  double d[4];
  std::memcpy(d, geom, sizeof d);
  for (int32_t k = 0; k < 4; ++k) {
    float f = static_cast<float>(d[k]);
    std::memcpy(rec + k, &f, sizeof f);
  }
  rec[4] = geom[8];
  return kSegSingleWords;
}

void to_geometry(const Handle& h, const int32_t* rec, int32_t* geom) {
  if (h.dbl) {
    std::memcpy(geom, rec, kSegGeomWords * sizeof(int32_t));
    return;
  }
  double d[4];
  for (int32_t k = 0; k < 4; ++k) {
    float f;
    std::memcpy(&f, rec + k, sizeof f);
    d[k] = f;
  }
  std::memcpy(geom, d, sizeof d);
  geom[8] = rec[4];
}

int32_t stored_words(const Handle& h) { return h.dbl ? kSegGeomWords : kSegSingleWords; }

// Record n as stored: 0, -1 no such record, -3 a read failure or a record of the wrong length.
int32_t read_stored(const Handle& h, int32_t n, int32_t* rec) {
  int32_t count = 0, status = 0;
  VREADR(h.unit, n, rec, kSegGeomWords, count, status);
  if (status == -2) return -1;
  // A 5-word record in a double-precision file, or a 9-word one in a single-precision file, is
  // refused before its words are taken for coordinates.
  if (status != 0 || count != stored_words(h)) return -3;
  return 0;
}

// The next record that is not deleted, as stored.
void next_stored(Handle& h, int32_t& recno, int32_t* rec, int32_t& status) {
  for (;;) {
    int32_t n = h.cursor + 1;
    status = read_stored(h, n, rec);
    if (status != 0) return;
    // The cursor moves only past a record that was read, so a call after the end tries the same
    // number again and can find a record appended meanwhile. Deleted records are passed over: with
    // record 2 deleted, the call after 1 gives 3.
    h.cursor = n;
    if (!QSEGDR(rec, h.dbl ? 2 : 1)) {
      recno = n;
      return;
    }
  }
}

void write_stored(const Handle& h, int32_t& recno, const int32_t* rec, int32_t words) {
  // Appending to a file of 7 records sets recno to 8, which the caller gets back.
  if (recno <= 0) recno = VNREC(h.unit) + 1;
  VWRITE(h.unit, recno, rec, words);
}

}  // namespace

void SEGNAM(Fstr cover, const int32_t& code, Fstr path, int32_t& status) {
  // The segment files sit beside the coverage's ARC file and follow its naming convention.
  PathText arc;
  CFNAME(cover, mofeat::kMemArc, " ", arc, status);
  path.clear();
  if (status != 0) {
    status = -1;
    return;
  }
  std::string a = arc.str();
  size_t slash = a.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : a.substr(0, slash + 1);
  bool dotted = a.size() >= 4 && a.compare(a.size() - 4, 4, ".adf") == 0;
  // With the ARC file at /data/roads/arc.adf, code 24 gives /data/roads/seg24.adf; an ARC file
  // without the .adf ending gives /data/roads/seg24.
  std::string p = dir + "seg" + std::to_string(code) + (dotted ? ".adf" : "");
  if (static_cast<int32_t>(p.size()) > path.len()) {
    status = -1;
    return;
  }
  path.set(p);
  status = 0;
}

void SGTCRE(int32_t& unit, Fstr cover, const int32_t&, int32_t& status) {
  int32_t i = 0;
  while (i < kSgtEntries && sgtenv.e[i].count > 0) ++i;
  if (i == kSgtEntries) FATAL("SGTENV table full (SGTCRE)", -1);
  PathText path;
  status = -1;
  if (!path_of(cover, kSegAttrCode, path)) return;
  VCREAT(unit, path, kSegAttrCode, kSegAttrCode, 0, 0, 0, status);
  if (status != 0) return;
  auto& e = sgtenv.e[i];
  e.count = 1, e.unit = unit, e.readonly = 0;
  Fstr(e.cover).set(cover.trim());
}

void SGTOPN(int32_t& unit, Fstr cover, const int32_t& access, int32_t& status) {
  for (auto& e : sgtenv.e) {
    // The coverage's text is the key. A later opener gets the unit already open, so asking to
    // write through an entry opened read-only has to stop, while reading through a writable one is
    // accepted.
    if (e.count > 0 && Fstr(e.cover) == cover) {
      if (access == 2 && e.readonly) fatal_in("SGTOPN", "Attempting to open file with different access.");
      e.count += 1;
      unit = e.unit;
      status = 0;
      return;
    }
  }
  int32_t i = 0;
  while (i < kSgtEntries && sgtenv.e[i].count > 0) ++i;
  if (i == kSgtEntries) fatal_in("SGTOPN", "SGTENV table full.");
  PathText path;
  status = -1;
  if (!path_of(cover, kSegAttrCode, path)) return;
  VOPEN(unit, path, access == 1 ? 1 : 2, status);
  if (status != 0) return;
  // Every record of an attribute file has 8 words.
  if (VNREC(unit) > 0) {
    // Room for a ninth word lets a record longer than eight show up as a wrong count.
    int32_t w[kSegAttrWords + 1], count = 0, st = 0;
    VREADR(unit, 1, w, kSegAttrWords + 1, count, st);
    if (st != 0 || count != kSegAttrWords) fatal_in("SGTOPN", "Invalid SGT internal type (SGTOPN)");
  }
  auto& e = sgtenv.e[i];
  e.count = 1, e.unit = unit, e.readonly = access == 1 ? 1 : 0;
  Fstr(e.cover).set(cover.trim());
}

void SGTCLS(const int32_t& unit) {
  int32_t i = sgt_entry_of(unit);
  if (i < 0) FATAL("Attempting to close unknown file (SGTCLS)", -1);
  auto& e = sgtenv.e[i];
  e.count -= 1;
  // With two segment files open the count is 2, and the first close leaves the file open for the
  // other.
  if (e.count == 0) {
    VCLOSE(e.unit);
    e.unit = 0;
    e.readonly = 0;
  }
}

// Access comes before kind here and after it in SEGOPN; both are integers, so swapped arguments
// still compile. h stays -1 on failure.
void SEGCRE(int32_t& h, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status) {
  int32_t i = free_handle("No free handles. (SEGCRE)");
  h = -1;
  status = -1;
  int32_t precision = 0;
  CTYPE(cover, precision);
  if (precision == 0) return;
  PathText path;
  if (!path_of(cover, code_of(kind), path)) return;
  Handle& s = seghdl.h[i];
  int32_t unit = -1, st = 0;
  const int32_t dbl = precision == 2 ? 1 : 0;
  // Record length: the member code, negated for double precision; record kind 9 or 5.
  VCREAT(unit, path, dbl ? -code_of(kind) : code_of(kind), dbl ? kSegGeomWords : kSegSingleWords, 0, 0, 0, st);
  if (st != 0) return;
  int32_t aunit = 0;
  // Kind 1 makes the shared attribute file and the other kinds open an existing one, so kind 1 has
  // to be created first. Kind 2 opens it for writing, kind 3 for reading.
  if (kind == 1)
    SGTCRE(aunit, cover, access, st);
  else
    SGTOPN(aunit, cover, kind == 2 ? 2 : 1, st);
  if (st != 0) {
    VCLOSE(unit);
    if (access == 1) {
      int32_t d = 0;
      ADELET(path, d);
    }
    return;
  }
  // The entry is filled last, once both files are open, so each earlier return leaves it free.
  s = Handle{unit, sgt_entry_of(aunit), dbl, 0};
  h = kSegFirstHandle + i;
  status = 0;
}

void SEGOPN(int32_t& h, Fstr cover, const int32_t& kind, const int32_t& access, int32_t& status) {
  int32_t i = free_handle("No free handles. (SEGOPN)");
  h = -1;
  status = -1;
  int32_t precision = 0;
  CTYPE(cover, precision);
  if (precision == 0) return;
  PathText path;
  if (!path_of(cover, kind == 1 ? kSegCode1 : kSegCode2, path)) return;
  int32_t unit = -1, st = 0;
  VOPEN(unit, path, access == 1 ? 1 : 2, st);
  if (st != 0) return;
  // Precision is taken from the coverage, not from the file, hence the check of record 1 below.
  Handle s{unit, -1, precision == 2 ? 1 : 0, 0};
  if (VNREC(unit) > 0) {
    int32_t rec[kSegGeomWords + 1], count = 0;
    VREADR(unit, 1, rec, kSegGeomWords + 1, count, st);
    if (s.dbl && count != kSegGeomWords) FATAL("Inconsistent double record length (SEGOPN)", -1);
    if (!s.dbl && count != kSegSingleWords) FATAL("Inconsistent single record length (SEGOPN)", -1);
  }
  int32_t aunit = 0;
  SGTOPN(aunit, cover, access, st);
  if (st != 0) {
    VCLOSE(unit);
    return;
  }
  s.sgt = sgt_entry_of(aunit);
  seghdl.h[i] = s;
  h = kSegFirstHandle + i;
  status = 0;
}

void SEGCLS(const int32_t& h) {
  Handle& s = handle(h, "SEGCLS");
  // Fetched before the entry is cleared, since clearing loses the link to sgtenv.
  int32_t aunit = attr_unit(s, "SEGCLS");
  VCLOSE(s.unit);
  s = Handle{};
  SGTCLS(aunit);
}

void SEGDEL(Fstr cover, const int32_t& kind, int32_t& status) {
  PathText path;
  status = -1;
  if (!path_of(cover, code_of(kind), path)) return;
  ADELET(path, status);
  // The attribute file goes only with the last segment file: deleting kind 2 while kind 1 exists
  // keeps it. status reports on the geometry file alone.
  bool others = false;
  for (int32_t k = 1; k <= 3; ++k)
    if (k != kind && exists(cover, code_of(k))) others = true;
  if (!others && path_of(cover, kSegAttrCode, path)) {
    int32_t d = 0;
    ADELET(path, d);
  }
}

void SEGDLR(const int32_t& h, const int32_t& recno, int32_t& status) {
  Handle& s = handle(h, "SEGDLR");
  if (recno < 1 || recno > VNREC(s.unit)) {
    status = -1;
    return;
  }
  // With all zeros the from point equals the to point, which QSEGDR takes as deleted. Record
  // numbers and the record count do not change, and the attribute record stays in its file.
  const int32_t zero[kSegGeomWords] = {};
  VWRITE(s.unit, recno, zero, stored_words(s));
  status = 0;
}

void SEGRD(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status) {
  Handle& s = handle(h, "SEGRD");
  int32_t rec[kSegGeomWords];
  next_stored(s, recno, rec, status);
  if (status != 0) return;
  // Geometry lands in words 9 to 17, so buf[16] now holds the attribute record number for the next
  // read. If that read fails, the cursor has already moved and the next call goes on to the
  // following record.
  to_geometry(s, rec, buf + kSegAttrWords);
  int32_t count = 0, st = 0;
  VREADR(attr_unit(s, "SEGRD"), buf[16], buf, kSegAttrWords, count, st);
  if (st != 0 || count != kSegAttrWords) status = -3;
}

void SEGRD1(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status) {
  Handle& s = handle(h, "SEGRD1");
  int32_t rec[kSegGeomWords];
  next_stored(s, recno, rec, status);
  // The record is given as stored, 5 or 9 words, so buf needs room for the file's precision.
  if (status == 0) std::memcpy(buf, rec, stored_words(s) * sizeof(int32_t));
}

void SEGRDG(const int32_t& h, int32_t& recno, int32_t* buf, int32_t& status) {
  Handle& s = handle(h, "SEGRDG");
  int32_t rec[kSegGeomWords];
  next_stored(s, recno, rec, status);
  if (status == 0) to_geometry(s, rec, buf);
}

void SEGRDT(const int32_t& h, const int32_t& recno, int32_t* buf, int32_t& status) {
  Handle& s = handle(h, "SEGRDT");
  int32_t count = 0;
  // recno counts attribute records, as held in word 17 of a segment, not geometry records.
  VREADR(attr_unit(s, "SEGRDT"), recno, buf, kSegAttrWords, count, status);
  if (status == -2) status = -1;
  else if (status != 0 || count != kSegAttrWords) status = -3;
}

// Reads by number and leaves the sequential cursor alone. Status is -1 for no such record, -2 for
// a deleted one, -3 for a failed read or a wrong length.
void SEGRGR(const int32_t& h, const int32_t& recno, int32_t* buf, int32_t& status) {
  Handle& s = handle(h, "SEGRGR");
  int32_t rec[kSegGeomWords];
  status = read_stored(s, recno, rec);
  if (status != 0) return;
  if (QSEGDR(rec, s.dbl ? 2 : 1)) {
    status = -2;
    return;
  }
  to_geometry(s, rec, buf);
}

void SEGREC(const int32_t& h, int32_t& n) { n = VNREC(handle(h, "SEGREC").unit); }

void SEGREW(const int32_t& h) { handle(h, "SEGREW").cursor = 0; }

void SEGWTT(const int32_t& h, int32_t& recno, const int32_t* buf) {
  Handle& s = handle(h, "SEGWTT");
  int32_t unit = attr_unit(s, "SEGWTT");
  // The incoming recno is ignored: each call appends and gives the new number back.
  recno = VNREC(unit) + 1;
  VWRITE(unit, recno, buf, kSegAttrWords);
}

void SEGWT(const int32_t& h, int32_t& recno, int32_t* buf) {
  Handle& s = handle(h, "SEGWT");
  // The attribute record is written first because the geometry record carries its number. The
  // number stays in buf, so writing the same buffer again adds no second attribute record, and
  // changes to words 1 to 8 are then not stored.
  if (buf[16] == 0) SEGWTT(h, buf[16], buf);
  int32_t geom[kSegGeomWords], rec[kSegGeomWords];
  std::memcpy(geom, buf + kSegAttrWords, kSegGeomWords * sizeof(int32_t));
  write_stored(s, recno, rec, to_stored(s, geom, rec));
}

void SEGWT1(const int32_t& h, int32_t& recno, const int32_t* buf) {
  Handle& s = handle(h, "SEGWT1");
  if (s.dbl) {
    // A single-precision record for a double-precision file: widen it.
    int32_t geom[kSegGeomWords], rec[kSegGeomWords];
    // A copy of the handle marked single lets to_geometry read the five-word layout without
    // changing the open handle.
    Handle single = s;
    single.dbl = 0;
    to_geometry(single, buf, geom);
    write_stored(s, recno, rec, to_stored(s, geom, rec));
    return;
  }
  write_stored(s, recno, buf, kSegSingleWords);
}

void SEGWTG(const int32_t& h, int32_t& recno, const int32_t* buf) {
  Handle& s = handle(h, "SEGWTG");
  int32_t rec[kSegGeomWords];
  write_stored(s, recno, rec, to_stored(s, buf, rec));
}

// precision names the layout of buf, not of the file: geometry from SEGRDG is in doubles even when
// its file is single, so it needs 2. Coordinates are compared exactly, without a tolerance.
int32_t QSEGDR(const int32_t* buf, const int32_t& precision) {
  if (precision == 2) {
    double d[4];
    std::memcpy(d, buf, sizeof d);
    return d[0] == d[2] && d[1] == d[3] ? 1 : 0;
  }
  float f[4];
  std::memcpy(f, buf, sizeof f);
  return f[0] == f[2] && f[1] == f[3] ? 1 : 0;
}
