// The grid writer: rows from the top down into a tiled GeoTIFF under a temporary name, moved
// into place when the bottom row is in.
#include "mogridio/gwrite.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "internal.h"
#include "mobase/exit.h"
#include "mogridio/grid.h"

using namespace mogridio_impl;

namespace {

// Statistics over the data cells, accumulated row by row (Welford's running mean).
struct Stats {
  int64_t count = 0;
  double min = 0.0, max = 0.0, mean = 0.0, m2 = 0.0;
  void add(double v) {
    if (count == 0) min = max = v;
    if (v < min) min = v;
    if (v > max) max = v;
    ++count;
    double d = v - mean;
    mean += d / static_cast<double>(count);
    m2 += d * (v - mean);
  }
};

struct Writer {
  pid_t owner = getpid();  // a forked child never touches its parent's grids
  std::string path;       // final place
  std::string temp;       // temporary directory being built
  TIFF* tif = nullptr;
  GridHeader hdr;
  uint32_t tile_w = 0, tile_h = 0;
  int32_t next_row = 1;   // row expected next (1 = top)
  std::vector<uint32_t> strip;  // tile_h rows of tiles_across x tile_w cells
  std::vector<uint32_t> tile;
  Stats stats;
  bool exact = false;     // kGridEmptyInt / kGridEmptyFloat are data (ggrexaC)
  bool failed = false;
  ~Writer();
};

// Writer block: the grids being written, by handle - 1.
struct WriterBlock {
  std::vector<std::unique_ptr<Writer>> open;
  bool hooked = false;
};
WriterBlock& writers() {
  static WriterBlock b;
  return b;
}

void discard(Writer& w) {
  if (w.owner != getpid()) return;
  if (w.tif) TIFFClose(w.tif);
  w.tif = nullptr;
  if (!w.temp.empty()) remove_tree(w.temp);
  w.temp.clear();
}

Writer::~Writer() { discard(*this); }

// End hook: grids still being written when the command ends are removed.
void remove_unfinished() {
  for (auto& w : writers().open)
    if (w) discard(*w);
  writers().open.clear();
}

Writer* find(int32_t handle) {
  auto& open = writers().open;
  if (handle < 1 || static_cast<std::size_t>(handle) > open.size()) return nullptr;
  return open[handle - 1].get();
}

uint32_t round16(uint64_t n) { return static_cast<uint32_t>((n + 15) / 16 * 16); }

uint32_t nodata_bits(const GridHeader& h) {
  uint32_t bits;
  if (h.type == kGridInteger) {
    int32_t v = static_cast<int32_t>(h.nodata);
    std::memcpy(&bits, &v, 4);
  } else {
    float v = static_cast<float>(h.nodata);
    std::memcpy(&bits, &v, 4);
  }
  return bits;
}

// Writes the strip's tiles for the tile row that starts at grid row `top` (0-based).
bool flush_strip(Writer& w, uint32_t top) {
  uint32_t across = (static_cast<uint32_t>(w.hdr.ncols) + w.tile_w - 1) / w.tile_w;
  uint32_t stride = across * w.tile_w;
  tmsize_t bytes = static_cast<tmsize_t>(w.tile_w) * w.tile_h * 4;
  for (uint32_t t = 0; t < across; ++t) {
    for (uint32_t r = 0; r < w.tile_h; ++r)
      std::memcpy(&w.tile[static_cast<std::size_t>(r) * w.tile_w],
                  &w.strip[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(t) * w.tile_w],
                  static_cast<std::size_t>(w.tile_w) * 4);
    ttile_t index = TIFFComputeTile(w.tif, t * w.tile_w, top, 0, 0);
    if (TIFFWriteEncodedTile(w.tif, index, w.tile.data(), bytes) != bytes) return false;
  }
  std::fill(w.strip.begin(), w.strip.end(), nodata_bits(w.hdr));
  return true;
}

bool open_cells(Writer& w) {
  const GridHeader& h = w.hdr;
  uint64_t cells = static_cast<uint64_t>(h.nrows) * static_cast<uint64_t>(h.ncols);
  const char* mode = cells * 4 > (uint64_t{3} << 30) ? "w8l" : "wl";
  w.tif = open_tiff(w.temp + "/" + kCellsFile, mode);
  if (!w.tif) return false;
  // Tiles of up to 256 x 256 cells; the strip of one tile row is kept under 64 MB.
  w.tile_w = std::min<uint32_t>(256, round16(static_cast<uint64_t>(h.ncols)));
  w.tile_h = std::min<uint32_t>(256, round16(static_cast<uint64_t>(h.nrows)));
  uint64_t across = (static_cast<uint64_t>(h.ncols) + w.tile_w - 1) / w.tile_w;
  while (w.tile_h > 16 && across * w.tile_w * w.tile_h * 4 > (uint64_t{64} << 20)) w.tile_h -= 16;
  TIFF* t = w.tif;
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(h.ncols)) &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h.nrows)) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1) &&
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
                         h.type == kGridInteger ? SAMPLEFORMAT_INT : SAMPLEFORMAT_IEEEFP) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_TILEWIDTH, w.tile_w) && TIFFSetField(t, TIFFTAG_TILELENGTH, w.tile_h);
  if (ok && TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE))
    ok = TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
         TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);  // fast: grids are written once, row by row
  ok = ok && set_geo_tags(t, h);
  if (!ok) return false;
  w.strip.assign(across * w.tile_w * w.tile_h, nodata_bits(h));
  w.tile.assign(static_cast<std::size_t>(w.tile_w) * w.tile_h, 0);
  return true;
}

// Moves the finished temporary directory to the grid's name, replacing an old grid only now.
bool move_into_place(Writer& w) {
  mode_t mask = umask(0);
  umask(mask);
  if (chmod(w.temp.c_str(), 0777 & ~mask) != 0) return false;
  struct stat st;
  if (lstat(w.path.c_str(), &st) != 0) {
    if (rename(w.temp.c_str(), w.path.c_str()) != 0) return false;
    w.temp.clear();
    return true;
  }
  if (!is_grid(w.path)) return false;  // something else took the name meanwhile
  // Swap the new grid and the old one in one step, then remove the old one.
  if (renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.path.c_str(), RENAME_EXCHANGE) == 0) {
    remove_tree(w.temp);
    w.temp.clear();
    return true;
  }
  // File systems without the exchange: move the old grid aside, the new one in, then remove
  // the old one (put back if the new one cannot be moved in).
  std::string dir, base;
  split_path(w.path, dir, base);
  std::string aside = dir + "/." + base + ".oldXXXXXX";
  if (!mkdtemp(aside.data())) return false;
  if (rename(w.path.c_str(), aside.c_str()) != 0) {
    rmdir(aside.c_str());
    return false;
  }
  if (rename(w.temp.c_str(), w.path.c_str()) != 0) {
    rename(aside.c_str(), w.path.c_str());
    return false;
  }
  w.temp.clear();
  remove_tree(aside);
  return true;
}

int32_t create(int32_t* handle, const char* name, int32_t type, const double box[4],
               double cellwidth, double cellheight) {
  ginitC();
  std::string path;
  if (!grid_path(name, path)) return -1;
  if (type != kGridInteger && type != kGridFloat) return -1;
  for (double v : {box[0], box[1], box[2], box[3], cellwidth, cellheight})
    if (!std::isfinite(v)) return -1;
  if (!(cellwidth > 0) || !(cellheight > 0) || !(box[0] < box[2]) || !(box[1] < box[3])) return -1;
  double cols = std::round((box[2] - box[0]) / cellwidth);
  double rows = std::round((box[3] - box[1]) / cellheight);
  if (!(cols <= 2147483647.0) || !(rows <= 2147483647.0)) return -1;

  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !is_grid(path)) return -2;
  auto& block = writers();
  for (auto& o : block.open)
    if (o && o->path == path) return -2;

  auto w = std::make_unique<Writer>();
  w->path = path;
  GridHeader& h = w->hdr;
  h.type = type;
  h.ncols = std::max(1, static_cast<int32_t>(cols));
  h.nrows = std::max(1, static_cast<int32_t>(rows));
  for (int i = 0; i < 4; ++i) h.box[i] = box[i];
  h.cell[0] = cellwidth;
  h.cell[1] = cellheight;
  h.nodata = type == kGridInteger ? static_cast<double>(kGridNodataInt) : static_cast<double>(MISSINGFLOAT);

  std::string dir, base;
  split_path(path, dir, base);
  std::string temp = dir + "/." + base + ".tmpXXXXXX";
  if (!mkdtemp(temp.data())) return -3;
  w->temp = temp;
  if (!block.hooked) {
    BASE_AtExit(remove_unfinished);
    block.hooked = true;
  }
  if (!open_cells(*w)) {
    discard(*w);
    return -3;
  }
  std::size_t slot = 0;
  while (slot < block.open.size() && block.open[slot]) ++slot;
  if (slot == block.open.size()) block.open.emplace_back();
  block.open[slot] = std::move(w);
  *handle = static_cast<int32_t>(slot + 1);
  return 0;
}

}  // namespace

int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                double cellsize) {
  return ggrcrtC(handle, name, type, box, cellsize, cellsize);
}

int32_t ggrcrtC(int32_t* handle, const char* name, int32_t type, const double box[4],
                double cellwidth, double cellheight) {
  if (!handle || !box) return -1;
  *handle = -1;
  try {
    return create(handle, name, type, box, cellwidth, cellheight);
  } catch (const std::bad_alloc&) {
    return -3;  // a grid too wide for the memory of one tile row
  }
}

int32_t ggrwrtC(int32_t handle, int32_t type, int32_t ncols, const void* row, int32_t rownum) {
  Writer* w = find(handle);
  if (!w || !row || type != w->hdr.type || ncols != w->hdr.ncols || rownum != w->next_row ||
      rownum > w->hdr.nrows)
    return -1;
  if (w->failed) return -3;
  uint32_t across = (static_cast<uint32_t>(ncols) + w->tile_w - 1) / w->tile_w;
  uint32_t r0 = static_cast<uint32_t>(rownum - 1);
  uint32_t* out = &w->strip[static_cast<std::size_t>(r0 % w->tile_h) * across * w->tile_w];
  if (type == kGridInteger) {
    const int32_t* in = static_cast<const int32_t*>(row);
    for (int32_t i = 0; i < ncols; ++i) {
      int32_t v = in[i];
      if ((v == kGridEmptyInt && !w->exact) || v == kGridNodataInt) {
        v = kGridNodataInt;
      } else {
        w->stats.add(v);
      }
      std::memcpy(&out[i], &v, 4);
    }
  } else {
    const float* in = static_cast<const float*>(row);
    for (int32_t i = 0; i < ncols; ++i) {
      float v = in[i];
      if ((v == kGridEmptyFloat && !w->exact) || v == MISSINGFLOAT || !std::isfinite(v)) {
        v = MISSINGFLOAT;
      } else {
        w->stats.add(v);
      }
      std::memcpy(&out[i], &v, 4);
    }
  }
  ++w->next_row;
  if (rownum == w->hdr.nrows || (r0 + 1) % w->tile_h == 0) {
    if (!flush_strip(*w, r0 - r0 % w->tile_h)) {
      w->failed = true;
      return -3;
    }
  }
  return 0;
}

int32_t ggrexaC(int32_t handle) {
  Writer* w = find(handle);
  if (!w) return -1;
  w->exact = true;
  return 0;
}

int32_t gclsvtC(int32_t handle, int32_t feature_count) {
  Writer* w = find(handle);
  if (!w) return -1;
  int32_t status = 0;
  if (w->failed || w->next_row <= w->hdr.nrows) {
    status = -2;
  } else {
    GridHeader& h = w->hdr;
    h.features = std::max(0, feature_count);
    h.count = w->stats.count;
    if (h.count > 0) {
      h.min = w->stats.min;
      h.max = w->stats.max;
      h.mean = w->stats.mean;
      h.stdv = std::sqrt(w->stats.m2 / static_cast<double>(h.count));
    }
    bool ok = TIFFFlush(w->tif) != 0;
    TIFFClose(w->tif);
    w->tif = nullptr;
    ok = ok && header_valid(h) && write_header(w->temp + "/" + kHeaderFile, h);
    if (!ok || !move_into_place(*w)) status = -3;
  }
  discard(*w);
  writers().open[handle - 1].reset();
  return status;
}
