// rasterfix <directory>: writes the raster fixtures that GDAL cannot write, and the sources of
// those it writes, into the directory.
#include <cstdio>

#include "rasterfix/rasterfix.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rasterfix <directory>\n");
    return 2;
  }
  return rasterfix::write_fixtures(argv[1]) ? 0 : 1;
}
