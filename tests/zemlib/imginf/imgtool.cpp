// imgtool: identifies an image or describes it, as the macro language does, for tests and
// for comparing with other tools.
//   imgtool ident NAME      the type code, the type name and the found name
//   imgtool describe NAME   the facts of the description, one "key value" a line
//   imgtool print NAME      the printed description report
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fstr.h"
#include "imginf/describe.h"
#include "imginf/imginf.h"
#include "mobase/base.h"
#include "mobase/pager.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "ident") && std::strcmp(argv[1], "describe") && std::strcmp(argv[1], "print"))) {
    std::fprintf(stderr, "usage: imgtool ident|describe|print NAME\n");
    return 2;
  }
  int32_t st = 0;
  BASEINIT(st);
  const std::string what = argv[1], name = argv[2];
  if (what == "ident") {
    std::string found, type;
    int32_t code = -1;
    if (img_identify(name.c_str(), found, code) < 0) {
      std::printf("code -1\n");
      return 1;
    }
    img_type_name(type, code);
    std::printf("code %d\ntype %s\nfound %s\n", code, type.c_str(), found.c_str());
    return 0;
  }
  ImageDescription d;
  if (img_describe(name.c_str(), &d) < 0) return 1;
  if (what == "print") {
    Ftext<128> format;
    format.f().set(d.format);
    P23INI();
    PRTIMG(Fstr(const_cast<char*>(name.c_str()), static_cast<int32_t>(name.size())), format, d.image_class,
           d.compressed, d.colour_map, d.rotated, d.depth, d.bands, d.size, d.statistics, d.extent, d.cell, st);
    P23END();
    return st;
  }
  std::printf("format %s\nclass %s\ncompressed %s\ncolormap %s\nrotated %s\n", d.format.c_str(),
              img_class_text(d.image_class), img_flag_text(d.compressed), img_flag_text(d.colour_map),
              img_flag_text(d.rotated));
  std::printf("depth %d\nbands %d\ncolumns %d\nrows %d\n", d.depth, d.bands, d.size[0], d.size[1]);
  std::printf("statistics %.9g %.9g %.9g %.9g\n", d.statistics[0], d.statistics[1], d.statistics[2], d.statistics[3]);
  std::printf("box %.17g %.17g %.17g %.17g\ncell %.17g %.17g\n", d.extent[0], d.extent[1], d.extent[2], d.extent[3],
              d.cell[0], d.cell[1]);
  return 0;
}
