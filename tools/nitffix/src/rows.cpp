// nitfrows: every row of an image read through the CIB, CADRG or NITF handler, written as a PGM
// (one band) or PPM (three bands) file; 16-bit samples as a PGM or PPM of 16 bits.
//   nitfrows [--band n | --rgb r g b] <image> <out.pgm|out.ppm>
// The image is recognised as the registration table orders the formats (CIB, CADRG, NITF).
// Exit 0, or 1 with a message naming the image when it is not recognised, opened or read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rasterfmt/nitf_handlers.h"

namespace {

struct Handler {
  const char* name;
  int32_t (*identify)(const char*, char*, size_t);
  int32_t (*open)(const char*, int32_t, int32_t, int32_t, int32_t, FormatImageRecord*);
  int32_t (*close)();
  int32_t (*read)(int32_t, void*, size_t);
};

const Handler kHandlers[] = {
    {"CIB", cib_identify, cib_open, cib_close, cib_read_rows},
    {"CADRG", cadrg_identify, cadrg_open, cadrg_close, cadrg_read_rows},
    {"NITF", nitf_identify, nitf_open, nitf_close, nitf_read_rows},
};

int fail(const std::string& text) {
  std::fprintf(stderr, "nitfrows: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t band = 0, rgb[3] = {0, 0, 0};
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--band") == 0 && i + 1 < argc) {
      band = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--rgb") == 0 && i + 3 < argc) {
      for (int32_t& v : rgb) v = std::atoi(argv[++i]);
    } else {
      return fail(std::string("unknown option ") + argv[i]);
    }
  }
  if (argc - i != 2) return fail("usage: nitfrows [--band n | --rgb r g b] <image> <out.pgm|out.ppm>");
  const std::string image = argv[i], out = argv[i + 1];
  char name[4096];
  const Handler* h = nullptr;
  for (const Handler& k : kHandlers)
    if (k.identify(image.c_str(), name, sizeof name)) {
      h = &k;
      break;
    }
  if (!h) return fail(image + " is not a CIB, CADRG or NITF 2.0 image");
  FormatImageRecord rec;
  if (h->open(name, band, rgb[0], rgb[1], rgb[2], &rec) != 0) return fail(std::string("cannot open ") + name + " as " + h->name);
  const int32_t bands = nitf_image_state.choice.count;
  const size_t sample = rec.depth == 16 ? 2 : 1;
  const size_t width = static_cast<size_t>(rec.columns);
  std::vector<uint8_t> row(static_cast<size_t>(bands) * width * sample + 2);
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) {
    h->close();
    return fail("cannot write " + out);
  }
  std::fprintf(f, "P%c\n%d %d\n%d\n", bands == 3 ? '6' : '5', rec.columns, rec.rows, sample == 2 ? 65535 : 255);
  std::vector<uint8_t> line(static_cast<size_t>(bands) * width * sample);
  int status = 0;
  for (int32_t r = 0; r < rec.rows && status == 0; ++r) {
    if (h->read(r, row.data(), row.size()) != 0) {
      status = fail("cannot read row " + std::to_string(r) + " of " + name);
      break;
    }
    // Band rows become interleaved pixels; 16-bit samples big-endian.
    for (size_t x = 0; x < width; ++x)
      for (size_t b = 0; b < static_cast<size_t>(bands); ++b) {
        const size_t at = (x * static_cast<size_t>(bands) + b) * sample;
        if (sample == 1) {
          line[at] = row[b * width + x];
        } else {
          uint16_t v;
          std::memcpy(&v, &row[(b * width + x) * 2], 2);
          line[at] = static_cast<uint8_t>(v >> 8);
          line[at + 1] = static_cast<uint8_t>(v);
        }
      }
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) status = fail("cannot write " + out);
  }
  if (std::fclose(f) != 0 && status == 0) status = fail("cannot write " + out);
  if (h->close() != 0 && status == 0) status = fail(std::string("cannot close ") + name);
  return status;
}
