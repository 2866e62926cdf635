// Fill-pattern files and pattern slots.
#include "driver/pattern.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "rasterfmt/bmp.h"
#include "rasterfmt/raster_image.h"
#include "rasterfmt/raster_types.h"
#include "xlib/userfile.h"

namespace {

// Reads two-colour fill patterns from four file formats into one layout, and keeps patterns in
// numbered slots. read_pattern_file loads the file and picks the reader by its first character.
// The three text readers push bytes into Rows and end in finish, while read_bmp copies rows
// itself; the leftmost pixel is the high bit and rows are padded to 4 bytes. Reader results are 1
// unreadable, 2 malformed or too small, 3 too large, 4 ill-fitting data, 5 unsupported depth.
// Slots work apart from the readers: pattern_slots_alloc comes first, then store, then fetch.
constexpr size_t kLineMax = 256;
// Pattern files are small: a BMP of 256 x 256 pixels with its header is under 9 KB.
constexpr size_t kFileMax = 1 << 20;

bool next_line(std::istream& in, std::string* line) {
  if (!std::getline(in, *line)) return false;
  // A longer line loses its tail; 256 characters are as many as the widest pattern row needs in
  // the character format.
  if (line->size() > kLineMax) line->resize(kLineMax);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// The decimal number after the word in the line; false without one.
bool number_after(const std::string& line, const char* word, int32_t* out) {
  size_t at = line.find(word);
  if (at == std::string::npos) return false;
  // The first occurrence counts, and blanks, tabs and equals signs after it are skipped, so "width
  // 16" and "width = 16" read alike.
  const char* p = line.c_str() + at + std::strlen(word);
  while (*p == ' ' || *p == '\t' || *p == '=') ++p;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int32_t check_size(int32_t width, int32_t height) {
  if (width < 8 || height < 1) return 2;
  if (width > 256 || height > 256) return 3;
  return 0;
}

// A width of 20 needs 3 data bytes, which row_stride pads to 4; 40 needs 5, padded to 8.
int32_t row_data(int32_t width) { return (width + 7) / 8; }
int32_t row_stride(int32_t width) { return (row_data(width) + 3) / 4 * 4; }

// Collects data bytes row by row with each row's padding; refuses bytes past the pattern.
struct Rows {
  int32_t width, height, total, stored = 0, inRow = 0;
  std::vector<uint8_t> bytes;
  Rows(int32_t w, int32_t h) : width(w), height(h), total(row_stride(w) * h) {}
  bool add(uint8_t b) {
    if (stored >= total) return false;
    bytes.push_back(b);
    ++stored;
    // The padding is counted in stored, so a 20 x 2 pattern is full after 6 added bytes: stored is
    // then 8, the same as total.
    if (++inRow == row_data(width)) {
      for (int32_t i = row_data(width); i < row_stride(width); ++i) {
        bytes.push_back(0);
        ++stored;
      }
      inRow = 0;
    }
    return true;
  }
  bool full() const { return stored == total && inRow == 0; }
};

// Tokens at blanks and commas through pattern_hex_token; `put` takes each value.
template <typename Put>
bool hex_tokens(const std::string& line, Put put) {
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find_first_of(" ,", at);
    if (end == std::string::npos) end = line.size();
    std::string token = line.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    int32_t v = 0;
    int32_t r = pattern_hex_token(token.c_str(), &v);
    // A result of -1, for a token such as "};" without digits, passes both tests and is skipped.
    if (r == 1) return false;
    if (r == 0 && !put(v)) return false;
  }
  return true;
}

int32_t finish(const Rows& rows, int32_t* height, int32_t* width, int32_t* count, uint8_t* bits, size_t capacity) {
  // Too few bytes fail here, too many already in Rows::add; the outputs are written only on
  // success.
  if (!rows.full() || rows.bytes.size() > capacity) return 4;
  std::memcpy(bits, rows.bytes.data(), rows.bytes.size());
  *height = rows.height;
  *width = rows.width;
  *count = rows.total;
  return 0;
}

int32_t read_x11(std::istream& in, const std::string& first, int32_t* h, int32_t* w, int32_t* n, uint8_t* bits,
                 size_t cap) {
  std::string line;
  int32_t width = 0, height = 0;
  if (!number_after(first, "width", &width) || !next_line(in, &line) || !number_after(line, "height", &height)) return 2;
  if (int32_t s = check_size(width, height)) return s;
  // Skips to the line that starts with "static "; rfind with position 0 tests just the start. Data
  // is read from the line after it.
  do {
    if (!next_line(in, &line)) return 2;
  } while (line.rfind("static ", 0) != 0);
  Rows rows(width, height);
  // X11 bitmaps hold the leftmost pixel in the low bit, so 0x01 is stored as 0x80.
  while (next_line(in, &line))
    if (!hex_tokens(line, [&](int32_t v) { return rows.add(bit_reverse8(v)); })) return 4;
  return finish(rows, h, w, n, bits, cap);
}

int32_t read_characters(std::istream& in, int32_t* h, int32_t* w, int32_t* n, uint8_t* bits, size_t cap) {
  std::string line;
  int32_t width = 0, height = 0, depth = 0;
  if (!next_line(in, &line) || std::sscanf(line.c_str(), "%d %d %d", &width, &height, &depth) != 3) return 2;
  if (int32_t s = check_size(width, height)) return s;
  if (depth < 2) return 4;
  if (depth > 2) return 5;
  std::string setLine, clearLine;
  if (!next_line(in, &setLine) || !next_line(in, &clearLine) || setLine.empty() || clearLine.empty()) return 2;
  char set = setLine[0], clear = clearLine[0];
  Rows rows(width, height);
  while (next_line(in, &line)) {
    if (static_cast<int32_t>(line.size()) < width) return 4;
    uint8_t byte = 0;
    int bit = 0;
    for (int32_t i = 0; i < width; ++i) {
      char c = line[static_cast<size_t>(i)];
      if (c != set && c != clear) return 4;
      byte = static_cast<uint8_t>(byte << 1 | (c == set ? 1 : 0));
      if (++bit == 8) {
        if (!rows.add(byte)) return 4;
        byte = 0;
        bit = 0;
      }
    }
    // A width of 12 leaves 4 bits over, which move up by 4 so that the first of them lands in the
    // high bit.
    if (bit > 0 && !rows.add(static_cast<uint8_t>(byte << (8 - bit)))) return 4;
  }
  return finish(rows, h, w, n, bits, cap);
}

int32_t read_icon(std::istream& in, const std::string& first, int32_t* h, int32_t* w, int32_t* n, uint8_t* bits,
                  size_t cap) {
  int32_t width = 0, height = 0, depth = 0;
  if (!number_after(first, "Width=", &width) || !number_after(first, "Height=", &height) ||
      !number_after(first, "Depth=", &depth))
    return 2;
  if (int32_t s = check_size(width, height)) return s;
  if (depth != 1) return 5;
  std::string line;
  if (!next_line(in, &line)) return 2;
  Rows rows(width, height);
  // Tokens are 16-bit words with the left byte high: 0x8001 adds 0x80, then 0x01.
  while (next_line(in, &line))
    if (!hex_tokens(line, [&](int32_t v) {
          return rows.add(static_cast<uint8_t>(v >> 8 & 0xFF)) && rows.add(static_cast<uint8_t>(v & 0xFF));
        }))
      return 4;
  return finish(rows, h, w, n, bits, cap);
}

int32_t read_bmp(const char* path, std::string& file, int32_t* h, int32_t* w, int32_t* n, uint8_t* bits,
                 size_t cap) {
  int32_t bands = 0;
  if (bmp_probe(path, &bands) < 0) return 2;
  // The stream reads from the string's own buffer, so file must stay alive and unchanged in size
  // until fclose.
  std::FILE* f = fmemopen(file.data(), file.size(), "rb");
  if (!f) return 1;
  BmpHeader hd;
  int32_t result = 0;
  if (bmp_read_header(f, kByteOrderLittle, &hd) != 0 || hd.compression != 0) {
    result = 2;
  } else if (hd.width < 8 || hd.height < 1) {
    result = 2;
  } else if (hd.width > 256 || hd.height > 256) {
    result = 3;
  } else if (hd.bits != 1 || bands != 1) {
    result = 5;
  }
  if (result != 0) {
    std::fclose(f);
    return result;
  }
  uint8_t table[2 * 4] = {};
  int32_t colours = hd.colours_used ? static_cast<int32_t>(hd.colours_used) : 2;
  bool invert = false;
  // When colour 0 is black, clear bits are the dark ones, so the bits are flipped to make set bits
  // dark. An unread palette leaves them alone.
  if (bmp_read_palette(f, kBmpInfoOffset + static_cast<int64_t>(hd.info_size), colours, table, 2, 1, hd.info_size) >= 1)
    invert = table[0] == 0 && table[1] == 0 && table[2] == 0;
  // Rows of the file as they lie from the pixel-data offset (bottom row first unless the file is
  // top-down); every row of the pattern, whatever the header says its image size is.
  int32_t fileRow = (bands * hd.bits * hd.width + 7) / 8;
  fileRow = (fileRow + 3) / 4 * 4;
  int32_t total = fileRow * hd.height;
  if (total > kPatternBytes || static_cast<size_t>(total) > cap) {
    std::fclose(f);
    return 3;
  }
  std::vector<uint8_t> data(static_cast<size_t>(total));
  if (std::fseek(f, static_cast<long>(hd.data_offset), SEEK_SET) != 0 ||
      std::fread(data.data(), 1, data.size(), f) != data.size()) {
    std::fclose(f);
    return 2;
  }
  std::fclose(f);
  // Bits past the width and the rows' padding stay clear, inverted or not.
  const int32_t used = row_data(hd.width);
  // Width 20 uses 4 bits of its last byte, giving the mask 0xF0.
  const uint8_t lastMask = hd.width % 8 ? static_cast<uint8_t>(0xFF << (8 - hd.width % 8)) : 0xFF;
  for (int32_t row = 0; row < hd.height; ++row) {
    int32_t from = hd.top_down ? row : hd.height - 1 - row;
    for (int32_t i = 0; i < fileRow; ++i) {
      uint8_t b = data[static_cast<size_t>(from * fileRow + i)];
      if (invert) b = static_cast<uint8_t>(~b);
      // Clearing comes after the inversion, which would otherwise set the padding bits.
      if (i >= used) b = 0;
      if (i == used - 1) b &= lastMask;
      bits[row * fileRow + i] = b;
    }
  }
  *h = hd.height;
  *w = hd.width;
  *n = total;
  return 0;
}

// used is 1 just while picture holds an image that raster_destroy has to release.
struct Slot {
  int32_t used = 0;
  int32_t width = 0;
  RasterImage picture;
};
std::vector<Slot>* g_slots = nullptr;

}  // namespace

// Bit i moves to bit 7 - i: 0x16 becomes 0x68. Bits above the low 8 are dropped.
uint8_t bit_reverse8(int32_t value) {
  uint8_t v = static_cast<uint8_t>(value & 0xFF), r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((v >> i & 1) << (7 - i)));
  return r;
}

// Skipping x lets "0x3C" read as 0, 3, C, which is 60. Returns 0 for a number, 1 for a foreign
// character and -1 when there are no digits.
int32_t pattern_hex_token(const char* text, int32_t* value) {
  *value = 0;
  bool digit = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\n' || c == ' ' || c == '\t' || c == 'x' || c == ',' || c == '}' || c == ';') continue;
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return 1;
    *value = *value * 16 + d;
    digit = true;
  }
  return digit ? 0 : -1;
}

int32_t read_pattern_file(const char* path, int32_t* height, int32_t* width, int32_t* count, uint8_t* bits,
                          size_t capacity) {
  std::string file;
  if (!xlib::read_user_file(path, kFileMax, &file)) return 1;
  std::istringstream in(file);
  std::string first;
  if (!next_line(in, &first)) first.clear();
  switch (first.empty() ? '\0' : first[0]) {
    case '#':
      return read_x11(in, first, height, width, count, bits, capacity);
    case '!':
      return read_characters(in, height, width, count, bits, capacity);
    case '/':
      return read_icon(in, first, height, width, count, bits, capacity);
    default:
      return read_bmp(path, file, height, width, count, bits, capacity);
  }
}

int32_t pattern_slots_alloc(int32_t count) {
  pattern_slots_free();
  if (count < 0) count = 0;
  g_slots = new (std::nothrow) std::vector<Slot>(static_cast<size_t>(count));
  return 0;
}

void pattern_slots_free() {
  if (!g_slots) return;
  for (Slot& s : *g_slots)
    if (s.used) raster_destroy(&s.picture);
  delete g_slots;
  g_slots = nullptr;
}

int32_t pattern_slot_store(int32_t slot, int32_t width, int32_t height, const uint8_t* bits) {
  if (!g_slots || slot < 1 || slot > static_cast<int32_t>(g_slots->size())) return 1;
  Slot& s = (*g_slots)[static_cast<size_t>(slot - 1)];
  if (s.used) {
    raster_destroy(&s.picture);
    // Marked empty before raster_create, so that a failure there leaves no slot claiming the
    // destroyed picture.
    s.used = 0;
  }
  if (raster_create(&s.picture, width, height, 4, nullptr) != 0) return 2;
  // bits must hold height rows laid out with the picture's stride, padding included.
  std::memcpy(s.picture.data, bits, static_cast<size_t>(height) * static_cast<size_t>(s.picture.stride));
  s.used = 1;
  s.width = width;
  return 0;
}

// Slots count from 1. Zero width and height ask for the stored size; two nonzero values scale a
// copy, so the stored picture stays as it is. Just one zero gives 3. On success both are set to
// the delivered size; on failure they keep their values.
int32_t pattern_slot_fetch(int32_t slot, int32_t flags, int32_t* width, int32_t* height, uint8_t* bits,
                           size_t capacity) {
  if (!g_slots || slot < 1 || slot > static_cast<int32_t>(g_slots->size())) return 1;
  Slot& s = (*g_slots)[static_cast<size_t>(slot - 1)];
  if (!s.used) return 2;
  if ((*width == 0) != (*height == 0)) return 3;
  RasterImage copy;
  const RasterImage* from = &s.picture;
  int32_t w = s.width;
  if (*width != 0) {
    if (raster_create(&copy, s.width, s.picture.rows, 4, nullptr) != 0) return 4;
    std::memcpy(copy.data, s.picture.data, static_cast<size_t>(s.picture.rows) * static_cast<size_t>(s.picture.stride));
    if (raster_convert(&copy, s.width, *width, *height) != 0) {
      raster_destroy(&copy);
      return 4;
    }
    from = &copy;
    w = *width;
  }
  // Flag 1 drops the row padding, so width 20 takes 3 bytes a row; flag 2 mirrors the bits of each
  // byte.
  int32_t rowOut = (flags & 1) ? (w + 7) / 8 : from->stride;
  int32_t result = 0;
  if (static_cast<size_t>(rowOut) * static_cast<size_t>(from->rows) > capacity) {
    result = 4;
  } else {
    for (int32_t r = 0; r < from->rows; ++r)
      for (int32_t i = 0; i < rowOut; ++i) {
        uint8_t b = from->data[static_cast<size_t>(r) * static_cast<size_t>(from->stride) + static_cast<size_t>(i)];
        bits[r * rowOut + i] = (flags & 2) ? bit_reverse8(b) : b;
      }
    *width = w;
    *height = from->rows;
  }
  if (from == &copy) raster_destroy(&copy);
  return result;
}
