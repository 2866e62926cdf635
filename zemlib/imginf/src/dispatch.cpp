// The seven questions of an identified image, routed by type code to the answer of its
// format; the registered-format table and its generic queries; the fixed-field entries of the
// size, band and transform questions.
#include "imginf/dispatch.h"

#include <algorithm>
#include <string>

#include "answers.h"
#include "imginf/imginf.h"
#include "imginf/world.h"
#include "mobase/mes.h"
#include "rasterfmt/nitf_handlers.h"

namespace {

// Answers questions about an identified image by its type code. Codes 1 to 15 go to a row of
// function pointers in kAnswers; codes from 1000 up go to this table, whose readers open the image
// into a record that the generic queries copy from; other codes give -1. A format added here
// therefore needs a code of at least 1000. The transform question is a chain of sources, steered
// by two switches in each built-in row. The fixed-field entries clean the name and then ask the
// same questions.
const RegisteredFormat kRegistered[] = {
    {kImageCib, cib_identify, cib_open, cib_close, cib_read_rows, {0, 0}, "CIB", ".CIB"},
    {kImageCadrg, cadrg_identify, cadrg_open, cadrg_close, cadrg_read_rows, {0, 0}, "CADRG", "."},
    {kImageNitf, nitf_identify, nitf_open, nitf_close, nitf_read_rows, {0, 0}, "NITF", ".ntf"},
};

// The answers of the built-in formats, by code - 1.
struct Answers {
  // Answers 1 for a colour map and 0 for none; the description treats other results as unknown.
  int32_t (*colormap)(const char*);
  int32_t (*compression)(const char*, std::string&);
  // Answers 1 or more when the statistics were filled in, and 0 or less when there are none to
  // use.
  int32_t (*statistics)(const char*, ImageStatistics*);
  int32_t (*depth)(const char*, int32_t*);
  int32_t (*nbands)(const char*, int32_t*);
  int32_t (*size)(const char*, int32_t*, int32_t*);
  int32_t (*georef)(const char*, ImageTransform*);  // the format's own; none: world file or default
  // When false, a world file beside the image is ignored and the chain starts with the format's
  // own transform.
  bool world = true;                                  // a world file is asked first
  bool fallback = true;                               // the default transform ends the chain
};

using namespace imginf_answers;

// The position of a row is its type code less one, so rows must not be reordered. Rows that leave
// out the last two values get true for both: world file, own transform if there is one, then the
// default. The row with true, false drops the default, and the row with false, false accepts
// nothing but the format's own answer.
const Answers kAnswers[15] = {
    {rlc_colormap, rlc_compression, no_statistics, depth_1, bands_1, rlc_size, nullptr},
    {sun_colormap, sun_compression, no_statistics, sun_depth, bands_1, sun_size, nullptr},
    {erdas_colormap, no_compression, erdas_statistics, erdas_depth, erdas_nbands, erdas_size, erdas_georef},
    {grass_colormap, grass_compression, no_statistics, grass_depth, bands_1, grass_size, grass_georef},
    {colormap_1, no_compression, no_statistics, depth_16, bands_1, svf_size, nullptr},
    {colormap_0, no_compression, no_statistics, depth_32, bands_1, lattice_size, lattice_georef},
    {tiff_colormap, tiff_compression, no_statistics, tiff_depth, tiff_bands, tiff_rows_columns, tiff_georef,
     true, false},
    {bil_colormap, no_compression, bil_statistics, bil_depth, bil_nbands, bil_size, bil_georef},
    {bil_colormap, no_compression, bil_statistics, bil_depth, bil_nbands, bil_size, bil_georef},
    {colormap_0, grid_compression, grid_statistics, grid_depth, grid_nbands, grid_size, grid_transform, false,
     false},
    {bil_colormap, no_compression, bil_statistics, bil_depth, bil_nbands, bil_size, bil_georef},
    {colormap_0, no_compression, no_statistics, imagine_value, imagine_value, imagine_size, nullptr},
    {colormap_0, no_compression, no_statistics, depth_8, bands_3, adrg_size, adrg_georef},
    {bmp_colormap, bmp_compression, no_statistics, bmp_depth, bmp_nbands, bmp_size, nullptr},
    {jfif_colormap, jfif_compression, no_statistics, jfif_depth, jfif_nbands, jfif_size, nullptr},
};

// Code 1 gives row 0 and code 15 gives row 14. Codes such as -1, 0 or 16 give null, which sends
// the callers to their test against 1000.
const Answers* answers_of(int32_t code) { return code >= 1 && code <= 15 ? &kAnswers[code - 1] : nullptr; }

// Opens a registered image into the record: the entry, or none when there is none or the
// open fails.
const RegisteredFormat* open_registered(const char* path, int32_t code, FormatImageRecord* r) {
  // On success the image is left open and the caller must call close on the returned entry. On
  // null there is nothing for the caller to close. Close takes no handle, so a caller finishes
  // with one image before opening another.
  const RegisteredFormat* f = fmt_by_code(code);
  if (!f || !path) return nullptr;
  // The reset comes before the open so that fields the reader does not set hold no leftover stack
  // values.
  format_record_reset(r);
  if (f->open(path, 1, 0, 0, 0, r) < 0) return nullptr;
  return f;
}

}  // namespace

const RegisteredFormat* fmt_by_code(int32_t code) {
  for (const auto& f : kRegistered)
    if (f.code == code) return &f;
  return nullptr;
}

const RegisteredFormat* fmt_by_index(int32_t index) {
  // Null past the end is what stops the loops that count up from index 0 during identification, so
  // the bound of 3 must match the number of table entries.
  return index >= 0 && index < 3 ? &kRegistered[index] : nullptr;
}

// Either output pointer may be null. The values are stored before the close, and the result of the
// close is the result of the call, so a failing close is reported although rows and columns were
// set.
int32_t fmt_size(const char* path, int32_t code, int32_t* rows, int32_t* columns) {
  FormatImageRecord r;
  const RegisteredFormat* f = open_registered(path, code, &r);
  if (!f) return -1;
  if (rows) *rows = r.rows;
  if (columns) *columns = r.columns;
  return f->close();
}

int32_t fmt_nbands(const char* path, int32_t code, int32_t* bands) {
  FormatImageRecord r;
  const RegisteredFormat* f = open_registered(path, code, &r);
  if (!f) return -1;
  if (bands) *bands = r.bands;
  return f->close();
}

int32_t fmt_box(const char* path, int32_t code, ImageTransform* t) {
  FormatImageRecord r;
  const RegisteredFormat* f = open_registered(path, code, &r);
  if (!f) return -1;
  // The record is a local variable and stays readable after the close. With a cell of 10 by 10 and
  // an origin of 100, 200 the transform gets the centre 105, 195, and its y step is -10 because
  // rows run downward.
  f->close();
  // The readers keep the corner of the first cell; the transform places its centre.
  if (t)
    *t = ImageTransform{r.cell_width, 0, 0, -r.cell_height, r.origin_x + r.cell_width / 2,
                        r.origin_y - r.cell_height / 2};
  return 0;
}

// Built-in codes return their format's own answer unchanged. A registered image is opened just to
// look at its record, and any nonzero map value counts as 1.
int32_t img_has_colormap(int32_t code, const char* path) {
  if (const Answers* a = answers_of(code)) return a->colormap(path);
  if (code < 1000) return -1;
  FormatImageRecord r;
  const RegisteredFormat* f = open_registered(path, code, &r);
  if (!f) return -1;
  f->close();
  return r.colour_map != 0 ? 1 : 0;
}

int32_t img_compression(int32_t code, const char* path, std::string& name) {
  // Cleared first so that a name from an earlier call cannot survive when the format gives none.
  name.clear();
  if (const Answers* a = answers_of(code)) return a->compression(path, name);
  // A registered format answers 0, not compressed, without opening the image; -1 is kept for codes
  // that have no format.
  return code < 1000 ? -1 : 0;
}

int32_t img_statistics(int32_t code, const char* path, ImageStatistics* stats) {
  if (const Answers* a = answers_of(code)) return a->statistics(path, stats);
  // Here 0 means a known format without statistics, and the output is left as the caller set it.
  return code < 1000 ? -1 : 0;
}

int32_t img_depth(int32_t code, const char* path, int32_t* bits) {
  if (const Answers* a = answers_of(code)) return a->depth(path, bits);
  if (code < 1000) return -1;
  FormatImageRecord r;
  const RegisteredFormat* f = open_registered(path, code, &r);
  if (!f) return -1;
  f->close();
  if (bits) *bits = r.depth;
  return 1;
}

int32_t img_nbands(int32_t code, const char* path, int32_t* bands) {
  if (const Answers* a = answers_of(code)) return a->nbands(path, bands);
  return code < 1000 ? -1 : fmt_nbands(path, code, bands);
}

int32_t img_size(int32_t code, const char* path, int32_t* rows, int32_t* columns) {
  if (const Answers* a = answers_of(code)) return a->size(path, rows, columns);
  return code < 1000 ? -1 : fmt_size(path, code, rows, columns);
}

// Returns 1 with the transform of the first source that answers, or -1. The sources are the world
// file, the format's own georeference, and a default made from the image size.
int32_t img_transform(int32_t code, const char* path, ImageTransform* t) {
  if (!t || !path) return -1;
  const Answers* a = answers_of(code);
  if (!a && code < 1000) return -1;
  // The sources write into this local copy, so a source that fails half way leaves the caller's
  // transform unchanged.
  ImageTransform got;
  // Registered formats have no row of switches; they ask for a world file first and may end with
  // the default.
  const bool world = a ? a->world : true;
  if (world && read_world_file(path, &got) > 0) {
    *t = got;
    return 1;
  }
  // A built-in format without its own function fails this test without a call and moves on to the
  // default.
  if (a ? a->georef && a->georef(path, &got) >= 0 : fmt_box(path, code, &got) >= 0) {
    *t = got;
    return 1;
  }
  // A row without the default ends here with -1, so its caller learns that the image has no map
  // position.
  if (a && !a->fallback) return -1;
  int32_t rows = 0, columns = 0;
  if (img_size(code, path, &rows, &columns) < 0) return -1;
  img_default_transform(rows, columns, t);
  return 1;
}

// ---- Fixed-field entries -------------------------------------------------------------------

namespace {

// Gives false only when the length exceeds the name field. A negative length counts as 0, and one
// longer than the field is cut to it: length 10 on a 6-character field holding "a.tif" and a blank
// yields "a.tif".
bool take_name(Fstr name, int32_t length, std::string& out) {
  if (length > kImageNameField) return false;
  const size_t n = static_cast<size_t>(length < 0 ? 0 : length);
  out.assign(name.all().substr(0, std::min(n, static_cast<size_t>(name.len()))));
  while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
  return true;
}

}  // namespace

void IMGBND(const int32_t& code, Fstr name, const int32_t& length, int32_t& bands, int32_t& status) {
  status = 0;
  std::string n;
  if (!take_name(name, length, n) || img_nbands(code, n.c_str(), &bands) == -1) status = -1;
}

void IMGSIZ(const int32_t& code, Fstr name, const int32_t& length, int32_t& rows, int32_t& columns,
            int32_t& status) {
  status = 0;
  std::string n;
  if (!take_name(name, length, n) || img_size(code, n.c_str(), &rows, &columns) == -1) status = -1;
}

void IMGTRN(const int32_t& code, Fstr name, const int32_t& length, ImageTransform& transform, int32_t& status) {
  status = 0;
  std::string n;
  // A name that is too long stops at the first test, so the transform question is not asked and
  // the caller's transform stays as it was.
  if (!take_name(name, length, n) || img_transform(code, n.c_str(), &transform) < 0) status = -1;
}

// A null text is sent as an empty message, because the pointer is handed on as a C string.
void img_inform(const char* text) { informC(text ? text : "", -1); }
void img_inform2(const char* text) { img_inform(text); }
void img_fatal(const char* text) { fatalC(text ? text : "", -1); }
