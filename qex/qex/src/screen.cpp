// The screen-menu block's start with the interpreter.
#include "qex/screen.h"

#include "qex/core.h"

namespace qex {

void SMGINI() {
  Core& c = core();
  c.scr.dclass = kClassTerminal;
  c.scr.win = WindowedScreen{};
  c.hooks.menus.prepare();
  c.scr.win.prepared = 1;
  c.hooks.menus.open_stores();
}

}  // namespace qex
