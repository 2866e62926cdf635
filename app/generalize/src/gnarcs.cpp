// Arc generalisation: every arc weeded into a temporary ARC file that then replaces the old
// one; lengths, sections and regions follow.
#include "generalize/gnarcs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/geom.h"
#include "mofeat/qiro.h"
#include "regsys/mainrg2.h"
#include "secsys/mainsc.h"
#include "secsys/vscratch.h"

namespace {

// Byte offset of LENGTH in an AAT record: after FNODE#, TNODE#, LPOLY# and RPOLY#.
constexpr size_t kLengthOffset = 16;

// The units of one run, closed on every way out; the temporary ARC file goes unless it was
// renamed into place.
struct Units {
  Fstr cover;
  int32_t in = 0, out = 0, aat = 0;
  bool keep_temp = false;
  ~Units() { close(); }
  void close() {
    if (in) ARCCLS(in);
    if (out) ARCCLS(out);
    if (aat) INFCLS(aat);
    in = out = aat = 0;
    if (!keep_temp) {
      int32_t st = 0;
      ARCDEL(cover, 2, st);
      keep_temp = true;
    }
  }
};

void fail(const char* text, Fstr cover) {
  MESCHR(cover, LENCHR(cover), -1);
  NONFTL(text, -1);
}

// Relative positions of the vertices along the arc, in per cent, single precision.
void positions_of(const double* xy, int32_t n, std::vector<float>& pos) {
  pos.assign(static_cast<size_t>(n > 0 ? n : 1), 0.0f);
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    pos[static_cast<size_t>(k)] = pos[static_cast<size_t>(k - 1)] + static_cast<float>(std::sqrt(dx * dx + dy * dy));
  }
  const float last = n > 1 ? pos[static_cast<size_t>(n - 1)] : 0.0f;
  for (int32_t k = 1; k < n; ++k)
    pos[static_cast<size_t>(k)] = last > 0 ? pos[static_cast<size_t>(k)] / last * 100.0f : (k == n - 1 ? 100.0f : 0.0f);
}

double length_of(const double* xy, int32_t n) {
  double s = 0;
  for (int32_t k = 1; k < n; ++k) {
    const double dx = xy[2 * k] - xy[2 * k - 2], dy = xy[2 * k + 1] - xy[2 * k - 1];
    s += std::sqrt(dx * dx + dy * dy);
  }
  return s;
}

}  // namespace

void GNARCS(Fstr cover, const double& tolerance, const int32_t& kind, int32_t& status) {
  if (!(tolerance > 0)) {
    NONFTL("The generalize tolerance must be greater than zero", -1);
    status = -1;
    return;
  }
  Units u;
  u.cover = cover;
  u.keep_temp = true;
  ARCOPN(u.in, cover, 1, 1, status);
  if (status != 0) {
    u.in = 0;
    fail("Cannot open ARC file under %1%", cover);
    return;
  }
  ARCCRE(u.out, cover, 1, 2, status);
  if (status != 0) {
    u.out = 0;
    fail("Cannot create temporary ARC file under %1%", cover);
    return;
  }
  u.keep_temp = false;

  int32_t regions = 0;
  REGEXI(cover, "*", regions);
  int32_t scan = 0;
  COPEN(scan, cover, mofeat::kScanSections, status);
  if (status != 0) {
    fail("Cannot open %1% for scanning", cover);
    return;
  }
  Ftext<32> entry;
  int32_t entry_kind = 0, st = 0;
  CENTRY(scan, entry, entry_kind, st);
  CCLOSE(scan);
  const bool sections = st == 0 && entry_kind == mofeat::kScanSections;
  const bool maintain = sections || regions != 0;
  VScratch arcref, posfile;
  if (maintain && (arcref.create() != 0 || posfile.create() != 0)) {
    fail("Cannot open %1% for scanning", cover);
    status = -1;
    return;
  }
  status = 0;

  // The AAT, when there is one: its new lengths are written once the new arcs are in place.
  {
    Ftext<128> dir;
    Ftext<8> word;
    Ftext<32> prefix, table;
    INFARC(cover, dir, word, prefix);
    INFNAM(prefix, mofeat::kTabAat, table, st);
    int32_t nrec = 0, reclen = 0;
    if (st == 0) VIVIRU(table, dir, word, 2, u.aat, nrec, reclen, st);
    if (st != 0) u.aat = 0;
  }
  int32_t precision = 0;
  CTYPE(cover, precision);

  int32_t count = 0, maxpts = 0;
  ARCREC(u.in, count);
  ARCMAX(u.in, maxpts);
  std::vector<int32_t> rec(static_cast<size_t>(mofeat::arc_words(maxpts > 0 ? maxpts : 1)));
  std::vector<float> pos;
  std::vector<double> xy;
  std::vector<double> lengths;
  int64_t vin = 0, vout = 0;
  int32_t arcs_in = 0, arcs_out = 0;
  for (int32_t k = 1; k <= count; ++k) {
    ARCRDR(u.in, k, rec.data(), maxpts, st);
    if (st != 0) {
      status = st;
      fail("Cannot open ARC file under %1%", cover);
      return;
    }
    int32_t n = rec[mofeat::kArcCount];
    ++arcs_in;
    vin += n;
    xy.resize(static_cast<size_t>(2 * (n > 0 ? n : 1)));
    if (n > 0) std::memcpy(xy.data(), rec.data() + mofeat::kArcHead, sizeof(double) * 2 * n);
    if (maintain)
      positions_of(xy.data(), n, pos);
    else
      pos.assign(1, -1.0f);
    if (kind == 2) {
      int32_t m = n;
      REDBND(xy.data(), n, tolerance, m);
      n = m;
    } else {
      DWEED(xy.data(), n, pos.data(), tolerance);
    }
    rec[mofeat::kArcCount] = n;
    if (n > 0) std::memcpy(rec.data() + mofeat::kArcHead, xy.data(), sizeof(double) * 2 * n);
    ARCWTR(u.out, k, rec.data(), st);
    if (st != 0) {
      status = st;
      fail("Cannot create temporary ARC file under %1%", cover);
      return;
    }
    ++arcs_out;
    vout += n;
    if (maintain) {
      const int32_t ref[2] = {k, 1};
      VWRITE(arcref.unit(), k, ref, 2);
      std::vector<int32_t> words(static_cast<size_t>(n));
      if (n > 0) std::memcpy(words.data(), pos.data(), sizeof(float) * n);
      VWRITE(posfile.unit(), k, words.data(), n);
    }
    lengths.push_back(length_of(xy.data(), n));
  }

  if (maintain) {
    if (sections) {
      MAINSC(u.out, arcref.unit(), posfile.unit(), cover, cover, cover, 6, st);
      if (st != 0) {
        status = st;
        fail("Unable to maintain sections in %1%", cover);
        return;
      }
    }
    if (regions != 0) {
      MAINRG2(cover, cover, arcref.unit(), st);
      if (st != 0) {
        status = st;
        fail("Cannot maintain regions in %1%", cover);
        return;
      }
    }
    arcref.close();
    posfile.close();
  }

  const int32_t aat = u.aat;
  u.aat = 0;
  u.keep_temp = true;
  u.close();
  u.keep_temp = false;
  ARCDEL(cover, 1, status);
  if (status != 0) {
    if (aat) INFCLS(aat);
    fail("Cannot delete old arc file under %1%", cover);
    return;
  }
  ARCREN(cover, 1, status);
  if (status != 0) {
    if (aat) INFCLS(aat);
    fail("Cannot rename new arc file under %1%", cover);
    return;
  }
  u.keep_temp = true;
  if (aat) {
    int32_t reclen = 0;
    INFINF(aat, 2, reclen);
    std::vector<int32_t> row(static_cast<size_t>((reclen + 3) / 4 + 2));
    for (int32_t k = 1; k <= static_cast<int32_t>(lengths.size()); ++k) {
      INFGET(aat, k, row.data(), st);
      if (st != 0) continue;
      char* bytes = reinterpret_cast<char*>(row.data());
      const double len = lengths[static_cast<size_t>(k - 1)];
      if (precision == 2) {
        std::memcpy(bytes + kLengthOffset, &len, sizeof len);
      } else {
        const float f = static_cast<float>(len);
        std::memcpy(bytes + kLengthOffset, &f, sizeof f);
      }
      INFPUT(aat, k, row.data(), st);
      if (st != 0) {
        // The arcs are generalised but their lengths could not follow: the coverage is wrong.
        INFCLS(aat);
        fail("Cannot write the arc attribute table of %1%", cover);
        status = st;
        return;
      }
    }
    INFCLS(aat);
  }

  MESCHR(cover, LENCHR(cover), -1);
  INFORM("Generalized coverage %1%", -1);
  MESINT(static_cast<int32_t>(vin));
  MESINT(arcs_in);
  INFORM("From: %1% Vertices and %2% Arcs", -1);
  MESINT(static_cast<int32_t>(vout));
  MESINT(arcs_out);
  INFORM("To  : %1% Vertices and %2% Arcs", -1);
  status = 0;
}
