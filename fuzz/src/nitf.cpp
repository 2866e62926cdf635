// Fuzz target: NITF 2.0 files: the file header, every image and DES subheader and mask table,
// the segment offsets, every raw row of the first image for each single band and for three
// bands, through the reader and through the NITF handler, and the headers written back and
// read again.
// Input: the NITF file; its last byte chooses the handler's band choice.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "rasterfmt/nitf.h"
#include "rasterfmt/nitf_handlers.h"

namespace {

constexpr int64_t kMaxSamples = 1 << 18;  // samples of the rows read of one image

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void rows(NitfFile* f, const NitfImageSubheader* sub, const NitfMaskTable* mask) {
  if (nitf_check_layout(sub) != 0) return;
  const int64_t ncols = sub->ncols;
  const int64_t samples = ncols * sub->nrows * sub->nbands;
  const int32_t last = samples <= kMaxSamples ? sub->nrows : std::min<int32_t>(sub->nrows, 2);
  if (3 * ncols > kMaxSamples) return;
  std::vector<uint16_t> out(static_cast<size_t>(3 * ncols));
  for (int32_t r = 0; r < last; ++r) {
    for (int32_t b = 0; b < sub->nbands; ++b) nitf_read_raw_row(f, sub, mask, &b, 1, r, out.data(), out.size() * 2);
    if (sub->nbands >= 3) {
      const int32_t three[3] = {2, 0, 1};
      nitf_read_raw_row(f, sub, mask, three, 3, r, out.data(), out.size() * 2);
    }
  }
  // Outside the image, or with a buffer too small, nothing is read.
  int32_t band = 0;
  check(nitf_read_raw_row(f, sub, mask, &band, 1, sub->nrows, out.data(), out.size() * 2) == -1);
  check(nitf_read_raw_row(f, sub, mask, &band, 1, 0, out.data(), 1) == -1);
}

// The header and first subheader written to a copy read back the same.
void round_trip(NitfFile* f, const NitfImageSubheader* sub, const std::string& copy) {
  NitfFile w;
  if (nitf_open_file(copy.c_str(), "wb", &w) != 0) return;
  std::FILE* stream = w.stream;
  w = *f;
  w.stream = stream;
  const bool wrote = nitf_write_file_header(&w) == 0 && nitf_write_image_subheader(0, &w, sub) == 0;
  // Room for the segments the header announces.
  if (wrote) {
    const int64_t end = nitf_segment_offset(kNitfResSegment, w.groups[5].count, &w);
    check(end >= 0);
    if (end > 0 && end < (1 << 24)) {
      std::fseek(stream, static_cast<long>(end) - 1, SEEK_SET);
      std::fputc(0, stream);
    }
  }
  nitf_close_file(&w);
  if (!wrote) return;
  NitfFile back;
  if (nitf_open_file(copy.c_str(), "rb", &back) != 0) return;
  check(back.hl == f->hl && back.groups[0].count == f->groups[0].count && back.udhd == f->udhd);
  NitfImageSubheader again;
  // Text is written as NUL-terminated text: a field holding a NUL comes back blank-padded.
  const bool plain_ic = std::memchr(sub->ic, 0, 2) == nullptr;
  if (nitf_read_image_subheader(0, &back, &again) == 0)
    check(again.nrows == sub->nrows && again.ncols == sub->ncols && again.nbands == sub->nbands &&
          again.nbpp == sub->nbpp && again.udid == sub->udid && (!plain_ic || std::strcmp(again.ic, sub->ic) == 0));
  nitf_free_image_subheader(&again);
  nitf_close_file(&back);
}

void exercise(const std::string& path, uint8_t choice) {
  NitfFile f;
  if (nitf_open_file(path.c_str(), "rb", &f) != 0) {
    check(f.stream == nullptr);
    return;
  }
  for (int kind = 0; kind <= 6; ++kind) check(nitf_segment_offset(kind, 0, &f) >= 0);
  for (int32_t i = 0; i < f.groups[0].count; ++i) {
    NitfImageSubheader sub;
    if (nitf_read_image_subheader(i, &f, &sub) != 0) continue;
    check(sub.nbands >= 1 && sub.nbands <= kNitfMaxBands);
    NitfMaskTable mask;
    if (nitf_read_mask_table(i, &f, &sub, &mask) == 0 && i == 0) {
      rows(&f, &sub, &mask);
      round_trip(&f, &sub, path + ".copy");
    }
    nitf_free_mask_table(&sub, &mask);
    nitf_free_image_subheader(&sub);
  }
  for (int32_t i = 0; i < f.groups[4].count; ++i) {
    NitfDesSubheader des;
    if (nitf_read_des_subheader(i, &f, &des) == 0) check(des.desshf.size() == static_cast<size_t>(des.desshl > 0 ? des.desshl : 0));
    nitf_free_des_subheader(&des);
  }
  nitf_close_file(&f);

  // The handler, for an image small enough to be read whole.
  NitfImageSubheader sub;
  if (nitf_open_file(path.c_str(), "rb", &f) != 0) return;
  const bool small = nitf_read_image_subheader(0, &f, &sub) == 0 &&
                     static_cast<int64_t>(sub.nrows) * sub.ncols * 3 <= kMaxSamples && sub.ncols <= kMaxSamples / 3;
  nitf_free_image_subheader(&sub);
  nitf_close_file(&f);
  if (!small) return;
  FormatImageRecord rec;
  if (nitf_open(path.c_str(), choice % 4, choice / 4 % 4, choice / 16 % 4, choice / 64 % 4, &rec) != 0) return;
  check(rec.rows > 0 && rec.columns > 0 && (rec.depth == 8 || rec.depth == 16));
  std::vector<uint16_t> out(static_cast<size_t>(3 * rec.columns));
  for (int32_t r = 0; r < rec.rows; ++r) nitf_read_rows(r, out.data(), out.size() * 2);
  check(nitf_read_rows(rec.rows, out.data(), out.size() * 2) == -1);
  check(nitf_close() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/image.ntf";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  fuzz::guarded([&] { exercise(file, choice); });
  return 0;
}
