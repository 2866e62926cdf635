// qex: the screen-menu block: the display class, the terminal name and the key-menu key, with
// the screen words of the windowed class that the screen questions are answered from.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

enum DisplayClass : int32_t { kClassTerminal = 1, kClassWindowed = 2 };
constexpr int32_t kTerminalName = 128;

// The screen words of the windowed menu settings: screen lines and columns, dialog lines (the
// lines a dialog or listing uses), and the screen's size in pixels as the drawing driver
// reports it.
struct WindowedScreen {
  int32_t lines = 0, columns = 0, dialog = 23, width = 0, height = 0;
  int32_t prepared = 0;  // the windowed settings' sets have been made (SM2INI)
};

struct ScreenBlock {
  int32_t dclass = kClassTerminal; // display class
  Ftext<kTerminalName> terminal;   // upper case, from the last device selection; blank = none
  char key = ' ';                  // the key read last in a key menu
  WindowedScreen win;
  // The stored menu whose record the pulldown and the form working areas hold, by its
  // identifier; 0 when the area holds none. The menu stores keep it up to date.
  int32_t loaded_pulldown = 0, loaded_form = 0;
};

// The menu system's start with the interpreter: display class 1, the windowed screen words
// at their first values, the windowed settings and the four menu stores made.
void SMGINI();

}  // namespace qex
