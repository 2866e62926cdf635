// qex: the menu system in the interpreter: its registration, the &MENU directive, the source
// level a menu feeds, and the end of &DATA blocks.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Fills the interpreter's menu system (menu files, stores, the windowed menu manager), its
// &DATA end and the &MENU directive.
void menu_register();

// &MENU (directive 38): a menu file shown as the input of a new source level; status 0 or -1.
void ADMENU(const int32_t& arg, int32_t& status);
// The placement record's default by menu kind (7 words).
void ADMDPS(const int32_t& kind, int32_t* position);

// Opens a source level whose input is the menu of the file: menu state 21..29 (a screen menu,
// 20 plus its kind), 11 a digitizer menu, 12 a tablet menu. The handle of the file opened and
// checked by the caller (0: none) is consumed. Size (3 words) and placement (7 words) of the
// menu window; the target name, title and pin action kept for the level; the tablet corners
// (x1, y1, x2, y2) when given. Status 0, -1 after the message (the level is popped again).
void SRCMEN(Fstr file, const int32_t& state, int32_t& handle, const int32_t& force, const int32_t* size,
            const int32_t* position, Fstr target, Fstr title, Fstr pin, const int32_t& corners_given,
            const float* corners, int32_t& status);

// Finishes the open &DATA block: run 1 runs its command line with the block's file as its
// input, run 0 aborts it ("Aborting &DATA block"); the file is deleted and the block closed.
// A command that cannot be run leaves its file in place (the block is closed).
void QEXDTX(const int32_t& run);

}  // namespace qex
