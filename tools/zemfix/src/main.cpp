// zemfix: the command line of the fixture tool.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "zemfix/zemfix.h"

namespace {

// Runs one command of the fixture tool and turns its outcome into an exit status. main passes the
// words after the program name to run, which picks a branch by the command and by the number of
// words, so a known command with the wrong count ends in the usage error too. The work is done by
// the zemfix functions; slurp and spit carry whole files in and out. Faults travel as exceptions
// up to main, which prints them on the error stream and returns 1.
const char* const kUsage =
    "usage:\n"
    "  zemfix build <description-file> <workspace>\n"
    "  zemfix dump <workspace> <dataset>... [-o <file>]\n"
    "  zemfix geojson <file.geojson> <workspace> <cover> [point|line|polygon] [-epsg <code>]\n"
    "  zemfix export-geojson <workspace> <cover> <file> [point|line|polygon]\n"
    "  zemfix raster <file> <workspace> <grid> [-band <n>]\n"
    "  zemfix check <description-file>\n"
    "  zemfix coverage-fixtures <workspace>\n"
    "  zemfix grid-fixtures <workspace>\n";

// How users bring their own data in and take results out, with GDAL's tools.
const char* const kDataHelp =
    "\n"
    "Bringing data in and taking results out (ogr2ogr, gdal_translate: Debian's gdal-bin):\n"
    "  Shapefile or GeoPackage to a coverage (properties become items of its attribute table):\n"
    "    ogr2ogr roads.geojson roads.shp\n"
    "    zemfix geojson roads.geojson ws roads line\n"
    "  A coverage to GeoJSON, GeoPackage or Shapefile (attributes as properties):\n"
    "    zemfix export-geojson ws roadlines roadlines.geojson line\n"
    "    ogr2ogr roadlines.gpkg roadlines.geojson         (or roadlines.shp: the name says the format)\n"
    "  A grid is a GeoTIFF already: ws/roadgrid/cells.tif opens in gdalinfo or any GIS tool, and\n"
    "    gdal_translate turns it into other raster formats.\n"
    "  A raster to a grid: any raster GDAL reads (GeoTIFF, ASCII grid, ERDAS, ...), with its\n"
    "    NoData, size, cell size and coordinate system (an integer or a float grid, as its cells):\n"
    "    zemfix raster dem.tif ws dem\n"
    "    zemfix raster bands.tif ws red -band 3\n";

// Binary mode keeps the bytes as they are, carriage returns included. An empty file gives an empty
// string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw zemfix::Error(path + ": cannot open the file");
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The stream is closed before it is tested, because buffered text may reach the disk only then and
// a full disk would otherwise go unnoticed.
void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f) throw zemfix::Error(path + ": cannot write the file");
}

// Here a[0] is the command and its arguments start at a[1]. Returns 0 or throws.
int run(const std::vector<std::string>& a) {
  if (a.empty()) throw zemfix::Error(std::string("no command\n") + kUsage);
  const std::string& cmd = a[0];
  if (cmd == "build" && a.size() == 3) {
    zemfix::build(zemfix::parse(slurp(a[1]), a[1]), a[2]);
  } else if (cmd == "coverage-fixtures" && a.size() == 2) {
    zemfix::build_coverage_fixtures(a[1]);
  } else if (cmd == "grid-fixtures" && a.size() == 2) {
    zemfix::build_grid_fixtures(a[1]);
  } else if (cmd == "check" && a.size() == 2) {
    zemfix::Description d = zemfix::parse(slurp(a[1]), a[1]);
    for (auto& ds : d)
      if (ds.kind == zemfix::Dataset::kCoverage) {
        // Works on a copy, so the parsed description stays as it was read; the result is dropped,
        // as only a thrown fault matters to this command.
        zemfix::Coverage c = ds.cover;
        zemfix::build_topology(c);
      }
  } else if (cmd == "dump" && a.size() >= 3) {
    std::string out;
    std::vector<std::string> names;
    for (size_t i = 2; i < a.size(); ++i) {
      // A "-o" with nothing after it is taken as a dataset name. If the option is repeated, the
      // last file counts.
      if (a[i] == "-o" && i + 1 < a.size())
        out = a[++i];
      else
        names.push_back(a[i]);
    }
    if (names.empty()) throw zemfix::Error(std::string("no dataset to dump\n") + kUsage);
    zemfix::Description d;
    // All datasets are read and printed to memory before the output is opened, so a name that
    // cannot be read leaves an existing output file untouched.
    for (auto& n : names) d.push_back(zemfix::read_dataset(a[1], n));
    std::string text = zemfix::print(d);
    if (out.empty())
      std::cout << text << std::flush;
    else
      spit(out, text);
  } else if (cmd == "geojson" && a.size() >= 4) {
    // The coordinate system: the option's EPSG code, else the file's "crs".
    std::vector<std::string> rest(a.begin() + 4, a.end());
    std::string epsg, kind;
    // Option and kind may come in either order. A second kind, an unknown option or a "-epsg"
    // without its code falls through to the error.
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == "-epsg" && i + 1 < rest.size()) epsg = rest[++i];
      else if (kind.empty() && rest[i][0] != '-') kind = rest[i];
      else throw zemfix::Error(std::string("bad command line\n") + kUsage);
    }
    // At most nine digits, so the code stays below the limit of a 32-bit integer.
    if (!epsg.empty() && (epsg.find_first_not_of("0123456789") != std::string::npos || epsg.size() > 9))
      throw zemfix::Error("-epsg takes a code of digits, not " + epsg);
    const std::string text = slurp(a[1]);
    const std::string crs = epsg.empty() ? zemfix::geojson_crs(text, a[1]) : "EPSG:" + epsg;
    // The definition first: a coverage is not made for a code that has none.
    std::string definition;
    // Handed to projection_text along with the system's name, and later to shift_longitudes; it
    // stays 0 when there is no coordinate system.
    double longitude_shift = 0;
    if (!crs.empty()) {
      try {
        definition = zemfix::projection_text(crs, longitude_shift);
      } catch (const zemfix::Error& e) {
        // A coordinate system asked for by its code must be kept; one the file names is
        // reported and left out.
        if (!epsg.empty()) throw;
        std::cerr << "zemfix: warning: " << a[1] << ": " << e.what() << "; " << a[3]
                  << " has no projection file\n";
      }
    }
    zemfix::Dataset ds;
    ds.kind = zemfix::Dataset::kCoverage;
    ds.cover = zemfix::from_geojson(text, a[1], a[3], kind);
    zemfix::shift_longitudes(ds.cover, longitude_shift);
    // The shift must come before this call, which writes the coordinates, and the projection is
    // added afterwards to the coverage then in place.
    zemfix::build({ds}, a[2]);
    if (!definition.empty()) zemfix::write_projection(a[2], ds.cover.name, definition);
  } else if (cmd == "export-geojson" && (a.size() == 4 || a.size() == 5)) {
    zemfix::Dataset ds = zemfix::read_dataset(a[1], a[2]);
    if (ds.kind != zemfix::Dataset::kCoverage) throw zemfix::Error(a[2] + " is not a coverage");
    std::string warning;
    const std::string crs = zemfix::projection_crs(a[1], a[2], warning);
    // A projection that cannot be named is no failure: the warning goes to the error stream and
    // the file is still written.
    if (!warning.empty()) std::cerr << "zemfix: warning: " << warning << "; " << a[3] << " has no \"crs\"\n";
    spit(a[3], zemfix::to_geojson(ds.cover, a.size() == 5 ? a[4] : "", crs));
  } else if (cmd == "raster" && (a.size() == 4 || (a.size() == 6 && a[4] == "-band"))) {
    int band = 1;
    if (a.size() == 6) {
      // Four digits at most, so std::stoi below can neither overflow nor meet a stray character.
      if (a[5].empty() || a[5].size() > 4 || a[5].find_first_not_of("0123456789") != std::string::npos)
        throw zemfix::Error("-band takes a band number, not " + a[5]);
      band = std::stoi(a[5]);
    }
    zemfix::import_raster(a[1], a[2], a[3], band);
  } else if (cmd == "--help" || cmd == "help") {
    std::cout << kUsage << kDataHelp;
  } else {
    throw zemfix::Error(std::string("bad command line\n") + kUsage);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  int32_t st = 0;
  BASEINIT(st);
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    // Error texts from run get the program's name in front here, so the code that throws leaves it
    // out.
    return run(a);
  } catch (const std::exception& e) {
    std::cerr << "zemfix: " << e.what() << "\n";
    return 1;
  }
}
