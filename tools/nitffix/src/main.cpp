// nitffix: the NITF, CADRG and CIB fixtures of the rasterfmt tests.
//   nitffix rewrap <in 2.1> <out 2.0> [--imode P|S] [--nbpp 1|12] [--absent k,k...] [--pad v]
//                  [--icords C] [--iid text] [--abpp n]
//       a file GDAL wrote (NITF 2.1) as NITF 2.0, its image data unchanged unless a layout
//       change is asked for (interleave, bits a sample, masked blocks with some absent)
//   nitffix jpeg <jpeg> <out 2.0> --level n
//       a one-band baseline JPEG stream as a single-block "C3" image whose quantisation table
//       is left out: COMRAT "00.n" and an APP6 "NITF" segment name the default level n
//   nitffix blocks <2.0 file> <directory>
//       the JPEG streams of a "C3" or "M3" image, one file each (block-<k>.jpg)
//   nitffix frame cadrg|cib <out> [--colours n] [--absent k,k...] [--transparent v]
//                  [--no-coverage] [--seed n] [--reference <raw>] [--indices <raw>]
//       a CADRG or CIB frame, and its reference decode (band-sequential bytes) and look-up
//       values
//   nitffix pattern <out.pgm|out.ppm> <width> <height> rgb|grey|bits|word11|word12|index
//       a test image: three bands, one band of 8 bits, of values 0 and 1, of 11 or 12 bits
//       (a PGM of 16 bits), or of colour indices 0 to 5
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nitffix/nitffix.h"

namespace {

using namespace nitffix;

std::vector<int> list(const std::string& s) {
  std::vector<int> v;
  size_t at = 0;
  while (at < s.size()) {
    const size_t comma = s.find(',', at);
    v.push_back(std::atoi(s.substr(at, comma - at).c_str()));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return v;
}

// The option values after the fixed arguments.
struct Options {
  std::vector<std::pair<std::string, std::string>> items;
  bool has(const char* name) const {
    for (const auto& i : items)
      if (i.first == name) return true;
    return false;
  }
  std::string get(const char* name, const std::string& fallback = "") const {
    for (const auto& i : items)
      if (i.first == name) return i.second;
    return fallback;
  }
};

Options options(int argc, char** argv, int from) {
  Options o;
  for (int i = from; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) throw Error{"unexpected argument " + a};
    if (a == "--no-coverage") {
      o.items.push_back({a, ""});
    } else {
      if (i + 1 >= argc) throw Error{"a value is missing after " + a};
      o.items.push_back({a, argv[++i]});
    }
  }
  return o;
}

void rewrap(const std::string& in, const std::string& out, const Options& o) {
  File f = read21(load(in));
  if (f.images.empty()) throw Error{in + " has no image"};
  Image& im = f.images[0];
  if (o.has("--imode")) set_imode(im, o.get("--imode")[0]);
  if (o.has("--nbpp")) pack_bits(im, std::atoi(o.get("--nbpp").c_str()));
  if (o.has("--abpp")) im.abpp = std::atoi(o.get("--abpp").c_str());
  if (o.has("--absent")) {
    std::optional<int> pad;
    if (o.has("--pad")) pad = std::atoi(o.get("--pad").c_str());
    mask_blocks(im, list(o.get("--absent")), pad);
  }
  if (o.has("--icords")) im.icords = o.get("--icords")[0];
  if (o.has("--iid")) im.iid = o.get("--iid");
  save(out, write20(f));
}

void wrap_jpeg(const std::string& in, const std::string& out, const Options& o) {
  const int level = std::atoi(o.get("--level", "0").c_str());
  const std::string jpeg = strip_quant_tables(load(in), level);
  int w = 0, h = 0, comps = 0;
  jpeg_size(jpeg, &w, &h, &comps);
  if (comps != 1) throw Error{"a one-band JPEG stream expected"};
  File f;
  Image im;
  im.nrows = h;
  im.ncols = w;
  im.ic = "C3";
  im.comrat = "00." + std::to_string(level);
  im.bands.push_back(Band{});
  im.nppbh = w;
  im.nppbv = h;
  im.data = jpeg;
  f.images.push_back(im);
  save(out, write20(f));
}

// The end of the JPEG stream that starts at `at`: markers by their lengths up to SOS, then the
// entropy-coded data up to EOI.
size_t stream_end(const std::string& d, size_t at) {
  size_t i = at + 2;
  for (;;) {
    if (i + 4 > d.size() || static_cast<uint8_t>(d[i]) != 0xFF) throw Error{"damaged JPEG stream"};
    const uint8_t m = static_cast<uint8_t>(d[i + 1]);
    const size_t len = static_cast<size_t>(static_cast<uint8_t>(d[i + 2]) << 8 | static_cast<uint8_t>(d[i + 3]));
    i += 2 + len;
    if (m == 0xDA) break;
  }
  for (; i + 1 < d.size(); ++i)
    if (static_cast<uint8_t>(d[i]) == 0xFF && static_cast<uint8_t>(d[i + 1]) == 0xD9) return i + 2;
  throw Error{"JPEG stream without EOI"};
}

void blocks(const std::string& in, const std::string& dir) {
  File f = read20(load(in));
  if (f.images.empty()) throw Error{in + " has no image"};
  const Image& im = f.images[0];
  const std::string& d = im.data;
  std::vector<size_t> starts;
  if (im.ic == "M3") {
    auto be32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
      return v;
    };
    const uint32_t imdatoff = be32(0);
    const size_t bmr = static_cast<uint8_t>(d[4]) << 8 | static_cast<uint8_t>(d[5]);
    const size_t tpx = static_cast<size_t>(static_cast<uint8_t>(d[8]) << 8 | static_cast<uint8_t>(d[9]));
    const size_t n = static_cast<size_t>(im.nbpr) * static_cast<size_t>(im.nbpc);
    for (size_t k = 0; k < n; ++k) {
      const uint32_t off = bmr ? be32(10 + (tpx + 7) / 8 + 4 * k) : 0xFFFFFFFFu;
      starts.push_back(off == 0xFFFFFFFFu ? std::string::npos : imdatoff + off);
    }
  } else {
    size_t at = 0;
    while (at < d.size()) {
      starts.push_back(at);
      at = stream_end(d, at);
    }
  }
  for (size_t k = 0; k < starts.size(); ++k) {
    if (starts[k] == std::string::npos) continue;
    save(dir + "/block-" + std::to_string(k) + ".jpg", d.substr(starts[k], stream_end(d, starts[k]) - starts[k]));
  }
}

void frame(const std::string& kind, const std::string& out, const Options& o) {
  Frame f;
  f.cib = kind == "cib";
  if (!f.cib && kind != "cadrg") throw Error{"cadrg or cib expected"};
  f.colours = std::atoi(o.get("--colours", "32").c_str());
  if (o.has("--absent")) f.absent_subframes = list(o.get("--absent"));
  if (o.has("--transparent")) f.transparent = std::atoi(o.get("--transparent").c_str());
  f.coverage = !o.has("--no-coverage");
  f.seed = static_cast<uint32_t>(std::atoi(o.get("--seed", "1").c_str()));
  save(out, frame_file(f));
  auto raw = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  if (o.has("--reference")) save(o.get("--reference"), raw(frame_reference(f)));
  if (o.has("--indices")) save(o.get("--indices"), raw(frame_indices(f)));
}

void pattern(const std::string& out, int w, int h, const std::string& kind) {
  const bool rgb = kind == "rgb", wide = kind == "word11" || kind == "word12";
  std::string s = std::string(rgb ? "P6" : "P5") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                  (wide ? "65535" : "255") + "\n";
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      if (rgb) {
        for (int b = 0; b < 3; ++b) s.push_back(static_cast<char>((3 * c + 7 * r + 50 * b + (c * r) % 13) % 256));
      } else if (kind == "grey") {
        s.push_back(static_cast<char>((5 * c + 3 * r + (c * r) % 7) % 256));
      } else if (kind == "bits") {
        s.push_back(static_cast<char>((r / 3 + c / 5) % 2));
      } else if (kind == "index") {
        s.push_back(static_cast<char>((c / 4 + r / 3) % 6));
      } else if (wide) {
        const int v = (37 * c + 101 * r) % (kind == "word11" ? 2048 : 4096);
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v));
      } else {
        throw Error{"unknown pattern " + kind};
      }
    }
  save(out, s);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "rewrap" && argc >= 4) {
      rewrap(argv[2], argv[3], options(argc, argv, 4));
    } else if (cmd == "jpeg" && argc >= 4) {
      wrap_jpeg(argv[2], argv[3], options(argc, argv, 4));
    } else if (cmd == "blocks" && argc == 4) {
      blocks(argv[2], argv[3]);
    } else if (cmd == "pattern" && argc == 6) {
      pattern(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    } else if (cmd == "frame" && argc >= 4) {
      frame(argv[2], argv[3], options(argc, argv, 4));
    } else {
      std::fprintf(stderr, "usage: nitffix rewrap|jpeg|blocks|frame|pattern ... (see the head of tools/nitffix/src/main.cpp)\n");
      return 2;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "nitffix: %s\n", e.text.c_str());
    return 1;
  }
  return 0;
}
