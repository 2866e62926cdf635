// Image identification: grids and stacks first, then the registered formats, the file's
// extension with its magic number, the magic numbers alone, then the names with an image
// extension appended (the GRASS data base and the ADRG names among them); with the retries in
// other case and as the name's full form.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "imginf/dispatch.h"
#include "imginf/imginf.h"
#include "mobase/dirs.h"
#include "rasterfmt/adrg.h"
#include "rasterfmt/companion.h"
#include "rasterfmt/grass.h"
#include "mobase/env.h"
#include "mobase/mes.h"
#include "mogridio/genstack.h"
#include "mogridio/gread.h"

namespace {

// Works out which image a name stands for, as a found path and a type code. img_identify hands up
// to four spellings of the name to img_identify_path, which tries grids, registered formats, tests
// of the existing file and finally probes for related names; the first success ends the search.
// Each attempt clears the path and code first, so a failed one leaves nothing for the next. The
// tables further down turn codes into names and extensions and back.
constexpr int32_t kFullName = -17;
constexpr int32_t kUserName = 0;

// The name of the kind, in a buffer that grows until it fits (a full name adds the working
// directory, which can be as long as a path may be).
std::string named(const std::string& name, int32_t kind) {
  for (size_t room : {name.size() + 256, name.size() + 8192}) {
    std::vector<char> out(room);
    // An empty name returns at once, since a larger buffer could not help it. If the second size
    // fails too the result is an empty string, which callers take as not identified.
    if (anameC(name.c_str(), out.data(), static_cast<int32_t>(out.size()), kind) > 0 || name.empty()) return out.data();
  }
  return {};
}

std::string with_env(const std::string& text) {
  if (text.find('$') == std::string::npos) return text;
  // The substitution works in place, so the copy has 4096 bytes to spare for values longer than
  // their variable names. The copied size includes the terminating null.
  std::vector<char> b(text.size() + 4096);
  std::memcpy(b.data(), text.c_str(), text.size() + 1);
  sub_env(b.data(), static_cast<int32_t>(b.size()));
  return b.data();
}

using base::lower;
using base::upper;

bool exists(const std::string& path) { return raster_file_exists(path.c_str()) != 0; }

// Reads up to n bytes from the start of the file; the count read.
size_t head(std::FILE* f, unsigned char* b, size_t n) {
  // Going back to the start lets the magic tests share one open file in any order.
  std::rewind(f);
  return std::fread(b, 1, n, f);
}

bool sun_magic(std::FILE* f) {
  unsigned char b[4];
  return head(f, b, 4) == 4 && b[0] == 0x59 && b[1] == 0xA6 && b[2] == 0x6A && b[3] == 0x95;
}
bool bmp_magic(std::FILE* f) {
  unsigned char b[8];
  // Two bytes are enough, although eight are asked for, so a shorter file can still match.
  return head(f, b, 8) >= 2 && b[0] == 'B' && b[1] == 'M';
}
bool tiff_magic(std::FILE* f) {
  unsigned char b[4];
  if (head(f, b, 4) != 4) return false;
  // The byte-order mark and the number 42 are checked apart: "II" followed by 2A 00 passes, and so
  // does "MM" followed by 00 2A.
  const bool order = (b[0] == 0x49 && b[1] == 0x49) || (b[0] == 0x4D && b[1] == 0x4D);
  const bool answer = (b[2] == 42 && b[3] == 0) || (b[2] == 0 && b[3] == 42);
  return order && answer;
}
bool jfif_magic(std::FILE* f) {
  unsigned char b[16];
  // Three bytes are compared, but the file must hold at least 16.
  return head(f, b, 16) == 16 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
bool erdas_magic(std::FILE* f) {
  unsigned char b[7];
  return head(f, b, 7) == 7 && (std::memcmp(b, "HEADER", 6) == 0 || std::memcmp(b, "HEAD74", 6) == 0);
}
// Proves a probed name by its header, since the extension alone is not enough for this format. A
// file that cannot be opened is simply no match.
bool erdas_file(const std::string& path) {
  std::FILE* f = raster_fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = erdas_magic(f);
  std::fclose(f);
  return ok;
}

// The tests of an existing file, in their order; -1 when none holds.
int32_t file_tests(std::FILE* f, const std::string& path, const std::string& ext) {
  // Matches an extension wholly in lower or wholly in upper case. ".Tif" matches neither and is
  // left to the magic numbers.
  auto is = [&ext](const char* a) { return ext == a || ext == upper(a); };
  if (is(".tif")) return kImageTiff;
  // A failed magic number does not end the search. A JPEG file named x.bmp fails here, passes the
  // remaining extension tests without a match, and is found by jfif_magic below.
  if (is(".bmp") && bmp_magic(f)) return kImageBmp;
  if (is(".jpg") && jfif_magic(f)) return kImageJfif;
  if (is(".rlc")) return kImageRlc;
  if ((is(".gis") || is(".lan")) && erdas_magic(f)) return kImageErdas;
  if (is(".svf")) return kImageSvf;
  if (is(".lat")) return kImageLattice;
  if (is(".bil")) return kImageBil;
  if (is(".bip")) return kImageBip;
  if (is(".bsq")) return kImageBsq;
  if (is(".img")) {
    if (img_imagine_exists(path.c_str())) return kImageImagine;
    if (adrg_image_has_gen(path)) return kImageAdrg;
  }
  if (is(".cph") || is(".ovr")) return kImageAdrg;
  // From here on the extension no longer counts, and the content decides before the name-based
  // tests that close the list.
  if (sun_magic(f)) return kImageSunRaster;
  if (bmp_magic(f)) return kImageBmp;
  if (tiff_magic(f)) return kImageTiff;
  if (jfif_magic(f)) return kImageJfif;
  if (img_imagine_exists(path.c_str())) return kImageImagine;
  if (adrg_legend_name(named(path, kFullName))) return kImageAdrg;
  return -1;
}

// The probes: the path with an image extension appended, the GRASS data base, the ADRG names.
int32_t probes(const std::string& name, const std::string& path, std::string& found) {
  struct Probe {
    const char* ext;
    int32_t code;
  };
  // Each try is assigned to found as it is tested, so a hit leaves the right path there. A miss
  // leaves the last try behind, which is why the end of probes clears it.
  auto any = [&](std::initializer_list<Probe> list) {
    for (const auto& p : list)
      if (exists(found = path + p.ext)) return p.code;
    return -1;
  };
  // The list order settles ties: for "map" with both map.bmp and map.tif present, BMP is the
  // answer.
  int32_t c = any({{".bmp", kImageBmp}, {".BMP", kImageBmp}, {".tif", kImageTiff}, {".TIF", kImageTiff},
                   {".jpg", kImageJfif}, {".JPG", kImageJfif}, {".rlc", kImageRlc}, {".RLC", kImageRlc}});
  if (c > 0) return c;
  for (const char* e : {".gis", ".GIS", ".lan", ".LAN"})
    if (erdas_file(found = path + e)) return kImageErdas;
  // The data base is asked with the name as it was given, not the expanded path used for the other
  // probes.
  if (grass_probe(name.c_str(), found) > 0) return kImageGrass;
  c = any({{".svf", kImageSvf}, {".SVF", kImageSvf}, {".lat", kImageLattice}, {".LAT", kImageLattice},
           {".bil", kImageBil}, {".BIL", kImageBil}, {".bip", kImageBip}, {".BIP", kImageBip},
           {".bsq", kImageBsq}, {".BSQ", kImageBsq}});
  if (c > 0) return c;
  if (img_imagine_exists(path.c_str())) return kImageImagine;
  if (adrg_probe(path, named(path, kFullName), found) > 0) return kImageAdrg;
  found.clear();
  return -1;
}

}  // namespace

int32_t img_editgrid_exists(const char*) { return 0; }
int32_t img_imagine_exists(const char*) { return 0; }

int32_t img_identify_path(const char* name, std::string& found, int32_t& code) {
  found.clear();
  code = -1;
  // Expansion happens once here, and a name that comes out empty fails before a file is touched.
  const std::string path = with_env(named(name ? name : "", kUserName));
  if (path.empty()) return -1;
  const char* p = path.c_str();
  if (img_editgrid_exists(p) || GenStackExists(p) > 0 || CellLyrExists(p) > 0) {
    found = path;
    code = kImageGrid;
    return 1;
  }
  for (int32_t i = 0; const RegisteredFormat* f = fmt_by_index(i); ++i) {
    // Zero-filled and 256 bytes longer than the path, which gives the reader room to return a path
    // longer than the one it was asked about.
    std::vector<char> buffer(path.size() + 256, '\0');
    if (f->identify(p, buffer.data(), buffer.size())) {
      found = buffer.data();
      code = f->code;
      return 1;
    }
  }
  // An existing file that passes no test is not the end: "map" may be unrecognised while map.bil
  // beside it is found by the probes.
  if (exists(path)) {
    if (std::FILE* f = raster_fopen(p, "rb")) {
      // The last dot of the whole path is used, so "/a.b/map" yields the extension ".b/map", which
      // matches nothing and leaves the magic numbers to decide.
      const size_t dot = path.rfind('.');
      const int32_t c = file_tests(f, path, dot == std::string::npos ? std::string() : path.substr(dot));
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

// Returns a positive result with found and code set, or -1 with found empty and code -1. "Map" is
// tried as Map, map, MAP and last as its full name; a spelling equal to the original is skipped.
// The case change covers the whole name, directories included.
int32_t img_identify(const char* name, std::string& found, int32_t& code) {
  const std::string n = name ? name : "";
  int32_t r = img_identify_path(n.c_str(), found, code);
  if (r < 0 && lower(n) != n) r = img_identify_path(lower(n).c_str(), found, code);
  if (r < 0 && upper(n) != n) r = img_identify_path(upper(n).c_str(), found, code);
  if (r < 0) r = img_identify_path(named(n, kFullName).c_str(), found, code);
  // Grids keep the name they were found by. For the rest the full name is made here, and if that
  // comes out empty the test below turns the success into a failure.
  if (r > 0 && code != kImageGrid) found = named(found, kFullName);
  if (r < 0 || found.empty()) {
    found.clear();
    code = -1;
    return -1;
  }
  return r;
}

// ---- The tables ----------------------------------------------------------------------------

namespace {

struct TypeEntry {
  int32_t code;
  const char* name;
  const char* ext;
};
// img_type_code reads this table by code less one, so the entries up to JFIF must stay in code
// order. The entry after it is reached only by the searches that compare codes.
const TypeEntry kTypes[] = {
    {kImageRlc, "RLC", ".rlc"},       {kImageSunRaster, "SUNRASTER", ""}, {kImageErdas, "ERDAS", ".gis"},
    {kImageGrass, "GRASS", ""},       {kImageSvf, "SVF", ".svf"},         {kImageLattice, "LATTICE", ".lat"},
    {kImageTiff, "TIFF", ".tif"},     {kImageBil, "BIL", ".bil"},         {kImageBip, "BIP", ".bip"},
    {kImageGrid, "GRID", ""},         {kImageBsq, "BSQ", ".bsq"},         {kImageImagine, "IMAGINE", ".img"},
    {kImageAdrg, "ADRG", ".img"},     {kImageBmp, "BMP", ".bmp"},         {kImageJfif, "JFIF", ".jpg"},
    {kImageGrafile, "GRAFILE", ""},
};

// Kept in upper case because img_known_ext raises the extension before an exact comparison.
const char* const kKnownExt[] = {".RLC", ".GIS", ".LAN", ".SVF", ".LAT", ".TIF", ".BIL",
                                 ".BIP", ".BSQ", ".IMG", ".CPH", ".OVR", ".BMP", ".JPG"};
// Compared without regard to case by img_kind_test. This list also has ".rs", which the one above
// lacks.
const char* const kKindExt[] = {".rlc", ".gis", ".lan", ".svf", ".lat", ".tif", ".bil", ".bip",
                                ".bsq", ".bmp", ".jpg", ".img", ".cph", ".ovr", ".rs"};

}  // namespace

int32_t img_type_name(std::string& text, int32_t code) {
  for (const auto& t : kTypes)
    if (t.code == code) {
      text = t.name;
      return 1;
    }
  // Registered names come from their own table, so a new registered format needs no entry in
  // kTypes.
  if (const RegisteredFormat* f = fmt_by_code(code)) {
    text = f->name;
    return 1;
  }
  return -1;
}

// Accepts a leading part of a name in either case, and the first match wins: "GR" gives GRASS
// before GRID, and "S" gives 0 for SAME before SUNRASTER. An empty name also gives 0, while a name
// with extra letters, such as "TIFFX", gives -1.
int32_t img_type_code(const char* name, int32_t* code) {
  const std::string n = upper(name ? name : "");
  int32_t found = -1;
  if (std::string("SAME").compare(0, n.size(), n) == 0) found = 0;
  for (int32_t c = 1; found < 0 && c <= kImageJfif; ++c)
    if (std::string(kTypes[c - 1].name).compare(0, n.size(), n) == 0) found = c;
  for (int32_t i = 0; found < 0 && fmt_by_index(i); ++i)
    if (std::string(fmt_by_index(i)->name).compare(0, n.size(), n) == 0) found = fmt_by_index(i)->code;
  if (code) *code = found;
  return found;
}

int32_t img_type_ext(int32_t code, std::string& text) {
  if (code >= 1000) {
    // The extension is appended, not assigned, so the caller can pass a base name and get a file
    // name. An unknown code adds nothing and still returns 0.
    if (const RegisteredFormat* f = fmt_by_code(code)) text += lower(f->extension);
    return 0;
  }
  for (const auto& t : kTypes)
    if (t.code == code) text += t.ext;
  return 0;
}

// Returns the position of the dot, or -1 for no known extension: "map.tif" gives 3. The answer can
// be 0, as for ".tif" alone, so callers must compare with -1 and not test for nonzero.
int32_t img_known_ext(const char* name) {
  const std::string n = name ? name : "";
  const size_t dot = n.rfind('.');
  const size_t at = dot == std::string::npos ? n.size() : dot;
  const std::string ext = upper(n.substr(at));
  for (const char* k : kKnownExt)
    if (ext == k) return static_cast<int32_t>(at);
  // The registered extension "." matches a name that ends in a dot, so "map." gives 3.
  for (int32_t i = 0; const RegisteredFormat* f = fmt_by_index(i); ++i)
    if (ext == upper(f->extension)) return static_cast<int32_t>(at);
  return -1;
}

// With a nonzero flag only the extension is judged and no file needs to exist; with zero the name
// must be that of a grid, stack or cell layer.
int32_t img_kind_test(const char* name, int32_t flag) {
  if (!name) return 0;
  if (flag != 0) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return 0;
    for (const char* k : kKindExt)
      if (strcasecmp(dot, k) == 0) return 1;
    return 0;
  }
  return img_editgrid_exists(name) || GenStackExists(name) > 0 || CellLyrExists(name) > 0 ? 1 : 0;
}

int32_t img_type_of(const char* name, std::string& type_name) {
  type_name = "UNKNOWN";
  std::string found;
  int32_t code = -1;
  if (img_identify(name, found, code) < 0) return 0;
  if (img_type_name(type_name, code) < 0) return 0;
  return code == kImageSvf ? 0 : 1;
}

// Copies at most n characters into a zeroed block of n + 1, so the result is terminated even when
// the text is cut: "abcdef" with n of 3 gives "abc". A null text gives an empty string. The block
// comes from calloc and the caller must release it with free.
char* raster_text_copy(const char* text, size_t n) {
  char* b = static_cast<char*>(std::calloc(n + 1, 1));
  if (!b) {
    informC("Unable to allocate memory", -1);
    return nullptr;
  }
  if (text) std::memcpy(b, text, strnlen(text, n));
  return b;
}
