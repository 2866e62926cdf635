// Rows of CADRG and CIB frames: each 4 x 4 kernel of a 256 x 256 subframe is a 12-bit code;
// look-up table (row mod 4) gives the kernel row's four values, which index the colour (or
// grey) table. A subframe marked absent gives zero samples, a transparent value zero too.
#include <cstring>

#include "nitf_internal.h"
#include "rasterfmt/rpf.h"

namespace {

constexpr int32_t kCodesPerRow = 64;

// The 64 codes of the code row of subframe s that holds frame row r; false when the subframe
// lies outside the file.
bool cadrg_read_codes(std::FILE* stream, const RpfFrame* f, int32_t s, int32_t r, uint16_t* codes) {
  const int64_t spatial = rpf_component_location(f, kRpfSpatialData);
  if (spatial < 0) return false;
  const int64_t offset =
      f->mask.subframe_mask.empty() ? static_cast<int64_t>(s) * kRpfSubframeCodes : f->mask.subframe_mask[static_cast<size_t>(s)];
  const int64_t at = spatial + offset + static_cast<int64_t>((r / 4) % kCodesPerRow) * kRpfCodeRowBytes;
  uint8_t b[kRpfCodeRowBytes];
  if (at + kRpfCodeRowBytes > f->file_size || !nitfimpl::read_at(stream, at, b, sizeof b)) return false;
  for (int i = 0; i < 32; ++i) {
    const uint8_t* g = b + 3 * i;
    codes[2 * i] = static_cast<uint16_t>(g[0] << 4 | g[1] >> 4);
    codes[2 * i + 1] = static_cast<uint16_t>((g[1] & 15) << 8 | g[2]);
  }
  return true;
}
// The codes of a CIB frame lie as those of a CADRG frame.
bool cib_read_codes(std::FILE* stream, const RpfFrame* f, int32_t s, int32_t r, uint16_t* codes) {
  return cadrg_read_codes(stream, f, s, r, codes);
}

bool absent(const RpfFrame* f, int32_t s) {
  return !f->mask.subframe_mask.empty() && f->mask.subframe_mask[static_cast<size_t>(s)] == kNitfAbsentBlock;
}

// The 256 samples of subframe column c of an absent subframe: 0 in each output band.
void cadrg_blank_subframe(int32_t c, int32_t count, uint8_t* out) {
  for (int32_t k = 0; k < count; ++k) std::memset(out + k * kRpfFrameSide + c * kRpfSubframeSide, 0, kRpfSubframeSide);
}
void cib_blank_subframe(int32_t c, uint8_t* out) { cadrg_blank_subframe(c, 1, out); }

// The samples of subframe column c of frame row r from the 64 codes of its code row, for each
// output band: byte bands[k] of the colour entry into out[k x 1536 + c x 256 + ...].
void decode_span(const RpfFrame* f, int32_t r, int32_t c, const uint16_t* codes, int32_t count, const int32_t* bands,
                 uint8_t* out) {
  const uint8_t* lut = f->compression.tables[static_cast<size_t>(r % 4)].data();
  const uint8_t* colours = f->colour.tables[0].data();
  const size_t element = f->colour.records[0].element_length;
  const bool transparent = f->mask.transparent_code_length != 0;
  for (int32_t i = 0; i < kCodesPerRow; ++i)
    for (int32_t j = 0; j < 4; ++j) {
      const uint8_t v = lut[codes[i] * 4 + j];
      const size_t at = static_cast<size_t>(c * kRpfSubframeSide + i * 4 + j);
      for (int32_t k = 0; k < count; ++k)
        out[static_cast<size_t>(k) * kRpfFrameSide + at] =
            transparent && v == f->mask.transparent_code ? 0 : colours[v * element + static_cast<size_t>(bands[k])];
    }
}

// Decodes the span of subframe column c of frame row r into the colour bytes `bands`.
bool cadrg_subframe_row(std::FILE* stream, const RpfFrame* f, int32_t r, int32_t c, int32_t count,
                        const int32_t* bands, uint8_t* out) {
  uint16_t codes[kCodesPerRow];
  if (!cadrg_read_codes(stream, f, (r / kRpfSubframeSide) * kRpfSubframes + c, r, codes)) return false;
  decode_span(f, r, c, codes, count, bands, out);
  return true;
}
// A CIB span: one grey row, byte 0 of the entry.
bool cib_subframe_row(std::FILE* stream, const RpfFrame* f, int32_t r, int32_t c, uint8_t* out) {
  uint16_t codes[kCodesPerRow];
  if (!cib_read_codes(stream, f, (r / kRpfSubframeSide) * kRpfSubframes + c, r, codes)) return false;
  const int32_t grey = 0;
  decode_span(f, r, c, codes, 1, &grey, out);
  return true;
}

bool decodable(const RpfFrame* f, int32_t row) {
  return f && row >= 0 && row < kRpfFrameSide && f->compression.tables.size() == 4 && !f->colour.tables.empty() &&
         (f->mask.subframe_mask.empty() || f->mask.subframe_mask.size() == kRpfSubframes * kRpfSubframes);
}

}  // namespace

int32_t cadrg_frame_row(std::FILE* stream, const RpfFrame* frame, int32_t row, int32_t count, const int32_t* bands,
                        uint8_t* out, size_t capacity) {
  if (!stream || !out || !bands || (count != 1 && count != 3) || !decodable(frame, row)) return -1;
  if (capacity < static_cast<size_t>(count) * kRpfFrameSide || frame->colour.records[0].element_length < 3) return -1;
  for (int32_t k = 0; k < count; ++k)
    if (bands[k] < 0 || bands[k] > 2) return -1;
  for (int32_t c = 0; c < kRpfSubframes; ++c) {
    if (absent(frame, (row / kRpfSubframeSide) * kRpfSubframes + c))
      cadrg_blank_subframe(c, count, out);
    else if (!cadrg_subframe_row(stream, frame, row, c, count, bands, out))
      return -1;
  }
  return 0;
}

int32_t cib_frame_row(std::FILE* stream, const RpfFrame* frame, int32_t row, uint8_t* out, size_t capacity) {
  if (!stream || !out || !decodable(frame, row) || capacity < kRpfFrameSide) return -1;
  for (int32_t c = 0; c < kRpfSubframes; ++c) {
    if (absent(frame, (row / kRpfSubframeSide) * kRpfSubframes + c))
      cib_blank_subframe(c, out);
    else if (!cib_subframe_row(stream, frame, row, c, out))
      return -1;
  }
  return 0;
}
