// Section maintenance: the sections of every route system follow the arcs they lie on when a
// build or a generalisation replaces those arcs.
#include "secsys/mainsc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cross/anc.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/geom.h"
#include "mofeat/mtidx.h"
#include "mofeat/qiro.h"
#include "mofeat/tol.h"
#include "secint.h"
#include "secsys/secsys.h"
#include "secsys/vscratch.h"

namespace {

// ---- The relative-position sort ---------------------------------------------------------

// Largest ancestry record the read call-back takes.
constexpr int32_t kAncRecMax = 65536;

struct MscSortBlock {
  int32_t anc = 0, rel1 = 0, rel2 = -1;
  int32_t nrec = 0, rec = 0;  // ancestry records, the one in hand
  std::vector<int32_t> words;
  int32_t count = 0, pos = 0;  // its words, the next ancestor
  int32_t second = 0;          // its arcs come from the second source
  int32_t old = 0;             // old arc whose new arcs are being collected
  std::vector<int32_t> list;
};
MscSortBlock mscblk;

void flush_list() {
  MscSortBlock& b = mscblk;
  if (b.old != 0 && !b.list.empty()) {
    int32_t unit = b.old > 0 ? b.rel1 : b.rel2;
    if (unit > 0) VWRITE(unit, std::abs(b.old), b.list.data(), static_cast<int32_t>(b.list.size()));
  }
  b.list.clear();
}

// ---- Arcs and polylines -----------------------------------------------------------------

struct Arc {
  std::vector<double> xy;
  int32_t n = 0;
};

// Record recno of the unit; status as ARCRDR's.
int32_t read_arc(int32_t unit, int32_t recno, Arc& a) {
  int32_t cap = 512;
  for (;;) {
    std::vector<int32_t> buf(static_cast<size_t>(mofeat::arc_words(cap)));
    int32_t status = 0;
    ARCRDR(unit, recno, buf.data(), cap, status);
    if (status == -3 && buf[mofeat::kArcCount] > cap) {
      cap = buf[mofeat::kArcCount];
      continue;
    }
    if (status != 0) return status;
    a.n = buf[mofeat::kArcCount];
    a.xy.resize(static_cast<size_t>(2 * a.n));
    if (a.n > 0) std::memcpy(a.xy.data(), buf.data() + mofeat::kArcHead, sizeof(double) * 2 * a.n);
    return 0;
  }
}

double piece(const double* xy, int32_t k) {  // length of the piece from vertex k to k + 1
  double dx = xy[2 * k + 2] - xy[2 * k], dy = xy[2 * k + 3] - xy[2 * k + 1];
  return std::sqrt(dx * dx + dy * dy);
}

double length_of(const double* xy, int32_t n) {
  double s = 0;
  for (int32_t k = 0; k + 1 < n; ++k) s += piece(xy, k);
  return s;
}

// The nearest point of a polyline to (px, py): its squared distance and its position along
// the polyline in per cent of the length (0 for a polyline of length 0).
struct Near {
  double d2 = 0;
  double pos = 0;
};
Near nearest(double px, double py, const double* xy, int32_t n) {
  Near best{1e300, 0};
  if (n <= 0) return best;
  double total = length_of(xy, n), run = 0;
  if (n == 1) {
    double dx = px - xy[0], dy = py - xy[1];
    return Near{dx * dx + dy * dy, 0};
  }
  for (int32_t k = 0; k + 1 < n; ++k) {
    const double ax = xy[2 * k], ay = xy[2 * k + 1], bx = xy[2 * k + 2], by = xy[2 * k + 3];
    double d2 = 0;
    PSDIST(px, py, ax, ay, bx, by, d2);
    double len = piece(xy, k);
    if (d2 < best.d2) {
      double t = 0;
      if (len > 0) t = std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / (len * len), 0.0, 1.0);
      best.d2 = d2;
      best.pos = total > 0 ? 100.0 * (run + t * len) / total : 0;
    }
    run += len;
  }
  return best;
}

// The length along an arc to where its relative positions R reach p (p within R's range).
double along(const double* xy, const float* R, int32_t q, double p) {
  double s = 0;
  for (int32_t k = 1; k < q; ++k) {
    double len = piece(xy, k - 1);
    if (R[k] <= p) {
      s += len;
      continue;
    }
    double span = static_cast<double>(R[k]) - R[k - 1];
    if (span > 0 && p > R[k - 1]) s += len * (p - R[k - 1]) / span;
    break;
  }
  return s;
}

float real_word(const int32_t* w, int32_t k) {
  float f;
  std::memcpy(&f, w + k, sizeof f);
  return f;
}
void set_real(int32_t* w, int32_t k, double v) {
  float f = static_cast<float>(v);
  std::memcpy(w + k, &f, sizeof f);
}

// ---- Route records ----------------------------------------------------------------------

struct Routes {
  int32_t old = 0, neu = 0;  // route attribute tables (0 = none)
  int32_t index = 0;         // key -> new record number
  int32_t words = 0;
  int32_t count = 0;
  bool keyed = true;
  std::vector<int32_t> buf;

  // The new route record number of old route record r, copying the record when it is new.
  int32_t carry(int32_t r) {
    if (r == 0 || old == 0 || neu == 0) return 0;
    buf.assign(static_cast<size_t>(words), 0);
    int32_t status = 0;
    INFGET(old, r, buf.data(), status);
    if (status != 0) return 0;
    const double key = words > 1 ? buf[1] : buf[0];
    if (keyed) {
      int32_t found = 0, recno = 0;
      MTSEEK(index, key, found);
      if (found) {
        MTNEXT(index, recno);
        return recno;
      }
    }
    int32_t recno = ++count;
    INFPUT(neu, recno, buf.data(), status);
    if (keyed) MTADD(index, key, recno, status);
    return recno;
  }
};

// ---- One run of MAINSC ------------------------------------------------------------------

// Everything one run holds open, closed on every way out.
struct Run {
  int32_t mode = 0;
  int32_t arcunit = 0, relunit = -1;
  int32_t old1 = 0, old2 = 0;  // old ARC files
  VScratch rel1, rel2;
  double limit = 0;            // squared distance limit of the geometric match
  std::vector<int32_t> slots;  // section channels
  std::vector<int32_t> handles;
  int32_t index = 0;
  std::vector<std::string> erase;  // scratch tables to drop (names in the output's directory)
  std::string outdir, outword;

  ~Run() {
    for (int32_t s : slots) SECCLS(s);
    for (int32_t h : handles) INFCLS(h);
    if (index) MTCLS(index);
    if (old1) ARCCLS(old1);
    if (old2) ARCCLS(old2);
    for (const std::string& t : erase) {
      int32_t st = 0;
      INFERS(t, outdir, outword, st);
    }
  }
  int32_t keep_slot(int32_t s) {
    slots.push_back(s);
    return s;
  }
  void close_slot(int32_t s) {
    SECCLS(s);
    slots.erase(std::remove(slots.begin(), slots.end(), s), slots.end());
  }
};

void fail_name(const char* text, Fstr name, int32_t& status) {
  MESCHR(name, LENCHR(name), -1);
  NONFTL(text, -1);
  status = -1;
}

// The section's stretch on one new arc by the relative positions: false when the new arc
// holds none of it. F <= T.
bool stretch_by_position(const Arc& na, const std::vector<float>& R, double F, double T, double m3, double m4,
                         double& L, double& K, double& mf, double& mt) {
  int32_t q = std::min<int32_t>(na.n, static_cast<int32_t>(R.size()));
  if (q < 1) return false;
  std::vector<double> xy(na.xy.begin(), na.xy.begin() + 2 * q);
  std::vector<float> r(R.begin(), R.begin() + q);
  const bool reversed = q > 1 && r[0] > r[q - 1];
  if (reversed) {
    std::reverse(r.begin(), r.end());
    for (int32_t k = 0; k < q / 2; ++k) {
      std::swap(xy[2 * k], xy[2 * (q - 1 - k)]);
      std::swap(xy[2 * k + 1], xy[2 * (q - 1 - k) + 1]);
    }
  }
  const double S = length_of(xy.data(), q);
  if (S <= 0) return false;
  if (r[q - 1] < F || r[0] > T) return false;
  L = r[0] >= F ? 0 : 100.0 * along(xy.data(), r.data(), q, F) / S;
  K = r[q - 1] <= T ? 100 : 100.0 * along(xy.data(), r.data(), q, T) / S;
  if (L == K && F != T) return false;
  mf = (L == 0 && F != T) ? m3 + (r[0] - F) / (T - F) * (m4 - m3) : m3;
  mt = (K == 100 && F != T) ? m4 - (1 - (r[q - 1] - F) / (T - F)) * (m4 - m3) : m4;
  if (reversed) L = 100 - L, K = 100 - K;
  return true;
}

// The section's stretch on one new arc found by distance: the ends of the section's piece of
// the old arc that lie on the new arc, and the ends of the new arc that lie on that piece.
bool stretch_by_distance(const Arc& oa, const Arc& na, double F, double T, double m3, double m4, double limit,
                         double& L, double& K, double& mf, double& mt) {
  std::vector<double> part(static_cast<size_t>(2 * (oa.n + 2)));
  int32_t np = 0;
  APORTN(oa.xy.data(), oa.n, F, T, part.data(), np);
  if (np < 1 || na.n < 1) return false;
  const double* P = part.data();
  const double* N = na.xy.data();
  const Near a = nearest(P[0], P[1], N, na.n);                       // section start on the new arc
  const Near b = nearest(P[2 * np - 2], P[2 * np - 1], N, na.n);     // section end on the new arc
  const Near s = nearest(N[0], N[1], P, np);                          // new arc's start on the piece
  const Near e = nearest(N[2 * na.n - 2], N[2 * na.n - 1], P, np);   // new arc's end on the piece
  // Measure at a point of the piece given by its position along the piece.
  auto measure = [&](double pos) { return m3 + pos / 100.0 * (m4 - m3); };
  const bool a_on = a.d2 <= limit, b_on = b.d2 <= limit, s_on = s.d2 <= limit, e_on = e.d2 <= limit;
  if (F == T) {
    if (!a_on) return false;
    L = K = a.pos, mf = m3, mt = m4;
    return true;
  }
  if (a_on && b_on) {
    L = a.pos, K = b.pos, mf = m3, mt = m4;
  } else if (a_on && (s_on || e_on)) {
    // The section starts on the new arc and runs off one of its ends.
    bool to_end = e_on && (!s_on || e.pos > s.pos);
    L = a.pos, K = to_end ? 100 : 0;
    mf = m3, mt = measure(to_end ? e.pos : s.pos);
  } else if (b_on && (s_on || e_on)) {
    bool from_start = s_on && (!e_on || s.pos < e.pos);
    L = from_start ? 0 : 100, K = b.pos;
    mf = measure(from_start ? s.pos : e.pos), mt = m4;
  } else if (s_on && e_on) {
    // The whole new arc lies inside the section.
    bool with = s.pos <= e.pos;
    L = with ? 0 : 100, K = with ? 100 : 0;
    mf = measure(with ? s.pos : e.pos), mt = measure(with ? e.pos : s.pos);
  } else {
    return false;
  }
  L = std::clamp(L, 0.0, 100.0), K = std::clamp(K, 0.0, 100.0);
  return L != K;
}

// Moves the sections of one section table. Status 0, or the failing call's status.
void one_table(Run& run, Fstr cover1, Fstr cover2, Fstr outcover, Fstr name, int32_t& status) {
  const int32_t mode = run.mode;
  int32_t old1 = 0, old2 = 0;
  SECOPN(old1, cover1, name, 1, status);
  if (status != 0) {
    MESCHR(cover1, LENCHR(cover1), -1);
    MESCHR(name, LENCHR(name), -1);
    NONFTL("Unable to open %1%.SEC%2%.", -1);
    status = -1;
    return;
  }
  run.keep_slot(old1);
  if (mode == 4) {
    int32_t st = 0;
    SECOPN(old2, cover2, name, 1, st);
    if (st == 0)
      run.keep_slot(old2);
    else
      old2 = 0;
  }
  // The new sections are collected unsorted, then sorted into the table that stays.
  Ftext<32> unsorted, target;
  int32_t work = 0, out = 0;
  const std::string sec = "sec" + name.str();
  sec_create_scratch(work, outcover, sec, old1, unsorted, status);
  if (status != 0) {
    fail_name("Unable to create new section table for %1%.", outcover, status);
    return;
  }
  run.keep_slot(work);
  run.erase.push_back(unsorted.str());
  if (mode > 5) {
    sec_create_scratch(out, outcover, sec, old1, target, status);
    if (status != 0) {
      fail_name("Unable to create scratch section table for %1%.", outcover, status);
      return;
    }
  } else {
    SECCRE(out, outcover, name, old1, status);
    if (status != 0) {
      fail_name("Unable to create new section table for %1%.", outcover, status);
      return;
    }
  }
  run.keep_slot(out);

  // Route attribute table.
  Routes routes;
  Ftext<128> dir1, odir;
  Ftext<8> word1, oword;
  Ftext<32> prefix1, oprefix, rat, newrat;
  INFARC(cover1, dir1, word1, prefix1);
  INFARC(outcover, odir, oword, oprefix);
  INFCOV(prefix1, 8, name, rat);
  {
    int32_t h = 0, nrec = 0, reclen = 0, st = 0;
    if (!rat.f().blank()) VIVIRU(rat, dir1, word1, 1, h, nrec, reclen, st);
    if (st == 0 && h != 0) {
      run.handles.push_back(h);
      routes.old = h;
      routes.words = (reclen + 3) / 4;
      int32_t nh = 0;
      const std::string ratname = "rat" + name.str();
      if (mode > 5) {
        INFCST(outcover, ratname, newrat, nh, st);
      } else {
        INFCAT(outcover, ratname, nh, st);
      }
      if (st == 0) {
        run.handles.push_back(nh);
        INFHCP(h, nh, st);
        routes.neu = nh;
        int32_t remote = 0;
        INFINF(nh, 16, remote);
        routes.keyed = remote != 1;
        if (routes.keyed) {
          MTCRE(run.index, st);
          routes.index = run.index;
          if (st != 0) routes.keyed = false;
        }
      }
    }
  }

  const int32_t words = (SECINF(old1, 1) + 3) / 4;
  if (words < 7) {
    fail_name("Unable to open %1%.SEC%2%.", cover1, status);
    return;
  }
  std::vector<int32_t> rec(static_cast<size_t>(words)), neu(static_cast<size_t>(words));
  std::vector<int32_t> list(kMscPieces);
  std::vector<float> R;
  for (int32_t source : {1, 2}) {
    const int32_t in = source == 1 ? old1 : old2;
    if (in == 0) continue;
    const int32_t oldarcs = source == 1 ? run.old1 : run.old2;
    const int32_t relfile = source == 1 ? run.rel1.unit() : (run.rel2.open() ? run.rel2.unit() : 0);
    for (;;) {
      int32_t recno = 0, st = 0;
      std::fill(rec.begin(), rec.end(), 0);
      SECRD(in, recno, rec.data(), st);
      if (st != 0) break;
      Arc oa;
      st = read_arc(oldarcs, rec[1], oa);
      if (st != 0) {
        NONFTL("ERROR reading old arc (MAINSC)", -1);
        status = st;
        return;
      }
      int32_t n = 0;
      if (relfile == 0) continue;
      VREADR(relfile, rec[1], list.data(), kMscPieces, n, st);
      if (st != 0 || n == 0) continue;  // the arc went: so does the section
      double m3 = real_word(rec.data(), 2), m4 = real_word(rec.data(), 3);
      double F = real_word(rec.data(), 4), T = real_word(rec.data(), 5);
      const bool swapped = F > T;
      if (swapped) std::swap(F, T), std::swap(m3, m4);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t arc = std::abs(list[static_cast<size_t>(i)]);
        Arc na;
        st = read_arc(run.arcunit, arc, na);
        if (st != 0) {
          NONFTL("ERROR reading new arc (MAINSC)", -1);
          status = st;
          return;
        }
        double L = 0, K = 0, mf = 0, mt = 0;
        bool on = false;
        if (mode > 4) {
          R.assign(static_cast<size_t>(std::max<int32_t>(na.n, 1)), 0.0f);
          int32_t q = 0;
          st = -1;
          if (run.relunit > 0) {
            static_assert(sizeof(float) == sizeof(int32_t));
            std::vector<int32_t> raw(R.size());
            VREADR(run.relunit, arc, raw.data(), static_cast<int32_t>(raw.size()), q, st);
            std::memcpy(R.data(), raw.data(), sizeof(float) * raw.size());
          }
          if (st != 0) {
            NONFTL("ERROR reading relative position file (MAINSC)", -1);
            status = st;
            return;
          }
          R.resize(static_cast<size_t>(q));
          on = stretch_by_position(na, R, F, T, m3, m4, L, K, mf, mt);
        } else {
          on = stretch_by_distance(oa, na, F, T, m3, m4, run.limit, L, K, mf, mt);
        }
        if (!on) continue;
        if (swapped) std::swap(L, K), std::swap(mf, mt);
        neu = rec;
        neu[0] = routes.carry(rec[0]);
        neu[1] = arc;
        set_real(neu.data(), 2, mf);
        set_real(neu.data(), 3, mt);
        set_real(neu.data(), 4, L);
        set_real(neu.data(), 5, K);
        neu[6] = seccmn.slot[work - 1].count + 1;
        int32_t wrec = 0;
        SECWT(work, wrec, neu.data(), st);
        if (st != 0) {
          fail_name("Unable to create new section table for %1%.", outcover, status);
          return;
        }
      }
    }
  }

  std::vector<int32_t> area(kMscWork);
  SECSRT(work, out, area.data(), kMscWork, status);
  if (status != 0) {
    fail_name("Unable to create new section table for %1%.", outcover, status);
    return;
  }
  run.close_slot(old1);
  if (old2) run.close_slot(old2);
  run.close_slot(work);
  run.close_slot(out);
  for (int32_t h : run.handles) INFCLS(h);
  run.handles.clear();
  if (run.index) MTCLS(run.index);
  run.index = 0;
  if (mode > 5) {
    Ftext<32> final_name;
    std::string full = oprefix.str() + "." + sec;
    final_name.f().set(full);
    int32_t st = 0;
    INFRNF(target, final_name, odir, oword, st);
    if (st != 0) {
      run.erase.push_back(target.str());
      fail_name("Unable to rename scratch section table for %1%.", outcover, status);
      return;
    }
    if (!newrat.f().blank()) {
      full = oprefix.str() + ".rat" + name.str();
      final_name.f().set(full);
      INFRNF(newrat, final_name, odir, oword, st);
      if (st != 0) {
        run.erase.push_back(newrat.str());
        fail_name("Unable to rename scratch RAT for %1%.", outcover, status);
        return;
      }
    }
  }
  status = 0;
}

}  // namespace

void MSCRD(int32_t* rec, int32_t& end) {
  MscSortBlock& b = mscblk;
  for (;;) {
    if (b.pos < b.count - 1) {
      const int32_t a = b.words[static_cast<size_t>(b.pos++)];
      if (a == 0) continue;  // no arc 0
      int32_t old = std::abs(a);
      if (b.second) old = -old;
      rec[0] = old;
      rec[1] = a < 0 ? -b.rec : b.rec;
      end = 0;
      return;
    }
    if (b.rec >= b.nrec) {
      end = 1;
      return;
    }
    ++b.rec;
    int32_t n = 0, status = 0;
    b.words.resize(kAncRecMax);
    VREADR(b.anc, b.rec, b.words.data(), kAncRecMax, n, status);
    b.pos = 0, b.count = 0;
    if (status == -2) continue;  // no record for this arc
    if (status != 0) FATAL("Cannot read arc ancestry record", -1);
    b.count = n;
    b.second = n > 0 && b.words[static_cast<size_t>(n - 1)] == 2;
    if (b.second && b.rel2 == -1) b.count = 0;
  }
}

int32_t MSCCMP(const int32_t* a, const int32_t* b) {
  if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
  if (a[1] != b[1]) return a[1] < b[1] ? -1 : 1;
  return 0;
}

void MSCWRT(const int32_t* rec) {
  MscSortBlock& b = mscblk;
  if (rec[0] != b.old) {
    flush_list();
    b.old = rec[0];
  }
  if (b.old == 0) return;
  if (static_cast<int32_t>(b.list.size()) >= kMscPieces) {
    MESINT(kMscPieces);
    ERROR("Out of space - Arc cut into > %1% pieces.", -1);
    return;
  }
  b.list.push_back(rec[1]);
}

void MSCSRT(const int32_t& ancunit, const int32_t& rel1, const int32_t& rel2, int32_t*, const int32_t& size,
            int32_t& status) {
  mscblk = MscSortBlock{};
  mscblk.anc = ancunit, mscblk.rel1 = rel1, mscblk.rel2 = rel2;
  VREWND(ancunit);
  mscblk.nrec = VNREC(ancunit);
  int32_t capacity = (size - 4) / 3;
  if (capacity < 1) capacity = 1;
  SRTFIL(MSCRD, MSCCMP, MSCWRT, 2, capacity, status);
  const int32_t last[2] = {0, 0};
  MSCWRT(last);
  mscblk.words = {};
}

void MAINSC(const int32_t& arcunit, const int32_t& ancunit, const int32_t& relunit, Fstr cover1, Fstr cover2,
            Fstr outcover, const int32_t& mode, int32_t& status) {
  if (mode < 5) ANCEND();
  if (mode == 1) {
    status = 0;
    return;
  }
  Fstr scanned = mode > 6 ? outcover : cover1;
  int32_t scan = 0;
  COPEN(scan, scanned, mofeat::kScanSections, status);
  if (status != 0) {
    fail_name("Cannot open %1% for scanning", scanned, status);
    return;
  }
  std::vector<std::string> tables;
  for (;;) {
    Ftext<32> entry;
    int32_t kind = 0, st = 0;
    CENTRY(scan, entry, kind, st);
    if (st != 0 || kind != mofeat::kScanSections) break;
    tables.push_back(entry.str());
  }
  CCLOSE(scan);
  if (tables.empty()) {
    status = 0;
    return;
  }

  Run run;
  run.mode = mode, run.arcunit = arcunit, run.relunit = relunit;
  Ftext<128> odir;
  Ftext<8> oword;
  Ftext<32> oprefix;
  INFARC(outcover, odir, oword, oprefix);
  run.outdir = odir.str(), run.outword = oword.str();
  if (run.rel1.create() != 0 || (mode == 4 && run.rel2.create() != 0)) {
    fail_name("Cannot open %1% for scanning", scanned, status);
    return;
  }
  std::vector<int32_t> area(kMscWork);
  MSCSRT(ancunit, run.rel1.unit(), mode == 4 ? run.rel2.unit() : -1, area.data(), kMscWork, status);
  if (status != 0) {
    fail_name("Cannot open %1% for scanning", scanned, status);
    return;
  }
  ARCOPN(run.old1, cover1, 1, 1, status);
  if (status == 0 && mode == 4) ARCOPN(run.old2, cover2, 1, 1, status);
  if (status != 0) {
    NONFTL("Unable to open input ARC file.", -1);
    status = -1;
    return;
  }
  double tol = 0;
  int32_t st = 0;
  TOLGET(cover1, mofeat::kTolFuzzy, tol, st);
  if (st != 0) tol = 0;
  // Points closer than the squared tolerance, doubled, lie on a line; with no tolerance a
  // margin of rounding keeps points computed onto a line there.
  run.limit = std::max(2 * tol * tol, 1e-18);
  for (const std::string& t : tables) {
    Ftext<32> name(t);
    one_table(run, cover1, cover2, outcover, name, status);
    if (status != 0) return;
  }
  status = 0;
}
