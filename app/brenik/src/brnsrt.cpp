// ETAK record sort: reading and tagging the records, their order, and the output they make.
#include "brenik/brnsrt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/fstr.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mofeat/cover.h"
#include "mofeat/precision.h"
#include "mofeat/qiro.h"

BrnBlock brncmn;

BrnBlock::BrnBlock() {
  std::memset(key, ' ', sizeof key);
  std::memset(cover, ' ', sizeof cover);
  std::memset(lmcover, ' ', sizeof lmcover);
  std::memset(xy, 0, sizeof xy);
}

void brn_reset() { brncmn = BrnBlock(); }

namespace {

constexpr int32_t kSeqCol = kEtakLine;  // 0-based start of the sequence number

// x is stored with the opposite sign; 0 stays +0.
double negated(double x) { return 0.0 - x; }

// The line number of a sorted record (its sequence number counts from the header's 0).
int32_t line_of(const char* r) {
  int32_t seq = 0;
  for (int32_t i = kSeqCol; i < kEtakRecord; ++i)
    if (r[i] >= '0' && r[i] <= '9') seq = seq * 10 + (r[i] - '0');
  return seq + 1;
}

void deliver_closing(char* r) {
  std::memset(r, ' ', kEtakRecord);
  std::memcpy(r, "Z 99999999", 10);
  brncmn.closed = true;
}

// A malformed or unreadable line: reported with its number; the run fails.
void reject(char* r, const char* tmpl, int32_t line) {
  MESINT(line);
  NONFTL(Fstr(tmpl), -1);
  brncmn.failed = true;
  deliver_closing(r);
}

// The largest magnitude of the coordinates read, for the precision of the coverages.
void reach(const double* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) brncmn.magnitude = std::max(brncmn.magnitude, std::fabs(v[i]));
}

int32_t sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

int32_t by_sequence(const char* a, const char* b) {
  return sign(std::memcmp(a + kSeqCol, b + kSeqCol, kEtakRecord - kSeqCol));
}

// Order of the types within a key: D, S, then A.
int32_t rank(char type) { return type == 'D' ? 0 : (type == 'S' ? 1 : 2); }

bool same_key(const char* r) {
  const BrnBlock& b = brncmn;
  return b.building && std::memcmp(r + b.layout.key_col - 1, b.key, static_cast<size_t>(b.layout.key_len)) == 0;
}

void finish_arc() {
  BrnBlock& b = brncmn;
  if (!b.building) return;
  ++b.narcs;
  PUTLIN(b.narcs, b.npts, b.xy);
  b.building = false;
}

void start_arc(const char* r) {
  BrnBlock& b = brncmn;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  etak_point(r, b.layout.from_col, x1, y1);
  etak_point(r, b.layout.to_col, x2, y2);
  b.xy[0] = negated(x1);
  b.xy[1] = y1;
  b.xy[2] = negated(x2);
  b.xy[3] = y2;
  b.npts = 2;
  b.building = true;
  std::memcpy(b.key, r + b.layout.key_col - 1, static_cast<size_t>(b.layout.key_len));
}

// Shape points go in before the arc's last point, in their order; an arc keeps at most
// kEtakMaxPoints points.
void add_shapes(const char* r) {
  BrnBlock& b = brncmn;
  double pts[2 * kEtakShapes];
  int32_t n = 0;
  etak_shapes(r, b.layout, pts, n);
  for (int32_t k = 0; k < n; ++k) {
    if (b.npts >= kEtakMaxPoints) {
      WARN("WARNING More than 500 points in an arc...", -1);
      return;
    }
    double* last = b.xy + 2 * (b.npts - 1);
    last[2] = last[0];
    last[3] = last[1];
    last[0] = negated(pts[2 * k]);
    last[1] = pts[2 * k + 1];
    ++b.npts;
  }
}

// A table row: the feature's number, then the record's 256 characters.
void put_row(int32_t handle, int32_t recno, int32_t number, const char* r) {
  int32_t row[1 + kEtakLine / 4];
  row[0] = number;
  std::memcpy(row + 1, r, kEtakLine);
  int32_t st = 0;
  INFPUT(handle, recno, row, st);
  if (st != 0) {
    MESINT(recno);
    NONFTL("Unable to write code table record %1%", -1);
    brncmn.failed = true;
  }
}

void code_row(const char* r) {
  BrnBlock& b = brncmn;
  ++b.nacode;
  put_row(b.acode, b.nacode, b.narcs + 1, r);
}

void skip_orphan(const char* r) {
  MESINT(line_of(r));
  WARN("WARNING ETAK record %1% has no D record of its key and is skipped", -1);
}

void landmark(const char* r) {
  BrnBlock& b = brncmn;
  if (!b.landmarks || b.failed) return;
  int32_t st = 0;
  if (!b.lm_created) {
    // Every arc is complete before the first landmark: the line coverage is finished now.
    COVCLS();
    INFCLS(b.acode);
    b.acode = 0;
    EXTCOV(Fstr(b.cover), mofeat::kExtBndTic, st);
    if (st != 0) {
      MESCHR(Fstr(b.cover), LENCHR(Fstr(b.cover)), -1);
      NONFTL("Cannot create coverage %1%", -1);
      b.failed = true;
      return;
    }
    b.line_done = true;
    COVCRE(Fstr(b.lmcover), mofeat::kCovNew, st);
    if (st != 0) {
      // That stops the landmarks only; the line coverage stands.
      b.landmarks = false;
      brn_no_landmarks(Fstr(b.lmcover), "cannot be created");
      return;
    }
    b.lm_created = true;
  }
  double x = 0, y = 0;
  etak_point(r, kEtakLandmarkCol, x, y);
  ++b.nland;
  PUTPNT(b.nland, negated(x), y);
  put_row(b.pcode, b.nland, b.nland, r);
}

}  // namespace

void BRNRDE(const int32_t& unit, int32_t* rec, int32_t& end) {
  BrnBlock& b = brncmn;
  char* r = reinterpret_cast<char*>(rec);
  end = 0;
  if (b.closed) {
    end = 1;
    return;
  }
  for (;;) {
    Ftext<kEtakLine> line;
    int32_t len = 0, st = 0;
    MREADA(unit, line, len, st);
    if (st < 0) {
      if (b.nread == 1) {
        NONFTL("The ETAK file holds no records after its header", -1);
        b.failed = true;
      }
      deliver_closing(r);
      return;
    }
    if (st > 0 || !etak_text(line.c, len)) return reject(r, "Error reading ETAK record %1%", b.nread + 1);
    if (b.nread > kEtakMaxSequence) return reject(r, "More than 99999999 ETAK records at record %1%", b.nread + 1);
    const int32_t seq = b.nread++;
    const char* l = line.c;
    double v[2 * kEtakShapes];
    int32_t n = 0;
    switch (etak_type(l[0])) {
      case EtakType::kSegment:
        if (len < b.layout.d_length) return reject(r, "ETAK record %1% is too short", b.nread);
        if (etak_point_blank(l, b.layout.from_col) || etak_point_blank(l, b.layout.to_col))
          return reject(r, "ETAK record %1% has a blank coordinate", b.nread);
        if (!etak_point(l, b.layout.from_col, v[0], v[1]) || !etak_point(l, b.layout.to_col, v[2], v[3]))
          return reject(r, "Invalid number in ETAK record %1%", b.nread);
        reach(v, 4);
        break;
      case EtakType::kShape:
        if (etak_shape_blank(l, b.layout) != 0) return reject(r, "ETAK record %1% has a blank coordinate", b.nread);
        if (!etak_shapes(l, b.layout, v, n)) return reject(r, "Invalid number in ETAK record %1%", b.nread);
        reach(v, 2 * n);
        break;
      case EtakType::kAddress:
        break;
      case EtakType::kLandmark:
        if (!b.landmarks) continue;  // no landmark coverage is made: the record is ignored
        if (len < kEtakLandmarkLength) return reject(r, "ETAK record %1% is too short", b.nread);
        if (etak_point_blank(l, kEtakLandmarkCol)) return reject(r, "ETAK record %1% has a blank coordinate", b.nread);
        if (!etak_point(l, kEtakLandmarkCol, v[0], v[1])) return reject(r, "Invalid number in ETAK record %1%", b.nread);
        reach(v, 2);
        break;
      default:
        MESINT(b.nread);
        WARN("WARNING ETAK record %1% of unknown type ignored", -1);
        continue;
    }
    std::memcpy(r, l, kEtakLine);
    char seqtext[16];
    std::snprintf(seqtext, sizeof seqtext, "%8d", seq);
    std::memcpy(r + kSeqCol, seqtext, kEtakRecord - kSeqCol);
    return;
  }
}

int32_t BRNCMP(const int32_t* a, const int32_t* b) {
  const char* x = reinterpret_cast<const char*>(a);
  const char* y = reinterpret_cast<const char*>(b);
  const bool xl = x[0] == 'L', yl = y[0] == 'L';
  if (xl || yl) return xl && yl ? by_sequence(x, y) : (xl ? 1 : -1);
  const bool xz = x[0] == 'Z', yz = y[0] == 'Z';
  if (xz || yz) return xz && yz ? 0 : (xz ? 1 : -1);
  const EtakLayout& l = brncmn.layout;
  int32_t c = sign(std::memcmp(x + l.key_col - 1, y + l.key_col - 1, static_cast<size_t>(l.key_len)));
  if (c != 0) return c;
  int32_t rx = rank(x[0]), ry = rank(y[0]);
  if (rx != ry) return rx < ry ? -1 : 1;
  return by_sequence(x, y);
}

void BRNWRT(const int32_t&, const int32_t* rec) {
  const char* r = reinterpret_cast<const char*>(rec);
  BrnBlock& b = brncmn;
  if (!b.precise) {
    // Every record has been read before the first comes out sorted: the coordinates' reach is
    // known, and nothing of the coverages is written yet. Their six decimals must stay apart.
    b.precise = true;
    int32_t precision = 0, st = 0;
    CPRCHO(Fstr(b.cover), b.magnitude, 1e-6, precision);
    CPRCOV(Fstr(b.cover), precision, st);
  }
  switch (etak_type(r[0])) {
    case EtakType::kClosing:
      finish_arc();
      break;
    case EtakType::kSegment:
      finish_arc();
      start_arc(r);
      code_row(r);
      break;
    case EtakType::kShape:
      if (same_key(r)) add_shapes(r);
      else skip_orphan(r);
      break;
    case EtakType::kAddress:
      if (same_key(r)) code_row(r);
      else skip_orphan(r);
      break;
    case EtakType::kLandmark:
      landmark(r);
      break;
    default:
      break;
  }
}
