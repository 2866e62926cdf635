// The answers of the formats whose headers are read here or through the grid library: Sun
// raster, RLC, ERDAS with its trailer and statistics files, SVF, LATTICE, grids and stacks,
// the BIL family and JFIF; and the constant answers.
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "answers.h"
#include "mobase/mes.h"
#include "mogridio/genstack.h"
#include "mogridio/gread.h"
#include "mogridio/lattice.h"
#include "mogridio/layer.h"
#include "mogridio/svf.h"
#include "rasterfmt/bil.h"
#include "rasterfmt/companion.h"
#include "rasterfmt/jfif.h"

namespace imginf_answers {

namespace {

void say(const char* text) { informC(text, -1); }

// Each byte is widened before its shift, because a byte of 128 or more shifted by 24 as a plain
// int would reach the sign bit. Bytes 00 00 01 00 give 256.
uint32_t be32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}
// The first byte is the lowest here, so 256 is stored as 00 01 00 00.
uint32_t le32(const unsigned char* b) {
  return static_cast<uint32_t>(b[3]) << 24 | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[0];
}
uint16_t be16(const unsigned char* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }
uint16_t le16(const unsigned char* b) { return static_cast<uint16_t>(b[1] << 8 | b[0]); }
// The word must already be in the machine's own order, from be32 or le32. Copying the bytes
// reinterprets them without breaking the aliasing rules, which a pointer cast would do.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Reads the first n bytes of a file: false for a missing file or a short read.
bool read_head(const char* path, unsigned char* b, size_t n) {
  if (!path) return false;
  std::FILE* f = raster_fopen(path, "rb");
  if (!f) return false;
  const bool ok = std::fread(b, 1, n, f) == n;
  std::fclose(f);
  return ok;
}

// The length test comes first, since the unsigned subtraction would wrap for a name shorter than
// the tail. Letter case counts, so callers test both spellings.
bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int32_t colormap_0(const char*) { return 0; }
int32_t colormap_1(const char*) { return 1; }
int32_t no_compression(const char*, std::string&) { return 0; }
int32_t no_statistics(const char*, ImageStatistics*) { return 0; }
// A null output is accepted: the answer is still 1 and nothing is written.
static int32_t give(int32_t* out, int32_t v) {
  if (out) *out = v;
  return 1;
}
int32_t depth_1(const char*, int32_t* v) { return give(v, 1); }
int32_t depth_8(const char*, int32_t* v) { return give(v, 8); }
int32_t depth_16(const char*, int32_t* v) { return give(v, 16); }
int32_t depth_32(const char*, int32_t* v) { return give(v, 32); }
int32_t bands_1(const char*, int32_t* v) { return give(v, 1); }
int32_t bands_3(const char*, int32_t* v) { return give(v, 3); }
int32_t imagine_value(const char*, int32_t*) { return 0; }
int32_t imagine_size(const char*, int32_t*, int32_t*) { return 0; }

// ---- RLC -----------------------------------------------------------------------------------

int32_t rlc_colormap(const char*) { return 0; }
int32_t rlc_compression(const char*, std::string& name) {
  name = "RUN LENGTH";
  return 1;
}
// The header is two big-endian 16-bit words, rows before columns: bytes 01 00 02 00 give 256 rows
// and 512 columns. Neither output is touched when the read fails.
int32_t rlc_size(const char* path, int32_t* rows, int32_t* columns) {
  unsigned char b[4];
  if (!read_head(path, b, 4)) {
    say("Unable to read Impell header");
    return -1;
  }
  *rows = be16(b);
  *columns = be16(b + 2);
  return 1;
}

// ---- Sun raster ----------------------------------------------------------------------------

namespace {
// The eight words of the header in file order. Those used below are 1 (columns), 2 (rows), 3
// (bits), 5 (encoding) and 6 (kind of colour map).
struct SunHeader {
  uint32_t w[8];
};
bool sun_header(const char* path, SunHeader& h) {
  unsigned char b[32];
  if (!read_head(path, b, 32)) return false;
  for (int i = 0; i < 8; ++i) h.w[i] = be32(b + 4 * i);
  return true;
}
}  // namespace

int32_t sun_colormap(const char* path) {
  SunHeader h;
  if (!sun_header(path, h)) return -1;
  // Kind 0 is no colour map and 1 is a colour map. Other kinds are answered as a failure, not as
  // an image without one.
  return h.w[6] == 0 ? 0 : h.w[6] == 1 ? 1 : -1;
}
int32_t sun_compression(const char* path, std::string& name) {
  SunHeader h;
  if (!sun_header(path, h)) return -1;
  // Encodings 0 and 1 are both stored uncompressed, and 2 is run-length. The name is set just for
  // 2, so the caller's string stays as it was on the other returns.
  if (h.w[5] == 0 || h.w[5] == 1) return 0;
  if (h.w[5] != 2) return -1;
  name = "RUN LENGTH";
  return 1;
}
int32_t sun_depth(const char* path, int32_t* bits) {
  SunHeader h;
  // The word is unsigned. One above the largest int32_t is refused here, because the cast below
  // could not keep its value.
  if (!sun_header(path, h) || h.w[3] > INT_MAX) return -1;
  *bits = static_cast<int32_t>(h.w[3]);
  return 1;
}
int32_t sun_size(const char* path, int32_t* rows, int32_t* columns) {
  SunHeader h;
  if (!sun_header(path, h) || h.w[1] > INT_MAX || h.w[2] > INT_MAX) {
    say("Unable to read Sun header");
    return -1;
  }
  *rows = static_cast<int32_t>(h.w[2]);
  *columns = static_cast<int32_t>(h.w[1]);
  return 1;
}

// ---- ERDAS ---------------------------------------------------------------------------------

namespace {
// One form for both kinds of header: columns and rows are integers here even where the file holds
// them as reals. The x, y, dx and dy fields become the transform in erdas_georef.
struct ErdasHeader {
  int32_t packing = 0, bands = 0, columns = 0, rows = 0, map_type = 0;
  float x = 0, y = 0, dx = 0, dy = 0;
};
// A whole number of columns or rows held as a real: finite and in 1 to the largest integer.
bool whole(float v, int32_t& out) {
  // The upper bound is 2 to the 31st, which a float holds exactly, while the largest int32_t would
  // round up to it. Testing before the cast matters because converting a value out of range is
  // undefined. A fraction is dropped: 512.9 gives 512.
  if (!std::isfinite(v) || v < 1.0f || v >= 2147483648.0f) return false;
  out = static_cast<int32_t>(v);
  return true;
}
bool erdas_header(const char* path, ErdasHeader& h) {
  unsigned char b[128];
  if (!read_head(path, b, 128)) return false;
  // The tag decides two things: HEADER means big-endian with sizes held as reals, HEAD74 means
  // little-endian with sizes held as integers. Any other tag is refused.
  const bool big = std::memcmp(b, "HEADER", 6) == 0;
  if (!big && std::memcmp(b, "HEAD74", 6) != 0) return false;
  // The cast to int16_t restores the sign, so bytes FF FF read as -1 and not 65535.
  auto s16 = [&](int o) { return static_cast<int16_t>(big ? be16(b + o) : le16(b + o)); };
  auto w32 = [&](int o) { return big ? be32(b + o) : le32(b + o); };
  h.packing = s16(6);
  h.bands = s16(8);
  if (big) {
    if (!whole(as_float(w32(16)), h.columns) || !whole(as_float(w32(20)), h.rows)) return false;
  } else {
    h.columns = static_cast<int32_t>(w32(16));
    h.rows = static_cast<int32_t>(w32(20));
  }
  h.map_type = s16(88);
  h.x = as_float(w32(112));
  h.y = as_float(w32(116));
  h.dx = as_float(w32(120));
  h.dy = as_float(w32(124));
  return true;
}
}  // namespace

int32_t erdas_size(const char* path, int32_t* rows, int32_t* columns) {
  ErdasHeader h;
  if (!erdas_header(path, h)) {
    say("Unable to read Erdas header");
    return -1;
  }
  *rows = h.rows;
  *columns = h.columns;
  return 1;
}
int32_t erdas_nbands(const char* path, int32_t* bands) {
  ErdasHeader h;
  if (!erdas_header(path, h)) {
    say("Unable to read Erdas header");
    return -1;
  }
  *bands = h.bands;
  return 1;
}
int32_t erdas_depth(const char* path, int32_t* bits) {
  ErdasHeader h;
  if (!erdas_header(path, h)) return -1;
  const int32_t by_packing[3] = {8, 4, 16};
  // Packing 0, 1 and 2 stand for 8, 4 and 16 bits. The range test must come before the value is
  // used as an index.
  if (h.packing < 0 || h.packing > 2) return -1;
  *bits = by_packing[h.packing];
  return 1;
}
// Tells whether a usable trailer lies beside the image, not what its colours are. A missing,
// mistagged or short trailer gives 0, so this answer is not negative even for an unreadable image.
int32_t erdas_colormap(const char* path) {
  // The trailer replaces the image's extension; a name without one has none.
  const std::string p = path ? path : "";
  // A dot before the last slash belongs to a directory, as in a.b/image. The extension must be
  // three letters, which with its dot makes the 4 characters that are cut off.
  const size_t dot = p.rfind('.'), slash = p.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || p.size() - dot != 4) return 0;
  const std::string stem = p.substr(0, p.size() - 4);
  std::FILE* f = raster_fopen((stem + ".trl").c_str(), "r");
  if (!f) f = raster_fopen((stem + ".TRL").c_str(), "r");
  if (!f) return 0;
  unsigned char mark[7], table[256];
  bool ok = std::fread(mark, 1, 7, f) == 7 &&
            (std::memcmp(mark, "TRAILER", 7) == 0 || std::memcmp(mark, "TRAIL74", 7) == 0) &&
            std::fseek(f, 128, SEEK_SET) == 0;
  // The three tables of 256 bytes are read to prove they are there and then dropped. With the 128
  // bytes skipped before them, the trailer must hold at least 896 bytes.
  for (int i = 0; ok && i < 3; ++i) ok = std::fread(table, 1, 256, f) == 256;
  std::fclose(f);
  return ok ? 1 : 0;
}
// Gives the statistics of band 1 from the .sta file that shares the image's stem. The image itself
// is not opened, and a name that does not end in .lan or .LAN gives 0.
int32_t erdas_statistics(const char* path, ImageStatistics* stats) {
  const std::string p = path ? path : "";
  if (!ends_with(p, ".lan") && !ends_with(p, ".LAN")) return 0;
  const std::string stem = p.substr(0, p.size() - 4);
  std::FILE* f = raster_fopen((stem + ".sta").c_str(), "rb");
  if (!f) f = raster_fopen((stem + ".STA").c_str(), "rb");
  if (!f) return 0;
  unsigned char r[1152];
  bool band1 = false;
  // The file is a run of records of 1152 bytes. A short last record ends the loop without being
  // used.
  while (std::fread(r, 1, sizeof r, f) == sizeof r) {
    // Byte 7, just after the seven-letter tag, is the band number. The loop goes on after a match,
    // so the last record of band 1 is the one that counts.
    if (r[7] != 1) continue;
    const bool big = std::memcmp(r, "TRAILER", 7) == 0;
    auto real = [&](int o) { return as_float(big ? be32(r + o) : le32(r + o)); };
    // Maximum and minimum are single bytes, 0 to 255, with no byte order. The mean and deviation
    // are 4-byte reals read in the order the tag implies.
    stats->maximum = r[8];
    stats->minimum = r[9];
    stats->mean = real(12);
    stats->stddev = real(24);
    band1 = true;
  }
  std::fclose(f);
  // No record of band 1: no statistics (not the caller's preset values as if read).
  return band1 ? 1 : 0;
}
// The header's cell height is negated for the transform because rows run downwards while y grows
// upwards. A dy of 30 gives E = -30, and x and y pass through as C and F.
int32_t erdas_georef(const char* path, ImageTransform* t) {
  ErdasHeader h;
  if (!erdas_header(path, h)) {
    say("Unable to read Erdas header");
    return -1;
  }
  // Map type 0 means the image has no map coordinates, so the refusal carries no message, unlike
  // an unknown type. Types 1 to 20 and 99 are accepted.
  if (h.map_type == 0) return -1;
  if (h.map_type != 99 && (h.map_type < 1 || h.map_type > 20)) {
    say("Unknown Erdas World Coordinate System");
    return -1;
  }
  *t = ImageTransform{h.dx, 0, 0, -static_cast<double>(h.dy), h.x, h.y};
  return 1;
}

// ---- SVF and LATTICE -----------------------------------------------------------------------

int32_t svf_size(const char* path, int32_t* rows, int32_t* columns) {
  // A null path becomes -1 and so shares the failure branch with a file that does not open.
  const int32_t h = path ? gopenC(path) : -1;
  int16_t v[2] = {0, 0};
  int32_t status = -1;
  if (h > 0) {
    greadC(h, 2, v, &status);
    // The handle is closed before the status is judged, so a failed read does not leave it open.
    // The first value read is rows, the second columns.
    gcloseC(h);
  }
  if (h <= 0 || status != 0) {
    say("Unable to read SVF header");
    return -1;
  }
  *rows = v[0];
  *columns = v[1];
  return 1;
}

namespace {
struct LatticeFacts {
  int32_t columns = 0, rows = 0;
  float x = 0, y = 0, dx = 0, dy = 0, zmin = 0, zmax = 0;
};
bool lattice_facts(const char* path, LatticeFacts& l) {
  int32_t h = 0, type = 0, status = -1;
  // The status starts at -1, so a null path, for which nothing is opened, is reported like a
  // lattice that fails to open.
  if (path) latopnC(path, &h, &type, &status);
  if (status != 0) {
    say("Unable to read LATTICE header");
    return false;
  }
  lathdrC(h, &l.columns, &l.rows, &l.x, &l.y, &l.dx, &l.dy, &l.zmin, &l.zmax);
  // The close writes into the same status, but the result no longer depends on it: the facts have
  // been copied out by then.
  latclsC(h, &status);
  return true;
}
}  // namespace

int32_t lattice_size(const char* path, int32_t* rows, int32_t* columns) {
  LatticeFacts l;
  if (!lattice_facts(path, l)) return -1;
  *rows = l.rows;
  *columns = l.columns;
  return 1;
}
// The lattice's origin is its lowest row, while the transform starts at the top one, so y is
// raised by rows - 1 cells. With y = 100, 11 rows and dy = 10, F is 200. The sum is done in double
// to spare it float rounding.
int32_t lattice_georef(const char* path, ImageTransform* t) {
  LatticeFacts l;
  if (!lattice_facts(path, l)) return -1;
  *t = ImageTransform{l.dx, 0, 0, -static_cast<double>(l.dy), l.x,
                      static_cast<double>(l.y) + (static_cast<double>(l.rows) - 1) * l.dy};
  return 1;
}

// ---- Grids and stacks ----------------------------------------------------------------------

namespace {

// The extent and cell size of a grid or stack; false after the message.
bool grid_extent(const char* path, double box[4], double cell[2]) {
  if (!path) return false;
  // A stack is asked about first because its extent comes from the stack calls. Any other path
  // goes through the layer parser, whose layer part names the grid to read.
  if (GenStackExists(path) > 0) {
    if (GenStackCellSize(path, cell) < 0) {
      say("Unable to read Stack cellsize");
      return false;
    }
    if (GenStackBnd(path, box) < 0) {
      say("Unable to read Stack box");
      return false;
    }
  } else {
    char layer[1100], spec[64];
    if (ParseEvalueExp(path, layer, sizeof layer, spec, sizeof spec) < 0) {
      say("Unable to identify Grid");
      return false;
    }
    int32_t type = 0;
    if (HdrRead(layer, &type, cell) < 0) {
      say("Unable to read Grid header");
      return false;
    }
    if (BndCellRead(layer, box) < 0) {
      say("Unable to read Grid bnd");
      return false;
    }
  }
  // A cell size of 0 cannot divide the extent.
  return cell[0] > 0 && cell[1] > 0;
}

// Opens the grid, or a stack's first layer: the handle (close it with CellLyrClose) and the
// layer's name, or -1.
int32_t open_layer(const char* path, std::string& layer, int32_t record2[kLayerRecordWords]) {
  if (!path) return -1;
  GridIOInit();
  layer = path;
  if (GenStackExists(path) > 0) {
    char** names = nullptr;
    int32_t count = 0;
    if (GenStackNamesRead(path, &names, &count) < 0 || count < 1) {
      // The list is freed on failure too, since a read that succeeds with no layers also lands
      // here. Both arguments start as null and 0, so they are defined even if the read set
      // neither.
      StackNamesFree(names, count);
      return -1;
    }
    // The first name is copied into the string before the list that owns it is freed.
    layer = names[0];
    StackNamesFree(names, count);
  }
  int32_t record1[kLayerRecordWords];
  double record3[6];
  // Of the three records just the second goes back to the caller, and grid_compression reads its
  // storage flag. The other two are dropped.
  return CellLyrOpen(layer.c_str(), "VALUE", 1, 1, record1, record2, record3);
}

}  // namespace

int32_t grid_size(const char* path, int32_t* rows, int32_t* columns) {
  double box[4], cell[2];
  if (!grid_extent(path, box, cell)) return -1;
  // Adding 0.5 before the cast rounds to the nearest cell: an extent of 299.99 at cell size 30
  // gives 9.9997, then 10.4997, then 10 rows. Without it the cast would cut this to 9.
  const double r = (box[3] - box[1]) / cell[1] + 0.5, c = (box[2] - box[0]) / cell[0] + 0.5;
  // Written as a negated test so that a NaN, for which every comparison is false, is refused along
  // with values out of range.
  if (!(r >= 0 && r < 2147483648.0 && c >= 0 && c < 2147483648.0)) return -1;
  *rows = static_cast<int32_t>(r);
  *columns = static_cast<int32_t>(c);
  return 1;
}
// The box runs along the outer edges of the cells, but a transform gives the centre of the
// upper-left one, hence the half cells. A box from 0, 0 to 300, 300 with cells of 30 gives C = 15
// and F = 285.
int32_t grid_transform(const char* path, ImageTransform* t) {
  double box[4], cell[2];
  if (!grid_extent(path, box, cell)) return -1;
  *t = ImageTransform{cell[0], 0, 0, -cell[1], box[0] + cell[0] / 2, box[3] - cell[1] / 2};
  return 1;
}
// A path that is not a stack counts as one band without being opened. For a stack the count is
// written only after it is known not to be negative.
int32_t grid_nbands(const char* path, int32_t* bands) {
  if (!path) return -1;
  if (GenStackExists(path) > 0) {
    const int32_t n = GenStackNLayers(path);
    if (n < 0) return -1;
    *bands = n;
    return 1;
  }
  *bands = 1;
  return 1;
}
int32_t grid_compression(const char* path, std::string& name) {
  std::string layer;
  int32_t record2[kLayerRecordWords] = {};
  const int32_t h = open_layer(path, layer, record2);
  if (h < 0) return -1;
  // The flag tested next is in the local record filled at opening, so the layer can be closed
  // before either return.
  CellLyrClose(h);
  if (record2[kStoragePlain] != 0) return 0;
  name = "RUN LENGTH";
  return 1;
}
int32_t grid_statistics(const char* path, ImageStatistics* s) {
  std::string layer;
  int32_t record2[kLayerRecordWords] = {};
  const int32_t h = open_layer(path, layer, record2);
  if (h < 0) return -1;
  // The statistics are fetched by layer name, not by handle, so the opening serves to check the
  // path and to resolve a stack to its first layer.
  CellLyrClose(h);
  // The values are gathered in a local, so a failed read leaves the caller's statistics unchanged.
  ImageStatistics got;
  if (StaGet(layer.c_str(), &got.minimum, &got.maximum, &got.mean, &got.stddev) < 0) return -1;
  *s = got;
  return 1;
}
int32_t grid_depth(const char* path, int32_t* bits) {
  std::string layer;
  int32_t record2[kLayerRecordWords] = {};
  const int32_t h = open_layer(path, layer, record2);
  if (h < 0) return -1;
  // 8-bit access is requested where the layer allows it, and the depth then in force is the
  // answer; anything else is reported as 32. Both calls need the handle, so the close comes last.
  if (CellLyr8BitAccessOK(h)) CellLyrSetAccessDepth(h, 8);
  *bits = CellLyrAccessDepth(h) == 8 ? 8 : 32;
  CellLyrClose(h);
  return 1;
}

// ---- BIL, BIP, BSQ -------------------------------------------------------------------------

namespace {
bool bil_header(const char* path, BilHeader& h) {
  // The fields are initialised before the read, so they do not hold stray values when the path is
  // null or the header leaves some unset.
  bil_header_init(&h);
  return path && read_hdr_file(path, &h) > 0;
}
}  // namespace

int32_t bil_size(const char* path, int32_t* rows, int32_t* columns) {
  BilHeader h;
  if (!bil_header(path, h)) {
    say("Unable to read Standard header");
    return -1;
  }
  *rows = h.rows;
  *columns = h.columns;
  return 1;
}
int32_t bil_nbands(const char* path, int32_t* bands) {
  BilHeader h;
  if (!bil_header(path, h)) {
    say("Unable to read Standard header");
    return -1;
  }
  *bands = h.bands;
  return 1;
}
int32_t bil_depth(const char* path, int32_t* bits) {
  BilHeader h;
  if (!bil_header(path, h)) return -1;
  *bits = h.bits;
  return 1;
}
// Failure and absence are both 0: a null path or an unreadable colour file is an image without a
// colour map. The colours and their range are read and dropped.
int32_t bil_colormap(const char* path) {
  RgbTable colours;
  int32_t lowest = 0, highest = 0;
  return path && bil_read_colormap(path, &colours, &lowest, &highest) > 0 ? 1 : 0;
}
int32_t bil_statistics(const char* path, ImageStatistics* s) {
  // The braces zero every field, so band 1 counts as absent unless the reader marks it. The arrays
  // are indexed by band number, with band 1 at index 1.
  BandStatistics b{};
  // Band 1 must have a line: nothing else is given as its statistics.
  if (!path || bil_read_stats(path, &b) < 0 || !b.present[1]) return 0;
  s->minimum = b.minimum[1];
  s->maximum = b.maximum[1];
  s->mean = b.mean[1];
  s->stddev = b.stddev[1];
  return 1;
}
int32_t bil_georef(const char* path, ImageTransform* t) {
  BilHeader h;
  if (!bil_header(path, h)) {
    say("Unable to read ascii image header");
    return -1;
  }
  // A header can be read and yet hold no position. That is refused without a message, unlike an
  // unreadable header.
  if (!h.georeferenced) return -1;
  *t = ImageTransform{h.xdim, 0, 0, -static_cast<double>(h.ydim), h.ulx, h.uly};
  return 1;
}

// ---- JFIF ----------------------------------------------------------------------------------

namespace {
// The header last read, the path it belongs to and the file it was read from (a file replaced
// under the same name is read again).
struct JfifMemory {
  // An empty path means that nothing is held. There is room for one header, so a question about
  // another image replaces it.
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {};
  JpegHeader header;
};
JfifMemory& jfif_memory() {
  static JfifMemory m;
  return m;
}
// The pointer leads into the shared memory and its contents change when another file is read, so
// callers copy the field they need at once.
const JpegHeader* jfif_header(const char* path) {
  JfifMemory& m = jfif_memory();
  struct stat st;
  // The file is examined on every call, so one that has been deleted gives null even while its
  // header is still held.
  if (!path || ::stat(path, &st) != 0) return nullptr;
  // All five marks must agree. Comparing nanoseconds catches a file rewritten at the same size
  // within one second, where the file system records times that finely.
  if (!m.path.empty() && m.path == path && m.device == st.st_dev && m.inode == st.st_ino && m.size == st.st_size &&
      m.modified.tv_sec == st.st_mtim.tv_sec && m.modified.tv_nsec == st.st_mtim.tv_nsec)
    return &m.header;
  std::FILE* f = raster_fopen(path, "rb");
  if (!f) return nullptr;
  JpegHeader h;
  const bool ok = jfif_read_header(f, &h) >= 0;
  std::fclose(f);
  // The old entry is dropped before the outcome is tested, so a failed read leaves the memory
  // empty.
  m.path.clear();
  if (!ok) return nullptr;
  // The marks stored are those taken before the file was opened. If it was replaced in between,
  // they will not match next time and the header is read again.
  m = JfifMemory{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, h};
  return &m.header;
}
}  // namespace

// There is no colour map in either case, but the header must be readable for the answer to be 0.
// The compression answer below does not look at the file.
int32_t jfif_colormap(const char* path) { return jfif_header(path) ? 0 : -1; }
int32_t jfif_compression(const char*, std::string& name) {
  name = "JPEG compression";
  return 1;
}
int32_t jfif_depth(const char* path, int32_t* bits) {
  const JpegHeader* h = jfif_header(path);
  if (!h) return -1;
  *bits = h->precision;
  return 0;
}
int32_t jfif_nbands(const char* path, int32_t* bands) {
  const JpegHeader* h = jfif_header(path);
  if (!h) return -1;
  *bands = h->components;
  return 0;
}
int32_t jfif_size(const char* path, int32_t* rows, int32_t* columns) {
  const JpegHeader* h = jfif_header(path);
  if (!h) return -1;
  *rows = h->height;
  *columns = h->width;
  return 0;
}

}  // namespace imginf_answers
