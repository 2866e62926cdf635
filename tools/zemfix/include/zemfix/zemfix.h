// zemfix: coverages, QIRO tables and grids as a readable text description, both ways.
//
// Overview
// - parse() reads a description (README.md gives the language) into datasets; build() writes
//   them into a workspace through the feature and grid libraries; read_*() read datasets of
//   a workspace back; print() writes datasets as a description. print(read(build(parse(x))))
//   is stable: building a dump and dumping again gives the same text.
// - Polygons given as rings are turned into topology (arcs with left and right polygons,
//   the PAL with boxes, the universe polygon first) by build_topology().
// - GeoJSON: from_geojson() makes a coverage of points, lines or polygons with the features'
//   properties as items; to_geojson() writes a coverage's features with their attributes.
//   A GeoJSON's "crs" becomes the coverage's projection file and comes back on export.
// - Every failure is a zemfix::Error whose text names the file and line where it has one.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zemfix {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One item: name and its 11-word definition (type, storage width, output width, decimals,
// and seven words kept as given).
struct Item {
  std::string name;
  std::array<int32_t, 11> def{};
  int line = 0;
};

// A table's rows hold one text per item: characters as they are (trailing blanks dropped),
// dates and text-stored numbers as written ("" for a blank value), binary numbers as numbers.
struct Table {
  std::string name;  // a free table's name, or "pat", "aat", "nat" inside a coverage
  std::vector<Item> items;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> row_lines;
  int line = 0;
  // Files of the table in its QIRO directory beside its data file (a free table only): further
  // table files by extension, index parts (the ".nit" file and their r, h, c, i files; PRE-7.0
  // spelled long when asked), and an external data file holding this path instead of the data.
  std::vector<std::string> files;
  int32_t parts = 0;
  bool long_parts = false;
  std::string external;
};

struct Arc {
  int32_t number = 0, reserved = 0, id = 0, from = 0, to = 0, left = 0, right = 0;
  std::vector<double> xy;  // x, y pairs
  int line = 0;
};

struct Label {
  int32_t number = 0, id = 0;
  double r[4] = {};  // x, y and the two values kept with the point
  int line = 0;
};

struct PalEntry {
  int32_t arc = 0, node = 0, poly = 0;
};

struct Pal {
  int32_t number = 0;
  double box[4] = {};
  std::vector<PalEntry> entries;
  int line = 0;
};

struct Tic {
  int32_t id = 0;
  double x = 0, y = 0;
};

struct Ring {
  std::vector<double> xy;
  bool hole = false;
  int line = 0;
};

struct Polygon {
  std::vector<Ring> rings;
  int line = 0;
};

struct Coverage {
  std::string name;
  int32_t precision = 1;  // 1 single, 2 double
  std::vector<Arc> arcs;
  std::vector<Label> labels;
  std::vector<Pal> pals;
  std::vector<Polygon> polygons;  // given as rings; build_topology() makes arcs and PAL
  std::vector<Tic> tics;
  std::optional<std::array<double, 4>> bnd;
  std::vector<std::pair<int32_t, double>> tolerances;
  std::vector<Table> tables;
  int line = 0;
  std::string source;  // the file it was read from, for messages
};

struct Grid {
  std::string name;
  int32_t type = 1;  // 1 integer, 2 float
  double x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<std::vector<std::optional<double>>> rows;  // top row first; empty = NODATA
  int line = 0;
};

// What else a workspace holds: its file-name convention (set up first), TINs and map
// compositions (their files named, empty), images with world files, stacks (their layer
// grids named), and erased tables (a deleted record left in the QIRO directory).
struct WorkspacePart {
  enum What { kConvention, kTin, kMapComp, kImage, kErase, kStack } what = kConvention;
  std::string name;
  bool pre70 = false;  // kConvention: PRE-7.0, else NEW
  bool tin60 = false;  // kTin: the 6.0 file names (PRE-7.0 workspaces)
  std::optional<std::array<double, 6>> world;  // kImage: A D B E C F
  std::vector<std::string> layers;             // kStack: its layer grids, in order
  int line = 0;
};

struct Dataset {
  enum Kind { kCoverage, kTable, kGrid, kPart } kind = kCoverage;
  Coverage cover;
  Table table;
  Grid grid;
  WorkspacePart part;
  const std::string& name() const {
    return kind == kCoverage ? cover.name : kind == kTable ? table.name : kind == kGrid ? grid.name : part.name;
  }
};

using Description = std::vector<Dataset>;

// The description in `text`; `file` names it in messages.
Description parse(const std::string& text, const std::string& file);
std::string print(const Description& d);

// Arcs and PAL of a coverage given as polygons.
void build_topology(Coverage& c);

// Writes every dataset into the workspace (created when missing). A dataset that exists is
// refused.
void build(const Description& d, const std::string& workspace);
// Reads a dataset of the workspace by name: a coverage, a grid or a QIRO table.
Dataset read_dataset(const std::string& workspace, const std::string& name);

// GeoJSON: kind "point", "line", "polygon" or "" (from the geometries).
Coverage from_geojson(const std::string& text, const std::string& file, const std::string& cover,
                      const std::string& kind);
// `crs` (a name GIS tools take: "urn:ogc:def:crs:EPSG::32633" or WKT) becomes the "crs" member
// when it is not empty.
std::string to_geojson(const Coverage& c, const std::string& kind, const std::string& crs = "");

// A raster that GDAL reads (GeoTIFF, ASCII grid, ERDAS, ...) made into the grid `grid` of the
// workspace, from its band `band` (1 first): integer cells into an integer grid, reals into a
// float grid; its NoData value (or mask) becomes NODATA; its size, cell size and place come
// from its transform; its coordinate system becomes the grid's projection file. What does not
// fit a grid is refused, naming the file and why: no georeference, a rotated transform, complex
// cells, a value beyond the grid's type or equal to its NODATA mark, a grid that exists.
void import_raster(const std::string& file, const std::string& workspace, const std::string& grid, int band = 1);

// Coordinate systems: the name of a GeoJSON text's "crs" ("" when it has none); the projection
// definition (the text of a projection file) of a coordinate system's name ("EPSG:32633", a
// URN, WKT), with what to add to the system's longitudes to make them Greenwich's (a
// geographic system on another prime meridian; 0 otherwise), added to a coverage's x by
// shift_longitudes; a coverage's projection file written; the name of a dataset's coordinate
// system from its projection file ("" when it has none, or with `warning` set when GIS tools
// cannot be told it).
std::string geojson_crs(const std::string& text, const std::string& file);
std::string projection_text(const std::string& crs, double& longitude_shift);
void shift_longitudes(Coverage& c, double shift);
void write_projection(const std::string& workspace, const std::string& cover, const std::string& text);
std::string projection_crs(const std::string& workspace, const std::string& name, std::string& warning);

// The coverage fixtures of the macro tests into a workspace (covfix.cpp): "cov" (polygons with
// AREA, PERIMETER, LANDUSE and CLASS, tics, BND, a verified fuzzy and an unverified dangle
// tolerance), "pts" (label points), "subs" (routes R1, sections R1 and S2, regions PARCELS and
// the preliminary ZONES, plain and STREETS annotation, a link, spatial indexes, an edit mask
// over a quarter of its boundary, a node table) and "prelim" (preliminary polygons).
void build_coverage_fixtures(const std::string& workspace);
// The grid and stack fixtures of the macro tests (gridfix.cpp): "ig" (integer, cells 10 by 20,
// a value table of three classes), "fg" (float), layers "la", "lb" (float), "lc"; stacks "st"
// (la, lb overlapping, with its INDEX table), "apart" (la, lc: no common area) and "noindex".
void build_grid_fixtures(const std::string& workspace);

// Shortest texts that read back to the same double or single.
std::string num(double v);
std::string num_single(double v);

}  // namespace zemfix
