// rasterfix <directory>: writes the raster fixtures that GDAL cannot write, and the sources of
// those it writes, into the directory; rasterfix adrg <directory>: the hand-made ADRG
// description files.
#include <cstdio>
#include <string>

#include "rasterfix/rasterfix.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "adrg") return rasterfix::write_adrg_fixtures(argv[2]) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr, "usage: rasterfix <directory>\n       rasterfix adrg <directory>\n");
    return 2;
  }
  return rasterfix::write_fixtures(argv[1]) ? 0 : 1;
}
