// vecbits: one bit a cell over the rows of a band, so that the band steps visit only the cells
// that can change (the line cells, the skeleton) in scan order instead of every cell.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the cell bits read rows eight bytes at a time");

class CellBits {
 public:
  // rows x cols cells, all clear. False when memory is short.
  bool reset(int32_t rows, int32_t cols) {
    words_ = (cols + 63) / 64;
    try {
      bits_.assign(static_cast<size_t>(rows) * static_cast<size_t>(words_), 0);
    } catch (const std::bad_alloc&) {
      words_ = 0;
      return false;
    }
    return true;
  }
  int32_t words() const { return words_; }
  uint64_t* row(int32_t r) { return bits_.data() + static_cast<size_t>(r) * static_cast<size_t>(words_); }
  void set(int32_t r, int32_t c) { row(r)[c >> 6] |= uint64_t{1} << (c & 63); }
  void clear(int32_t r, int32_t c) { row(r)[c >> 6] &= ~(uint64_t{1} << (c & 63)); }
  bool test(int32_t r, int32_t c) { return (row(r)[c >> 6] >> (c & 63)) & 1; }
  // The set cells among the eight neighbours of (r, c) as bit k for direction k (W, NW, N, NE,
  // E, SE, S, SW); rows r - 1 .. r + 1 and columns c - 1 .. c + 1 (c >= 1) must lie in the bits.
  uint32_t around(int32_t r, int32_t c) {
    const uint32_t u = three(row(r - 1), c), m = three(row(r), c), d = three(row(r + 1), c);
    return (m & 1) | (u & 7) << 1 | (m & 4) << 2 | (d & 4) << 3 | (d & 2) << 5 | (d & 1) << 7;
  }
  // Row r gets the set cells of row r of o too.
  void merge(int32_t r, CellBits& o) {
    uint64_t* w = row(r);
    const uint64_t* x = o.row(r);
    for (int32_t i = 0; i < words_; ++i) w[i] |= x[i];
  }

  // Row r from the cells c0 .. c1 of p: a bit for each cell that is not 0 (T: 8, 16 or 32 bits).
  template <typename T>
  void take(int32_t r, const T* p, int32_t c0, int32_t c1) {
    uint64_t* w = row(r);
    std::memset(w, 0, sizeof(uint64_t) * static_cast<size_t>(words_));
    constexpr int32_t kLanes = 8 / sizeof(T);
    int32_t c = c0;
    for (; c <= c1 && (c & (kLanes - 1)) != 0; ++c)
      if (p[c]) w[c >> 6] |= uint64_t{1} << (c & 63);
    for (; c + kLanes - 1 <= c1; c += kLanes) {
      uint64_t x;
      std::memcpy(&x, p + c, 8);
      if (x) w[c >> 6] |= lanes_set<T>(x) << (c & 63);
    }
    for (; c <= c1; ++c)
      if (p[c]) w[c >> 6] |= uint64_t{1} << (c & 63);
  }

  // Calls f(c) for the set cells of row r, lowest column first (each word as it was when the
  // visit reached it).
  template <typename F>
  void forward(int32_t r, F&& f) {
    const uint64_t* w = row(r);
    for (int32_t i = 0; i < words_; ++i)
      for (uint64_t x = w[i]; x; x &= x - 1) f(i * 64 + std::countr_zero(x));
  }
  // The same, highest column first.
  template <typename F>
  void backward(int32_t r, F&& f) {
    const uint64_t* w = row(r);
    for (int32_t i = words_ - 1; i >= 0; --i)
      for (uint64_t x = w[i]; x;) {
        const int32_t b = 63 - std::countl_zero(x);
        x &= ~(uint64_t{1} << b);
        f(i * 64 + b);
      }
  }
  // Highest column first, reading the bits again after each cell: cells that f sets further
  // on (to the left) are visited too.
  template <typename F>
  void backward_live(int32_t r, F&& f) {
    const uint64_t* w = row(r);
    for (int32_t i = words_ - 1; i >= 0; --i) {
      uint64_t below = ~uint64_t{0};  // this word's bits before the cell visited last
      for (;;) {
        const uint64_t x = w[i] & below;
        if (!x) break;
        const int32_t b = 63 - std::countl_zero(x);
        below = (uint64_t{1} << b) - 1;
        f(i * 64 + b);
      }
    }
  }
  // Lowest column first, reading the bits again after each cell: cells that f sets further on
  // in the row are visited too.
  template <typename F>
  void forward_live(int32_t r, F&& f);

 private:
  // Bits c - 1, c and c + 1 of a row as bits 0 to 2.
  static uint32_t three(const uint64_t* w, int32_t c) {
    const int32_t lo = c - 1, i = lo >> 6, b = lo & 63;
    uint64_t x = w[i] >> b;
    if (b > 61) x |= w[i + 1] << (64 - b);
    return static_cast<uint32_t>(x & 7);
  }
  // The lanes of x (8 bytes, 4 half-words or 2 words) that are not 0, as the low bits of the
  // result. The top bit of a lane is set when the lane is not 0; the multiplication gathers the
  // top bits into one byte without carries between them.
  template <typename T>
  static uint64_t lanes_set(uint64_t x) {
    if constexpr (sizeof(T) == 1) {
      constexpr uint64_t low = 0x7f7f7f7f7f7f7f7full, high = 0x8080808080808080ull;
      const uint64_t top = (((x & low) + low) | x) & high;
      return ((top >> 7) * 0x0102040810204080ull) >> 56;
    } else if constexpr (sizeof(T) == 2) {
      constexpr uint64_t low = 0x7fff7fff7fff7fffull, high = 0x8000800080008000ull;
      const uint64_t top = (((x & low) + low) | x) & high;
      return ((top >> 15) * 0x1000200040008000ull) >> 60;
    } else {
      static_assert(sizeof(T) == 4);
      constexpr uint64_t low = 0x7fffffff7fffffffull, high = 0x8000000080000000ull;
      const uint64_t top = ((((x & low) + low) | x) & high) >> 31;
      return (top | (top >> 31)) & 3;
    }
  }

  int32_t words_ = 0;
  std::vector<uint64_t> bits_;
};

// Rows of bits as plain word arrays: bit c of word c / 64 is column c.
namespace vbits {

inline int32_t words_for(int32_t columns) { return (columns + 63) / 64; }
inline bool test(const uint64_t* w, int32_t c) { return (w[c >> 6] >> (c & 63)) & 1; }
inline void set(uint64_t* w, int32_t c) { w[c >> 6] |= uint64_t{1} << (c & 63); }
inline void clear(uint64_t* w, int32_t c) { w[c >> 6] &= ~(uint64_t{1} << (c & 63)); }
// Bits c - 1, c and c + 1 as bits 0 to 2 (c >= 1, and bit c + 1 within the words).
inline uint32_t three(const uint64_t* w, int32_t c) {
  const int32_t lo = c - 1, i = lo >> 6, b = lo & 63;
  uint64_t x = w[i] >> b;
  if (b > 61) x |= w[i + 1] << (64 - b);
  return static_cast<uint32_t>(x & 7);
}
// Bits 0 .. n - 1 of w (words words, the rest clear) from the n bytes of p: a bit for each byte
// that is not 0, eight bytes at a time.
inline void from_bytes(uint64_t* w, int32_t words, const uint8_t* p, int32_t n) {
  std::memset(w, 0, sizeof(uint64_t) * static_cast<size_t>(words));
  int32_t c = 0;
  for (; c + 8 <= n; c += 8) {
    uint64_t x;
    std::memcpy(&x, p + c, 8);
    if (!x) continue;
    constexpr uint64_t low = 0x7f7f7f7f7f7f7f7full, high = 0x8080808080808080ull;
    const uint64_t top = (((x & low) + low) | x) & high;
    w[c >> 6] |= (((top >> 7) * 0x0102040810204080ull) >> 56) << (c & 63);
  }
  for (; c < n; ++c)
    if (p[c]) w[c >> 6] |= uint64_t{1} << (c & 63);
}
// Whether the 64 values from p are all the same.
inline bool same64(const int32_t* p) {
  uint32_t d = 0;
  for (int32_t b = 0; b < 64; ++b) d |= static_cast<uint32_t>(p[b] ^ p[0]);
  return d == 0;
}
// Bits 0 .. n - 1 of w (words words, the rest clear): a bit for each of the n values of p that
// `keep` takes. The flags of 64 values go into bytes first, which gather eight at a time.
template <typename K>
void from_values(uint64_t* w, int32_t words, const int32_t* p, int32_t n, K&& keep) {
  for (int32_t i = 0; i < words; ++i) {
    const int32_t c0 = 64 * i;
    uint8_t f[64];
    if (c0 + 64 <= n) {
      // Mostly the 64 values are one value (the background): then one look decides.
      if (same64(p + c0)) {
        w[i] = keep(p[c0]) ? ~uint64_t{0} : 0;
        continue;
      }
      for (int32_t b = 0; b < 64; ++b) f[b] = keep(p[c0 + b]) ? 1 : 0;
    } else {
      for (int32_t b = 0; b < 64; ++b) f[b] = c0 + b < n && keep(p[c0 + b]) ? 1 : 0;
    }
    uint64_t x = 0;
    for (int32_t j = 0; j < 8; ++j) {
      uint64_t y;
      std::memcpy(&y, f + 8 * j, 8);
      x |= ((y * 0x0102040810204080ull) >> 56) << (8 * j);
    }
    w[i] = x;
  }
}
inline bool any(const uint64_t* w, int32_t words) {
  for (int32_t i = 0; i < words; ++i)
    if (w[i]) return true;
  return false;
}
// Calls f(c) for the set bits, lowest column first (each word as it was when the visit reached
// it), or highest first.
template <typename F>
void forward(const uint64_t* w, int32_t words, F&& f) {
  for (int32_t i = 0; i < words; ++i)
    for (uint64_t x = w[i]; x; x &= x - 1) f(i * 64 + std::countr_zero(x));
}
// Lowest column first, reading the bits again after each cell: cells that f sets further on
// in the row are visited too.
template <typename F>
void forward_live(const uint64_t* w, int32_t words, F&& f) {
  for (int32_t i = 0; i < words; ++i) {
    uint64_t seen = 0;  // this word's bits up to the cell visited last
    for (;;) {
      const uint64_t x = w[i] & ~seen;
      if (!x) break;
      const int32_t b = std::countr_zero(x);
      seen = b == 63 ? ~uint64_t{0} : (uint64_t{2} << b) - 1;
      f(i * 64 + b);
    }
  }
}
template <typename F>
void backward(const uint64_t* w, int32_t words, F&& f) {
  for (int32_t i = words - 1; i >= 0; --i)
    for (uint64_t x = w[i]; x;) {
      const int32_t b = 63 - std::countl_zero(x);
      x &= ~(uint64_t{1} << b);
      f(i * 64 + b);
    }
}

}  // namespace vbits

template <typename F>
void CellBits::forward_live(int32_t r, F&& f) {
  vbits::forward_live(row(r), words_, f);
}
