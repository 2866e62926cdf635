// rasterfmt: GRASS raster maps in their data base: names and paths, cell headers (with reclassed
// maps followed), the text forms of coordinates, reclass tables, colour tables in both formats,
// range files, and the answers of the image questions for a GRASS map.
//
// A map called name in mapset m of a location has its cells in location/m/cell/name, its cell
// header in location/m/cellhd/name, its colour table in location/m/colr/name (or the secondary
// table location/m/colr2/m/name) and its range in location/m/cell_misc/name/range. Every path
// is built in the current location (grass_state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <list>
#include <new>
#include <string>
#include <vector>

#include "rasterfmt/bil.h"
#include "rasterfmt/raster_types.h"

// ---- State -------------------------------------------------------------------------------------
// The location of the GRASS map being answered for: set by the callers from grass_split_name
// before any path is built (grass_cellhd_of_path sets it itself). One location at a time.
struct GrassState {
  std::string location;
};
extern GrassState grass_state;

// ---- Limits ------------------------------------------------------------------------------------
// The longest name or mapset a reclass header may name.
constexpr size_t kGrassNameMax = 29;
// The largest magnitude of an easting, northing or resolution of a cell header; beyond it (or
// not finite) the header is invalid.
constexpr double kGrassCoordMax = 1e15;
// The largest latitude-longitude easting before it is brought into -180..180.
constexpr double kGrassLonMax = 1e6;
// The most cells a region may hold (rows x columns).
constexpr int64_t kGrassMaxCells = int64_t{1} << 40;
// The longest span of categories with lookup arrays of fixed colours, and of a reclass table.
constexpr int64_t kGrassMaxColorSpan = int64_t{1} << 24;
constexpr int64_t kGrassMaxReclass = int64_t{1} << 24;
// The most bytes a cell header or a colour file may hold (a reclass table, or an old-format
// colour file, of a line of at most 11 digits for each of those categories, and the lines
// before it), and a small support file (a range or a floating-point format file).
constexpr size_t kGrassSupportBytes = static_cast<size_t>(kGrassMaxReclass) * 12 + 65536;
constexpr size_t kGrassSmallFileBytes = 65536;

// ---- Memory ------------------------------------------------------------------------------------
// Memory that ends the command with a fatal message when it runs out ("G_malloc : out of
// memory", "G_calloc: out of memory", "G_realloc: out of memory"). G_realloc of no block is
// a fresh allocation. Freed with std::free.
void* G_malloc(size_t size);
void* G_calloc(size_t count, size_t size);
void* G_realloc(void* block, size_t size);

// The allocator of the tables of this family: memory from G_malloc.
template <class T>
struct GAllocator {
  using value_type = T;
  GAllocator() = default;
  template <class U>
  GAllocator(const GAllocator<U>&) {}
  T* allocate(size_t n) {
    // A count whose bytes overflow is refused by G_calloc (a fatal message).
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) return static_cast<T*>(G_calloc(n, sizeof(T)));
    return static_cast<T*>(G_malloc(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  bool operator==(const GAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const GAllocator<U>&) const { return false; }
};
template <class T>
using GVector = std::vector<T, GAllocator<T>>;

// ---- Names and paths (NUL-terminated side) -----------------------------------------------------
// Splits location/mapset/cell/name: 0, or -1 when the path has fewer parts, a part is empty or
// the directory above the name is not "cell".
int32_t grass_split_name(const char* path, std::string& location, std::string& name, std::string& mapset);
// current location/mapset/element/name; empty when the result is too long for a path.
void grass_join_path(const char* element, const char* name, const char* mapset, std::string& path);

// ---- Cell headers ------------------------------------------------------------------------------
struct CellHead {
  int32_t format = 0;       // bytes per cell minus 1
  int32_t compressed = -1;  // compression indicator as written
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t proj = -1;  // 3: latitude-longitude, 0: unprojected
  int32_t zone = -1;
  double ew_res = 0;
  double ns_res = 0;
  double north = 0, south = 0, east = 0, west = 0;
};
constexpr int32_t kGrassLatLon = 3;
// The format of a floating-point map (its cells in fcell/name, 4 or 8 bytes each).
constexpr int32_t kGrassFloatFormat = -1;

// The cell header of the map at location/mapset/cell/name, the location becoming the current
// one: 1, or -1 ("Invalid format for GRASS name\n", or grass_get_cellhd's message).
int32_t grass_cellhd_of_path(const char* path, CellHead* head);
// The cell header of a map of the current location, a reclassed map followed to the map it
// reclassifies: 1, or -1 after the inform message "cell header for [name] in mapset [mapset]
// <reason>" (reason "missing", "invalid", "invalid reclass" or "illegal reclass").
int32_t grass_get_cellhd(const char* name, const char* mapset, CellHead* head);
// One cell header file: 0 read; -1 invalid; -2 missing; -3 invalid reclass; -4 a reclass header,
// and name and mapset now name the map that it reclassifies.
int32_t grass_cellhd_file(std::string& name, std::string& mapset, CellHead* head);
// Parses an open cell header file (two passes): true when it is a valid header.
bool read_cellhd(std::FILE* file, CellHead* head);
// The reason read_cellhd gave last (a text for diagnostics only).
const char* grass_cellhd_error();
// Checks a header and completes it: rows or columns from the resolutions when they were not
// given, then the resolutions from the edges. True when the header is valid.
bool grass_adjust_cellhd(CellHead* head, bool rows_given, bool cols_given);

// Writes location/mapset/cellhd/name (no caller): 1, or -1 when it cannot be written or the
// region gives rows or columns that no header can hold. box: west, south, east, north.
int32_t grass_put_cellhd(const char* name, const char* mapset, int32_t proj, int32_t zone, const double box[4],
                         double ew_res, double ns_res, int32_t format, int32_t compressed);

// ---- Text forms of numbers and angles ------------------------------------------------------------
void grass_format_number(double value, std::string& text);  // "%.8lf" less trailing zeros
void grass_format_lat(double value, std::string& text);     // 45N, 44:30S
void grass_format_lon(double value, std::string& text);     // 10:00:30E, 170W
void grass_format_llres(double value, std::string& text);   // 0:00:30
const char* grass_lat_format();                             // "dd:mm:ss{N|S}"
const char* grass_lon_format();                             // "ddd:mm:ss{E|W}"
const char* grass_llres_format();                           // "dd:mm:ss"

// Scanners: 1 when the text is a value of the form, else 0. Degrees forms: latitudes up to 90,
// longitudes up to 360 (an east edge past 180 stays as written).
int32_t grass_scan_northing(const char* text, double* value, int32_t proj);
int32_t grass_scan_easting(const char* text, double* value, int32_t proj);
int32_t grass_scan_resolution(const char* text, double* value, int32_t proj);
int32_t grass_scan_lat(const char* text, double* value);
int32_t grass_scan_lon(const char* text, double* value);
int32_t grass_scan_llres(const char* text, double* value);
int32_t grass_scan_double(const char* text, double* value);
int32_t grass_scan_int(const char* text, int32_t* value);

// Small routines.
void grass_strip(std::string& text);  // blanks and tabs off both ends
void grass_zero(void* bytes, size_t count);
void grass_copy_bytes(void* target, const void* source, size_t count);

// ---- Reclass -----------------------------------------------------------------------------------
struct Reclass {
  std::string name;    // the map that this map renumbers (at most kGrassNameMax characters)
  std::string mapset;  // its mapset
  int32_t type = 0;    // 1 reclass, 0 not a reclass, negative a bad header
  int32_t num = 0;     // table entries
  int32_t min = 0, max = -1;  // first and last old category of the table
  GVector<int32_t> table;     // the new category of each old category from min
};

// 1 a reclass with its table, 0 not a reclass, -1 no cell header, a bad reclass header or a bad
// table (the last with "Illegal reclass format in cell header for [name in mapset]").
int32_t grass_get_reclass(const char* name, const char* mapset, Reclass* reclass);
// The header of an open cell header file: 1 a reclass header (name and mapset set), 0 not one,
// -1 a bad one. A name or mapset with "/" or of more than 29 characters, or "." or "..", is bad.
// A name of another mapset may be written map@mapset (as GRASS writes it); the mapset line must
// then name the same mapset.
int32_t grass_reclass_header(std::FILE* file, Reclass* reclass);
// The table that follows the header: 1, or -1 for a line that is not a category (or a table
// longer than kGrassMaxReclass, or categories beyond 32 bits).
int32_t grass_reclass_table(std::FILE* file, Reclass* reclass);
void grass_free_reclass(Reclass* reclass);

// ---- Colour tables -------------------------------------------------------------------------------
struct ColorRule {
  int32_t low = 0;
  uint8_t low_red = 0, low_green = 0, low_blue = 0;
  int32_t high = 0;
  uint8_t high_red = 0, high_green = 0, high_blue = 0;
};

struct ColorRules {
  std::list<ColorRule, GAllocator<ColorRule>> rules;  // newest first
  // Lookup arrays: one entry per category from min (room entries, lookup_size of them).
  GVector<uint8_t> red, green, blue, set;
  uint8_t zero_red = 0, zero_green = 0, zero_blue = 0, zero_set = 0;  // category 0
  int32_t lookup_size = 0;
  int32_t lookup_present = 0;
  int32_t min = 0, max = -1;  // empty while max < min
};

struct ColorTable {
  int32_t version = 0;  // 0 read in the new format, -1 in the old
  int32_t shift = 0;
  int32_t invert = 0;
  ColorRules fixed, modular;
  int32_t min = 0, max = -1;  // category span of the table; empty while max < min
  int32_t organizing = 0;
};

// 1 a table was read (colr2 first, then colr), 0 the map has no colour file, -1 the colour
// file is empty or unreadable.
int32_t grass_read_colors(const char* name, const char* mapset, ColorTable* table);
// One colour file of the element: the format reader's answer, -2 cannot open, -1 empty.
int32_t grass_read_colr_file(const char* element, const char* name, const char* mapset, ColorTable* table);
// Format readers of an open colour file: new 1, old 0; -1 empty or (old) a line of no colour.
int32_t grass_read_new_colors(std::FILE* file, ColorTable* table);
int32_t grass_read_old_colors(std::FILE* file, ColorTable* table);

void grass_init_colors(ColorTable* table);
// Adds a rule from the low category and colour to the high one to a rule set; version below 0
// makes it fixed colours. The table's span (table_min, table_max) widens with the set's.
void grass_add_color_rule(int64_t low, int32_t low_red, int32_t low_green, int32_t low_blue, int64_t high,
                          int32_t high_red, int32_t high_green, int32_t high_blue, ColorRules* rules,
                          int32_t version, int32_t* table_min, int32_t* table_max);
// One category's colour in a set's lookup arrays: false when the span would pass
// kGrassMaxColorSpan (nothing stored).
bool grass_set_fixed_color(int64_t category, int32_t red, int32_t green, int32_t blue, ColorRules* rules);
void grass_rule_color(int64_t category, const ColorRule& rule, uint8_t* red, uint8_t* green, uint8_t* blue);

// The colours of n categories (set[i] 1 when a rule or fixed colour gave it, else white and 0).
void grass_lookup_colors(const int32_t* categories, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* set,
                         size_t n, ColorTable* table);
void grass_organize_colors(ColorTable* table);
void grass_free_colors(ColorTable* table);

// Writes location/mapset/colr/name from consecutive colours, category c at index c - min + 1
// (no caller): 1, or -1 when it cannot be written. FORCE_GRASS3_COLORS set: the old format.
int32_t grass_write_colors(const char* name, const char* mapset, const RgbTable* colours, int32_t min, int32_t max);
// The text of a colour file of a table: the new format; the old format from the fixed lookup
// arrays; the old format by looking up every category of the table.
void grass_write_new_colors(const ColorTable& table, std::string& text);
void grass_write_old_colors(const ColorTable& table, std::string& text);
void grass_write_colors_v3(ColorTable* table, std::string& text);

// ---- Range -------------------------------------------------------------------------------------
struct CellRange {
  int32_t nmin = 0, nmax = 0;  // smallest and largest negative category; 0 none
  int32_t pmin = 0, pmax = 0;  // smallest and largest positive category; 0 none
};
// 1 read, 0 no range file, -1 unreadable (no caller).
int32_t grass_read_range(const char* name, const char* mapset, CellRange* range);

// ---- Answers of the image questions for a GRASS map (found name location/mapset/cell/name) ------
// Each answers -1 when the name does not split, the reclass header cannot be read, the map a
// reclass names has no cell file, or the header is unreadable or of a format outside -1..3.
// A floating-point map (format -1) keeps its cells in fcell/name and its cell type in
// cell_misc/name/f_format.
// Colour map: 1 found, 0 none, -1.
int32_t grass_has_colormap(const char* path);
// Compression: 0 none; 1 with "3.0 COMPRESSED" or "PRE 3.0 COMPRESSED"; -1 any other method.
int32_t grass_compression(const char* path, std::string& name);
// Bits per cell: (format + 1) x 8; a floating-point map's from grass_float_bits.
int32_t grass_depth(const char* path, int32_t* bits);
// The bits of a floating-point map of the current location: 32 ("type: float" in
// cell_misc/name/f_format), 64 ("type: double"), or -1.
int32_t grass_float_bits(const char* name, const char* mapset);
// Rows and columns: 1, or -1 after "Unable to read Grass header\n".
int32_t grass_size(const char* path, int32_t* rows, int32_t* cols);
// The transform from the header: 1; -1 for an unprojected map (proj 0) or, after "Unable to
// read Grass header\n", an unreadable header.
int32_t grass_transform(const char* path, ImageTransform* transform);

// The probe of identification: a name location:mapset:name (split at its last two colons)
// names the cell file GISDBASE/location/mapset/cell/name, or, without GISDBASE, the same below
// the location made a full name. 1 with the found name when that file exists, else -1.
int32_t grass_probe(const char* name, std::string& found);
