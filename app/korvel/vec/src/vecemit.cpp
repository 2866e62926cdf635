// Cell classes of the grid's rows and the segments emitted from each cell, as a pipeline of
// steps over a ring of rows.
#include "korvel/vecemit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "korvel/vecbits.h"
#include "korvel/vecgrid.h"
#include "korvel/vecpipe.h"
#include "mobase/mes.h"

namespace {

// The set bits of each byte (std::popcount would be a library call on a processor that is
// not assumed to count them itself).
constexpr auto kBitsSet = [] {
  std::array<uint8_t, 256> t{};
  for (int32_t b = 1; b < 256; ++b) t[static_cast<size_t>(b)] = static_cast<uint8_t>((b & 1) + t[static_cast<size_t>(b >> 1)]);
  return t;
}();


// The 3 x 3 block around a cell without the cell itself, in scan order (row above, own row,
// row below, each left to right), as directions.
constexpr int32_t kScanDirs[8] = {kNW, kN, kNE, kW, kE, kSW, kS, kSE};

inline uint8_t bump(uint8_t v, int32_t by) { return static_cast<uint8_t>(std::min(255, v + by)); }

// The ring: for each of its rows the cell classes (first the line cells 0/1), the neighbour
// counts, the line cells as read and those the joining passes through (THIN), the values (item
// flag) and the bits of the row's cells; rows outside the grid read as background.
class Pipe;

// The ring as the joining sees it.
class RingJoin : public JoinRows {
 public:
  explicit RingJoin(Pipe& p) : p_(p) {}
  uint8_t* skeleton(int32_t g) override;
  const uint8_t* line(int32_t g) override;
  void added(int32_t g, int32_t c) override;

 private:
  Pipe& p_;
};

class Pipe {
 public:
  bool open(const EmitSource& s, int32_t rows) {
    close();
    s_ = s;
    B_ = rows;
    inverse_ = rows > 0 ? ~uint64_t{0} / static_cast<uint64_t>(rows) + 1 : 0;
    for (Places& p : places_) p = Places{};
    W_ = vbits::words_for(s.C + 2);
    join_rows_.R = s.R, join_rows_.C = s.C, join_rows_.T = s.T;
    const size_t n = static_cast<size_t>(s.C + 2), b = static_cast<size_t>(rows);
    try {
      a_.assign(b * n, 0);
      k_.assign(b * n, 0);
      if (s.thin) raw_.assign(b * n, 0);
      if (s.join) line_.assign(b * n, 0);
      if (s.itemflag) v_.assign(b * n, kVecNodata);
      bits_.assign(b * static_cast<size_t>(W_), 0);
      zero8_.assign(n, 0);
      none_.assign(n, kVecNodata);
      zerob_.assign(static_cast<size_t>(W_), 0);
    } catch (const std::bad_alloc&) {
      close();
      return false;
    }
    // The steps in order, each with the rows it needs below it from the step before it.
    steps_.clear();
    steps_.push_back({&Pipe::load, 0});
    if (s.join) steps_.push_back({&Pipe::join, kJoinPiece * s.T});
    steps_.push_back({&Pipe::count, s.join ? s.T + 1 : 1});
    if (s.thin) steps_.push_back({&Pipe::extend_row, s.T + 1});
    steps_.push_back({&Pipe::classify_row, s.thin ? s.T + 3 : 2});
    steps_.push_back({&Pipe::shape_row, 2});
    for (Step& st : steps_) st.done = -1;
    return true;
  }
  void close() {
    for (auto* v : {&a_, &k_, &raw_, &line_, &zero8_}) std::vector<uint8_t>().swap(*v);
    std::vector<int32_t>().swap(v_);
    std::vector<int32_t>().swap(none_);
    std::vector<uint64_t>().swap(bits_);
    std::vector<uint64_t>().swap(zerob_);
    steps_.clear();
    for (Places& p : places_) p = Places{};
    B_ = 0;
  }

  // Rows needed from the row being emitted (and the one before it) to the last one loaded.
  static int32_t rows_needed(const EmitSource& s) {
    int32_t ahead = 3 + 2 + (s.thin ? s.T + 3 : 2) + (s.thin ? s.T + 1 : 0) + (s.join ? s.T + 1 : 1) +
                    (s.join ? kJoinPiece * s.T : 0);
    return ahead + 3;
  }

  // The classes of row g are final once the shapes are done through g + 3 (a shape rewrites
  // the rows next to its cell, and the cluster rule looks two rows down).
  void prepare(int32_t g) { run(static_cast<int32_t>(steps_.size()) - 1, g + 3); }

  bool inside(int32_t g) const { return g >= 0 && g < s_.R; }
  // g mod B_ (g >= 0) by a multiplication with the precomputed inverse instead of a division:
  // every access to a ring row takes its slot.
  size_t slot(int32_t g) const {
    const uint64_t low = inverse_ * static_cast<uint64_t>(g);
    return static_cast<size_t>((static_cast<unsigned __int128>(low) * static_cast<uint64_t>(B_)) >> 64);
  }
  // The cells of row g's arrays. The steps look at a few rows around the one they work on
  // again and again: the rows' places are kept for the last rows asked for (a row's place in
  // the ring never changes while the ring is open).
  struct Places {
    int32_t g = -2147483647 - 1;
    uint8_t* a = nullptr;
    uint8_t* k = nullptr;
  };
  const Places& places(int32_t g) {
    Places& p = places_[static_cast<uint32_t>(g) & 7];
    if (p.g != g) {
      const bool in = inside(g);
      const size_t at = in ? slot(g) * static_cast<size_t>(s_.C + 2) : 0;
      p.g = g;
      p.a = in ? a_.data() + at : zero8_.data();
      p.k = in ? k_.data() + at : zero8_.data();
    }
    return p;
  }
  uint8_t* a(int32_t g) { return places(g).a; }
  uint8_t* k(int32_t g) { return places(g).k; }
  uint8_t* raw(int32_t g) { return inside(g) ? raw_.data() + slot(g) * static_cast<size_t>(s_.C + 2) : zero8_.data(); }
  uint8_t* line(int32_t g) {
    return inside(g) ? line_.data() + slot(g) * static_cast<size_t>(s_.C + 2) : zero8_.data();
  }
  int32_t* v(int32_t g) { return inside(g) ? v_.data() + slot(g) * static_cast<size_t>(s_.C + 2) : none_.data(); }
  uint64_t* bits(int32_t g) { return inside(g) ? bits_.data() + slot(g) * static_cast<size_t>(W_) : zerob_.data(); }
  void set_cell(int32_t g, int32_t c) { vbits::set(bits(g), c); }

  const EmitSource& source() const { return s_; }

 private:
  struct Step {
    void (Pipe::*fn)(int32_t);
    int32_t lag;
    int32_t done = -1;
  };

  // Runs step i through row g (and the steps before it as far as it needs).
  void run(int32_t i, int32_t g) {
    g = std::min(g, s_.R - 1);
    Step& st = steps_[static_cast<size_t>(i)];
    while (st.done < g) {
      const int32_t x = st.done + 1;
      if (i > 0) run(i - 1, x + st.lag);
      (this->*st.fn)(x);
      st.done = x;
    }
  }

  uint8_t& K(int32_t g, int32_t c, int32_t d) { return k(g + kDirRow[d & 7])[c + kDirCol[d & 7]]; }
  uint8_t& A(int32_t g, int32_t c, int32_t d) { return a(g + kDirRow[d & 7])[c + kDirCol[d & 7]]; }

  // The first `max` neighbours whose count is set, as directions; returns how many.
  int32_t set_neighbours(int32_t g, int32_t c, int32_t* dirs, int32_t max) {
    int32_t n = 0;
    for (int32_t d : kScanDirs) {
      if (n == max) break;
      if (K(g, c, d) > 0) dirs[n++] = d;
    }
    return n;
  }

  // ---- Steps.

  void load(int32_t g) {
    uint8_t* cells = a(g);
    s_.load(g, cells, s_.itemflag ? v(g) : nullptr, s_.thin ? raw(g) : nullptr, s_.join ? line(g) : nullptr);
    cells[0] = cells[s_.C + 1] = 0;
    std::memset(k(g), 0, static_cast<size_t>(s_.C + 2));
    vbits::from_bytes(bits(g), W_, cells, s_.C + 2);
  }

  // Joining of skeleton pieces (vec_join_end), at every skeleton cell of row g.
  void join(int32_t g) {
    // Only an end of the skeleton (a cell with at most one neighbour in it) is joined: the
    // others are passed over here at a look (the rows' places do not change meanwhile).
    const uint8_t* up = a(g - 1);
    const uint8_t* row = a(g);
    const uint8_t* down = a(g + 1);
    vbits::forward_live(bits(g), W_, [&](int32_t c) {
      if (row[c] != 1) return;
      const int32_t n = (up[c - 1] == 1) + (up[c] == 1) + (up[c + 1] == 1) + (row[c - 1] == 1) + (row[c + 1] == 1) +
                        (down[c - 1] == 1) + (down[c] == 1) + (down[c + 1] == 1);
      if (n <= 1) vec_join_end(join_rows_, g, c);
    });
  }

  void count(int32_t g) {
    uint8_t* kr = k(g);
    const uint8_t* up = a(g - 1);
    const uint8_t* row = a(g);
    const uint8_t* down = a(g + 1);
    vbits::forward(bits(g), W_, [&](int32_t c) {
      int32_t n = 0;
      for (int32_t dc = -1; dc <= 1; ++dc) n += (up[c + dc] != 0) + (down[c + dc] != 0);
      n += (row[c - 1] != 0) + (row[c + 1] != 0);
      kr[c] = static_cast<uint8_t>(n);
    });
  }

  // End extension: from a line end, a walk back along the line as read, as far as the line
  // went before it was thinned (at most T cells); it links up with line cells it touches.
  void extend_row(int32_t g) {
    vbits::forward_live(bits(g), W_, [&](int32_t c) {
      if (k(g)[c] == 1) extend(g, c);
    });
  }

  void extend(int32_t g, int32_t c) {
    int32_t d = 0;
    if (set_neighbours(g, c, &d, 1) == 0) {
      k(g)[c] = 0;
      return;
    }
    const int32_t b = (d + 4) & 7;
    int32_t cr = g, cc = c;
    for (int32_t steps = 0; steps < s_.T; ++steps) {
      const int32_t nr = cr + kDirRow[b], nc = cc + kDirCol[b];
      if (!raw(nr)[nc]) break;
      int32_t touched = 0;
      for (int32_t e : {b, b - 1, b + 1, b - 2, b + 2}) {
        uint8_t& t = K(cr, cc, e);
        if (t > 0) t = bump(t, 1), ++touched;
      }
      if (touched > 0) {
        k(cr)[cc] = bump(k(cr)[cc], touched);
        return;
      }
      k(cr)[cc] = 2;
      cr = nr, cc = nc;
      k(cr)[cc] = 1;
      set_cell(cr, cc);
    }
  }

  // ---- Classification.

  bool later(int32_t g, int32_t c) const { return g > r0_ || (g == r0_ && c > c0_); }

  // The set neighbours of a cell as bits by direction.
  uint32_t around(int32_t g, int32_t c) {
    const uint8_t* u = k(g - 1) + c;
    const uint8_t* m = k(g) + c;
    const uint8_t* d = k(g + 1) + c;
    return static_cast<uint32_t>(m[-1] > 0) << kW | static_cast<uint32_t>(u[-1] > 0) << kNW |
           static_cast<uint32_t>(u[0] > 0) << kN | static_cast<uint32_t>(u[1] > 0) << kNE |
           static_cast<uint32_t>(m[1] > 0) << kE | static_cast<uint32_t>(d[1] > 0) << kSE |
           static_cast<uint32_t>(d[0] > 0) << kS | static_cast<uint32_t>(d[-1] > 0) << kSW;
  }
  // The direction of the offset (dr, dc), each -1, 0 or +1, not both 0.
  static int32_t dir_of(int32_t dr, int32_t dc) {
    static constexpr int8_t kDirOf[3][3] = {{kNW, kN, kNE}, {kW, -1, kE}, {kSW, kS, kSE}};
    return kDirOf[dr + 1][dc + 1];
  }

  // A corner of a line: the cell has one neighbour across (W or E) and one up or down (N or S),
  // not the cell between those two, and no other neighbour but the cells that go on from them
  // (beyond the one across, away from the one up or down, and the other way round). Taking it
  // away leaves the line connected, one cell shorter, running diagonally past it.
  static bool corner_mask(uint32_t m) {
    const int32_t count = kBitsSet[m & 0xff];
    if (count < 2 || count > 4) return false;
    const bool w = m >> kW & 1, e = m >> kE & 1, n = m >> kN & 1, s = m >> kS & 1;
    if (w == e || n == s) return false;
    const int32_t sh = e ? 1 : -1, sv = s ? 1 : -1;
    const uint32_t allowed = 1u << dir_of(0, sh) | 1u << dir_of(sv, 0) | 1u << dir_of(-sv, sh) | 1u << dir_of(sv, -sh);
    return (m & 1u << dir_of(sv, sh)) == 0 && (m & ~allowed) == 0;
  }
  // What the classification reads off the set neighbours of a cell, by their bits.
  struct MaskTables {
    bool corner[256];     // a corner of a line, when the cell's count is the number of them
    bool adjacent[256];   // at least two, and the first two in scan order lie next to each other
    MaskTables() {
      for (uint32_t m = 0; m < 256; ++m) {
        corner[m] = corner_mask(m);
        int32_t d[2] = {0, 0}, n = 0;
        for (int32_t dir : kScanDirs)
          if (n < 2 && (m >> dir & 1)) d[n++] = dir;
        const int32_t r1 = kDirRow[d[0]], c1 = kDirCol[d[0]], r2 = kDirRow[d[1]], c2 = kDirCol[d[1]];
        adjacent[m] = n == 2 && (r1 - r2) * (r1 - r2) + (c1 - c2) * (c1 - c2) < 3;
      }
    }
  };
  static const MaskTables& masks() {
    static const MaskTables t;
    return t;
  }

  bool corner(int32_t g, int32_t c) {
    const uint32_t m = around(g, c);
    return masks().corner[m] && k(g)[c] == kBitsSet[m];
  }

  // A cell goes: it loses its count and class; a later neighbour loses one of its count, and
  // an earlier one that is a junction cell is classified again (without taking cells away).
  void remove(int32_t g, int32_t c) {
    k(g)[c] = a(g)[c] = 0;
    for (int32_t d = 0; d < 8; ++d) {
      const int32_t r = g + kDirRow[d], col = c + kDirCol[d];
      uint8_t& kn = k(r)[col];
      if (kn == 0) continue;
      if (later(r, col) || (r == r0_ && col == c0_)) {
        if (kn > 1) {
          --kn;
          if (!(r == r0_ && col == c0_)) a(r)[col] = kn;
        }
        continue;
      }
      uint8_t& an = a(r)[col];
      if (an <= 1) continue;
      if (an == 3) {
        --kn;
        if (kn <= 2) an = 1;
      } else {
        --an;
        kn = an;
      }
    }
  }

  // Three cells of a two-by-two block whose fourth is not set, (g, c) one of them, its set
  // neighbours `m`: the cell next to both others (not diagonally) when that is not (g, c).
  static bool triangle_corner(uint32_t m, int32_t g, int32_t c, int32_t dr, int32_t dc, int32_t& xr, int32_t& xc) {
    const bool across = m >> dir_of(0, dc) & 1, updown = m >> dir_of(dr, 0) & 1, diagonal = m >> dir_of(dr, dc) & 1;
    if (across + updown + diagonal != 2) return false;
    // The corner lies diagonally across from the missing cell.
    if (!across) {
      xr = g + dr, xc = c;
      return true;
    }
    if (!updown) {
      xr = g, xc = c + dc;
      return true;
    }
    return false;
  }

  void classify_row(int32_t g) {
    const uint8_t* kg = k(g);
    vbits::forward(bits(g), W_, [&](int32_t c) {
      r0_ = g, c0_ = c;
      if (kg[c] > 1) classify(g, c);
    });
  }

  void classify(int32_t g, int32_t c) {
    uint8_t& kc = k(g)[c];
    if (kc == 10) {
      a(g)[c] = 10;
      return;
    }
    if (kc <= 4) {
      if (s_.thin_variant && kc == 2 && bridge(g, c)) {
        kc = a(g)[c] = 10;
        return;
      }
      uint32_t m = around(g, c);
      if (masks().corner[m] && kc == kBitsSet[m]) {
        remove(g, c);
        return;
      }
      // A cell in a triangle of three cells: the triangle's corner goes when it is a corner of
      // its line; a cell of two neighbours that stays in a triangle goes itself.
      for (int32_t dr : {-1, 1})
        for (int32_t dc : {-1, 1}) {
          int32_t xr = 0, xc = 0;
          if (triangle_corner(m, g, c, dr, dc, xr, xc) && corner(xr, xc)) {
            remove(xr, xc);
            m = around(g, c);
          }
        }
      if (kc == 2 && masks().adjacent[m]) {
        remove(g, c);
        return;
      }
    }
    if (kc <= 1) return;
    if (kc == 2) {
      a(g)[c] = 1;
      return;
    }
    int32_t i = 0;
    for (int32_t dr = -1; dr <= 1; ++dr) {
      const uint8_t* kr = k(g + dr) + c;
      i += (kr[-1] > 2) + (kr[0] > 2) + (kr[1] > 2);
    }
    a(g)[c] = static_cast<uint8_t>(i <= 2 ? 1 : i);
  }

  // A bridge (thin variant): two neighbours diagonal to each other, both of three neighbours,
  // and the cells beyond them of one or two.
  bool bridge(int32_t g, int32_t c) {
    int32_t d[2];
    if (set_neighbours(g, c, d, 2) < 2) return false;
    const int32_t r1 = g + kDirRow[d[0]], c1 = c + kDirCol[d[0]];
    const int32_t r2 = g + kDirRow[d[1]], c2 = c + kDirCol[d[1]];
    const int32_t dist2 = (r1 - r2) * (r1 - r2) + (c1 - c2) * (c1 - c2);
    if (dist2 != 2 || k(r1)[c1] != 3 || k(r2)[c2] != 3) return false;
    const uint8_t f1 = k(g + 2 * kDirRow[d[0]])[c + 2 * kDirCol[d[0]]];
    const uint8_t f2 = k(g + 2 * kDirRow[d[1]])[c + 2 * kDirCol[d[1]]];
    return (f1 == 1 || f1 == 2) && (f2 == 1 || f2 == 2);
  }

  // ---- Special shapes.

  // A class given by a special shape (11 to 15, 20 to 29, 40, 41), as opposed to the line,
  // bridge and cluster classes (1, 3 to 10).
  static bool shaped(uint8_t v) { return v > 10; }

  void shape_row(int32_t g) {
    uint64_t* b = bits(g);
    vbits::from_bytes(b, W_, a(g), s_.C + 2);
    vbits::clear(b, 0);
    vbits::clear(b, s_.C + 1);
    vbits::forward(b, W_, [&](int32_t c) { shape(g, c); });
  }

  void shape(int32_t g, int32_t c) {
    auto at = [&](int32_t d) -> uint8_t& { return A(g, c, d); };
    // A shape rewrites neighbours only when none of them belongs to a shape already: a later
    // shape must not undo the cells that an earlier one emits through.
    auto unshaped = [&](std::initializer_list<int32_t> dirs) {
      for (int32_t d : dirs)
        if (shaped(at(d))) return false;
      return true;
    };
    uint8_t& self = a(g)[c];
    const uint8_t v = self;
    if (v == 3) {
      if (at(kNW) >= 3 || at(kNE) >= 3 || at(kSE) >= 3 || at(kSW) >= 3) return;
      if (at(kW) > 2 && at(kE) < 3) {
        if (at(kS) > 2) {
          if (unshaped({kW, kS})) self = 20, at(kW) = 21, at(kS) = 22;
        } else if (at(kN) > 2) {
          if (unshaped({kN, kW})) self = 20, at(kN) = 21, at(kW) = 24;
        }
      } else if (at(kE) > 2) {
        if (at(kS) > 2) {
          if (unshaped({kS, kE})) self = 20, at(kS) = 22, at(kE) = 21;
        } else if (at(kN) > 2) {
          if (unshaped({kN, kE})) self = 20, at(kN) = 21, at(kE) = 23;
        }
      }
    } else if (v >= 5 && v <= 9) {
      self = 41;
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
      int32_t h = -1;
      for (int32_t d = 0; d < 8 && h < 0; ++d)
        if (flag[d] && flag[(d + 1) & 7] && flag[(d + 2) & 7]) h = d;
      if (h < 0 || !unshaped({h, h + 1, h + 2})) return;
      if (h & 1) {
        if (at(h + 5) > 0) {
          self = 11, at(h) = 11, at(h + 2) = 11, at(h + 1) = 12;
        } else if (at(h + 4) > 0) {
          self = 13, at(h) = 15, at(h + 1) = 14;
        } else if (at(h + 6) > 0) {
          self = 13, at(h + 1) = 14, at(h + 2) = 15;
        } else {
          self = 0;
        }
      } else if (h == kE) {
        // A block of two by two with the cell at its top left, where its segments meet at the
        // block's centre. With the cell at another corner it stays a cluster cell.
        self = 26, at(h) = 27, at(h + 1) = 29, at(h + 2) = 28;
      }
    }
  }


  EmitSource s_;
  int32_t B_ = 0, W_ = 0;
  uint64_t inverse_ = 0;  // 2^64 / B_ rounded up
  std::vector<uint8_t> a_, k_, raw_, line_, zero8_;
  std::vector<int32_t> v_, none_;
  RingJoin join_rows_{*this};
  std::vector<uint64_t> bits_, zerob_;
  std::vector<Step> steps_;
  int32_t r0_ = 0, c0_ = 0;  // the cell the classification is at
  Places places_[8];
};

Pipe ring;

uint8_t* RingJoin::skeleton(int32_t g) { return p_.a(g); }
const uint8_t* RingJoin::line(int32_t g) { return p_.line(g); }
void RingJoin::added(int32_t g, int32_t c) { p_.set_cell(g, c); }

// The joining's work: cells of the window around an end, with marks and the way back.
struct JoinWork {
  std::vector<uint8_t> mark;
  std::vector<int32_t> from, queue, touched;
};
JoinWork joinwork;

// Coordinates of the grid's cells and corner points.
struct Geometry {
  const VecBlock& v;
  double x(double k) const { return v.x0 + k * v.cell[0]; }  // k: column - 1
  double y(double g) const { return v.y0 - g * v.cell[1]; }  // g: grid row
};

class Emitter {
 public:
  Emitter(int32_t g, int32_t c) : v_(vecblk), geo_{vecblk}, g_(g), c_(c) {}

  void run() {
    const uint8_t k = ring.a(g_)[c_];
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
  uint8_t cls(int32_t g, int32_t c) const { return ring.a(g)[c]; }
  uint8_t at(int32_t d) const { return cls(g_ + kDirRow[d & 7], c_ + kDirCol[d & 7]); }
  bool set(int32_t d) const { return at(d) > 0; }
  int32_t value(int32_t g, int32_t c) const { return v_.itemflag ? ring.v(g)[c] : 0; }
  int32_t own() const { return value(g_, c_); }
  int32_t target(int32_t d) const { return value(g_ + kDirRow[d & 7], c_ + kDirCol[d & 7]); }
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

  // A segment from the cell to its neighbour in direction d.
  void to(int32_t d, bool target_value) {
    VecSegment s;
    here(s.from);
    centre_of(d, s.to);
    s.value = target_value ? target(d) : own();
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
      ring.a(g_)[c_] = static_cast<uint8_t>(v + 1);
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
        const int32_t tr = g_ + kDirRow[k & 7], tc = c_ + kDirCol[k & 7];
        uint8_t top = 0;
        for (int32_t dr = -1; dr <= 1; ++dr)
          for (int32_t dc = -1; dc <= 1; ++dc) top = std::max(top, cls(tr + dr, tc + dc));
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
    } else if (!arm(sw) && arm(se) && at(kE) == 20) {
      corner(+1, m);
      put(self, m, own(), false);
      centre_of(kE, p);
      put(p, m, target(kE), false);
      centre_of(kSE, q);
      put(m, q, target(kSE), true);
      if (set(kSW)) to(kSW, true);
    } else if (arm(sw) && at(kW) == 20) {
      corner(-1, m);
      centre_of(kW, p);
      put(p, m, target(kW), false);
      put(self, m, own(), false);
      centre_of(kSW, q);
      put(m, q, target(kSW), true);
      if (set(kE)) to(kE, true);
      if (set(kSE)) to(kSE, true);
    } else if (arm(sw) && at(kS) == 20) {
      corner(-1, m);
      put(self, m, own(), false);
      centre_of(kS, p);
      put(m, p, target(kS), true);
      centre_of(kSW, q);
      put(m, q, target(kSW), true);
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
  }

  const VecBlock& v_;
  Geometry geo_;
  int32_t g_, c_;
};

}  // namespace

int32_t vec_emit_rows(const EmitSource& s) { return Pipe::rows_needed(s); }

bool vec_emit_open(const EmitSource& s, int32_t rows) { return ring.open(s, rows); }

void vec_emit_close() { ring.close(); }

void vec_emit_prepare(int32_t g) { ring.prepare(g); }

const uint8_t* vec_emit_classes(int32_t g) { return ring.a(g); }

int32_t vec_emit_cell(int32_t g, int32_t c) {
  const int32_t before = vecblk.batch_count;
  Emitter(g, c).run();
  return vecblk.batch_count - before;
}

void vec_join_end(JoinRows& rows, int32_t g, int32_t c) {
  uint8_t* self = rows.skeleton(g);
  if (self[c] != 1) return;
  auto skeleton_at = [&](int32_t r, int32_t col) { return r >= 0 && r < rows.R && rows.skeleton(r)[col] == 1; };
  int32_t n = 0;
  for (int32_t d = 0; d < 8 && n < 2; ++d) n += skeleton_at(g + kDirRow[d], c + kDirCol[d]) ? 1 : 0;
  if (n > 1) return;
  // T cells for the way, three times as far for the end's piece.
  const int32_t T = std::max(rows.T, 1), K = kJoinPiece * T, side = 2 * K + 1;
  JoinWork& w = joinwork;
  try {
    if (w.mark.size() < static_cast<size_t>(side) * static_cast<size_t>(side)) {
      w.mark.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
      w.from.assign(w.mark.size(), 0);
    }
  } catch (const std::bad_alloc&) {
    vec_fatal("Unable to allocate enough memory");
  }
  auto index = [&](int32_t r, int32_t col) { return (r - g + K) * side + (col - c + K); };
  auto within = [&](int32_t r, int32_t col, int32_t reach) {
    return r >= g - reach && r <= g + reach && col >= c - reach && col <= c + reach && r >= 0 && r < rows.R &&
           col >= 1 && col <= rows.C;
  };
  w.touched.clear();
  auto mark = [&](int32_t j, uint8_t m) {
    uint8_t& x = w.mark[static_cast<size_t>(j)];
    if (x == 0) w.touched.push_back(j);
    x |= m;
  };
  constexpr uint8_t kOwn = 1, kSeen = 2;
  const int32_t centre = index(g, c);
  // The end's piece: the skeleton it reaches within K cells of it.
  w.queue.assign(1, centre);
  mark(centre, kOwn);
  for (size_t i = 0; i < w.queue.size(); ++i) {
    const int32_t r = g - K + w.queue[i] / side, col = c - K + w.queue[i] % side;
    for (int32_t d = 0; d < 8; ++d) {
      const int32_t rr = r + kDirRow[d], cc = col + kDirCol[d];
      if (!within(rr, cc, K) || rows.skeleton(rr)[cc] != 1) continue;
      const int32_t j = index(rr, cc);
      if (w.mark[static_cast<size_t>(j)] & kOwn) continue;
      mark(j, kOwn);
      w.queue.push_back(j);
    }
  }
  // Breadth first from the end through the line cells, at most T steps, to the first skeleton
  // cell of another piece. The way keeps off the end's piece (no cell of it next to the way but
  // the end), so that it leaves the end and never runs along its own line.
  w.queue.assign(1, centre);
  mark(centre, kSeen);
  int32_t target = -1;
  size_t layer_end = 1;
  int32_t steps = 0;
  for (size_t i = 0; i < w.queue.size() && target < 0; ++i) {
    if (i == layer_end) ++steps, layer_end = w.queue.size();
    if (steps >= T) break;
    const int32_t r = g - K + w.queue[i] / side, col = c - K + w.queue[i] % side;
    for (int32_t d = 0; d < 8 && target < 0; ++d) {
      const int32_t rr = r + kDirRow[d], cc = col + kDirCol[d];
      if (!within(rr, cc, T)) continue;
      const int32_t j = index(rr, cc);
      if (w.mark[static_cast<size_t>(j)] & (kSeen | kOwn)) continue;
      if (rows.skeleton(rr)[cc] == 1) {
        w.from[static_cast<size_t>(j)] = w.queue[i];
        target = j;
        continue;
      }
      if (!rows.line(rr)[cc]) continue;
      bool off = true;
      for (int32_t e = 0; e < 8 && off; ++e) {
        const int32_t qr = rr + kDirRow[e], qc = cc + kDirCol[e];
        if ((qr != g || qc != c) && within(qr, qc, K) && (w.mark[static_cast<size_t>(index(qr, qc))] & kOwn)) off = false;
      }
      if (!off) continue;
      mark(j, kSeen);
      w.from[static_cast<size_t>(j)] = w.queue[i];
      w.queue.push_back(j);
    }
  }
  if (target >= 0)
    for (int32_t j = w.from[static_cast<size_t>(target)]; j != centre; j = w.from[static_cast<size_t>(j)]) {
      const int32_t r = g - K + j / side, col = c - K + j % side;
      rows.skeleton(r)[col] = 1;
      rows.added(r, col);
    }
  for (int32_t j : w.touched) w.mark[static_cast<size_t>(j)] = 0;
}

void vec_join_all(JoinRows& rows) {
  for (int32_t g = 0; g < rows.R; ++g) {
    const uint8_t* row = rows.skeleton(g);
    for (int32_t c = 1; c <= rows.C; ++c)
      if (row[c] == 1) vec_join_end(rows, g, c);
  }
}

