// The prompt loops of the TOVRAN main routine (cell size, extent, background) on the real
// parsers, with replies from standard input or from a command file; prints each prompt, every
// message, the values chosen and the completion word.
//   tovloops <mode 1|2> [command file]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lintrp/lin.h"
#include "lintrp/prs.h"
#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "mobase/slots.h"

namespace {

void exit_routine(const int32_t& kind) {
  std::printf("completion: %s\n", kind == 1 ? "AOK" : (kind == 2 ? "ERROR" : "FATAL"));
  std::fflush(stdout);
  EXIT(kind == 1 ? 0 : 1);
}

void prompt(const char* text) {
  std::printf("? %s\n", text);
  std::fflush(stdout);
  PRMSTR(Fstr(text), -1);
}

// A prompt that meets the end of input ends the command; it never asks again.
bool ended(int32_t status) {
  if (status == kEndOfInput) ERROR("End of input while a reply was expected.", -1);
  return status != 0;
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  CALL_SetCall(BASE_Call(65, slot_routine(&exit_routine)));
  const int mode = argc > 1 ? std::atoi(argv[1]) : 1;
  if (argc > 2) {
    int32_t st = 0;
    LINTRP(Fstr(argv[2]), st);
    if (st != 0) return 2;
  }
  double width = 0, height = 0, ox = 0, oy = 0;
  int32_t nrows = 0, ncols = 0, background = 1, st = 0;

  while (true) {
    if (mode == 1) {
      prompt("Cell Size (width, height)");
      PRSDBL(0, width, st);
      if (ended(st)) continue;
      PRSDBL(1, height, st);
      if (ended(st)) continue;
    } else {
      prompt("Cell Size (square cell)");
      PRSDBL(0, width, st);
      if (ended(st)) continue;
      height = width;
    }
    if (width > 0 && height > 0) break;
    NONFTL("Incorrect Cell Size.", -1);
  }

  char reply[8];
  int32_t length = 0;
  const int32_t max = 8;
  while (true) {
    prompt("Convert the Entire Coverage(Y/N)?");
    PRSSTR(0, Fstr(reply, 8), max, length, st);
    if (!ended(st)) break;
  }
  const bool entire = reply[0] == 'Y' || reply[0] == 'y';
  if (entire) {
    nrows = 0;
  } else {
    while (true) {
      prompt("Grid Origin (x, y)");
      PRSDBL(0, ox, st);
      if (ended(st)) continue;
      PRSDBL(1, oy, st);
      if (!ended(st)) break;
    }
    while (true) {
      prompt("Grid Size (nrows, ncolumns)");
      PRSINT(0, nrows, st);
      if (ended(st)) continue;
      PRSINT(1, ncols, st);
      if (ended(st)) continue;
      if (nrows > 0 && ncols > 0) break;
      NONFTL("Incorrect Grid Size.", -1);
    }
  }

  while (true) {
    prompt("Enter background value (NODATA | ZERO)");
    int32_t cls = 0;
    PRSPEK(0, cls, st);
    if (ended(st)) continue;
    background = 1;
    if (cls == 9999) break;
    PRSSTR(1, Fstr(reply, 8), max, length, st);
    if (ended(st)) continue;
    Fstr given(reply, length);
    CHRCAS(given);
    if (given.trim() == "ZERO") {
      background = 0;
      break;
    }
    if (given.trim() == "NODATA") {
      background = 1;
      break;
    }
    INFORM("Wrong background value specification", -1);
  }

  std::printf("cell: %g %g\n", width, height);
  if (entire) std::printf("extent: entire coverage\n");
  else std::printf("origin: %g %g size: %d %d\n", ox, oy, nrows, ncols);
  std::printf("background: %s\n", background ? "NODATA" : "ZERO");
  AEXEND(1);
  return 0;
}
