// Image identification: grids and stacks first, then the file's extension and magic number,
// then the names with an image extension appended; with the retries in other case.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "imginf/imginf.h"
#include "rasterfmt/adrg.h"
#include "rasterfmt/grass.h"
#include "mobase/dirs.h"
#include "mogridio/gread.h"
#include "mogridio/stack.h"

namespace {

constexpr int32_t kFullName = -17;
constexpr int32_t kUserName = 0;

std::string named(const std::string& name, int32_t kind) {
  char out[1024];
  anameC(name.c_str(), out, static_cast<int32_t>(sizeof out), kind);
  return out;
}

bool file_exists(const std::string& path) { return raster_file_exists(path.c_str()) != 0; }

// Reads up to n bytes from the start of the file; the count read.
size_t head(std::FILE* f, unsigned char* b, size_t n) {
  std::rewind(f);
  return std::fread(b, 1, n, f);
}

bool sun_magic(std::FILE* f) {
  unsigned char b[4];
  return head(f, b, 4) == 4 && b[0] == 0x59 && b[1] == 0xA6 && b[2] == 0x6A && b[3] == 0x95;
}

bool bmp_magic(std::FILE* f) {
  unsigned char b[8];
  return head(f, b, 8) >= 2 && b[0] == 'B' && b[1] == 'M';
}

bool tiff_magic(std::FILE* f) {
  unsigned char b[4];
  if (head(f, b, 4) != 4) return false;
  bool order = (b[0] == 0x49 && b[1] == 0x49) || (b[0] == 0x4D && b[1] == 0x4D);
  bool answer = (b[2] == 42 && b[3] == 0) || (b[2] == 0 && b[3] == 42);
  return order && answer;
}

bool jfif_magic(std::FILE* f) {
  unsigned char b[16];
  return head(f, b, 16) == 16 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool erdas_magic(std::FILE* f) {
  unsigned char b[7];
  return head(f, b, 7) == 7 && (std::memcmp(b, "HEADER", 6) == 0 || std::memcmp(b, "HEAD74", 6) == 0);
}

bool erdas_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = erdas_magic(f);
  std::fclose(f);
  return ok;
}

// The tests of an existing file, in their order; -1 when none holds.
int32_t file_tests(std::FILE* f, const std::string& path, const std::string& ext) {
  auto is = [&ext](const char* a, const char* b) { return ext == a || ext == b; };
  if (is(".tif", ".TIF")) return kImageTiff;
  if (is(".bmp", ".BMP") && bmp_magic(f)) return kImageBmp;
  if (is(".jpg", ".JPG") && jfif_magic(f)) return kImageJfif;
  if (is(".rlc", ".RLC")) return kImageRlc;
  if ((is(".gis", ".GIS") || is(".lan", ".LAN")) && erdas_magic(f)) return kImageErdas;
  if (is(".svf", ".SVF")) return kImageSvf;
  if (is(".lat", ".LAT")) return kImageLattice;
  if (is(".bil", ".BIL")) return kImageBil;
  if (is(".bip", ".BIP")) return kImageBip;
  if (is(".bsq", ".BSQ")) return kImageBsq;
  if (is(".img", ".IMG") && adrg_image_has_gen(path)) return kImageAdrg;
  if (is(".cph", ".CPH") || is(".ovr", ".OVR")) return kImageAdrg;
  if (sun_magic(f)) return kImageSunRaster;
  if (bmp_magic(f)) return kImageBmp;
  if (tiff_magic(f)) return kImageTiff;
  if (jfif_magic(f)) return kImageJfif;
  if (adrg_legend_name(named(path, kFullName))) return kImageAdrg;
  return -1;
}

// The probes: the path with an image extension appended; a GRASS map by the name as given.
int32_t probes(const std::string& name, const std::string& path, std::string& found) {
  struct Probe {
    const char* ext;
    int32_t code;
  };
  static const Probe kPlain[] = {{".bmp", kImageBmp}, {".BMP", kImageBmp}, {".tif", kImageTiff},
                                 {".TIF", kImageTiff}, {".jpg", kImageJfif}, {".JPG", kImageJfif},
                                 {".rlc", kImageRlc},  {".RLC", kImageRlc}};
  for (const auto& p : kPlain)
    if (file_exists(found = path + p.ext)) return p.code;
  for (const char* e : {".gis", ".GIS", ".lan", ".LAN"})
    if (erdas_file(found = path + e)) return kImageErdas;
  if (grass_probe(name.c_str(), found) > 0) return kImageGrass;
  static const Probe kMore[] = {{".svf", kImageSvf}, {".SVF", kImageSvf}, {".lat", kImageLattice},
                                {".LAT", kImageLattice}, {".bil", kImageBil}, {".BIL", kImageBil},
                                {".bip", kImageBip}, {".BIP", kImageBip}, {".bsq", kImageBsq},
                                {".BSQ", kImageBsq}};
  for (const auto& p : kMore)
    if (file_exists(found = path + p.ext)) return p.code;
  if (adrg_probe(path, named(path, kFullName), found) > 0) return kImageAdrg;
  found.clear();
  return -1;
}

}  // namespace

int32_t img_identify_path(const char* name, std::string& found, int32_t& code) {
  found.clear();
  code = -1;
  const std::string path = named(name ? name : "", kUserName);
  if (path.empty()) return -1;
  if (CellLyrExists(path.c_str()) > 0 || StackExists(path.c_str()) > 0) {
    found = path;
    code = kImageGrid;
    return 1;
  }
  if (file_exists(path)) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      size_t dot = path.rfind('.');
      int32_t c = file_tests(f, path, dot == std::string::npos ? std::string() : path.substr(dot));
      std::fclose(f);
      if (c > 0) {
        found = path;
        code = c;
        return 1;
      }
    }
  }
  code = probes(name ? name : "", path, found);
  return code > 0 ? 1 : -1;
}

int32_t img_identify(const char* name, std::string& found, int32_t& code) {
  const std::string n = name ? name : "";
  int32_t r = img_identify_path(n.c_str(), found, code);
  std::string other = n;
  for (char& c : other) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (r < 0 && other != n) r = img_identify_path(other.c_str(), found, code);
  other = n;
  for (char& c : other) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (r < 0 && other != n) r = img_identify_path(other.c_str(), found, code);
  if (r < 0) r = img_identify_path(named(n, kFullName).c_str(), found, code);
  if (r > 0 && code != kImageGrid) found = named(found, kFullName);
  if (r < 0) {
    found.clear();
    code = -1;
  }
  return r;
}
