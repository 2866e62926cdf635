// The guide form of the form tests (a typed REAL with a range, a CHOICE of two values, a
// CHARACTER input and two buttons), and the reading of a form file as the menus read it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../mnmenu/menu_fixture.h"
#include "qex/fmmenu.h"
#include "qex/mnfile.h"

namespace formtest {

// Opens a form file, takes its header and reads the rest: the reader's status and messages.
inline std::pair<int32_t, std::string> read_form_file(const std::string& file) {
  int32_t handle = 0, st = 0;
  qex::MNOPEN(Fstr(file), handle, st);
  EXPECT_EQ(st, 0);
  qex::MNVLID(handle, Fstr(file), qex::kMenuForm, st);
  EXPECT_EQ(st, 0);
  int32_t status = 99;
  std::string out = menutest::captured([&] { qex::FMREAD(handle, status); });
  return {status, out};
}

constexpr char kCellMenu[] =
    "7\n"
    " Cell size: %CELL\n"
    " Background: %BG\n"
    " Output: %NAME\n"
    " %OK %QUIT\n"
    "%CELL INPUT CELL 8 REQUIRED RANGE 1 100 REAL\n"
    "%BG CHOICE BG INITIAL ZERO SINGLE NODATA ZERO\n"
    "%NAME INPUT .OUTNAME 20 CHARACTER\n"
    "%OK BUTTON OK &RETURN\n"
    "%QUIT BUTTON CANCEL Leave &RETURN\n"
    "%FORMOPT NEXTFIELD ADVANCE\n";

}  // namespace formtest
