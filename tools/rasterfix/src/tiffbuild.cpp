// TIFF files byte by byte: header, image, directories and their values in either byte order.
#include <cstring>
#include <string>

#include "rasterfix/rasterfix.h"

namespace rasterfix {

namespace {

// Gives the bytes of one value of a TIFF field type. An unlisted code counts as one byte, so
// swap_unit() leaves its data unreversed.
int type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
  }
}

// The width of the items reversed for the big-endian order (a rational is two words).
int swap_unit(uint16_t type) {
  // A rational takes 8 bytes but is reversed as two 4-byte words, so numerator and denominator
  // keep their places in big-endian files.
  const int size = type_size(type);
  return type == 5 || type == 10 ? 4 : size;
}

// Grows the file with zero bytes when the write lands past its end, so tiff_file() can write at
// computed offsets without filling the gaps itself.
void put(std::string& out, size_t at, const void* p, size_t n) {
  if (out.size() < at + n) out.resize(at + n, '\0');
  std::memcpy(&out[at], p, n);
}

struct Writer {
  bool big;
  std::string out;
  void u16(size_t at, uint16_t v) {
    // The value 0x0102 is written as 01 02 when big and as 02 01 otherwise.
    uint8_t b[2] = {static_cast<uint8_t>(big ? v >> 8 : v), static_cast<uint8_t>(big ? v : v >> 8)};
    put(out, at, b, 2);
  }
  void u32(size_t at, uint32_t v) {
    uint8_t b[4];
    // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
    put(out, at, b, 4);
  }
  // Values given little-endian, in the file's order.
  std::string values(const TiffField& f) const {
    std::string v(f.data.begin(), f.data.end());
    const size_t unit = static_cast<size_t>(swap_unit(f.type));
    // Reverses whole units only; leftover bytes shorter than a unit stay as given.
    if (big && unit > 1)
      for (size_t i = 0; i + unit <= v.size(); i += unit)
        for (size_t a = i, z = i + unit - 1; a < z; ++a, --z) std::swap(v[a], v[z]);
    return v;
  }
};

// Copies the values as they lie in memory, which Writer::values() then takes as little-endian, so
// this relies on a little-endian host.
template <typename T>
TiffField numbers(uint16_t tag, uint16_t type, const std::vector<T>& values) {
  TiffField f;
  f.tag = tag;
  f.type = type;
  // The count is the number of elements passed, whatever the type says; tiff_rationals() has to
  // correct it.
  f.count = static_cast<uint32_t>(values.size());
  f.data.resize(values.size() * sizeof(T));
  if (!values.empty()) std::memcpy(f.data.data(), values.data(), f.data.size());
  return f;
}

}  // namespace

TiffField tiff_bytes(uint16_t tag, uint16_t type, const std::vector<uint8_t>& values) {
  return numbers(tag, type, values);
}
TiffField tiff_ascii(uint16_t tag, const std::string& text) {
  std::vector<uint8_t> v(text.begin(), text.end());
  // The closing NUL belongs to the value and is counted: "ab" has count 3.
  v.push_back(0);
  return numbers(tag, 2, v);
}
TiffField tiff_shorts(uint16_t tag, const std::vector<uint16_t>& values) { return numbers(tag, 3, values); }
TiffField tiff_longs(uint16_t tag, const std::vector<uint32_t>& values) { return numbers(tag, 4, values); }
TiffField tiff_doubles(uint16_t tag, const std::vector<double>& values) { return numbers(tag, 12, values); }
TiffField tiff_floats(uint16_t tag, const std::vector<float>& values) { return numbers(tag, 11, values); }
TiffField tiff_rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values) {
  std::vector<uint32_t> words;
  for (auto [n, d] : values) {
    words.push_back(n);
    words.push_back(d);
  }
  TiffField f = numbers(tag, 5, words);
  // One rational is two words but a count of 1.
  f.count = static_cast<uint32_t>(values.size());
  return f;
}

// Works in two passes: directories and their values are laid out first, then the links are filled
// in, because a link needs the offset of a directory placed later. Offsets given in the spec
// replace the computed ones.
std::string tiff_file(const TiffSpec& spec) {
  Writer w{spec.big_endian, {}};
  w.out.append(spec.big_endian ? "MM" : "II");
  w.u16(2, spec.version);
  // Reserves the first-directory offset and so completes the 8-byte header; the image therefore
  // starts at offset 8, which tiff_strip_image() relies on.
  w.u32(4, 0);
  w.out.append(spec.image.begin(), spec.image.end());
  // Directories one after the other, each followed by the values that do not fit its entries.
  std::vector<size_t> at(spec.ifds.size());
  size_t end = w.out.size();
  for (size_t i = 0; i < spec.ifds.size(); ++i) {
    // Directories start at even offsets: a 9-byte image ends at 17, so the directory goes to 18.
    end += end % 2;
    at[i] = end;
    const TiffIfd& d = spec.ifds[i];
    // Values start after the 2-byte count, the 12-byte entries and the 4-byte link: nine entries
    // at 18 give 18 + 2 + 108 + 4 = 132.
    size_t data = at[i] + 2 + 12 * d.fields.size() + 4;
    w.u16(at[i], static_cast<uint16_t>(d.fields.size()));
    for (size_t k = 0; k < d.fields.size(); ++k) {
      const TiffField& f = d.fields[k];
      const size_t e = at[i] + 2 + 12 * k;
      w.u16(e, f.tag);
      w.u16(e + 2, f.type);
      w.u32(e + 4, f.count);
      const std::string v = w.values(f);
      // A given field word is written as it stands, and the field's data is then left out of the
      // file.
      if (f.field) {
        w.u32(e + 8, *f.field);
      } else if (v.size() <= 4) {
        // Up to four bytes sit in the entry itself, left-aligned: the big-endian short 8 becomes
        // 00 08 00 00.
        std::string field = v;
        field.resize(4, '\0');
        put(w.out, e + 8, field.data(), 4);
      } else {
        data += data % 2;
        w.u32(e + 8, static_cast<uint32_t>(data));
        put(w.out, data, v.data(), v.size());
        data += v.size();
      }
    }
    w.u32(at[i] + 2 + 12 * d.fields.size(), 0);
    if (w.out.size() < data) w.out.resize(data, '\0');
    end = w.out.size();
  }
  if (!spec.ifds.empty()) w.u32(4, static_cast<uint32_t>(at[0]));
  // Comes after the computed offset so that the given one wins, even in a file without
  // directories.
  if (spec.first) w.u32(4, *spec.first);
  for (size_t i = 0; i < spec.ifds.size(); ++i) {
    const size_t link = at[i] + 2 + 12 * spec.ifds[i].fields.size();
    // A last directory with no given link keeps the 0 written above, which ends the chain.
    if (spec.ifds[i].next)
      w.u32(link, *spec.ifds[i].next);
    else if (i + 1 < spec.ifds.size())
      w.u32(link, static_cast<uint32_t>(at[i + 1]));
  }
  return w.out;
}

// Builds a one-strip, 8-bit grey image, row by row. Width and rows are stored as shorts, so each
// must fit in 16 bits.
TiffSpec tiff_strip_image(int32_t width, int32_t rows, bool big_endian) {
  TiffSpec s;
  s.big_endian = big_endian;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < width; ++c) s.image.push_back(pixel(r, c));
  TiffIfd d;
  // The entries are in ascending tag order, as TIFF asks. Tag 273 puts the strip at 8, right
  // behind the header, and tag 279 gives its bytes: 4 by 3 cells make 12.
  d.fields = {tiff_shorts(256, {static_cast<uint16_t>(width)}),
              tiff_shorts(257, {static_cast<uint16_t>(rows)}),
              tiff_shorts(258, {8}),
              tiff_shorts(259, {1}),
              tiff_shorts(262, {1}),
              tiff_longs(273, {8}),
              tiff_shorts(277, {1}),
              tiff_shorts(278, {static_cast<uint16_t>(rows)}),
              tiff_longs(279, {static_cast<uint32_t>(width * rows)})};
  s.ifds.push_back(d);
  return s;
}

}  // namespace rasterfix
