// BIL, BIP and BSQ colour files (.clr): lines of a pixel value and its red, green and blue.
#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "bil_internal.h"
#include "mobase/fault.h"
#include "raster_file.h"
#include "rasterfmt/bil.h"

using namespace bilimpl;

namespace {

// Longest colour line; a longer one is dropped whole.
constexpr size_t kClrLine = 255;
// Values not listed in the file are dark grey.
constexpr uint8_t kUnlisted = 30;

// Rows are held here until the whole file is read, because the table size and the slot of each row
// depend on the lowest and highest values found.
struct ColourLine {
  int32_t value;
  uint8_t red, green, blue;
};

}  // namespace

// Loads the file into the table from index start and returns the table size, or -1. With start 2
// and lines for values 5 and 7, n is 3 and the size 5: value 5 lands at index 2, value 7 at index
// 4, and indexes 0, 1 and 3 keep the unlisted grey. The lowest and highest outputs are set only on
// success.
int32_t read_clr_file(const char* path, RgbTable* colours, int32_t* lowest, int32_t* highest, int32_t start) {
  if (!path || !colours || start < 0 || start > kBilMaxColours) return -1;
  const RasterText text = raster_open_text(path, kBilColourBytes);
  if (!text) return -1;
  std::FILE* f = text.get();
  std::vector<ColourLine> lines;
  int32_t low = INT32_MAX, high = -1;
  std::string line;
  try {
    lines.reserve(256);
    while (rasterimpl::read_line(f, line, kClrLine)) {
      // Splitting stops after four words, so text after the blue value is ignored.
      const auto w = words(line, 4);
      if (w.empty() || comment(w[0]) || w.size() < 4) continue;
      int32_t v[4];
      // A line with a non-integer word or a negative pixel value is passed over; it does not fail
      // the file.
      if (!parse_int(w[0], v[0]) || !parse_int(w[1], v[1]) || !parse_int(w[2], v[2]) || !parse_int(w[3], v[3]) ||
          v[0] < 0)
        continue;
      lines.push_back({v[0], static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3])});
      if (v[0] < low) low = v[0];
      if (v[0] > high) high = v[0];
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (lines.empty()) return -1;
  // Worked out in 64 bits, since values 0 and INT32_MAX span 2147483648 entries, one more than
  // int32_t holds.
  const int64_t n = static_cast<int64_t>(high) - low + 1;
  // The limit applies to the span, not the number of lines, so two lines with far apart values can
  // be refused before the table is allocated.
  if (n > kBilMaxColours) return -1;
  const size_t size = static_cast<size_t>(start + n);
  try {
    fault_alloc();
    colours->red.assign(size, kUnlisted);
    colours->green.assign(size, kUnlisted);
    colours->blue.assign(size, kUnlisted);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Rows are applied in file order, so the last line for a repeated value wins.
  for (const ColourLine& c : lines) {
    const size_t at = static_cast<size_t>(static_cast<int64_t>(c.value) - low + start);
    colours->red[at] = c.red;
    colours->green[at] = c.green;
    colours->blue[at] = c.blue;
  }
  *lowest = low;
  *highest = high;
  return static_cast<int32_t>(start + n);
}

int32_t bil_read_colormap(const char* name, RgbTable* colours, int32_t* lowest, int32_t* highest) {
  const std::string path = find_companion(name, ".clr", ".CLR");
  if (path.empty()) return -1;
  return read_clr_file(path.c_str(), colours, lowest, highest, 0);
}

// Entry i of the table is written as value lowest + i, so the colour of the lowest value must
// stand at index 0, as a read with start 0 leaves it. Entries past the range are not written, but
// a channel shorter than the range is refused.
int32_t write_clr_file(const char* path, const RgbTable* colours, int32_t lowest, int32_t highest) {
  if (!path || !colours || highest < lowest) return -1;
  const int64_t n = static_cast<int64_t>(highest) - lowest + 1;
  if (n > kBilMaxColours || static_cast<int64_t>(colours->red.size()) < n ||
      static_cast<int64_t>(colours->green.size()) < n || static_cast<int64_t>(colours->blue.size()) < n)
    return -1;
  std::string text = "# value red green blue\n\n";
  char line[64];
  for (int64_t i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%d %d %d %d\n", static_cast<int32_t>(lowest + i), colours->red[i],
                  colours->green[i], colours->blue[i]);
    text += line;
  }
  return rasterimpl::write_whole_file(path, text) ? 1 : -1;
}

int32_t bil_write_colormap(const char* name, const RgbTable* colours, int32_t lowest, int32_t highest) {
  const std::string path = companion_name(name, ".clr");
  if (path.empty()) return -1;
  return write_clr_file(path.c_str(), colours, lowest, highest);
}
