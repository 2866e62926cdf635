// Rows of uncompressed NITF images ("NC", and "NM" with its mask table) in the three
// interleaving modes, for samples of 1 to 16 bits packed most significant bit first. A row
// costs one read per block column and chosen band (IMODE B and S) or per block column (P),
// each of exactly the bytes of that row's segment, or, with windows, one read per window of
// the rows below it in the same block.
#include <algorithm>
#include <cstring>
#include <vector>

#include "nitf_internal.h"

namespace {

// Where the samples of the image lie: the first byte of the data (or of the first block of a
// masked image) and the end of the image data; the block offsets of a masked image.
struct Layout {
  const NitfImageSubheader* sub;
  std::FILE* stream;
  int64_t origin;  // byte of pixel 0 of block 0
  int64_t end;     // first byte past the image data
  const NitfMaskTable* mask;
  uint32_t pad;  // the value of samples of blocks not stored
  int32_t sample_bytes;
};

// The bytes [first, last) of the file: from the window when it holds them, else read (with the
// `ahead` bytes after them into the window when there is one). `p` points at them, followed by
// three readable bytes.
bool fetch(const Layout& l, int64_t first, int64_t last, int64_t ahead, NitfRowWindows::Window* w,
           std::vector<uint8_t>& buf, const uint8_t** p) {
  const size_t bytes = static_cast<size_t>(last - first);
  if (w && w->first >= 0 && first >= w->first && last <= w->first + static_cast<int64_t>(w->length)) {
    *p = w->bytes.data() + (first - w->first);
    return true;
  }
  if (w && ahead > 0) {
    const size_t length = static_cast<size_t>(std::min(l.end, last + ahead) - first);
    w->first = -1;
    if (w->bytes.size() < length + 3) w->bytes.resize(length + 3);
    if (!nitfimpl::read_at(l.stream, first, w->bytes.data(), length)) return false;
    w->bytes[length] = w->bytes[length + 1] = w->bytes[length + 2] = 0;
    w->first = first;
    w->length = length;
    *p = w->bytes.data();
    return true;
  }
  buf.resize(bytes + 3);
  if (!nitfimpl::read_at(l.stream, first, buf.data(), bytes)) return false;
  buf[bytes] = buf[bytes + 1] = buf[bytes + 2] = 0;
  *p = buf.data();
  return true;
}

// Reads n samples starting at bit `bit` of the file into out[0], out[step], ...; `rows_below`
// rows of the block follow this one, each `stride` bits further on.
bool read_segment(const Layout& l, int64_t bit, int64_t n, std::vector<uint8_t>& buf, uint8_t* out,
                  int64_t step, NitfRowWindows::Window* w = nullptr, int64_t rows_below = 0, int64_t stride = 0) {
  const int32_t nbpp = l.sub->nbpp;
  const int64_t first = bit / 8;
  const int64_t last = (bit + n * nbpp + 7) / 8;  // one past
  if (first < l.origin || last > l.end) return false;
  // The window takes as many of the rows below as fit.
  int64_t ahead = 0;
  if (w && rows_below > 0) {
    const int64_t row_bytes = (stride + 7) / 8;
    const int64_t rows = std::min<int64_t>(rows_below, static_cast<int64_t>(kNitfRowWindow) / std::max<int64_t>(row_bytes, 1));
    ahead = rows * row_bytes;
  }
  const uint8_t* src = nullptr;
  if (!fetch(l, first, last, ahead, w, buf, &src)) return false;
  const uint8_t* b0 = src;
  const int32_t shift0 = static_cast<int32_t>(bit % 8);
  if (l.sample_bytes == 1) {
    if (nbpp == 8) {
      if (step == 1)
        std::memcpy(out, b0, static_cast<size_t>(n));
      else
        for (int64_t i = 0; i < n; ++i) out[i * step] = b0[i];
      return true;
    }
    const uint32_t m = (1u << nbpp) - 1;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t b = shift0 + i * nbpp;
      const uint8_t* p = b0 + b / 8;
      const uint32_t w = static_cast<uint32_t>(p[0]) << 8 | p[1];
      out[i * step] = static_cast<uint8_t>(w >> (16 - b % 8 - nbpp) & m);
    }
    return true;
  }
  auto* words = reinterpret_cast<uint16_t*>(out);
  if (nbpp == 16) {
    for (int64_t i = 0; i < n; ++i) words[i * step] = nitfimpl::be16(b0 + 2 * i);
    return true;
  }
  const uint32_t m = (1u << nbpp) - 1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t b = shift0 + i * nbpp;
    const uint8_t* p = b0 + b / 8;
    const uint32_t w = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    words[i * step] = static_cast<uint16_t>(w >> (24 - b % 8 - nbpp) & m);
  }
  return true;
}

void fill(const Layout& l, uint8_t* out, int64_t n, int64_t step) {
  if (l.sample_bytes == 1) {
    for (int64_t i = 0; i < n; ++i) out[i * step] = static_cast<uint8_t>(l.pad);
  } else {
    auto* words = reinterpret_cast<uint16_t*>(out);
    for (int64_t i = 0; i < n; ++i) words[i * step] = static_cast<uint16_t>(l.pad);
  }
}

// The first bit of block k's band table `table` (0 for interleaved images), or -1 for a block
// that is not stored. `unmasked_pixel` is the pixel number of the block's first sample in an
// image stored without a block mask.
int64_t block_bit(const Layout& l, int32_t table, int64_t k, int64_t unmasked_pixel) {
  if (l.mask && !l.mask->block_offsets.empty()) {
    const auto& offsets = l.mask->block_offsets[static_cast<size_t>(table)];
    const uint32_t off = offsets[static_cast<size_t>(k)];
    if (off == kNitfAbsentBlock) return -1;
    return (l.origin + off) * 8;
  }
  return l.origin * 8 + unmasked_pixel * l.sub->nbpp;
}

// What every block of one row reads from: the layout, the chosen bands and their output, the
// row's place in its block row, the read buffers and the windows.
struct RowRead {
  const Layout& l;
  const int32_t* bands;
  int32_t count;
  int64_t r;      // the row within its block
  int64_t below;  // rows of the block under this one
  uint8_t* out;   // count rows of NCOLS samples
  NitfRowWindows* windows;
  size_t per_column;  // windows of a block column
  std::vector<uint8_t>& buf;
  std::vector<uint8_t>& pixels;  // IMODE P: every band of the segment's pixels

  NitfRowWindows::Window* window(int64_t c, int64_t t) const {
    return windows ? &windows->windows[static_cast<size_t>(c) * per_column + static_cast<size_t>(t)] : nullptr;
  }
  // Output slot s from pixel column `column`.
  uint8_t* slot(int32_t s, int64_t column) const {
    return out + (s * l.sub->ncols + column) * l.sample_bytes;
  }
};

// Block k (block column c) of the row in IMODE B or S: each chosen band's segment by its own
// read. `unmasked(t)` is the pixel number of band t's first sample of the block when the image
// has no block mask (the blocks follow one another).
template <class Unmasked>
bool band_segments(const RowRead& rr, int64_t c, int64_t k, int64_t column, int64_t width, Unmasked unmasked) {
  const Layout& l = rr.l;
  for (int32_t s = 0; s < rr.count; ++s) {
    const int64_t t = rr.bands[s];
    uint8_t* dst = rr.slot(s, column);
    const int64_t start = block_bit(l, static_cast<int32_t>(t), k, unmasked(t));
    if (start < 0) {
      fill(l, dst, width, 1);
      continue;
    }
    if (!read_segment(l, start + rr.r * l.sub->nppbh * l.sub->nbpp, width, rr.buf, dst, 1, rr.window(c, t), rr.below,
                      int64_t{l.sub->nppbh} * l.sub->nbpp))
      return false;
  }
  return true;
}

// IMODE B, bands interleaved by block: band t of block k follows the block's earlier bands.
bool nitf_block_row_b(const RowRead& rr, int64_t c, int64_t k, int64_t column, int64_t width) {
  const int64_t nb = rr.l.sub->nbands, block = int64_t{rr.l.sub->nppbh} * rr.l.sub->nppbv;
  return band_segments(rr, c, k, column, width, [&](int64_t t) { return (k * nb + t) * block; });
}

// IMODE S, bands sequential: band t's blocks follow every block of the bands before it.
bool nitf_block_row_s(const RowRead& rr, int64_t c, int64_t k, int64_t column, int64_t width) {
  const NitfImageSubheader* sub = rr.l.sub;
  const int64_t block = int64_t{sub->nppbh} * sub->nppbv, blocks = int64_t{sub->nbpr} * sub->nbpc;
  return band_segments(rr, c, k, column, width, [&](int64_t t) { return (t * blocks + k) * block; });
}

// IMODE P, bands interleaved by pixel: one read of every band of the segment's pixels, each
// chosen band's samples picked out of it.
bool nitf_block_row_p(const RowRead& rr, int64_t c, int64_t k, int64_t column, int64_t width) {
  const Layout& l = rr.l;
  const NitfImageSubheader* sub = l.sub;
  const int64_t nb = sub->nbands, bh = sub->nppbh, block = bh * sub->nppbv;
  rr.pixels.resize(static_cast<size_t>(width * nb * l.sample_bytes));
  const int64_t start = block_bit(l, 0, k, k * block * nb);
  const bool stored = start >= 0;
  if (stored && !read_segment(l, start + rr.r * bh * nb * sub->nbpp, width * nb, rr.buf, rr.pixels.data(), 1,
                              rr.window(c, 0), rr.below, bh * nb * sub->nbpp))
    return false;
  for (int32_t s = 0; s < rr.count; ++s) {
    uint8_t* dst = rr.slot(s, column);
    if (!stored) {
      fill(l, dst, width, 1);
    } else if (l.sample_bytes == 1) {
      for (int64_t x = 0; x < width; ++x) dst[x] = rr.pixels[static_cast<size_t>(x * nb + rr.bands[s])];
    } else {
      auto* w = reinterpret_cast<uint16_t*>(dst);
      const auto* src = reinterpret_cast<const uint16_t*>(rr.pixels.data());
      for (int64_t x = 0; x < width; ++x) w[x] = src[x * nb + rr.bands[s]];
    }
  }
  return true;
}

}  // namespace

int32_t nitf_read_raw_row(NitfFile* file, const NitfImageSubheader* sub, const NitfMaskTable* mask,
                          const int32_t* bands, int32_t count, int32_t row, void* out, size_t capacity,
                          NitfRowWindows* windows) {
  if (!file || !file->stream || !sub || !bands || !out || (count != 1 && count != 3)) return -1;
  if (nitf_check_layout(sub) != 0 || row < 0 || row >= sub->nrows) return -1;
  bool (*block_row)(const RowRead&, int64_t, int64_t, int64_t, int64_t) =
      sub->imode == 'B' ? nitf_block_row_b : sub->imode == 'P' ? nitf_block_row_p : sub->imode == 'S' ? nitf_block_row_s
                                                                                                      : nullptr;
  if (!block_row) return -1;
  for (int32_t s = 0; s < count; ++s)
    if (bands[s] < 0 || bands[s] >= sub->nbands) return -1;
  const bool masked = nitfimpl::ic_is(sub, "NM");
  if (!masked && !nitfimpl::ic_is(sub, "NC")) return -1;
  if (masked && !mask) return -1;
  const int32_t sample_bytes = sub->nbpp <= 8 ? 1 : 2;
  const int64_t ncols = sub->ncols;
  if (capacity < static_cast<size_t>(count * ncols * sample_bytes)) return -1;

  const int64_t data = nitf_image_data_offset(0, file), length = nitf_image_data_length(0, file);
  if (data < 0 || length < 0) return -1;
  Layout l{sub, file->stream, data, data + length, masked ? mask : nullptr, 0, sample_bytes};
  if (masked) {
    l.origin = data + mask->imdatoff;
    for (uint8_t b : mask->tpxcd) l.pad = l.pad << 8 | b;
    if (mask->tpxcdlnth > 0 && mask->tpxcdlnth < 32) l.pad &= (1u << mask->tpxcdlnth) - 1;
    const size_t tables = sub->imode == 'P' ? 1 : static_cast<size_t>(sub->nbands);
    const size_t blocks = static_cast<size_t>(sub->nbpr) * static_cast<size_t>(sub->nbpc);
    if (!mask->block_offsets.empty() && mask->block_offsets.size() != tables) return -1;
    for (const auto& t : mask->block_offsets)
      if (t.size() != blocks) return -1;
  }

  const int64_t bh = sub->nppbh, bv = sub->nppbv;
  const int64_t r = row % bv;
  const size_t per_column = sub->imode == 'P' ? 1 : static_cast<size_t>(sub->nbands);
  if (windows && (windows->sub != sub || windows->windows.size() != static_cast<size_t>(sub->nbpr) * per_column)) {
    windows->sub = sub;
    windows->windows.assign(static_cast<size_t>(sub->nbpr) * per_column, {});
  }
  std::vector<uint8_t> buf, pixels;
  const RowRead rr{l, bands, count, r, bv - 1 - r, static_cast<uint8_t*>(out), windows, per_column, buf, pixels};
  // The row's blocks, left to right; the last block column stops at the image's width.
  for (int64_t c = 0; c < sub->nbpr; ++c) {
    const int64_t k = (row / bv) * sub->nbpr + c;
    const int64_t width = c == sub->nbpr - 1 ? ncols - c * bh : bh;
    if (!block_row(rr, c, k, c * bh, width)) return -1;
  }
  return 0;
}
