// The function delimiters and their marking in a line.
#include <algorithm>
#include <cstring>

#include "evlint.h"
#include "mobase/text.h"
#include "qex/quote.h"

namespace qex {

namespace {

bool double_byte(int32_t cls) { return cls == 12 || cls == 13 || cls == 22; }

void set_one(char* to, int32_t& to_length, Fstr text, int32_t length) {
  const int32_t n = std::clamp(length, 0, std::min(kDelimiterMax, text.len()));
  if (n > 0) std::memcpy(to, text.data(), static_cast<size_t>(n));
  to_length = n;
}

// One pass of a one-character delimiter (or of both when both are one character, the open
// test first).
void mark_bytes(char* line, int32_t n, bool dbcs, const FunctionDelimiters& d, bool open, bool close,
                int32_t& opens, int32_t& closes) {
  const char o = d.open[0], c = d.close[0];
  for (int32_t i = 0; i < n; ++i) {
    if (dbcs && static_cast<unsigned char>(line[i]) >= 128) {
      ++i;  // the second byte of the character
      continue;
    }
    if (open && line[i] == o) {
      line[i] = kOpenMarker;
      ++opens;
    } else if (close && line[i] == c) {
      line[i] = kCloseMarker;
      ++closes;
    }
  }
}

// One pass of a longer delimiter with a read and a write cursor: a match becomes the marker,
// the bytes after it move left. A match that breaks starts again at the byte that broke it.
void mark_string(char* line, int32_t& n, bool dbcs, std::string_view delim, char marker, int32_t& count) {
  const int32_t m = static_cast<int32_t>(delim.size());
  int32_t r = 0, w = 0, matched = 0, start = 0;
  auto flush = [&] {
    std::memmove(line + w, line + start, static_cast<size_t>(r - start));
    w += r - start;
    matched = 0;
  };
  while (r < n) {
    const char c = line[r];
    if (dbcs && static_cast<unsigned char>(c) >= 128) {
      if (matched) flush();
      const int32_t step = std::min(2, n - r);
      std::memmove(line + w, line + r, static_cast<size_t>(step));
      w += step;
      r += step;
      continue;
    }
    if (c == delim[static_cast<size_t>(matched)]) {
      if (matched == 0) start = r;
      ++r;
      if (++matched == m) {
        line[w++] = marker;
        ++count;
        matched = 0;
      }
      continue;
    }
    if (matched) {
      flush();  // and look at this byte again
      continue;
    }
    line[w++] = c;
    ++r;
  }
  if (matched) flush();
  n = w;
}

}  // namespace

void evl_SetDelimiters(Fstr open, Fstr close, const int32_t& open_length, const int32_t& close_length) {
  FunctionDelimiters& d = evaluator().delimiters;
  set_one(d.open, d.open_length, open, open_length);
  set_one(d.close, d.close_length, close, close_length);
}

void evl_SetDelimiters(const SpecialSetting& functions) {
  evl_SetDelimiters(Fstr(const_cast<char*>(functions.text[0]), 16), Fstr(const_cast<char*>(functions.text[1]), 16),
                    functions.length[0], functions.length[1]);
}

const FunctionDelimiters& evl_Delimiters() { return evaluator().delimiters; }

int32_t evl_MarkDelimiters(char* line, int32_t& length) {
  const FunctionDelimiters& d = evaluator().delimiters;
  const bool dbcs = double_byte(ceucchk());
  const int32_t before = length;
  int32_t n = length, opens = 0, closes = 0;
  if (d.open_length == 1 && d.close_length == 1) {
    mark_bytes(line, n, dbcs, d, true, true, opens, closes);
  } else {
    if (d.open_length == 1) mark_bytes(line, n, dbcs, d, true, false, opens, closes);
    if (d.open_length > 1) mark_string(line, n, dbcs, d.first(), kOpenMarker, opens);
    if (d.close_length == 1) mark_bytes(line, n, dbcs, d, false, true, opens, closes);
    if (d.close_length > 1) mark_string(line, n, dbcs, d.second(), kCloseMarker, closes);
  }
  if (n < before) std::memset(line + n, ' ', static_cast<size_t>(before - n));
  length = n;
  if (opens + closes == 0) return 0;
  return opens == closes ? 1 : -1;
}

}  // namespace qex
