// Helpers of the raster-format tests: scratch directories, the open tools that read the same
// files (gdalinfo -json, tiffdump, listgeo) and what they print, parsed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json.h"
#include "special_files.h"
#include "rasterfmt/raster_types.h"

namespace oracle {

// A fresh directory for each test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// Writes / reads a file whole.
void put(const std::string& path, const std::string& bytes);
std::string get(const std::string& path);

// Runs a shell command; its standard output, and its exit status when asked.
std::string run(const std::string& command, int* status = nullptr);
// The path quoted for the shell.
std::string quoted(const std::string& path);
// True when a tool is on the path; else a test failure naming the tool and its package.
bool have(const char* tool, const char* package);

// The message last issued through mobase (the diagnostics of the readers).
std::string last_message();

// ---- gdalinfo -json ---------------------------------------------------------------------------
using Json = zemfix::Json;
Json gdalinfo(const std::string& path, const std::string& options = "");
// GDAL's geotransform (corner of the first cell) as the centre-of-first-cell transform; false
// when the file has none.
bool gdal_transform(const Json& info, ImageTransform* t);
// The bits a sample of band n (from 1) as GDAL reports them (NBITS, or the data type's size).
int32_t gdal_bits(const Json& info, int band);
// A member by path, none when absent ("bands", "metadata/IMAGE_STRUCTURE/COMPRESSION").
const Json* member(const Json& j, const std::string& path);

// ---- tiffdump ---------------------------------------------------------------------------------
struct DumpEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<double> numbers;  // the values of a numeric entry
  std::string bytes;            // the characters of an ASCII entry
};
struct DumpDirectory {
  uint64_t offset = 0, next = 0;
  std::vector<DumpEntry> entries;
};
struct Dump {
  bool big_endian = false;
  std::vector<DumpDirectory> dirs;
};
Dump tiffdump(const std::string& path);

// ---- listgeo ----------------------------------------------------------------------------------
struct GeoKeyLine {
  std::string name, type;  // "GTRasterTypeGeoKey", "Short"
  int32_t count = 0;
  std::string value;  // as printed
};
struct ListGeo {
  std::vector<GeoKeyLine> keys;
  std::vector<double> tiepoints, scale, matrix;  // values of the tagged information
};
ListGeo listgeo(const std::string& path);

// ---- Fixtures ---------------------------------------------------------------------------------
// The directory of the fixtures made by make-fixtures.sh before the tests run.
std::string fixture(const std::string& name);

// Near equality of two transforms (relative to the size of the numbers).
::testing::AssertionResult same_transform(const ImageTransform& ours, const ImageTransform& theirs,
                                          double tolerance = 1e-9);

}  // namespace oracle
