// The read side: cell layers read through the process's window, resampled by cell centre.
#include "mogridio/gread.h"

#include <strings.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "internal.h"
#include "mobase/fault.h"
#include "mobase/intr.h"
#include "mogridio/grid.h"

using namespace mogridio_impl;

namespace {

constexpr std::size_t kMaxLayers = 256;
constexpr uint64_t kMaxTileBytes = uint64_t{64} << 20;

// One tile row of decoded tiles, each decoded when a row first needs it.
struct TileRow {
  int64_t index = -1;
  std::vector<std::vector<uint32_t>> tiles;
  std::vector<uint8_t> ready;  // per tile: decoded for this tile row
};

struct Layer {
  GridHeader hdr;
  std::string file;  // the cells file, as the user named the grid
  TIFF* tif = nullptr;
  uint32_t tile_w = 0, tile_h = 0, across = 0;
  bool compressed = false;  // the cells file's tiles are compressed
  int32_t depth = 32;       // the depth the layer is read at (8 or 32)
  std::array<TileRow, 2> cache;   // the two tile rows used last
  int32_t last_cache = 0;
  uint64_t map_generation = 0;    // window the column map was made for
  std::vector<int64_t> col_cell;  // per window column: grid column, or -1 outside the grid
  ~Layer() {
    if (tif) libtiff().TIFFClose(tif);
  }
};

// Window block: the access window shared by every layer.
struct WindowBlock {
  bool set = false;
  double box[4] = {0, 0, 0, 0};
  double cell[2] = {0, 0};
  int32_t rows = 0, cols = 0;
  uint64_t generation = 0;
};

// Reader block: the open layers, by handle - 1, and the window.
struct ReaderBlock {
  std::vector<std::unique_ptr<Layer>> open;
  WindowBlock window;
};
ReaderBlock& readers() {
  static ReaderBlock b;
  return b;
}

Layer* find(int32_t handle) {
  auto& open = readers().open;
  if (handle < 1 || static_cast<std::size_t>(handle) > open.size()) return nullptr;
  return open[handle - 1].get();
}

int32_t header_of(const char* layer, GridHeader& h) {
  std::string path;
  if (!grid_path(layer, path)) return -1;
  return read_header(path, h);
}

// The kind of cell a TIFF holds, for messages ("16-bit unsigned integers").
std::string cell_kind(uint16_t bits, uint16_t format) {
  const char* kind = format == SAMPLEFORMAT_IEEEFP ? "floating-point numbers"
                     : format == SAMPLEFORMAT_INT  ? "integers"
                                                   : "unsigned integers";
  return std::to_string(bits) + "-bit " + kind;
}

// Checks that the cells file is a tiled TIFF of the header's size and type; else sets the cause
// (what is wrong in the file) and gives false.
bool cells_match(TIFF* tif, Layer& l, const std::string& file) {
  uint32_t width = 0, length = 0, tw = 0, th = 0;
  uint16_t bits = 0, samples = 0, format = 0, planar = 0;
  auto wrong = [&](const std::string& what) {
    set_cause(file + " " + what);
    return false;
  };
  if (!libtiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !libtiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length))
    return wrong("gives no image size");
  libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const GridHeader& h = l.hdr;
  if (width != static_cast<uint32_t>(h.ncols) || length != static_cast<uint32_t>(h.nrows))
    return wrong("is " + std::to_string(width) + " x " + std::to_string(length) + " cells, the header says " +
                 std::to_string(h.ncols) + " x " + std::to_string(h.nrows));
  if (samples != 1) return wrong("has " + std::to_string(samples) + " bands; a grid has one");
  const uint16_t want = h.type == kGridInteger ? SAMPLEFORMAT_INT : SAMPLEFORMAT_IEEEFP;
  if (bits != 32 || format != want)
    return wrong("holds " + cell_kind(bits, format) + ", the header says " + cell_kind(32, want));
  if (planar != PLANARCONFIG_CONTIG) return wrong("keeps its samples in separate planes");
  if (!libtiff().TIFFIsTiled(tif)) return wrong("is not a tiled TIFF");
  if (!libtiff().TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !libtiff().TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 || th == 0)
    return wrong("gives no tile size");
  uint64_t bytes = uint64_t{tw} * th * 4;
  if (bytes > kMaxTileBytes || static_cast<uint64_t>(libtiff().TIFFTileSize64(tif)) != bytes)
    return wrong("has tiles of " + std::to_string(tw) + " x " + std::to_string(th) + " cells, larger than a grid's");
  uint64_t across = (uint64_t{width} + tw - 1) / tw, down = (uint64_t{length} + th - 1) / th;
  if (libtiff().TIFFNumberOfTiles(tif) != across * down)
    return wrong("has " + std::to_string(libtiff().TIFFNumberOfTiles(tif)) + " tiles where its size needs " +
                 std::to_string(across * down));
  uint16_t compression = COMPRESSION_NONE;
  libtiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  l.compressed = compression != COMPRESSION_NONE;
  l.tile_w = tw;
  l.tile_h = th;
  l.across = static_cast<uint32_t>(across);
  return true;
}

// The decoded tile of tile row `trow`, tile column `tcol`; null on a read error.
const uint32_t* tile_of(Layer& l, int64_t trow, uint32_t tcol) {
  TileRow* slot = nullptr;
  for (int i = 0; i < 2; ++i)
    if (l.cache[i].index == trow) {
      slot = &l.cache[i];
      l.last_cache = i;
    }
  if (!slot) {
    // The slot's tile buffers stay for the new tile row; only their contents go.
    l.last_cache = 1 - l.last_cache;
    slot = &l.cache[l.last_cache];
    slot->index = trow;
    slot->tiles.resize(l.across);
    slot->ready.assign(l.across, 0);
  }
  std::vector<uint32_t>& t = slot->tiles[tcol];
  if (!slot->ready[tcol]) {
    tmsize_t bytes = static_cast<tmsize_t>(l.tile_w) * l.tile_h * 4;
    fault_alloc();
    t.resize(static_cast<std::size_t>(l.tile_w) * l.tile_h);
    ttile_t index = libtiff().TIFFComputeTile(l.tif, tcol * l.tile_w, static_cast<uint32_t>(trow) * l.tile_h, 0, 0);
    if (libtiff().TIFFReadEncodedTile(l.tif, index, t.data(), bytes) != bytes) {
      const std::string& m = tiff_message();
      set_cause(l.file + ": tile " + std::to_string(index) + " cannot be read" + (m.empty() ? std::string() : " (" + m + ")"));
      return nullptr;
    }
    slot->ready[tcol] = 1;
  }
  return t.data();
}

void make_column_map(Layer& l, const WindowBlock& w) {
  l.col_cell.resize(static_cast<std::size_t>(w.cols));
  for (int32_t c = 0; c < w.cols; ++c) {
    double x = w.box[0] + (c + 0.5) * w.cell[0];
    double g = std::floor((x - l.hdr.box[0]) / l.hdr.cell[0]);
    l.col_cell[c] = g >= 0 && g < l.hdr.ncols ? static_cast<int64_t>(g) : -1;
  }
  l.map_generation = w.generation;
}

}  // namespace

void GridIOInit() {}

int32_t ParseEvalueExp(const char* name, char* layer, int32_t layer_cap, char* spec,
                       int32_t spec_cap) {
  if (!name || !layer || !spec) return -1;
  std::size_t n = std::strlen(name);
  while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) --n;
  if (n == 0 || n + 1 > static_cast<std::size_t>(std::max(layer_cap, 0)) || spec_cap < 6) return -1;
  std::memmove(layer, name, n);
  layer[n] = '\0';
  std::memcpy(spec, "VALUE", 6);
  return 0;
}

int32_t CellLyrExists(const char* layer) { return gexistC(layer) > 0 ? 1 : -1; }

namespace {

int32_t open_layer(const char* layer, const char* spec, int32_t mode, int32_t* type, double box[4],
                   double cellsize[2]) {
  if (!type || !box || !cellsize || mode != 1) return -1;
  if (spec && *spec && strcasecmp(spec, "VALUE") != 0) return -1;
  std::string path;
  if (!grid_path(layer, path)) return -1;
  auto l = std::make_unique<Layer>();
  int32_t st = read_header(path, l->hdr);
  if (st != 0) return st;
  auto& open = readers().open;
  std::size_t slot = 0;
  while (slot < open.size() && open[slot]) ++slot;
  if (slot >= kMaxLayers) return -4;
  l->file = path + "/" + kCellsFile;
  // A FIFO or a device under the cells file's name is refused before the TIFF library opens it.
  int fd = open_regular(l->file);
  if (fd < 0) return -3;
  ::close(fd);
  l->tif = open_tiff(l->file, "r");
  if (!l->tif) {
    const std::string& m = tiff_message();
    set_cause(l->file + " is not a readable TIFF file" + (m.empty() ? std::string() : " (" + m + ")"));
    return -3;
  }
  if (!cells_match(l->tif, *l, l->file)) return -3;
  *type = l->hdr.type;
  std::memcpy(box, l->hdr.box, sizeof l->hdr.box);
  std::memcpy(cellsize, l->hdr.cell, sizeof l->hdr.cell);
  if (slot == open.size()) open.emplace_back();
  open[slot] = std::move(l);
  return static_cast<int32_t>(slot + 1);
}

int32_t read_row(int32_t handle, int32_t row, void* buffer);

}  // namespace

int32_t CellLyrOpen(const char* layer, const char* spec, int32_t mode, int32_t /*access*/,
                    int32_t* type, double box[4], double cellsize[2]) {
  try {
    return open_layer(layer, spec, mode, type, box, cellsize);
  } catch (const std::bad_alloc&) {
    return -3;
  }
}

int32_t GetWindowRow(int32_t handle, int32_t row, void* buffer) {
  try {
    return read_row(handle, row, buffer);
  } catch (const std::bad_alloc&) {
    return -3;  // a window too wide, or a tile row too wide, for the memory
  }
}

int32_t BndCellRead(const char* layer, double window[4]) {
  if (!window) return -1;
  GridHeader h;
  int32_t st = header_of(layer, h);
  if (st != 0) return st;
  std::memcpy(window, h.box, sizeof h.box);
  return 0;
}

int32_t WindowSet(const double window[4], const double cellsize[2], double box_out[4]) {
  if (!window || !cellsize || !box_out) return -1;
  for (double v : {window[0], window[1], window[2], window[3], cellsize[0], cellsize[1]})
    if (!std::isfinite(v)) return -1;
  if (!(window[0] < window[2]) || !(window[1] < window[3]) || !(cellsize[0] > 0) || !(cellsize[1] > 0))
    return -1;
  double cols = std::max(1.0, std::round((window[2] - window[0]) / cellsize[0]));
  double rows = std::max(1.0, std::round((window[3] - window[1]) / cellsize[1]));
  if (!(cols <= 2147483647.0) || !(rows <= 2147483647.0)) return -1;
  WindowBlock& w = readers().window;
  w.set = true;
  w.cell[0] = cellsize[0];
  w.cell[1] = cellsize[1];
  w.cols = static_cast<int32_t>(cols);
  w.rows = static_cast<int32_t>(rows);
  double xmin = window[0], ymax = window[3];
  w.box[0] = xmin;
  w.box[1] = ymax - w.rows * w.cell[1];
  w.box[2] = xmin + w.cols * w.cell[0];
  w.box[3] = ymax;
  ++w.generation;
  std::memcpy(box_out, w.box, sizeof w.box);
  return 0;
}

int32_t WindowRows() { return readers().window.set ? readers().window.rows : 0; }
int32_t WindowCols() { return readers().window.set ? readers().window.cols : 0; }

namespace {

int32_t read_row(int32_t handle, int32_t row, void* buffer) {
  BASE_CheckInterrupt();
  Layer* l = find(handle);
  const WindowBlock& w = readers().window;
  if (!l || !buffer || !w.set || row < 0 || row >= w.rows) return -1;
  if (l->map_generation != w.generation) make_column_map(*l, w);
  const bool integer = l->hdr.type == kGridInteger;
  uint32_t nodata;
  if (integer) {
    std::memcpy(&nodata, &kGridNodataInt, 4);
  } else {
    std::memcpy(&nodata, &MISSINGFLOAT, 4);
  }
  uint32_t* out = static_cast<uint32_t*>(buffer);
  double y = w.box[3] - (row + 0.5) * w.cell[1];
  double g = std::floor((l->hdr.box[3] - y) / l->hdr.cell[1]);
  if (!(g >= 0 && g < l->hdr.nrows)) {
    std::fill(out, out + w.cols, nodata);
    return 0;
  }
  int64_t grow = static_cast<int64_t>(g);
  int64_t trow = grow / l->tile_h;
  std::size_t in_row = static_cast<std::size_t>(grow % l->tile_h) * l->tile_w;
  // The stored NODATA as a cell value of the layer's type (a float grid's NODATA is no int32).
  const int32_t stored_int = integer ? static_cast<int32_t>(l->hdr.nodata) : 0;
  const float stored_float = static_cast<float>(l->hdr.nodata);
  // Grid columns first .. first + tile_w - 1 are those of tile `t`: neighbouring cells mostly
  // share a tile, so the tile changes only when a column leaves that range.
  int64_t first = 0, last = -1;
  const uint32_t* t = nullptr;
  for (int32_t c = 0; c < w.cols; ++c) {
    int64_t gc = l->col_cell[c];
    if (gc < 0) {
      out[c] = nodata;
      continue;
    }
    if (gc < first || gc > last) {
      const int64_t tcol = gc / l->tile_w;
      first = tcol * l->tile_w;
      last = first + l->tile_w - 1;
      t = tile_of(*l, trow, static_cast<uint32_t>(tcol));
      if (!t) return -3;
      // Rows are mostly read in order: fetch this tile's part of the next row ahead.
      if (grow % l->tile_h + 1 < l->tile_h)
        for (uint32_t k = 0; k < l->tile_w; k += 16) __builtin_prefetch(t + in_row + l->tile_w + k);
    }
    // The run of window columns from c that take consecutive cells of this tile, at once.
    const uint32_t* src = t + in_row + static_cast<std::size_t>(gc - first);
    int32_t end = c + 1;
    while (end < w.cols && gc + (end - c) <= last && l->col_cell[end] == gc + (end - c)) ++end;
    const int32_t count = end - c;
    if (integer) {
      for (int32_t i = 0; i < count; ++i) {
        uint32_t bits = src[i];
        int32_t v;
        std::memcpy(&v, &bits, 4);
        out[c + i] = v == stored_int ? nodata : bits;
      }
    } else {
      for (int32_t i = 0; i < count; ++i) {
        uint32_t bits = src[i];
        float v;
        std::memcpy(&v, &bits, 4);
        out[c + i] = v == stored_float || std::isnan(v) ? nodata : bits;
      }
    }
    c = end - 1;
  }
  return 0;
}

}  // namespace

int32_t CellLyrClose(int32_t handle) {
  if (!find(handle)) return -1;
  readers().open[handle - 1].reset();
  return 0;
}

int32_t StaGetDbl(const char* layer, double* minimum, double* maximum, double* mean, double* stdv) {
  GridHeader h;
  int32_t st = header_of(layer, h);
  if (st != 0) return st;
  bool none = h.count == 0;
  if (minimum) *minimum = none ? 0.0 : h.min;
  if (maximum) *maximum = none ? 0.0 : h.max;
  if (mean) *mean = none ? 0.0 : h.mean;
  if (stdv) *stdv = none ? 0.0 : h.stdv;
  return none ? -2 : 0;
}

int32_t StaGetCount(const char* layer, int64_t* data, int64_t* cells) {
  GridHeader h;
  int32_t st = header_of(layer, h);
  if (st != 0) return st;
  if (data) *data = h.count;
  if (cells) *cells = static_cast<int64_t>(h.nrows) * h.ncols;
  return 0;
}

int32_t StaGetMinmaxDbl(const char* layer, double* minimum, double* maximum) {
  return StaGetDbl(layer, minimum, maximum, nullptr, nullptr);
}

namespace mogridio_impl {

bool layer_facts(int32_t handle, LayerFacts& facts) {
  const Layer* l = find(handle);
  if (!l) return false;
  facts.hdr = l->hdr;
  facts.tile_w = l->tile_w;
  facts.tile_h = l->tile_h;
  facts.across = l->across;
  facts.down = l->tile_h ? static_cast<uint32_t>((static_cast<uint64_t>(l->hdr.nrows) + l->tile_h - 1) / l->tile_h) : 0;
  facts.compressed = l->compressed;
  facts.depth = l->depth;
  return true;
}

bool set_layer_depth(int32_t handle, int32_t depth) {
  Layer* l = find(handle);
  if (!l) return false;
  l->depth = depth;
  return true;
}

}  // namespace mogridio_impl
