// CADRG and CIB frames: a NITF 2.0 file with the RPF header in its user-defined header data,
// the RPF image sections in its first image's user-defined data, in the order of the format's
// tables and with every component location filled in, the compression look-up tables, the mask
// subsection and the vector-quantised codes as the image data; and the decode of the same frame
// computed straight from the generated tables.
#include <array>
#include <cstring>

#include "nitffix/nitffix.h"

namespace nitffix {

namespace {

constexpr int kSide = 1536, kSub = 256, kSubframes = 36, kCodeBytes = 6144;

// The frame's tables and codes, drawn from the seed.
struct Content {
  std::array<std::vector<uint8_t>, 4> lut;  // 4096 records of 4 values each
  std::vector<std::vector<uint16_t>> codes;  // 36 subframes of 64 x 64 codes
  std::vector<std::array<uint8_t, 4>> colours;
};

struct Random {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
};

Content content(const Frame& f) {
  Content c;
  Random r{f.seed * 2654435761u + 7};
  for (auto& t : c.lut) {
    t.resize(4096 * 4);
    for (auto& v : t) v = static_cast<uint8_t>(r.next() % static_cast<uint32_t>(f.colours));
  }
  c.codes.assign(kSubframes, std::vector<uint16_t>(64 * 64));
  for (auto& s : c.codes)
    for (auto& v : s) v = static_cast<uint16_t>(r.next() % 4096);
  for (int i = 0; i < f.colours; ++i)
    c.colours.push_back({static_cast<uint8_t>(r.next()), static_cast<uint8_t>(r.next()), static_cast<uint8_t>(r.next()), 0});
  return c;
}

bool absent(const Frame& f, int s) {
  for (int a : f.absent_subframes)
    if (a == s) return true;
  return false;
}

void be(std::string& s, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
}
void be_double(std::string& s, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  be(s, v, 8);
}

// The coverage of the frame: 1536 cells of 0.0002 by 0.00025 degrees from 45.5 N, 75.25 W.
constexpr double kNwLat = 45.5, kNwLon = -75.25, kLatCell = 0.0002, kLonCell = 0.00025;

struct Sections {
  std::string rpfimg;        // the RPFIMG data (after tag and length)
  std::string spatial;       // the codes of the subframes present
  uint32_t location_at = 0;  // file offset of the RPFIMG data
};

// The RPF image sections for a frame whose RPFIMG data begin at file offset `base` and whose
// spatial data subsection begins at `spatial_at`.
std::string rpfimg(const Frame& f, const Content& c, uint32_t base, uint32_t spatial_at, uint32_t spatial_length) {
  const bool cov = f.coverage;
  const int element = f.cib ? 1 : 4;
  // Component order: id, bytes. The location section and its records come first.
  struct Part {
    uint16_t id;
    std::string bytes;
  };
  std::vector<Part> parts;
  if (cov) {
    std::string s;
    const double sLat = kNwLat - kSide * kLatCell, eLon = kNwLon + kSide * kLonCell;
    for (double d : {kNwLat, kNwLon, sLat, kNwLon, kNwLat, eLon, sLat, eLon, 30.0, 20.0, kLatCell, kLonCell}) be_double(s, d);
    parts.push_back({130, s});
  }
  {
    std::string s;  // colour/grayscale section
    be(s, 1, 1);
    be(s, 0, 1);
    s += std::string(12, ' ');
    parts.push_back({134, s});
  }
  const uint32_t n = static_cast<uint32_t>(f.colour_records ? f.colour_records : f.colours);
  {
    std::string s;  // colourmap subsection: offset table, its record, the tables, the histograms
    be(s, 6, 4);
    be(s, 17, 2);
    be(s, f.cib ? 1 : 2, 2);
    be(s, n, 4);
    be(s, static_cast<uint64_t>(element), 1);
    be(s, 4, 2);
    be(s, 6 + 17, 4);
    be(s, 6 + 17 + n * static_cast<uint32_t>(element), 4);
    for (uint32_t i = 0; i < n; ++i) s.append(reinterpret_cast<const char*>(c.colours[i].data()), static_cast<size_t>(element));
    for (uint32_t i = 0; i < n; ++i) be(s, i * 7 % 1000, 4);
    parts.push_back({135, s});
  }
  {
    std::string s;  // colour converter subsection without converters
    be(s, 8, 4);
    be(s, 18, 2);
    be(s, 4, 2);
    parts.push_back({139, s});
  }
  std::string mask;
  {
    std::string& s = mask;
    be(s, 4, 2);
    be(s, 0, 2);
    be(s, f.transparent ? 8 : 0, 2);
    if (f.transparent) be(s, static_cast<uint64_t>(*f.transparent), 1);
    uint32_t at = 0;
    for (int i = 0; i < kSubframes; ++i) {
      be(s, absent(f, i) ? 0xFFFFFFFFu : at, 4);
      if (!absent(f, i)) at += kCodeBytes;
    }
  }
  {
    std::string s;  // image description
    for (uint64_t v : {1, 36, 1, 1, 6, 6}) be(s, v, 2);
    be(s, 256, 4);
    be(s, 256, 4);
    be(s, f.transparent ? 7 : 6, 4);  // where the subframe mask table lies in the mask subsection
    be(s, 0xFFFFFFFFu, 4);
    parts.push_back({136, s});
  }
  {
    std::string s;  // image display parameters
    be(s, 64, 4);
    be(s, 64, 4);
    be(s, 12, 1);
    parts.push_back({137, s});
  }
  parts.push_back({138, mask});
  std::string compression;
  be(compression, 1, 2);
  be(compression, 4, 2);
  be(compression, 0, 2);
  std::string lookup;  // the look-up subsection: offset table and the tables after it
  be(lookup, 6, 4);
  be(lookup, 14, 2);
  for (int i = 0; i < 4; ++i) {
    be(lookup, static_cast<uint64_t>(i + 1), 2);
    be(lookup, static_cast<uint64_t>(f.lookup_records), 4);
    be(lookup, 4, 2);
    be(lookup, 8, 2);
    be(lookup, static_cast<uint64_t>(6 + 4 * 14 + i * 16384), 4);
  }
  for (const auto& t : c.lut) lookup.append(reinterpret_cast<const char*>(t.data()), t.size());
  parts.push_back({131, compression});
  parts.push_back({132, lookup});

  // Locations: the location section first, then the parts in order; the codes last.
  const int records = static_cast<int>(parts.size()) + 1;
  const uint32_t head = 14 + 10 * static_cast<uint32_t>(records);
  std::string loc;
  be(loc, 14, 2);
  be(loc, 14, 4);
  be(loc, static_cast<uint64_t>(records), 2);
  be(loc, 10, 2);
  uint64_t aggregate = spatial_length;
  for (const Part& p : parts) aggregate += p.bytes.size();
  be(loc, aggregate, 4);
  uint32_t at = base + head;
  for (const Part& p : parts) {
    be(loc, p.id, 2);
    be(loc, p.bytes.size(), 4);
    be(loc, at, 4);
    at += static_cast<uint32_t>(p.bytes.size());
  }
  be(loc, 140, 2);
  be(loc, spatial_length, 4);
  be(loc, spatial_at, 4);
  std::string out = loc;
  for (const Part& p : parts) out += p.bytes;
  return out;
}

std::string rpfhdr(const Frame& f, uint32_t location) {
  std::string s = "RPFHDR" + f.header_length;
  s.push_back(f.byte_order);
  be(s, 48, 2);
  s += f.cib ? "00000001.I42" : "00000001.TL1";
  s += "0";
  s += "MIL-C-89038    ";
  s += "19941006";
  s += "U";
  s += "  ";
  s += "  ";
  be(s, location, 4);
  return s;
}

}  // namespace

std::vector<uint8_t> frame_indices(const Frame& f) {
  const Content c = content(f);
  std::vector<uint8_t> out(static_cast<size_t>(kSide) * kSide, 0);
  for (int s = 0; s < kSubframes; ++s)
    for (int y = 0; y < kSub; ++y)
      for (int x = 0; x < kSub; ++x) {
        const uint16_t code = c.codes[static_cast<size_t>(s)][static_cast<size_t>((y / 4) * 64 + x / 4)];
        const uint8_t v = c.lut[static_cast<size_t>(y % 4)][static_cast<size_t>(code * 4 + x % 4)];
        out[static_cast<size_t>((s / 6 * kSub + y) * kSide + s % 6 * kSub + x)] = v;
      }
  return out;
}

std::vector<uint8_t> frame_colour(const Frame& f, int i) {
  const Content c = content(f);
  const auto& e = c.colours.at(static_cast<size_t>(i));
  return {e[0], e[1], e[2]};
}

std::vector<uint8_t> frame_reference(const Frame& f) {
  const Content c = content(f);
  const std::vector<uint8_t> idx = frame_indices(f);
  const size_t plane = static_cast<size_t>(kSide) * kSide;
  const int bands = f.cib ? 1 : 3;
  std::vector<uint8_t> out(plane * static_cast<size_t>(bands), 0);
  for (size_t p = 0; p < plane; ++p) {
    const int row = static_cast<int>(p / kSide), col = static_cast<int>(p % kSide);
    if (absent(f, row / kSub * 6 + col / kSub)) continue;
    const uint8_t v = idx[p];
    if (f.transparent && v == *f.transparent) continue;
    for (int b = 0; b < bands; ++b) out[static_cast<size_t>(b) * plane + p] = c.colours[v][static_cast<size_t>(b)];
  }
  return out;
}

std::string frame_file(const Frame& f) {
  const Content c = content(f);
  std::string spatial;
  for (int s = 0; s < kSubframes; ++s) {
    if (absent(f, s)) continue;
    const auto& codes = c.codes[static_cast<size_t>(s)];
    for (size_t i = 0; i < codes.size(); i += 2) {
      const uint16_t a = codes[i], b = codes[i + 1];
      spatial.push_back(static_cast<char>(a >> 4));
      spatial.push_back(static_cast<char>((a & 15) << 4 | b >> 8));
      spatial.push_back(static_cast<char>(b & 0xFF));
    }
  }
  File file;
  file.ftitle = f.cib ? "CIB frame" : "CADRG frame";
  Image im;
  im.iid = f.cib ? "CIB" : "CADRG";
  im.nrows = im.ncols = kSide;
  im.irep = f.cib ? "MONO" : "RGB/LUT";
  im.icat = f.cib ? "VIS" : "MAP";
  im.icords = 'G';
  im.igeolo = "453000N0751500W453000N0745740W451035N0745740W451035N0751500W";
  im.ic = "C4";
  im.comrat = "0.75";
  Band b;
  b.irepband = f.cib ? "M " : "LU";
  if (!f.cib) {
    b.nluts = 3;
    b.nelut = f.colours;
    for (int j = 0; j < 3; ++j)
      for (const auto& col : c.colours) b.lutd.push_back(static_cast<char>(col[static_cast<size_t>(j)]));
  }
  im.bands.push_back(b);
  im.nbpr = im.nbpc = 6;
  im.nppbh = im.nppbv = kSub;
  im.data = spatial;
  im.raw = f.image_raw;
  // Two passes: the second knows where the RPFIMG data and the codes lie in the file.
  uint32_t base = 0, spatial_at = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const std::string img = rpfimg(f, c, base, spatial_at, static_cast<uint32_t>(spatial.size()));
    char len[8];
    std::snprintf(len, sizeof len, "%05zu", img.size());
    im.udid = "RPFIMG" + std::string(len) + img;
    file.udhd = rpfhdr(f, base);
    file.images = {im};
    const std::string bytes = write20(file);
    base = static_cast<uint32_t>(bytes.find("RPFIMG") + 11);
    spatial_at = static_cast<uint32_t>(bytes.size() - spatial.size());
    if (pass == 1) return bytes;
  }
  return {};
}

}  // namespace nitffix
