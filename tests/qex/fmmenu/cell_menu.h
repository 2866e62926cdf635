// The guide form of the form tests: a typed REAL with a range, a CHOICE of two values, a
// CHARACTER input and two buttons.
#pragma once

namespace formtest {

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
