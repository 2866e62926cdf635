// Fuzz target: image identification and description. The input's first part is saved under
// every image extension and under none; a second part becomes its world file and a third the
// companion files (ERDAS trailer and statistics, the band-interleaved header). Each name is
// identified and described, and every dispatcher is asked of the file under every type code.
// Input: image bytes, then optionally "\n--\n" world file "\n--\n" companion bytes; a part that
// is one of the harness's special marks puts a link to /dev/zero, a FIFO or a directory in
// place of its files.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "imginf/describe.h"
#include "imginf/dispatch.h"
#include "imginf/imginf.h"
#include "imginf/world.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// One name for each extension test (the upper-case forms decide alike), and none.
const char* const kExtensions[] = {"",     ".tif", ".bmp", ".jpg", ".rlc", ".gis", ".lan", ".svf",
                                   ".lat", ".bil", ".bip", ".bsq", ".img", ".cph", ".ntf"};

const int32_t kCodes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 100, 1000, 1001, 1002, 1003};

void ask_all(int32_t code, const std::string& path) {
  const char* p = path.c_str();
  std::string method;
  ImageStatistics s;
  int32_t a = 0, b = 0;
  ImageTransform t;
  check(img_has_colormap(code, p) >= -1);
  check(img_compression(code, p, method) >= -1);
  check(img_statistics(code, p, &s) >= -1);
  img_depth(code, p, &a);
  img_nbands(code, p, &a);
  img_size(code, p, &a, &b);
  img_transform(code, p, &t);
  double box[4];
  img_box(code, p, box);
}

void exercise(const std::string& dir, std::string_view image, std::string_view world, std::string_view extra) {
  for (const char* ext : kExtensions) {
    const std::string path = dir + "/img" + ext;
    fuzz::put_or_special(path, image);
    if (!world.empty()) fuzz::put_or_special(path + "w", world);
  }
  if (!extra.empty())
    for (const char* c : {"/img.trl", "/img.sta", "/img.hdr", "/img.clr", "/img.stx", "/img01.gen"})
      fuzz::put_or_special(dir + c, extra);
  for (const char* ext : kExtensions) {
    const std::string path = dir + "/img" + ext;
    std::string found;
    int32_t code = 0;
    // The retries in other case only for the bare name: they probe the same files again.
    const int32_t r = *ext ? img_identify_path(path.c_str(), found, code) : img_identify(path.c_str(), found, code);
    check(r == 1 ? code > 0 && !found.empty() : code == -1 && found.empty());
    if (r != 1) continue;
    ImageDescription d;
    if (img_describe(path.c_str(), &d) == 1) check(d.image_class >= 0 && d.image_class <= 5);
    ask_all(code, found);
  }
  for (int32_t code : kCodes) ask_all(code, dir + "/img");
  ImageTransform t;
  read_world_file((dir + "/img.tif").c_str(), &t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch() + "/imgident";
  ::mkdir(dir.c_str(), 0700);
  fuzz::clear(dir);
  const auto parts = fuzz::parts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
  const std::string_view image = parts.empty() ? std::string_view() : parts[0];
  const std::string_view world = parts.size() > 1 ? parts[1] : std::string_view();
  const std::string_view extra = parts.size() > 2 ? parts[2] : std::string_view();
  fuzz::guarded([&] { exercise(dir, image, world, extra); });
  return 0;
}
