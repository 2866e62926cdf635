// Cell classes of a band and the segments emitted from its own rows.
#include "korvel/vecemit.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "korvel/vecbits.h"
#include "korvel/vecgrid.h"
#include "mobase/mes.h"

namespace {

// The 3 x 3 block around a cell without the cell itself, in scan order (row above, own row,
// row below, each left to right), as directions.
constexpr int32_t kScanDirs[8] = {kNW, kN, kNE, kW, kE, kSW, kS, kSE};

inline uint8_t& cell(uint8_t* const* a, int32_t r, int32_t c, int32_t d) {
  return a[r + kDirRow[d & 7]][c + kDirCol[d & 7]];
}

// The first `max` cells of the block whose count is set, as directions; returns how many.
int32_t set_neighbours(uint8_t* const* cnt, int32_t r, int32_t c, int32_t* dirs, int32_t max) {
  int32_t k = 0;
  for (int32_t d : kScanDirs) {
    if (k == max) break;
    if (cell(cnt, r, c, d) > 0) dirs[k++] = d;
  }
  return k;
}

inline uint8_t bump(uint8_t v, int32_t by) { return static_cast<uint8_t>(std::min(255, v + by)); }

class Classifier {
 public:
  explicit Classifier(const ClassBand& b) : b_(b), A_(b.cls), K_(b.cnt) {}

  void run() {
    const int32_t n = b_.n, C = b_.C;
    clear_borders(A_);
    clear_borders(K_);
    // Only line cells get a count, and only cells with a count are extended or classified:
    // the steps visit the set cells of `cells_` (line cells, and the cells that the end
    // extension adds) instead of every cell.
    if (!cells_.reset(n + 2, C + 2)) fatalC("Unable to allocate enough memory", -1);
    for (int32_t r = 1; r <= n; ++r) {
      cells_.take(r, A_[r], 1, C);
      std::fill(K_[r] + 1, K_[r] + C + 1, uint8_t{0});
      cells_.forward(r, [&](int32_t c) {
        int32_t k = 0;
        for (int32_t d = 0; d < 8; ++d) k += cell(A_, r, c, d) ? 1 : 0;
        K_[r][c] = static_cast<uint8_t>(k);
      });
    }
    if (b_.thin)
      for (int32_t r = 1; r <= n; ++r)
        cells_.forward_live(r, [&](int32_t c) {
          if (K_[r][c] == 1) extend(r, c);
        });
    for (int32_t r = 1; r <= n; ++r)
      cells_.forward(r, [&](int32_t c) {
        r0_ = r, c0_ = c;
        if (K_[r][c] > 1) classify(r, c);
      });
    if (b_.thin) stitch();
    // A shape only rewrites cells that are set already.
    for (int32_t r = 1; r <= n; ++r) {
      cells_.take(r, A_[r], 1, C);
      cells_.forward(r, [&](int32_t c) { shape(r, c); });
    }
  }

 private:
  void clear_borders(uint8_t* const* a) {
    const int32_t n = b_.n, C = b_.C;
    std::fill(a[0], a[0] + C + 2, uint8_t{0});
    std::fill(a[n + 1], a[n + 1] + C + 2, uint8_t{0});
    for (int32_t r = 1; r <= n; ++r) a[r][0] = a[r][C + 1] = 0;
  }

  // Walks from a line end back along the line as read, as far as the line went before it was
  // thinned; links up with line cells that the walk touches.
  void extend(int32_t r, int32_t c) {
    int32_t d = 0;
    if (set_neighbours(K_, r, c, &d, 1) == 0) {
      K_[r][c] = 0;
      return;
    }
    const int32_t b = (d + 4) & 7;
    int32_t cr = r, cc = c;
    for (;;) {
      const int32_t nr = cr + kDirRow[b], nc = cc + kDirCol[b];
      if (!b_.raw[nr][nc]) break;
      int32_t touched = 0;
      for (int32_t e : {b, b - 1, b + 1, b - 2, b + 2}) {
        uint8_t& t = cell(K_, cr, cc, e);
        if (t > 0) t = bump(t, 1), ++touched;
      }
      if (touched > 0) {
        K_[cr][cc] = bump(K_[cr][cc], touched);
        break;
      }
      K_[cr][cc] = 2;
      cr = nr, cc = nc;
      K_[cr][cc] = 1;
      cells_.set(cr, cc);
    }
  }

  void classify(int32_t r, int32_t c) {
    const int32_t k = K_[r][c];
    if (k == 2) {
      corner_rule(r, c);
    } else if (k == 10) {
      A_[r][c] = 10;
    } else {
      int32_t i = 0;
      for (int32_t dr = -1; dr <= 1; ++dr)
        for (int32_t dc = -1; dc <= 1; ++dc) i += K_[r + dr][c + dc] > 2 ? 1 : 0;
      A_[r][c] = static_cast<uint8_t>(i <= 2 ? 1 : i);
    }
  }

  bool later(int32_t r, int32_t c) const { return r > r0_ || (r == r0_ && c > c0_); }

  // The rule for a cell of two neighbours. Returns true when the cell is a corner and has
  // been removed; its two neighbours then go onto the stack.
  bool corner_start(int32_t r, int32_t c) {
    int32_t d[2];
    if (set_neighbours(K_, r, c, d, 2) < 2) {
      A_[r][c] = 1;
      return false;
    }
    const int32_t r1 = r + kDirRow[d[0]], c1 = c + kDirCol[d[0]];
    const int32_t r2 = r + kDirRow[d[1]], c2 = c + kDirCol[d[1]];
    const int32_t dist2 = (r1 - r2) * (r1 - r2) + (c1 - c2) * (c1 - c2);
    if (dist2 >= 3) {
      A_[r][c] = 1;
      return false;
    }
    if (b_.thin_variant && dist2 == 2 && K_[r1][c1] == 3 && K_[r2][c2] == 3) {
      const uint8_t f1 = K_[r + 2 * kDirRow[d[0]]][c + 2 * kDirCol[d[0]]];
      const uint8_t f2 = K_[r + 2 * kDirRow[d[1]]][c + 2 * kDirCol[d[1]]];
      if ((f1 == 1 || f1 == 2) && (f2 == 1 || f2 == 2)) {
        K_[r][c] = A_[r][c] = 10;
        return false;
      }
    }
    K_[r][c] = A_[r][c] = 0;
    stack_.push_back(Frame{{r1, r2}, {c1, c2}, 0});
    return true;
  }

  // A corner cell goes; its neighbours lose it. An earlier neighbour of class 3 is taken
  // through the same rule again (with an explicit stack: such chains can be long).
  void corner_rule(int32_t r, int32_t c) {
    stack_.clear();
    corner_start(r, c);
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      if (f.next == 2) {
        stack_.pop_back();
        continue;
      }
      const int32_t nr = f.r[f.next], nc = f.c[f.next];
      ++f.next;
      if (later(nr, nc)) {
        if (K_[nr][nc] > 1) {
          --K_[nr][nc];
          A_[nr][nc] = K_[nr][nc];
        }
      } else if (A_[nr][nc] > 1) {
        if (A_[nr][nc] == 3) {
          // The same rule again, for a cell that has two neighbours left; with more it stays
          // a junction cell.
          if (K_[nr][nc] > 0) --K_[nr][nc];
          if (K_[nr][nc] == 2)
            corner_start(nr, nc);  // may push: f is not used after this
          else if (K_[nr][nc] < 2)
            A_[nr][nc] = 1;
        } else {
          --A_[nr][nc];
          K_[nr][nc] = A_[nr][nc];
        }
      }
    }
  }

  // Joins the lines that the band before ended with to this band's first own row, and
  // records where this band's lines go on below its last own row.
  void stitch() {
    const int32_t C = b_.C;
    int16_t* e = b_.enddir;
    if (!b_.first_band) {
      uint8_t* a = A_[b_.first_own];
      const uint8_t* below = A_[b_.first_own + 1];
      // A line of the band before ends at this column of the first own row.
      auto target = [&](int32_t col) {
        if (b_.targets[col]) return true;
        for (int32_t k = col - 1; k <= col + 1; ++k)
          if (k >= 0 && k <= C + 1 && e[k] != -2 && k + e[k] == col) return true;
        return false;
      };
      // A line cell may give way to the cell `keep` beside it when it is no line end of the
      // band before and `keep` still reaches every cell below that it reached.
      auto may_clear = [&](int32_t col, int32_t keep) {
        if (a[col] != 1 || target(col)) return false;
        for (int32_t k = col - 1; k <= col + 1; ++k)
          if (below[k] > 0 && std::abs(k - keep) > 1) return false;
        return true;
      };
      for (int32_t c = 2; c <= C - 1; ++c) {
        const int32_t dir = e[c];
        if (dir == -2 || a[c + dir] != 0) continue;
        a[c + dir] = 1;
        if (dir == 0) {
          if (e[c - 2] == -2 && may_clear(c - 1, c))
            a[c - 1] = 0;
          else if (e[c + 2] == -2 && may_clear(c + 1, c))
            a[c + 1] = 0;
        } else if (may_clear(c, c + dir)) {
          a[c] = 0;
        }
      }
      // Every cell that a segment of the band before ends at is a line cell here too.
      for (int32_t c = 1; c <= C; ++c)
        if (b_.targets[c] && a[c] == 0) a[c] = 1;
    }
    std::fill(b_.targets, b_.targets + C + 2, uint8_t{0});
    if (b_.more_rows) {
      const uint8_t* a = A_[b_.last_own];
      const uint8_t* below = A_[b_.last_own + 1];
      for (int32_t c = 0; c <= C + 1; ++c) {
        e[c] = -2;
        if (c < 1 || c > C || a[c] != 1) continue;
        int32_t k = 0, off = 0;
        for (int32_t o = -1; o <= 1; ++o)
          if (below[c + o] > 0) ++k, off = o;
        if (k == 1) e[c] = static_cast<int16_t>(off);
      }
    }
  }

  // A class given by a special shape (11 to 15, 20 to 29, 40, 41), as opposed to the line,
  // bridge and cluster classes (1, 3 to 10).
  static bool shaped(uint8_t v) { return v > 10; }

  void shape(int32_t r, int32_t c) {
    uint8_t* const* A = A_;
    auto at = [&](int32_t d) -> uint8_t& { return cell(A, r, c, d); };
    // A shape rewrites neighbours only when none of them belongs to a shape already: a later
    // shape must not undo the cells that an earlier one emits through.
    auto unshaped = [&](std::initializer_list<int32_t> dirs) {
      for (int32_t d : dirs)
        if (shaped(at(d))) return false;
      return true;
    };
    const uint8_t v = A[r][c];
    if (v == 3) {
      if (at(kNW) >= 3 || at(kNE) >= 3 || at(kSE) >= 3 || at(kSW) >= 3) return;
      if (at(kW) > 2 && at(kE) < 3) {
        if (at(kS) > 2) {
          if (unshaped({kW, kS})) A[r][c] = 20, at(kW) = 21, at(kS) = 22;
        } else if (at(kN) > 2) {
          if (unshaped({kN, kW})) A[r][c] = 20, at(kN) = 21, at(kW) = 24;
        }
      } else if (at(kE) > 2) {
        if (at(kS) > 2) {
          if (unshaped({kS, kE})) A[r][c] = 20, at(kS) = 22, at(kE) = 21;
        } else if (at(kN) > 2) {
          if (unshaped({kN, kE})) A[r][c] = 20, at(kN) = 21, at(kE) = 23;
        }
      }
    } else if (v >= 5 && v <= 9) {
      A[r][c] = 41;
      if (at(kE) > 0 && !shaped(at(kE))) at(kE) = 40;
    } else if (v == 4) {
      if (at(kS) >= 5 || at(kE) >= 5 || at(kSE) >= 5 || at(kSW) >= 5) return;
      bool flag[8];
      int32_t count = 0;
      for (int32_t d = 0; d < 8; ++d) {
        flag[d] = at(d) >= 3;
        count += flag[d] ? 1 : 0;
      }
      if (count != 3) return;
      int32_t g = -1;
      for (int32_t d = 0; d < 8 && g < 0; ++d)
        if (flag[d] && flag[(d + 1) & 7] && flag[(d + 2) & 7]) g = d;
      if (g < 0 || !unshaped({g, g + 1, g + 2})) return;
      if (g & 1) {
        if (at(g + 5) > 0) {
          A[r][c] = 11, at(g) = 11, at(g + 2) = 11, at(g + 1) = 12;
        } else if (at(g + 4) > 0) {
          A[r][c] = 13, at(g) = 15, at(g + 1) = 14;
        } else if (at(g + 6) > 0) {
          A[r][c] = 13, at(g + 1) = 14, at(g + 2) = 15;
        } else {
          A[r][c] = 0;
        }
      } else if (g == kE) {
        // A block of two by two with the cell at its top left, where its segments meet at the
        // block's centre. With the cell at another corner it stays a cluster cell.
        A[r][c] = 26, at(g) = 27, at(g + 1) = 29, at(g + 2) = 28;
      }
    }
  }

  struct Frame {
    int32_t r[2], c[2];
    int32_t next;
  };
  const ClassBand& b_;
  uint8_t* const* A_;
  uint8_t* const* K_;
  int32_t r0_ = 0, c0_ = 0;  // the cell the classification scan is at
  std::vector<Frame> stack_;
  CellBits cells_;
};

// Coordinates of the current band's cells and corner points.
struct Geometry {
  const VecBlock& v;
  double x(double k) const { return v.x0 + k * v.cell[0]; }  // k: column - 1
  double y(double g) const { return v.y0 - g * v.cell[1]; }  // g: grid row
};

class Emitter {
 public:
  Emitter(int32_t r, int32_t c) : v_(vecblk), geo_{vecblk}, A_(vecblk.mask.rows<uint8_t>()), r_(r), c_(c) {
    g_ = v_.base + r - 1;
  }

  void run() {
    const uint8_t k = A_[r_][c_];
    switch (k) {
      case 1:
        centre(false);
        break;
      case 20:
        if (set(kSW) && at(kSW) < 20)
          to(kSW, true);
        else if (set(kSE) && at(kSE) < 20)
          to(kSE, true);
        break;
      case 21:
        lshape();
        break;
      case 22:
        for (int32_t d : {kSW, kSE, kS})
          if (set(d)) to(d, true);
        break;
      case 23:
        for (int32_t d : {kSE, kE})
          if (set(d)) to(d, true);
        break;
      case 24:
        if (set(kSW)) to(kSW, true);
        break;
      case 26:
        block();
        break;
      case 27:
        if (set(kE)) to(kE, true);
        break;
      case 28:
        for (int32_t d : {kS, kSW})
          if (set(d)) to(d, true);
        break;
      case 29:
        for (int32_t d : {kE, kS, kSE})
          if (set(d)) to(d, true);
        break;
      default:
        cluster(k);
        break;
    }
  }

 private:
  uint8_t at(int32_t d) const { return A_[r_ + kDirRow[d & 7]][c_ + kDirCol[d & 7]]; }
  bool set(int32_t d) const { return at(d) > 0; }
  int32_t value(int32_t r, int32_t c) const { return v_.itemflag ? v_.values.row<int32_t>(r)[c] : 0; }
  int32_t own() const { return value(r_, c_); }
  int32_t target(int32_t d) const { return value(r_ + kDirRow[d & 7], c_ + kDirCol[d & 7]); }
  void centre_of(int32_t d, double* p) const {
    p[0] = geo_.x(c_ - 1 + kDirCol[d & 7]);
    p[1] = geo_.y(g_ + kDirRow[d & 7]);
  }
  void here(double* p) const {
    p[0] = geo_.x(c_ - 1);
    p[1] = geo_.y(g_);
  }
  // The corner point below the cell, to its right (+1) or left (-1).
  void corner(int32_t side, double* p) const {
    p[0] = geo_.x(c_ - 1 + 0.5 * side);
    p[1] = geo_.y(g_ + 0.5);
  }

  // The cell in direction d is reached by a segment: when it lies below the band's last own
  // row, the next band must have it.
  void reach(int32_t d) const {
    if (r_ == v_.last_own && kDirRow[d & 7] == 1 && !v_.targets.empty())
      vecblk.targets[static_cast<size_t>(c_ + kDirCol[d & 7])] = 1;
  }

  // A segment from the cell to its neighbour in direction d.
  void to(int32_t d, bool target_value) {
    VecSegment s;
    here(s.from);
    centre_of(d, s.to);
    s.value = target_value ? target(d) : own();
    reach(d);
    vec_put_batch(s);
  }
  void put(const double* from, const double* to, int32_t value, bool overflow) {
    VecSegment s{{from[0], from[1]}, {to[0], to[1]}, value};
    if (overflow)
      vec_put_overflow(s);
    else
      vec_put_batch(s);
  }

  // To E, then SW, S and SE, each when set.
  void centre(bool target_value) {
    for (int32_t d : {kE, kSW, kS, kSE})
      if (set(d)) to(d, target_value);
  }

  // A cell of a junction cluster: the cell of the largest value becomes the centre and takes
  // the segments; the others link to it.
  void cluster(uint8_t v) {
    uint8_t m = v;
    int32_t list[8], count = 0;
    for (int32_t d = 0; d < 8; ++d) {
      const uint8_t w = at(d);
      if (w > m) {
        m = w, count = 0;
        list[count++] = d;
      } else if (w == m) {
        list[count++] = d;
      }
    }
    if (count == 0) {
      centre(true);
      return;
    }
    if (m == v) {
      A_[r_][c_] = static_cast<uint8_t>(v + 1);
      centre(true);
      return;
    }
    int32_t h = list[0];
    for (int32_t i = 0; i < count; ++i)
      if (list[i] == kE || list[i] == kS) {
        h = list[i];
        break;
      }
    bool joined = false;  // a segment went to a later cell of the cluster
    if (h == kE || h == kSE || h == kS || h == kSW) {
      to(h, false);
      joined = true;
    }
    std::vector<int32_t> tests;
    switch (h) {
      case kW:
      case kSW:
        tests = {kE, kSE};
        break;
      case kE:
      case kSE:
        tests = {kSW};
        break;
      case kNW:
        tests = {kSE, kS, kSW, kE};
        break;
      case kN:
      case kNE:
        tests = {kSE, kS, kSW};
        break;
      default:
        break;
    }
    for (int32_t k : tests) {
      const uint8_t t = at(k);
      if (t == 0) continue;  // only a line cell can take a segment
      bool link = t == 1 || (t > 1 && at(k - 1) == 0 && at(k + 1) == 0);
      if (!link && v > t) {
        const int32_t tr = r_ + kDirRow[k], tc = c_ + kDirCol[k];
        uint8_t top = 0;
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc) top = std::max(top, A_[tr + dr][tc + dc]);
        link = v >= top;
      }
      if (link) {
        to(k, true);
        if (clustered(t)) joined = true;
      }
    }
    // The higher cell belongs to an L or a block, which joins this cell but not the rest of
    // its cluster: then the cell joins its cluster through its highest later neighbour that
    // the L or block does not reach itself.
    if (!joined && at(h) >= 20 && at(h) <= 29) {
      const int32_t hr = kDirRow[h], hc = kDirCol[h];
      int32_t best = -1;
      for (int32_t k : {kE, kSE, kS, kSW}) {
        const bool near_h = std::abs(kDirRow[k] - hr) <= 1 && std::abs(kDirCol[k] - hc) <= 1;
        if (clustered(at(k)) && !near_h && (best < 0 || at(k) > at(best))) best = k;
      }
      if (best >= 0) to(best, true);
    }
  }

  // A cell that the cluster rule emits from.
  static bool clustered(uint8_t v) { return v > 1 && !(v >= 20 && v <= 29); }

  static bool arm(uint8_t v) { return v >= 22 && v <= 24; }

  // The corner cell of an L of three junction cells: the segments meet at a cell corner.
  void lshape() {
    double self[2], m[2], p[2], q[2];
    here(self);
    const uint8_t sw = at(kSW), se = at(kSE);
    if (!arm(sw) && arm(se) && at(kS) == 20) {
      corner(+1, m);
      put(self, m, own(), false);
      centre_of(kS, p);
      put(m, p, target(kS), true);
      centre_of(kSE, q);
      put(m, q, target(kSE), true);
      reach(kS), reach(kSE);
    } else if (!arm(sw) && arm(se) && at(kE) == 20) {
      corner(+1, m);
      put(self, m, own(), false);
      centre_of(kE, p);
      put(p, m, target(kE), false);
      centre_of(kSE, q);
      put(m, q, target(kSE), true);
      reach(kSE);
      if (set(kSW)) to(kSW, true);
    } else if (arm(sw) && at(kW) == 20) {
      corner(-1, m);
      centre_of(kW, p);
      put(p, m, target(kW), false);
      put(self, m, own(), false);
      centre_of(kSW, q);
      put(m, q, target(kSW), true);
      reach(kSW);
      if (set(kE)) to(kE, true);
      if (set(kSE)) to(kSE, true);
    } else if (arm(sw) && at(kS) == 20) {
      corner(-1, m);
      put(self, m, own(), false);
      centre_of(kS, p);
      put(m, p, target(kS), true);
      centre_of(kSW, q);
      put(m, q, target(kSW), true);
      reach(kS), reach(kSW);
    }
  }

  // The top-left cell of a two-by-two block: four segments meet at the block's centre.
  void block() {
    double self[2], m[2], p[2];
    here(self);
    corner(+1, m);
    put(self, m, own(), false);
    centre_of(kE, p);
    put(p, m, target(kE), false);
    centre_of(kSE, p);
    put(m, p, target(kSE), true);
    centre_of(kS, p);
    put(m, p, target(kS), true);
    reach(kSE), reach(kS);
  }

  const VecBlock& v_;
  Geometry geo_;
  uint8_t* const* A_;
  int32_t r_, c_, g_;
};

}  // namespace

void vec_class_band(const ClassBand& b) { Classifier(b).run(); }

int32_t vec_emit_cell(int32_t r, int32_t c) {
  const int32_t before = vecblk.batch_count;
  Emitter(r, c).run();
  return vecblk.batch_count - before;
}
