// Fuzz target: the readers of a coverage's feature files (ARC, LAB, PAL, region PAL, TIC,
// BND, TOL), the update of an ARC, LAB and PAL file read from them, and the copy of a region
// PAL file into a coverage of the other precision.
// Input: one control byte, then the bytes of one member file. Control bits 0-2: the member
// (0 arcs, 1 label points, 2 polygons, 3 tics, 4 BND, 5 tolerances, 6 a region subclass's
// PAL, 7 the member by bits 5-7 but kept beside a complete set of valid files); bit 3 a
// double-precision coverage; bit 4 the PRE-7.0 file names.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"
#include "mofeat/pal.h"
#include "mofeat/tic.h"
#include "mofeat/tol.h"

namespace {

using namespace mofeat;

constexpr int32_t kMaxRecords = 2000;  // records read per file at most

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A file header: magic, version 1, precision, count, reserved.
std::string head(const char* magic, int32_t precision, int32_t count) {
  std::string b(magic, 4);
  int32_t w[3] = {1, precision, count};
  b.append(reinterpret_cast<const char*>(w), sizeof w);
  b.append(16, '\0');
  return b;
}

void real(std::string& b, int32_t precision, double v) {
  if (precision == 2) {
    b.append(reinterpret_cast<const char*>(&v), 8);
  } else {
    float f = static_cast<float>(v);
    b.append(reinterpret_cast<const char*>(&f), 4);
  }
}

void word(std::string& b, int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// Valid files of a small polygon coverage: two arcs, a label, two polygons, four tics.
std::string valid_arcs(int32_t p) {
  std::string b = head("MFAR", p, 2);
  const double xy[2][4] = {{0, 0, 10, 10}, {10, 10, 0, 0}};
  for (int a = 0; a < 2; ++a) {
    for (int32_t v : {a + 1, 0, a + 1, 1, 2, 1, 2, 2}) word(b, v);
    for (double c : xy[a]) real(b, p, c);
  }
  return b;
}
std::string valid_labels(int32_t p) {
  std::string b = head("MFLB", p, 1);
  word(b, 1);
  word(b, 1);
  for (double c : {5.0, 5.0, 0.0, 1.0}) real(b, p, c);
  return b;
}
std::string valid_pal(int32_t p) {
  std::string b = head("MFPL", p, 2);
  for (int32_t poly = 1; poly <= 2; ++poly) {
    word(b, poly);
    word(b, 2);
    for (double c : {0.0, 0.0, 10.0, 10.0}) real(b, p, c);
    for (int32_t v : {1, 1, 3 - poly, -2, 2, 3 - poly}) word(b, v);
  }
  return b;
}
std::string valid_tics(int32_t p) {
  std::string b = head("MFTC", p, 4);
  const double c[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    word(b, i + 1);
    real(b, p, c[i][0]);
    real(b, p, c[i][1]);
  }
  return b;
}
std::string valid_bnd(int32_t p) {
  std::string b = head("MFBN", p, 1);
  for (double c : {0.0, 0.0, 10.0, 10.0}) b.append(reinterpret_cast<const char*>(&c), 8);
  return b;
}
std::string valid_tol(int32_t p) {
  std::string b = head("MFTL", p, 1);
  word(b, 1);
  word(b, 1);
  double v = 0.001;
  b.append(reinterpret_cast<const char*>(&v), 8);
  return b;
}

void read_arcs(Fstr cover) {
  int32_t unit = 0, st = 0;
  ARCOPN(unit, cover, 1, 1, st);
  if (st != 0) return;
  int32_t count = 0, maxpts = 0;
  ARCREC(unit, count);
  ARCMAX(unit, maxpts);
  check(count >= 0 && maxpts >= 0);
  static ArcBuf<16> small;
  std::vector<int32_t> big;
  for (int32_t r = 0; r < kMaxRecords; ++r) {
    ARCRD(unit, small.rec(), 16, st);
    if (st == -3) {
      // Too many vertices for the small buffer: word 8 tells how many; read into one that fits.
      int32_t need = small.head[kArcCount];
      check(need > 16 && need <= maxpts);
      big.assign(static_cast<size_t>(arc_words(need)), 0);
      ARCRD(unit, big.data(), need, st);
      check(st != -3);
    }
    if (st != 0) break;
  }
  if (count > 0) {
    ARCRDR(unit, count, small.rec(), 16, st);
    ARCRDR(unit, 1, small.rec(), 16, st);
  }
  ARCRDR(unit, count + 1, small.rec(), 16, st);
  check(st == -1);
  ARCCLS(unit);
}

void read_labels(Fstr cover) {
  int32_t unit = 0, st = 0;
  LABOPN(unit, cover, 1, 1, st);
  if (st != 0) return;
  int32_t count = 0;
  LABREC(unit, count);
  int32_t ip[kLabInt];
  double rp[kLabReal];
  for (int32_t r = 0; r < kMaxRecords; ++r) {
    LABRD(unit, ip, rp, st);
    if (st != 0) break;
  }
  if (count > 0) LABRDR(unit, count, ip, rp, st);
  LABCLS(unit);
}

void read_pals(int32_t unit) {
  static std::vector<int32_t> ip(kPalInt), more(3 * kPalPart);
  double rp[kPalReal];
  int32_t st = 0;
  for (int32_t r = 0; r < kMaxRecords; ++r) {
    PALRD(unit, ip.data(), rp, st);
    if (st != 0) break;
    int32_t n = ip[1];
    check(n >= 0);
    for (int32_t first = kPalPart + 1; first <= n && first < 4 * kPalPart; first += kPalPart) {
      PALRDM(unit, first, more.data(), st);
      check(st == 0);
    }
    PALRDM(unit, n + 1, more.data(), st);
    check(st == -1);
  }
}

void read_tics(Fstr cover) {
  int32_t unit = 0, st = 0;
  TICOPN(unit, cover, 1, 1, st);
  if (st != 0) return;
  for (int32_t r = 0; r < kMaxRecords; ++r) {
    int32_t id = 0;
    double x = 0, y = 0;
    TICRD(unit, id, x, y, st);
    if (st != 0) break;
  }
  TICCLS(unit);
}

// Rewrites the first record of each file with what was read, through an update unit.
void update(Fstr cover) {
  int32_t unit = 0, st = 0;
  ARCOPN(unit, cover, 2, 1, st);
  if (st == 0) {
    static ArcBuf<16> a;
    ARCRD(unit, a.rec(), 16, st);
    if (st == 0) ARCWTR(unit, 1, a.rec(), st);
    ARCCLS(unit);
  }
  LABOPN(unit, cover, 2, 1, st);
  if (st == 0) {
    int32_t ip[kLabInt];
    double rp[kLabReal];
    LABRD(unit, ip, rp, st);
    if (st == 0) LABWT(unit, ip, rp, st);
    LABCLS(unit);
  }
  PALOPN(unit, cover, 2, 1, st);
  if (st == 0) {
    static std::vector<int32_t> ip(kPalInt);
    double rp[kPalReal];
    PALRD(unit, ip.data(), rp, st);
    if (st == 0) {
      // The first part of the record read, appended as a new record.
      ip[1] = std::min(ip[1], kPalPart);
      PALWT(unit, ip.data(), rp, st);
    }
    PALCLS(unit);
  }
}

// A region subclass's PAL file copied into a coverage of the other precision, and read there.
void copy_region(Fstr cover, Fstr other) {
  int32_t st = 0, unit = 0;
  PALCPY2(cover, other, Fstr("roads"), st);
  if (st != 0) return;
  PALOPN3(unit, other, Fstr("roads"), 1, st);
  check(st == 0);
  read_pals(unit);
  PALCLS(unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int32_t precision = (control & 8) ? 2 : 1;
  const bool pre = (control & 16) != 0;
  int32_t member = control & 7;
  const bool beside_valid = member == 7;
  if (beside_valid) member = (control >> 5) % 6;

  const std::string ws = fuzz::scratch() + "/ws";
  const std::string dir = ws + "/cover";
  fuzz::clear(fuzz::scratch());
  ::mkdir(ws.c_str(), 0700);
  ::mkdir(dir.c_str(), 0700);
  auto name = [&](const char* stem) { return dir + "/" + stem + (pre ? "" : ".adf"); };
  const char* tic = precision == 2 ? "dbltic" : "tic";
  if (beside_valid) {
    fuzz::put(name("arc"), valid_arcs(precision));
    fuzz::put(name("lab"), valid_labels(precision));
    fuzz::put(name("pal"), valid_pal(precision));
    fuzz::put(name("bnd"), valid_bnd(precision));
    fuzz::put(name("tol"), valid_tol(precision));
  }
  if (member != 3) fuzz::put(name(tic), valid_tics(precision));
  switch (member) {
    case 0: fuzz::put(name("arc"), bytes); break;
    case 1: fuzz::put(name("lab"), bytes); break;
    case 2: fuzz::put(name("pal"), bytes); break;
    case 3: fuzz::put(name(tic), bytes); break;
    case 4: fuzz::put(name("bnd"), bytes); break;
    case 5: fuzz::put(name("tol"), bytes); break;
    default: fuzz::put(dir + (pre ? "/roadspal" : "/roads.pal"), bytes); break;
  }

  // A second coverage, of the other precision, for the copy of a region subclass.
  const std::string other = ws + "/other";
  ::mkdir(other.c_str(), 0700);
  fuzz::put(other + "/" + (precision == 2 ? "tic" : "dbltic") + (pre ? "" : ".adf"), valid_tics(3 - precision));

  Ftext<128> cover(dir), other_cover(other);
  fuzz::guarded([&] {
    int32_t type = 0, st = 0, level = 0, exists = 0;
    CTYPE(cover, type);
    check(type >= 0 && type <= 2);
    read_arcs(cover);
    read_labels(cover);
    int32_t unit = 0;
    PALOPN(unit, cover, 1, 1, st);
    if (st == 0) {
      read_pals(unit);
      PALCLS(unit);
    }
    PALOPN3(unit, cover, Fstr("roads"), 1, st);
    if (st == 0) {
      read_pals(unit);
      PALCLS(unit);
    }
    read_tics(cover);
    double box[4];
    BNDGET(cover, box, st);
    BOXGET(cover, box, st);
    BOXARC(cover, box, st);
    for (int32_t kind = 0; kind <= kTolKinds + 1; ++kind) {
      double t = 0;
      TOLGET(cover, kind, t, st);
    }
    for (int32_t fclass = 1; fclass <= 4; ++fclass) CFCEXI(cover, fclass, level);
    REGEXI(cover, Fstr("*"), exists);
    update(cover);
    copy_region(cover, other_cover);
  });
  return 0;
}
