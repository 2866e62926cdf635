// The screen-menu block's start with the interpreter.
#include "qex/screen.h"

#include "qex/hooks.h"

namespace qex {

ScreenBlock screen_block;

void SMGINI() {
  screen_block.dclass = kClassTerminal;
  screen_block.win = WindowedScreen{};
  hooks.menus.prepare();
  screen_block.win.prepared = 1;
  hooks.menus.open_stores();
}

}  // namespace qex
