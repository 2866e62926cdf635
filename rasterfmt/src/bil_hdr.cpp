// BIL, BIP and BSQ header files (.hdr): companion names, the keyword reader and the writer.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/fstr.h"
#include "bil_internal.h"
#include "mobase/chr.h"
#include "raster_file.h"
#include "rasterfmt/bil.h"

namespace bilimpl {

// Swaps the last four characters of the name for ext without looking at them: "scene.bil" with
// ".hdr" gives "scene.hdr". A null name or one under four characters gives an empty string, which
// the callers treat as failure.
std::string companion_name(const char* name, const char* ext) {
  if (!name) return {};
  const size_t n = std::strlen(name);
  if (n < 4) return {};
  return std::string(name, n - 4) + ext;
}

// The lower-case extension is tried first and wins when both files exist; an empty result means
// neither does.
std::string find_companion(const char* name, const char* lower, const char* upper) {
  for (const char* ext : {lower, upper}) {
    std::string path = companion_name(name, ext);
    if (!path.empty() && raster_file_exists(path.c_str())) return path;
  }
  return {};
}

// The capacity must also hold the terminating null, so a path of 10 characters needs 11 bytes. On
// failure the output buffer is left untouched.
int32_t give_path(const std::string& path, char* out, size_t capacity) {
  if (path.empty() || !out || path.size() >= capacity) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

// The returned views point into the caller's line, so they must not be used once that text changes
// or goes away. Splitting stops after the given number of words and ignores the rest of the line.
std::vector<std::string_view> words(std::string_view line, size_t most) {
  std::vector<std::string_view> out;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (out.size() < most) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) break;
    size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The leading plus is removed because std::from_chars does not accept one. The whole word has to
// be consumed, so "12a" fails, but value may already hold 12 by then; use it only after a true
// result.
bool parse_int(std::string_view word, int32_t& value) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

bool parse_real(std::string_view word, float& value) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // std::from_chars accepts "inf" and "nan", so finiteness is tested separately. The range test
  // comes before the narrowing to float, and value is written only once both have passed.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v) ||
      std::fabs(v) > std::numeric_limits<float>::max())
    return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace bilimpl

using namespace bilimpl;

namespace {

// Longest header line; a longer one is dropped whole.
constexpr size_t kHdrLine = 511;

bool valid_bits(int32_t bits) {
  for (int32_t b : {1, 2, 4, 8, 16, 32, 64})
    if (bits == b) return true;
  return false;
}

// The keywords whose values were read.
struct Seen {
  // Each flag takes the result of storing its keyword, so it is true only when the latest value
  // given was accepted.
  bool ulx = false, uly = false, rows = false, columns = false;
};

// Stores one keyword's value; false when the value is not one the keyword accepts.
bool store(BilHeader& h, const std::string& key, std::string_view value, Seen& seen) {
  // Parses into a local first, so a rejected value leaves the header field as it was.
  auto integer = [&](int32_t& field, int32_t least) {
    int32_t v;
    if (!parse_int(value, v) || v < least) return false;
    field = v;
    return true;
  };
  auto real = [&](float& field) { return parse_real(value, field); };
  if (key == "BYTEORDER") {
    if (value == "I" || value == "i") {
      h.byte_order = kByteOrderLittle;
    } else if (value == "M" || value == "m") {
      h.byte_order = kByteOrderBig;
    } else {
      return false;
    }
  } else if (key == "LAYOUT") {
    if (value == "bil" || value == "BIL") {
      h.layout = kImageBil;
    } else if (value == "bip" || value == "BIP") {
      h.layout = kImageBip;
    } else if (value == "bsq" || value == "BSQ") {
      h.layout = kImageBsq;
    } else {
      return false;
    }
  } else if (key == "NROWS") {
    return seen.rows = integer(h.rows, 1);
  } else if (key == "NCOLS") {
    return seen.columns = integer(h.columns, 1);
  } else if (key == "NBANDS") {
    return integer(h.bands, 1);
  } else if (key == "NBITS") {
    int32_t v;
    if (!parse_int(value, v) || !valid_bits(v)) return false;
    h.bits = v;
  } else if (key == "SKIPBYTES") {
    return integer(h.skip_bytes, 0);
  } else if (key == "ULXMAP") {
    return seen.ulx = real(h.ulx);
  } else if (key == "ULYMAP") {
    return seen.uly = real(h.uly);
  } else if (key == "XDIM") {
    return real(h.xdim);
  } else if (key == "YDIM") {
    return real(h.ydim);
  } else if (key == "BANDROWBYTES") {
    return integer(h.band_row_bytes, 0);
  } else if (key == "TOTALROWBYTES") {
    return integer(h.total_row_bytes, 0);
  } else if (key == "BANDGAPBYTES") {
    return integer(h.band_gap_bytes, 0);
  }
  return true;
}

// Whether the reader takes back the numbers the writer would write.
bool writable(const BilHeader& h) {
  // These limits mirror the ones store applies to the same keywords; change both together, or the
  // writer could produce a header that the reader refuses.
  return h.rows >= 1 && h.columns >= 1 && h.bands >= 1 && valid_bits(h.bits) && h.band_row_bytes >= 0 &&
         h.total_row_bytes >= 0 && h.band_gap_bytes >= 0;
}

int32_t name_into(const char* name, const char* ext, char* path, size_t capacity) {
  return give_path(companion_name(name, ext), path, capacity);
}

}  // namespace

int32_t bil_header_init(BilHeader* h) {
  *h = BilHeader{};
  h->byte_order = kByteOrderLittle;
  h->bands = 1;
  h->bits = 8;
  // No layout is chosen yet: write_hdr_file refuses -1, and a header read without a LAYOUT line
  // keeps it.
  h->layout = -1;
  h->xdim = h->ydim = 1.0f;
  for (int32_t b = 0; b <= kBilStatBands; ++b) {
    // A real standard deviation cannot be negative, so -1 cannot be mistaken for a computed one.
    h->stats.stddev[b] = -1.0f;
    h->stats.stretch_max[b] = -1.0f;
  }
  return 1;
}

// The find functions succeed only for a companion that exists, in either case of extension,
// whereas the name functions below build the lower-case name without looking at the disk.
int32_t find_hdr_file(const char* name, char* path, size_t capacity) {
  return give_path(find_companion(name, ".hdr", ".HDR"), path, capacity);
}
int32_t find_clr_file(const char* name, char* path, size_t capacity) {
  return give_path(find_companion(name, ".clr", ".CLR"), path, capacity);
}
int32_t find_stx_file(const char* name, char* path, size_t capacity) {
  return give_path(find_companion(name, ".stx", ".STX"), path, capacity);
}

int32_t hdr_file_name(const char* name, char* path, size_t capacity) { return name_into(name, ".hdr", path, capacity); }
int32_t clr_file_name(const char* name, char* path, size_t capacity) { return name_into(name, ".clr", path, capacity); }
int32_t stx_file_name(const char* name, char* path, size_t capacity) { return name_into(name, ".stx", path, capacity); }

// The header is reset before anything can fail, so on -1 it holds defaults, perhaps mixed with
// values from the lines read so far. Use it only after a return of 1.
int32_t read_hdr_file(const char* name, BilHeader* header) {
  bil_header_init(header);
  const std::string path = find_companion(name, ".hdr", ".HDR");
  if (path.empty()) return -1;
  const RasterText f = raster_open_text(path.c_str(), kBilHeaderBytes);
  if (!f) return -1;
  Seen seen;
  bool ok = true;
  std::string line;
  while (ok && rasterimpl::read_line(f.get(), line, kHdrLine)) {
    const auto w = words(line, 2);
    // Blank lines and keywords without a value are skipped and do not count as errors.
    if (w.size() < 2) continue;
    // The words are views into the line, so the key is copied to give CHRFCS characters of its own
    // to work on.
    std::string key(w[0]);
    CHRFCS(Fstr(key.data(), static_cast<int32_t>(key.size())));
    ok = store(*header, key, w[1], seen);
  }
  // Without its size the file is no header of an image (another program's header, or none).
  if (!ok || !seen.rows || !seen.columns) return -1;
  // Both corner coordinates are needed; XDIM and YDIM are not, and stay at 1 when absent.
  header->georeferenced = seen.ulx && seen.uly ? 1 : 0;
  return 1;
}

int32_t write_hdr_file(const char* name, const BilHeader* h) {
  const std::string path = companion_name(name, ".hdr");
  if (!h || path.empty()) return -1;
  // Any other byte order or layout code gives a null pointer here, and the header is refused
  // before any text is built.
  const char* order = h->byte_order == kByteOrderLittle ? "I" : h->byte_order == kByteOrderBig ? "M" : nullptr;
  const char* layout = h->layout == kImageBil   ? "BIL"
                       : h->layout == kImageBip ? "BIP"
                       : h->layout == kImageBsq ? "BSQ"
                                                : nullptr;
  if (!order || !layout || !writable(*h)) return -1;
  std::string text;
  char line[128];
  // The value goes to snprintf with its own type, so each format must match it: %d for the
  // integers, %f for the values cast to double. Even the largest float prints as 39 digits plus
  // six decimals, which fits the 128-byte line with its keyword.
  auto put = [&](const char* format, auto value) {
    std::snprintf(line, sizeof line, format, value);
    text += line;
  };
  put("BYTEORDER      %s\n", order);
  put("LAYOUT       %s\n", layout);
  put("NROWS         %d\n", h->rows);
  put("NCOLS         %d\n", h->columns);
  put("NBANDS        %d\n", h->bands);
  put("NBITS         %d\n", h->bits);
  // Leaving these lines out keeps the flag consistent on reading back, since the reader derives it
  // from the presence of ULXMAP and ULYMAP.
  if (h->georeferenced) {
    put("ULXMAP       %f\n", static_cast<double>(h->ulx));
    put("ULYMAP       %f\n", static_cast<double>(h->uly));
    put("XDIM         %f\n", static_cast<double>(h->xdim));
    put("YDIM         %f\n", static_cast<double>(h->ydim));
  }
  put("BANDROWBYTES         %d\n", h->band_row_bytes);
  put("TOTALROWBYTES        %d\n", h->total_row_bytes);
  put("BANDGAPBYTES         %d\n", h->band_gap_bytes);
  // The file is written only after every check has passed and the text is complete, so a refused
  // header leaves an existing file alone.
  return rasterimpl::write_whole_file(path.c_str(), text) ? 1 : -1;
}
