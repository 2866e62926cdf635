// Logical lines of menu files: comments, continuation and the count of physical lines.
#include <algorithm>
#include <string_view>

#include "mobase/lun.h"
#include "mobase/tok.h"
#include "qex/encsys.h"
#include "qex/line.h"
#include "qex/mnfile.h"

namespace qex {

namespace {

// True when position k (1-based) of the text lies inside a quoted string opened before it.
bool inside_quotes(Fstr text, int32_t k) {
  char state_buf[2] = {' ', ' '};
  Fstr state(state_buf, 2);
  const char none = ' ';
  AQUOTE(0, none, state);
  for (int32_t i = 0; i < k - 1 && i < text.len(); ++i) AQUOTE(1, text[i], state);
  return AQUOTE(9, none, state) == 1;
}

// The first "/*" of the first n characters that stands outside quotes, 0 when none.
int32_t comment_start(Fstr text, int32_t n) {
  std::string_view t(text.data(), static_cast<size_t>(n));
  for (size_t at = t.find("/*"); at != std::string_view::npos; at = t.find("/*", at + 1)) {
    int32_t k = static_cast<int32_t>(at) + 1;
    if (k == 1 || !inside_quotes(text, k)) return k;
  }
  return 0;
}

}  // namespace

void MNREAD(const int32_t& handle, int32_t& counter, int32_t& error, int32_t& end, Fstr buffer) {
  buffer.clear();
  error = end = 0;
  int32_t unit = 0, code = 0;
  MNUNIT(handle, unit, code);
  const int32_t width = buffer.len();
  int32_t p = 1;     // where the next physical line goes
  bool cut = false;  // a comment was cut off this line
  for (;;) {
    Ftext<kLineMax> record;
    int32_t length = 0, st = 0;
    MREADA(unit, record, length, st);
    if (st > 0) {
      error = 1;
      ++counter;
      return;
    }
    if (st < 0) {
      // The end of the file ends the reading, also inside a line continued into it: that
      // unfinished line is not returned.
      end = 1;
      return;
    }
    if (code != 0) ENCDEC(code, record, length);
    Fstr rest = buffer.sub(p - 1, width - p + 1);
    rest.set(std::string_view(record.c, static_cast<size_t>(std::clamp(length, 0, kLineMax))));
    ++counter;
    int32_t n = buffer.lenchr();
    if (n == 0) return;
    if (buffer[n - 1] == '\r') {
      buffer.at(n - 1) = ' ';
      n = buffer.lenchr();
      if (n == 0) return;
    }
    const int32_t k = comment_start(buffer, n);
    if (k == 1) continue;  // a comment line: the next line takes its place
    if (k > 1) {
      buffer.sub(k - 1, width - k + 1).clear();
      cut = true;
      n = buffer.lenchr();
    }
    if (n > 0 && buffer[n - 1] == '~') {
      buffer.at(n - 1) = ' ';
      p = n;
      continue;
    }
    if (cut && n == 0) {
      cut = false;
      p = 1;
      continue;
    }
    return;
  }
}

}  // namespace qex
