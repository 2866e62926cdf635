// The NITF handler (registered format 1002) and what the three handlers share: the image state,
// the band choice, the record reset and the release of everything an open took.
#include "rasterfmt/nitf_handlers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nitf_internal.h"

// Opens a NITF file's first image and hands out its rows, with one global state holding the open
// image. nitf_open releases whatever was open, reads the headers, checks the layout, settles the
// band choice and georeference, reads the mask table and starts the JPEG path where needed.
// nitf_read_rows then serves rows from that state until nitf_close releases it. The state's type
// tells whose image is open, so reads and closes are refused unless nitf_open finished. Only one
// image can be open at a time.
NitfImageState nitf_image_state;

void format_record_reset(FormatImageRecord* record) {
  if (record) *record = FormatImageRecord{};
}

namespace nitfimpl {

// Works on a half-built state as well as a full one, so every failed open can call it. The JPEG
// decoder was begun on st.file and therefore ends before that file is closed. The result is the
// status of the file close alone.
int32_t release_state() {
  NitfImageState& st = nitf_image_state;
  int32_t status = 0;
  nitf_jpeg_end(&st.jpeg);
  st.temp_fd = -1;
  rpf_free_frame(&st.frame);
  nitf_free_mask_table(&st.sub, &st.mask);
  st.windows = NitfRowWindows{};
  nitf_free_image_subheader(&st.sub);
  nitf_clear_image_subheader(&st.sub);
  if (st.file.stream) status = nitf_close_file(&st.file);
  st.choice = NitfBandChoice{};
  st.expand_lut = false;
  st.open = false;
  st.type = 0;
  st.path.clear();
  st.index_row.clear();
  return status;
}

// Turns 1-based band numbers into 0-based ones; a single band takes precedence over a triple. Band
// 2 gives {1, {1, 0, 0}}; band 0 with 3, 2, 1 gives {3, {2, 1, 0}}. If any of the three is zero
// the fallback is used, and a number out of range refuses without touching *choice.
bool choose_bands(int32_t band, int32_t red, int32_t green, int32_t blue, const NitfBandChoice& fallback,
                  int32_t single_limit, int32_t triple_limit, NitfBandChoice* choice) {
  if (band >= 1) {
    if (band > single_limit) return false;
    *choice = NitfBandChoice{1, {band - 1, 0, 0}};
    return true;
  }
  if (red != 0 && green != 0 && blue != 0) {
    for (int32_t b : {red, green, blue})
      if (b < 1 || b > triple_limit) return false;
    *choice = NitfBandChoice{3, {red - 1, green - 1, blue - 1}};
    return true;
  }
  *choice = fallback;
  return true;
}

bool copy_name(const char* path, char* name, size_t capacity) {
  const size_t n = std::strlen(path);
  // The capacity has to cover the terminator too: a 10-character path needs 11 bytes.
  if (!name || n + 1 > capacity) return false;
  std::memcpy(name, path, n + 1);
  return true;
}

// On success the caller owns both the open file and the subheader's buffers; on failure the file
// is already closed.
bool open_first_image(const char* path, NitfFile* file, NitfImageSubheader* sub) {
  nitf_clear_image_subheader(sub);
  if (nitf_open_file(path, "rb", file) != 0) return false;
  if (nitf_read_image_subheader(0, file, sub) != 0) {
    nitf_close_file(file);
    return false;
  }
  return true;
}

bool open_state(const char* path, FormatImageRecord* record) {
  NitfImageState& st = nitf_image_state;
  // The previous image is released before the arguments are even checked, so a refused open still
  // leaves nothing open.
  release_state();
  if (!path || !record) return false;
  format_record_reset(record);
  if (!open_first_image(path, &st.file, &st.sub)) {
    release_state();
    return false;
  }
  st.path = path;
  return true;
}

}  // namespace nitfimpl

using nitfimpl::release_state;

// Splits a packed dddmmss number by integer division: 453030 gives 45 degrees, 30 minutes and 30
// seconds, or about 45.5083. The sign is applied by the caller.
double nitf_dms_degrees(int32_t value) {
  const int32_t d = value / 10000;
  const int32_t m = (value - 10000 * d) / 100;
  return d + m / 60.0 + (value - 10000 * d - 100 * m) / 3600.0;
}

namespace {

// One corner of IGEOLO in degrees: ddmmss, hemisphere, dddmmss, hemisphere.
bool corner(const char* text, double* lat, double* lon) {
  auto digits = [](const char* p, int n, int32_t* v) {
    *v = 0;
    for (int i = 0; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
      *v = *v * 10 + (p[i] - '0');
    }
    return true;
  };
  int32_t a = 0, b = 0;
  // A corner is 15 characters: latitude digits at 0 to 5, hemisphere at 6, longitude digits at 7
  // to 13, hemisphere at 14. The third corner therefore starts at 30 in igeolo.
  if (!digits(text, 6, &a) || !digits(text + 7, 7, &b)) return false;
  *lat = nitf_dms_degrees(a) * (text[6] == 'S' ? -1 : 1);
  *lon = nitf_dms_degrees(b) * (text[14] == 'W' ? -1 : 1);
  return true;
}

// The georeference of IGEOLO: the first corner is the origin, the third the far corner; cells
// are the spans divided by the columns and rows. Corners near a pole are first projected onto a
// polar plane.
void georeference(const NitfImageSubheader* s, FormatImageRecord* r) {
  r->origin_x = r->origin_y = 0;
  r->cell_width = r->cell_height = 1.0;
  // With other coordinate codes, or corners that are not plain digits, the record keeps origin 0
  // and cells of 1.
  if (s->icords != 'G' && s->icords != 'C') return;
  double lat1, lon1, lat3, lon3;
  if (!corner(s->igeolo, &lat1, &lon1) || !corner(s->igeolo + 30, &lat3, &lon3)) return;
  double x1 = lon1, y1 = lat1, x3 = lon3, y3 = lat3;
  if (lat3 > 80 || lat1 < -80) {
    constexpr double kRadians = 0.017453292519943, kMetres = 111217.77777777778;
    const bool north = lat3 > 80;
    auto project = [&](double lat, double lon, double* x, double* y) {
      // The distance from the pole grows linearly with latitude: at 85 north it is 5 * 111217.78,
      // about 556089. The origin and cell sizes are then in this unit instead of degrees.
      const double d = (north ? 90 - lat : 90 + lat) * kMetres;
      *x = d * std::sin(lon * kRadians);
      *y = north ? -d * std::cos(lon * kRadians) : d * std::cos(lon * kRadians);
    };
    project(lat1, lon1, &x1, &y1);
    project(lat3, lon3, &x3, &y3);
  }
  r->origin_x = x1;
  r->origin_y = y1;
  // The row and column counts are divisors here, so nitf_check_layout must have passed first. One
  // degree across 500 columns gives a cell width of 0.002.
  r->cell_width = (x3 - x1) / s->ncols;
  r->cell_height = (y1 - y3) / s->nrows;
}

// The limit of 8 bits lets nitf_read_rows fetch the indices into a byte row.
bool lut_image(const NitfImageSubheader* s) {
  return s->nbands == 1 && s->bands[0].nluts >= 3 && nitfimpl::same_text(s->irep, "RGB/LUT", 7) && s->nbpp <= 8;
}

bool multi_block(const NitfImageSubheader* s) { return s->nbpr > 1 || s->nbpc > 1; }

bool jpeg_image(const NitfImageSubheader* s) { return nitfimpl::ic_is(s, "C3") || nitfimpl::ic_is(s, "M3"); }

// Reads a row of the chosen bands by the compression code.
int32_t nitf_read_row(NitfImageState& st, const NitfBandChoice& c, int32_t row, void* out, size_t capacity) {
  const NitfImageSubheader* s = &st.sub;
  if (nitfimpl::ic_is(s, "NC") || nitfimpl::ic_is(s, "NM"))
    return nitf_read_raw_row(&st.file, s, &st.mask, c.bands, c.count, row, out, capacity, &st.windows);
  if (jpeg_image(s)) {
    if (multi_block(s)) return nitf_temp_read_row(st.temp_fd, s, c.bands, c.count, row, out, capacity);
    return nitf_read_jpeg_row(&st.file, s, &st.mask, &st.jpeg, c.bands, c.count, row, out, capacity);
  }
  if (nitfimpl::ic_is(s, "C1")) {
    std::fputs("BI-LEVEL Compression is not supported!\n", stdout);
  } else if (nitfimpl::ic_is(s, "C2")) {
    std::fputs("ARIDPCM Compression is not supported!\n", stdout);
  } else if (nitfimpl::ic_is(s, "C4") || nitfimpl::ic_is(s, "M4")) {
    std::fputs("Vector Quantization Compression not supported!\n", stdout);
  }
  return -1;
}

}  // namespace

int32_t nitf_identify(const char* path, char* name, size_t capacity) {
  if (!path || !*path) return 0;
  std::string found;
  for (const char* ext : {"", ".ntf", ".NTF"}) {
    const std::string candidate = std::string(path) + ext;
    if (std::FILE* f = raster_fopen(candidate.c_str(), "rb")) {
      std::fclose(f);
      found = candidate;
      break;
    }
  }
  // The name is handed back before the headers are examined, so it may be filled even when the
  // answer is 0.
  if (found.empty() || !nitfimpl::copy_name(found.c_str(), name, capacity)) return 0;
  NitfFile file{};
  NitfImageSubheader sub{};
  if (!nitfimpl::open_first_image(found.c_str(), &file, &sub)) return 0;
  const bool yes = nitfimpl::same_text(file.fhdr, "NITF02.00", 9) && !nitfimpl::same_text(sub.iid, "CIB", 3) &&
                   !nitfimpl::same_text(sub.iid, "CADRG", 5);
  nitf_free_image_subheader(&sub);
  nitf_close_file(&file);
  return yes ? 1 : 0;
}

int32_t nitf_open(const char* path, int32_t band, int32_t red, int32_t green, int32_t blue,
                  FormatImageRecord* record) {
  NitfImageState& st = nitf_image_state;
  if (!nitfimpl::open_state(path, record)) return -1;
  const NitfImageSubheader* s = &st.sub;
  // An image whose blocks do not tile it, or whose samples cannot be read, is refused here.
  const bool lut = lut_image(s);
  // Without a usable request, a lookup-table image or one with three or more bands gives three
  // bands, and a one- or two-band image gives its first.
  NitfBandChoice fallback{1, {0, 0, 0}};
  if (lut || s->nbands >= 3) fallback = NitfBandChoice{3, {0, 1, 2}};
  if (nitf_check_layout(s) != 0 ||
      !nitfimpl::choose_bands(band, red, green, blue, fallback, s->nbands, lut ? 3 : s->nbands, &st.choice)) {
    release_state();
    return -1;
  }
  // Asking for band 1 of a lookup-table image yields the raw indices; only a three-band choice is
  // expanded through the tables.
  st.expand_lut = lut && st.choice.count == 3;
  georeference(s, record);
  record->type = kImageNitf;
  record->depth = s->nbpp <= 8 ? 8 : 16;
  record->rows = s->nrows;
  record->columns = s->ncols;
  record->bands = lut ? 3 : s->nbands;
  bool ok = nitf_read_mask_table(0, &st.file, s, &st.mask) == 0;
  if (ok && jpeg_image(s)) {
    if (s->nbpp == 12) {
      ok = false;
    } else if (s->nbpp == 8) {
      if (multi_block(s))
        ok = (st.temp_fd = nitf_temp_open(&st.temps, path, &st.file, s, &st.mask)) >= 0;
      else
        ok = nitf_jpeg_begin(&st.file, s, &st.mask, 0, &st.jpeg, path) == 0;
    }
  }
  if (!ok) {
    release_state();
    return -1;
  }
  st.type = kImageNitf;
  // Set last, so reads and closes are refused until every step of the open has succeeded.
  st.open = true;
  return 0;
}

int32_t nitf_close() {
  NitfImageState& st = nitf_image_state;
  if (!st.open || st.type != kImageNitf) return -1;
  return release_state();
}

int32_t nitf_read_rows(int32_t row, void* out, size_t capacity) {
  NitfImageState& st = nitf_image_state;
  if (!st.open || st.type != kImageNitf || !out) return -1;
  const NitfImageSubheader* s = &st.sub;
  if (row < 0 || row >= s->nrows) return -1;
  const size_t ncols = static_cast<size_t>(s->ncols);
  if (st.expand_lut) {
    if (capacity < 3 * ncols) return -1;
    st.index_row.resize(ncols);
    if (nitf_read_row(st, NitfBandChoice{1, {0, 0, 0}}, row, st.index_row.data(), ncols) != 0) return -1;
    const NitfBandInfo& b = s->bands[0];
    auto* o = static_cast<uint8_t*>(out);
    for (int j = 0; j < 3; ++j) {
      // The tables lie end to end, nelut bytes each: choice 2 with 256 entries starts at byte 512.
      // The output holds one whole row per colour, one after another.
      const uint8_t* lut = b.lutd.data() + static_cast<size_t>(st.choice.bands[j]) * static_cast<size_t>(b.nelut);
      for (size_t i = 0; i < ncols; ++i) {
        const uint8_t v = st.index_row[i];
        // An index past the table's end becomes 0 instead of reading into the next table or beyond
        // the data.
        o[static_cast<size_t>(j) * ncols + i] = v < b.nelut ? lut[v] : 0;
      }
    }
    return 0;
  }
  if (nitf_read_row(st, st.choice, row, out, capacity) != 0) return -1;
  if (s->abpp > 8 && s->nbpp > 8) {
    auto* w = static_cast<uint16_t*>(out);
    // Scales samples down to 8 significant bits while keeping them 16 bits wide: with abpp 11 the
    // shift is 3 and 2047 becomes 255.
    const int shift = s->abpp - 8;
    for (size_t i = 0; i < static_cast<size_t>(st.choice.count) * ncols; ++i) w[i] = static_cast<uint16_t>(w[i] >> shift);
  }
  return 0;
}
