// The rest of the current line as one text, or a new line with its continuation lines.
#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"

namespace {

constexpr int32_t kUsedUp = kLineWidth + 1;

// Hands out the current line from a 1-based position and marks the line used up.
void take_from(LineState& L, int32_t from, Fstr text, int32_t& length) {
  Fstr rest(L.line + from - 1, kLineWidth - from + 1);
  text.set(rest.all());
  int32_t n = rest.lenchr();
  length = n < text.len() ? n : text.len();
  L.scan = kUsedUp;
  L.start = kUsedUp;
}

}  // namespace

void LINRST(const int32_t& mode, Fstr text, int32_t& length, int32_t& status) {
  LineState& L = lntcmn;
  status = 0;
  if ((mode == 1 && L.scan > kLineWidth) || (mode == 2 && L.start > kLineWidth)) {
    status = 1;
    return;
  }
  if (mode != 0 && L.scan != 0 && !(mode == 2 && L.start == 0)) {
    if (mode == 1 || mode == 2) {
      take_from(L, mode == 1 ? L.scan : L.start, text, length);
    } else {
      L.scan = kUsedUp;
      L.start = kUsedUp;
    }
    return;
  }

  // A new line, from the reply source only (never the command file).
  Fstr line(L.line, kLineWidth);
  int32_t end = 0;
  RDLINE(line, end);
  L.eol = 0;
  // No rest of a line can come any more: the command ends here.
  if (end != 0) FATAL("END OF COMMAND FILE (LINRST)", -1);
  int32_t len = line.lenchr();
  int32_t before = 0;
  while (len > 0 && len < kLineWidth && len != before && L.line[len - 1] == '\\') {
    --len;
    L.line[len] = ' ';
    PRMSTR(Fstr("/&"), 1);
    before = len;
    Fstr part = line.sub(len, kLineWidth - len);
    RDLINE(part, end);
    L.eol = 0;
    if (end != 0) {
      part.clear();
      break;
    }
    len = line.lenchr();
  }
  take_from(L, 1, text, length);
}
