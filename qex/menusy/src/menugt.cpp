// Picking in a tablet or digitizer menu: the line built from the texts and actions of the
// cells picked.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "qex/tablet.h"

namespace qex {

namespace {

constexpr float kDegenerate = 0.00005f;
constexpr int32_t kBadPicksMax = 4;  // the fifth bad pick in a row gives control back

// The cell of a point: its column or row from 1, 0 when it lies outside the grid. The whole
// part is taken toward zero; values far outside never reach an integer conversion.
int32_t cell_index(float v, float lo, float hi, int32_t cells) {
  if (hi == lo) return 0;
  const double at = static_cast<double>(v - lo) / static_cast<double>(hi - lo) * cells + 1.0;
  if (!(at >= 1.0 && at < cells + 1.0)) return 0;
  return static_cast<int32_t>(at);
}

// The line being built in the caller's field.
struct Line {
  Fstr field;
  int32_t length = 0;

  // Appends as much of the text as the line holds and writes it to the terminal; the bell
  // when some of it did not fit.
  void append(std::string_view text) {
    const int32_t n = std::min(static_cast<int32_t>(text.size()), field.len() - length);
    if (n > 0) {
      field.sub(length, n).set(text.substr(0, static_cast<size_t>(n)));
      length += n;
      MESSTR(Fstr(text), n);
    }
    if (n < static_cast<int32_t>(text.size())) MESBEL();
  }
  void blank() {
    if (length >= field.len()) return;
    field.at(length++) = ' ';
    const int32_t one = 1;
    MESSTR(Fstr(" "), one);
  }
  // A typed line: ":" and up to 128 characters from the terminal, appended as far as the line
  // holds them.
  void typed() {
    const int32_t one = 1;
    MESSTR(Fstr(":"), one);
    Ftext<kTypedLineWidth> in;
    int32_t n = 0, st = 0;
    TTRLIN(in, n, st);
    const int32_t take = st == 0 ? std::min(n, field.len() - length) : 0;
    if (take > 0) {
      field.sub(length, take).set(std::string_view(in.c, static_cast<size_t>(take)));
      length += take;
    }
    if (st == 0 && take < n) MESBEL();
  }
};

}  // namespace

void menu_cell_line(Fstr field, int32_t& length) {
  TabletCommon& m = mencmn();
  field.clear();
  Line line{field};
  for (;;) {
    int32_t column = 0, row = 0;
    if (std::fabs(m.xmax - m.xmin) >= kDegenerate || std::fabs(m.ymax - m.ymin) >= kDegenerate) {
      float x = 0, y = 0;
      int32_t st = 0;
      MENUXY(x, y, st);
      if (st != 0) break;
      column = cell_index(x, m.xmin, m.xmax, m.columns);
      row = cell_index(y, m.ymin, m.ymax, m.rows);
    }
    int32_t code = 0;
    Fstr text;
    if (column >= 1 && column <= m.columns && row >= 1 && row <= m.rows) {
      const size_t cell = static_cast<size_t>((row - 1) * m.columns + column - 1);
      code = m.code[cell];
      text = m.text[cell].f();
    }
    const bool appends = code == 1 || code == 2 || code == 3 || code == 7 || code == 8;
    if (appends && !text.blank()) line.append(text.trim());
    if (code == 2 || code == 8) line.blank();
    switch (code) {
      case 3:
        MESLIN(Fstr(""), -1);
        length = line.length;
        return;
      case 4:
      case 7:
      case 8:
        line.typed();
        length = line.length;
        return;
      case 5:
        MESLIN(Fstr(""), -1);
        MESLIN(Fstr("**KILLED**"), -1);
        field.clear();
        line.length = 0;
        break;
      case 6:
        if (line.length == 0) {
          MESBEL();
        } else {
          field.at(--line.length) = ' ';
          const int32_t one = 1;
          MESBAK(one);
        }
        break;
      default:
        break;
    }
    if (code < 1 || code > kCodeMax) {
      MESBEL();
      if (++m.bad > kBadPicksMax) break;
    } else {
      m.bad = 0;
    }
  }
  NONFTL(Fstr("Control of this program is now being returned..."), -1);
  field.clear();
  field.set("&RETURN");
  length = field.lenchr();
  m.bad = 0;
}

void MENUGT(Fstr line) {
  int32_t length = 0;
  menu_cell_line(line, length);
}

}  // namespace qex
