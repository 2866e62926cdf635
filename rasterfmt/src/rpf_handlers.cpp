// The CIB (registered format 1000) and CADRG (1001) handlers: NITF 2.0 frames told apart by their
// first image identifier, read through their RPF sections.
#include <cstring>

#include "nitf_internal.h"

using nitfimpl::release_state;

namespace {

// Recognises a frame: a NITF 2.0 file whose first image identifier begins with `prefix`.
int32_t identify_frame(const char* path, char* name, size_t capacity, const char* prefix, int32_t kind) {
  nitf_image_state.rpf_product_kind = kind;
  if (!path || !nitfimpl::copy_name(path, name, capacity)) return 0;
  NitfFile file{};
  NitfImageSubheader sub{};
  if (!nitfimpl::open_first_image(path, &file, &sub)) return 0;
  const bool yes = nitfimpl::same_text(file.fhdr, "NITF02.00", 9) && nitfimpl::same_text(sub.iid, prefix, std::strlen(prefix));
  nitf_free_image_subheader(&sub);
  nitf_close_file(&file);
  return yes ? 1 : 0;
}

// Opens a frame of the kind: file, image subheader, RPF sections; the record's size, depth and
// georeference from the coverage section (cells of 1.0 without intervals).
int32_t open_frame(const char* path, int32_t kind, FormatImageRecord* record) {
  NitfImageState& st = nitf_image_state;
  if (!nitfimpl::open_state(path, record)) return -1;
  // Rows are decoded 1536 samples wide: a frame of any other size is refused.
  if (st.sub.nrows != kRpfFrameSide || st.sub.ncols != kRpfFrameSide || rpf_open_frame(&st.file, kind, &st.frame) != 0) {
    release_state();
    return -1;
  }
  const RpfCoverage& c = st.frame.coverage;
  record->origin_x = c.nw_lon;
  record->origin_y = c.nw_lat;
  if (c.lat_interval != 0 && c.lon_interval != 0) {
    record->cell_width = c.lon_interval;
    record->cell_height = c.lat_interval;
  } else {
    record->cell_width = record->cell_height = 1.0;
  }
  record->depth = 8;
  record->rows = st.sub.nrows;
  record->columns = st.sub.ncols;
  return 0;
}

}  // namespace

int32_t cib_identify(const char* path, char* name, size_t capacity) {
  return identify_frame(path, name, capacity, "CIB", kRpfCib);
}

int32_t cadrg_identify(const char* path, char* name, size_t capacity) {
  return identify_frame(path, name, capacity, "CADRG", kRpfCadrg);
}

int32_t cadrg_open(const char* path, int32_t band, int32_t red, int32_t green, int32_t blue,
                   FormatImageRecord* record) {
  NitfImageState& st = nitf_image_state;
  if (open_frame(path, kRpfCadrg, record) != 0) return -1;
  if (!nitfimpl::choose_bands(band, red, green, blue, NitfBandChoice{3, {0, 1, 2}}, 3, 3, &st.choice)) {
    release_state();
    format_record_reset(record);
    return -1;
  }
  const bool lut = st.sub.nbands == 1 && nitfimpl::same_text(st.sub.irep, "RGB/LUT", 7);
  record->type = kImageCadrg;
  record->bands = lut ? 3 : st.sub.nbands;
  st.type = kImageCadrg;
  st.open = true;
  return 0;
}

int32_t cib_open(const char* path, int32_t, int32_t, int32_t, int32_t, FormatImageRecord* record) {
  NitfImageState& st = nitf_image_state;
  if (open_frame(path, kRpfCib, record) != 0) return -1;
  st.choice = NitfBandChoice{1, {0, 0, 0}};
  record->type = kImageCib;
  record->bands = 1;
  st.type = kImageCib;
  st.open = true;
  return 0;
}

namespace {

int32_t close_frame(int32_t type) {
  NitfImageState& st = nitf_image_state;
  if (!st.open || st.type != type) return -1;
  return release_state();
}

}  // namespace

int32_t cadrg_close() { return close_frame(kImageCadrg); }
int32_t cib_close() { return close_frame(kImageCib); }

int32_t cadrg_read_rows(int32_t row, void* out, size_t capacity) {
  NitfImageState& st = nitf_image_state;
  if (!st.open || st.type != kImageCadrg) return -1;
  return cadrg_frame_row(st.file.stream, &st.frame, row, st.choice.count, st.choice.bands, static_cast<uint8_t*>(out),
                         capacity);
}

int32_t cib_read_rows(int32_t row, void* out, size_t capacity) {
  NitfImageState& st = nitf_image_state;
  if (!st.open || st.type != kImageCib) return -1;
  return cib_frame_row(st.file.stream, &st.frame, row, static_cast<uint8_t*>(out), capacity);
}
