// The windowed class's answers to the screen questions, its text listings and its terminal.
#include "qex/sm2scr.h"

#include <algorithm>

#include "afile/afile.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/unit.h"
#include "qex/hooks.h"
#include "qex/screen.h"

namespace qex {

namespace {

WindowedScreen& W() { return screen_block.win; }
MenuSystem& M() { return hooks.menus; }

// Being noreturn, it lets the default case of VALSM2 end without returning a value.
[[noreturn]] void invalid_code(const char* routine) {
  MESRTN(Fstr(routine));
  FATAL(Fstr("Invalid CODE"), -1);
}

// Dialog lines below 5 that are not 0 are raised to 5.
int32_t dialog_lines(int32_t n) { return n >= 1 && n <= 4 ? 5 : n; }

// Adds a line to the output window, trailing blanks dropped; true when the user chose Quit.
bool out_line(Fstr text) {
  // The cut comes before the blank trim, so a line with text only past column 130 goes out with
  // length 0.
  Fstr cut = text.sub(0, std::min(text.len(), kListingWidth));
  int32_t length = cut.lenchr(), st = 0;
  M().out_line(length, cut, st);
  return st == -2;
}

}  // namespace

int32_t VALSM2(const int32_t& code) {
  const WindowedScreen& w = W();
  switch (code) {
    case 1: return w.dialog;
    case 2: return 1;
    case 3: return w.lines;
    case 4: return w.columns;
    case 5: return 3;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return 0;
    case 12: return w.width;
    case 13: return w.height;
    default: invalid_code("VALSM2");
  }
}

void SM2CHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
            const int32_t& first_column, int32_t& status) {
  // The tests run in order and the first failure decides the status, so later branches may rely on
  // the earlier ones having passed.
  const int32_t screen_lines = W().lines, screen_columns = W().columns;
  status = 0;
  if (lines < 0 || columns < 0 || first_line < 0 || first_column < 0) {
    status = -11;
  } else if (lines != 0 && lines < 4) {
    status = -1;
  } else if (lines != 0 && first_line + lines > screen_lines - 2) {
    status = -3;
  } else if (lines == 0 && columns != 0) {
    status = -10;
  } else if (columns == 0 && first_column != 0) {
    status = -6;
  } else if (first_column + columns - 1 > screen_columns) {
    status = -7;
  } else if (columns != 0) {
    if (columns < 13) {
      status = -8;
    } else {
      // Column 0 centres the menu.
      int32_t first = first_column != 0 ? first_column : (screen_columns - columns) / 2 + 1;
      int32_t last = first + columns - 1;
      // An explicit column has already passed the -7 test, so only a centred menu wider than the
      // screen fails here: on 80 columns, 81 gives first 1 and last 81, 84 gives first -1.
      if (first < 1 || last > screen_columns) status = -9;
    }
  }
}

void SM2BIG(int32_t& lines) { lines = W().dialog; }

void SM2WEE(const int32_t&, int32_t& lines) {
  // The argument is both input and output, and the caller gets the plain sum: 2 comes back as 3
  // while the stored dialog lines become 5.
  lines = lines + 1;
  W().dialog = dialog_lines(lines);
}

void SM2LOW() {}

void SM2HIH() { W().dialog = 0; }

void SM2DAL(const int32_t& lines) { W().dialog = dialog_lines(lines); }

void SM2TXI(int32_t& status) {
  M().out_open();
  status = 0;
}

void SM2TXT(Fstr line, int32_t& status) { status = out_line(line) ? 1 : 0; }

void SM2TXE() { M().out_wait(); }

void SM2FIL(Fstr file, const int32_t& unit, int32_t& status) {
  UnitHandle own;  // a file opened by name for the listing, closed again when it ends
  int32_t u = unit;
  if (u != 0) {
    MREWND(u);
  } else {
    int32_t st = 0;
    // A failed open returns before the output window is opened, so there is no listing to wait on.
    AOPEN(u, file, st);
    if (st != 0) {
      status = st;
      return;
    }
    // Only a unit opened here is handed to the handle; the caller's own unit stays open.
    own = UnitHandle(u, ACLOSE);
  }
  M().out_open();
  // Quit ends the loop with this status unchanged, so the caller can't tell it from a listing read
  // to the end.
  status = 0;
  for (;;) {
    Ftext<kListingWidth> line;
    int32_t length = 0, st = 0;
    MREADA(u, line, length, st);
    if (st == -1) break;
    if (st != 0) {
      out_line(Fstr("********** ERROR READING FILE *********"));
      status = -4;
      break;
    }
    if (out_line(line.f().sub(0, length))) break;
  }
  // End of file, a read error and Quit all come through here.
  M().out_wait();
}

void SM2DEV(Fstr name, int32_t& status) {
  if (name.len() < 4 || name.all().substr(0, 4) != "9999") {
    INFORM(Fstr("Terminal file not found"), -1);
    status = -1;
    return;
  }
  WindowedScreen& w = W();
  if (!w.prepared) {
    M().prepare();
    // Set before the window start, so a retry after a failed start doesn't prepare again.
    w.prepared = 1;
  }
  int32_t st = 0;
  M().window_start(st);
  if (st != 0) {
    status = st;
    return;
  }
  // The screen values change only once the window system has started; a failure leaves the former
  // ones.
  w.lines = 48;
  w.columns = 80;
  w.dialog = 48;
  M().screen_size(w.width, w.height);
  status = 0;
}

void SM2GIN(int32_t& device, int32_t& status) {
  device = 1;
  status = 0;
}

void SM2LOC(const int32_t&, const int32_t&, const int32_t&, int32_t& result) { result = -1; }

void SM2MCL(const int32_t&) {}

void SM2MKY(const int32_t& code, Fstr key) {
  ScreenBlock& s = screen_block;
  if (code == 0) {
    key.set(std::string_view(&s.key, 1));
  } else if (code == 1) {
    // An empty field stores a blank.
    s.key = key.len() > 0 ? key[0] : ' ';
  } else {
    invalid_code("SM2MKY");
  }
}

}  // namespace qex
