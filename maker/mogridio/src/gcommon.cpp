// Grid names, the header file and the cells file's TIFF set-up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <algorithm>
#include <vector>

#include <geotiff/geokeys.h>
#include <geotiff/geovalues.h>
#include <geotiff/xtiffio.h>

#include "base/path.h"
#include "internal.h"
#include "mobase/wsnames.h"
#include "mobase/fault.h"
#include "mobase/mes.h"
#include "mogridio/grid.h"

// Turns grid names as typed into directory paths, finds, names, checks, reads and writes a grid's
// fixed-size header, and opens TIFF files and tags them with the grid's position and NODATA value.
// Reading goes from is_grid to header_file, which picks the naming convention in use, then through
// read_header, whose values must pass header_problem before the caller sees them. Several failures
// leave their reason through set_cause, while libtiff's diagnostics go into a per-thread text that
// open_tiff clears and tiff_message hands out. The private tags must be registered before a TIFF
// is opened, so open_tiff does that itself.
static_assert(std::endian::native == std::endian::little, "headers are written in host order");

namespace mogridio_impl {

// Trims trailing blanks, then trailing slashes, and lower-cases the last component only:
// "/Data/Roads/ " becomes "/Data/roads". On false, path keeps its former value.
bool grid_path(const char* name, std::string& path) {
  if (!name) return false;
  std::string s(name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // The length is measured after trimming, so padding from a fixed-length string does not count
  // against the limit. The root directory is no grid.
  if (s.empty() || s.size() > static_cast<std::size_t>(kMaxNameLength) || s == "/") return false;
  std::size_t slash = s.rfind('/');
  std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::string base = s.substr(from);
  // "." and ".." would name an existing directory rather than a grid in it.
  if (base.empty() || base == "." || base == ".." ||
      base.size() > static_cast<std::size_t>(kMaxComponentLength))
    return false;
  // The directories above keep their case, since they may have been made by other means. The cast
  // matters because tolower is undefined for a negative char.
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  path = s.substr(0, from) + base;
  return true;
}

// Gives a directory that can be opened as it stands: "lakes" splits into "." and "lakes", "/lakes"
// into "/" and "lakes", "/w/lakes" into "/w" and "lakes".
void split_path(const std::string& path, std::string& dir, std::string& base) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = path;
  } else {
    // With the slash at position 0 the substring would be empty, so the root is given by name.
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

// Tries the newer names before the older ones, so the newer header wins if both stand there. An
// empty result means that neither was found.
std::string header_file(const std::string& path) {
  struct stat st;
  for (int32_t names : {kNamesNew, kNamesPre}) {
    // Whatever stands under a header's name makes the directory a grid: one that is no
    // regular file is refused when the grid is read, not taken for an absent grid.
    std::string hdr = path + "/" + wsn_file(names, "hdr");
    // lstat looks at the entry itself, so even a link that leads nowhere counts as a header.
    if (lstat(hdr.c_str(), &st) == 0) return hdr;
  }
  return {};
}

// The naming convention comes from the workspace that holds the grid, not from the grid's own
// directory, which may not exist yet.
std::string new_header_name(const std::string& path) {
  std::string dir, base;
  split_path(path, dir, base);
  return wsn_file(wsn_workspace(dir), "hdr");
}

std::string new_projection_name(const std::string& path) {
  std::string dir, base;
  split_path(path, dir, base);
  return wsn_projection_name(wsn_workspace(dir));
}

bool is_grid(const std::string& path) {
  if (!base::is_dir(path)) return false;
  return !header_file(path).empty();
}

void set_cause(const std::string& text) { mescauseC(text.c_str()); }

// Gives a descriptor that the caller must close, or -1 with the cause set.
int open_regular(const std::string& file) {
  const int fd = base::open_regular(file.c_str());
  if (fd >= 0) return fd;
  if (errno == EISDIR || errno == EINVAL) {
    set_cause(file + " is not a regular file");
  } else {
    set_cause(file + ": " + std::strerror(errno));
  }
  return -1;
}

// A path that does not exist counts as removed, since remove_all reports no error for it.
bool remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

namespace {

constexpr char kMagic[4] = {'M', 'G', 'R', 'D'};

template <typename T>
void put(unsigned char* b, int off, T v) {
  // memcpy because a byte buffer need not be aligned for T. The width written is that of T, so
  // callers name the type explicitly.
  std::memcpy(b + off, &v, sizeof v);
}
template <typename T>
T get(const unsigned char* b, int off) {
  T v;
  std::memcpy(&v, b + off, sizeof v);
  return v;
}

}  // namespace

// Gives the first broken rule as a phrase that read_header puts after "it holds", or an empty
// string for a sound header. Finiteness is tested before the comparisons that depend on it.
std::string header_problem(const GridHeader& h) {
  if (h.type != kGridInteger && h.type != kGridFloat) return "an unknown cell type " + std::to_string(h.type);
  if (h.nrows < 1 || h.ncols < 1) return "a size of " + std::to_string(h.ncols) + " x " + std::to_string(h.nrows) + " cells";
  if (h.features < 0) return "a negative feature count";
  for (double v : {h.box[0], h.box[1], h.box[2], h.box[3], h.cell[0], h.cell[1], h.nodata, h.min,
                   h.max, h.mean, h.stdv})
    if (!std::isfinite(v)) return "a value that is not a finite number";
  if (!(h.box[0] < h.box[2]) || !(h.box[1] < h.box[3])) return "an empty extent";
  if (!(h.cell[0] > 0) || !(h.cell[1] > 0)) return "a cell size that is not positive";
  // The product is taken in 64 bits: 50000 x 50000 cells are 2.5e9, more than an int32_t holds.
  if (h.count < 0 || h.count > static_cast<int64_t>(h.nrows) * h.ncols) return "a data-cell count out of range";
  // Without data cells the minimum and maximum carry no meaning, so their order is not tested.
  if (h.count > 0 && !(h.min <= h.max)) return "a minimum above the maximum";
  if (h.type == kGridInteger &&
      (h.nodata != std::trunc(h.nodata) || h.nodata < -2147483648.0 || h.nodata > 2147483647.0))
    return "a NODATA value that is no 32-bit integer";
  // The value must survive a trip through float, because float cells are compared with it in that
  // type: -9999 passes, 0.1 does not.
  if (h.type == kGridFloat && static_cast<double>(static_cast<float>(h.nodata)) != h.nodata)
    return "a NODATA value that is no single-precision number";
  return {};
}

bool header_valid(const GridHeader& h) { return header_problem(h).empty(); }

// Returns 0, -2 when there is no grid, or -3 with the cause set when the header cannot be used. h
// is assigned only on success.
int32_t read_header(const std::string& path, GridHeader& h) {
  if (!is_grid(path)) return -2;
  const std::string file = header_file(path);
  int fd = open_regular(file);
  if (fd < 0) return -3;
  // One byte more than a header, so that a file that is too long shows up as a wrong count instead
  // of passing as a header.
  unsigned char b[kHeaderSize + 1];
  std::size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = ::read(fd, b + got, sizeof b - got);
    // A signal may interrupt the read before any byte arrives; the same read is then tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_cause(file + ": " + std::strerror(errno));
      ::close(fd);
      return -3;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != static_cast<std::size_t>(kHeaderSize)) {  // short, or longer than a header
    struct stat st;
    // got stops at kHeaderSize + 1, so the true length for the message has to come from the file
    // system.
    long long size = ::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : static_cast<long long>(got);
    set_cause(file + " is " + std::to_string(size) + " bytes long; a grid header is " + std::to_string(kHeaderSize));
    return -3;
  }
  if (std::memcmp(b, kMagic, 4) != 0) {
    set_cause(file + " is not a grid header");
    return -3;
  }
  // The version is settled before the fields are read, as the offsets below hold for this layout
  // only.
  if (get<int32_t>(b, 4) != kHeaderVersion) {
    set_cause(file + " is a grid header of format version " + std::to_string(get<int32_t>(b, 4)) +
              "; this system reads version " + std::to_string(kHeaderVersion));
    return -3;
  }
  GridHeader r;
  r.type = get<int32_t>(b, 8);
  r.nrows = get<int32_t>(b, 12);
  r.ncols = get<int32_t>(b, 16);
  r.features = get<int32_t>(b, 20);
  // The four doubles fill bytes 24 to 55, so the cell size follows at 56.
  for (int i = 0; i < 4; ++i) r.box[i] = get<double>(b, 24 + 8 * i);
  r.cell[0] = get<double>(b, 56);
  r.cell[1] = get<double>(b, 64);
  r.nodata = get<double>(b, 72);
  r.count = get<int64_t>(b, 80);
  r.min = get<double>(b, 88);
  r.max = get<double>(b, 96);
  r.mean = get<double>(b, 104);
  r.stdv = get<double>(b, 112);
  std::string problem = header_problem(r);
  if (!problem.empty()) {
    set_cause(file + " is damaged: it holds " + problem);
    return -3;
  }
  h = r;
  return 0;
}

// Uses the same offsets as read_header; the two must change together, along with kHeaderVersion.
// The values are written as given, without a call to header_problem.
bool write_header(const std::string& file, const GridHeader& h) {
  // Zeroed, so that bytes no field covers are the same in each header.
  unsigned char b[kHeaderSize] = {};
  std::memcpy(b, kMagic, 4);
  put<int32_t>(b, 4, kHeaderVersion);
  put<int32_t>(b, 8, h.type);
  put<int32_t>(b, 12, h.nrows);
  put<int32_t>(b, 16, h.ncols);
  put<int32_t>(b, 20, h.features);
  for (int i = 0; i < 4; ++i) put<double>(b, 24 + 8 * i, h.box[i]);
  put<double>(b, 56, h.cell[0]);
  put<double>(b, 64, h.cell[1]);
  put<double>(b, 72, h.nodata);
  put<int64_t>(b, 80, h.count);
  put<double>(b, 88, h.min);
  put<double>(b, 96, h.max);
  put<double>(b, 104, h.mean);
  put<double>(b, 112, h.stdv);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  bool ok = fault_fwrite(b, 1, sizeof b, f) == sizeof b;
  // fflush moves the data from the C library to the system and fsync from there to the disk; the
  // second is useless without the first.
  ok = ok && std::fflush(f) == 0 && fault_fsync(fileno(f)) == 0;
  // The file is closed even after a failed write, and an error on closing counts as a failure too.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool sync_file(const std::string& file) {
  // A read-only descriptor is enough for fsync.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fault_fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

namespace {

constexpr ttag_t kNodataTag = 42113;  // GDAL_NODATA: the NODATA value as ASCII text

// Per thread: the writer's threads write tiles too.
std::string& message() {
  static thread_local std::string m;
  return m;
}

int keep_message(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
  // Longer messages are cut to 511 characters by vsnprintf.
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  // Each message replaces the one before, so the last one reported is what tiff_message gives.
  message() = std::string(module ? module : "") + ": " + text;
  return 1;  // handled: nothing is printed
}

// The extender that was installed before this one; extend_tags calls it so that its tags stay
// known as well.
TIFFExtendProc parent_extender = nullptr;

// The GeoTIFF tags, known to libtiff here so that the grid library needs no GeoTIFF library
// (and none of what such a library loads) to read and write them.
void extend_tags(TIFF* tif) {
  static const TIFFFieldInfo fields[] = {
      {kNodataTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")},
      {TIFFTAG_GEOPIXELSCALE, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoPixelScale")},
      {TIFFTAG_INTERGRAPH_MATRIX, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("Intergraph TransformationMatrix")},
      {TIFFTAG_GEOTRANSMATRIX, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTransformationMatrix")},
      {TIFFTAG_GEOTIEPOINTS, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTiePoints")},
      {TIFFTAG_GEOKEYDIRECTORY, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
      {TIFFTAG_GEODOUBLEPARAMS, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoDoubleParams")},
      {TIFFTAG_GEOASCIIPARAMS, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GeoASCIIParams")},
  };
  libtiff().TIFFMergeFieldInfo(tif, fields, sizeof fields / sizeof fields[0]);
  if (parent_extender) parent_extender(tif);
}

void register_tags() {
  static bool done = false;
  // A second registration would get extend_tags back as its own parent, and extend_tags would then
  // call itself without end.
  if (done) return;
  done = true;
  parent_extender = libtiff().TIFFSetTagExtender(extend_tags);
}

}  // namespace

bool set_geo_keys(TIFF* tif, std::initializer_list<GeoKey> keys) {
  // The directory: a header (version 1, revision 1.0, the number of keys), then each key as
  // its id, location 0 (the value is in the entry), count 1 and the value; by ascending id.
  std::vector<GeoKey> all;
  uint32_t count = 0;
  uint16_t* old = nullptr;
  // Keys already in the file are kept, which lets the raster type and the coordinate system be set
  // by separate calls.
  if (libtiff().TIFFGetField(tif, TIFFTAG_GEOKEYDIRECTORY, &count, &old) && old && count >= 4) {
    // Bounded both by the array's length and by the key count the directory states, so neither one
    // being too large leads past the end.
    for (uint32_t k = 4; k + 3 < count && k / 4 <= old[3]; k += 4)
      if (old[k + 1] == 0 && old[k + 2] == 1) all.push_back({old[k], old[k + 3]});
  }
  for (const GeoKey& key : keys) {
    auto same = std::find_if(all.begin(), all.end(), [&](const GeoKey& k) { return k.id == key.id; });
    if (same != all.end())
      same->value = key.value;
    else
      all.push_back(key);
  }
  std::sort(all.begin(), all.end(), [](const GeoKey& a, const GeoKey& b) { return a.id < b.id; });
  // A single raster-type key gives {1, 1, 0, 1, 1025, 0, 1, 1}: four words of header, then four
  // for the key.
  std::vector<uint16_t> dir = {1, 1, 0, static_cast<uint16_t>(all.size())};
  for (const GeoKey& k : all) dir.insert(dir.end(), {k.id, 0, 1, k.value});
  return libtiff().TIFFSetField(tif, TIFFTAG_GEOKEYDIRECTORY, static_cast<uint32_t>(dir.size()), dir.data()) != 0;
}

// Returns a handle the caller closes, or null, in which case tiff_message may say why.
TIFF* open_tiff(const std::string& file, const char* mode) {
  message().clear();
  if (!tiff_lib(&message())) return nullptr;
  register_tags();
  TIFFOpenOptions* opts = libtiff().TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  libtiff().TIFFOpenOptionsSetErrorHandlerExtR(opts, keep_message, nullptr);
  libtiff().TIFFOpenOptionsSetWarningHandlerExtR(opts, keep_message, nullptr);
  // No single allocation by libtiff for this file may pass 256 MiB, so a damaged size field fails
  // instead of claiming the memory.
  libtiff().TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 256 << 20);
  TIFF* tif = libtiff().TIFFOpenExt(file.c_str(), mode, opts);
  libtiff().TIFFOpenOptionsFree(opts);
  return tif;
}

const std::string& tiff_message() { return message(); }

bool set_geo_tags(TIFF* tif, const GridHeader& h) {
  // Pixel (0, 0)'s upper-left corner is the grid's upper-left corner.
  double scale[3] = {h.cell[0], h.cell[1], 0.0};
  // A box of 100, 200, 400, 500 ties pixel (0, 0) to x 100, y 500; rows then run downwards from
  // the top edge.
  double tie[6] = {0.0, 0.0, 0.0, h.box[0], h.box[3], 0.0};
  if (!libtiff().TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale)) return false;
  if (!libtiff().TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie)) return false;
  const bool ok = set_geo_keys(tif, {{GTRasterTypeGeoKey, RasterPixelIsArea}});
  char text[64];
  if (h.type == kGridInteger)
    std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(h.nodata));
  else
    std::snprintf(text, sizeof text, "%.17g", h.nodata);
  return ok && libtiff().TIFFSetField(tif, kNodataTag, text);
}

}  // namespace mogridio_impl
