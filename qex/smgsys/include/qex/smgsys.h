// qex: display-class dispatch: each screen-menu operation goes to the windowed class (display
// class 2) or does what the terminal class does (class 1, mostly nothing); any other class
// stops the command with "Invalid DCLASS %1%". Also the screen-menu driver that loads a
// screen menu and puts it on display, and the terminal device selection.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Key menus (ids 4000000 to 4999999) are served by the windowed routines in both classes.
bool key_menu_id(int32_t menu_id);

// Base-slot routines (slot number in brackets).
int32_t SMGRST();                                            // [42] 1 when no terminal is set
void SMGFIL(Fstr file, const int32_t& unit, int32_t& status);  // [43] lists a file
void SMGTXT(Fstr line, int32_t& status);                     // [44] one line of a listing
void SMGTXE();                                               // [45] ends a listing
void SMGWEE(const int32_t& word, int32_t& lines);            // [46]
void SMGBIG(int32_t& lines);                                 // [47] the dialog lines
void SMGTXI(int32_t& status);                                // [48] starts a listing
int32_t VALSMG(const int32_t& code);                         // [49] a screen value; 0 the class
void SMGCHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
            const int32_t& first_column, int32_t& status);   // [50] placement check
void SMGHIH();                                               // [57]
void SMGLOW();                                               // [58]

// Menus on display.
// Records the placement (7 words), size (3 words) and stripe of the next menu window.
void SMGMNA(const int32_t* position, const int32_t* size, Fstr stripe);
// 1 when the menu is on display: in the terminal class only a key menu can be.
int32_t SMGQON(const int32_t& menu_id);
// Brings a form on display up to date with its variables.
void SMGSYN(const int32_t& menu_id);
// The screen-menu driver: loads the menu file (or reuses the stored menu of an unchanged
// file, copied when it is on display already) and puts it on display. Kind 0 takes the kind
// from the file's header; 1 pulldown, 2 sidebar, 3 matrix, 4 key, 7 form, 8 and 9 pulldown
// and sidebar of the block layout; another kind is fatal. A non-zero handle is a menu file
// the caller has opened (negative: an encoded file); the driver closes it. The menu id comes
// back. Status 0; -1 the file cannot be opened; -3 a bad header; -4 no screen menu; a
// reader's status unchanged.
void SMGMNI(int32_t& menu_id, Fstr file, Fstr title, const int32_t& kind, const int32_t& handle,
            const int32_t& word1, const int32_t& word2, int32_t& status);
// Ends a menu on display (in the windowed class, and a key menu in either class), then marks
// its store record as not in use.
void SMGMNE(const int32_t& menu_id, const int32_t& mode);
// Waits for a pick among the listed menus: the picked id, its line and length; -99 cancelled;
// status non-zero: no input. In the terminal class only a key menu waits; a list of other
// menus gives no input (status -1, an empty line).
void SMGMNG(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr line, int32_t& length,
            int32_t& status);
// Closes a menu of a kind; nothing happens in either class.
void SMGMCL(const int32_t& menu);
// Code 0: the key of the last key-menu pick into the field; code 1 stores the field's first
// character. A display class other than 1 or 2 is fatal.
void SMGMKY(const int32_t& code, Fstr key);

// Timed messages, dialog lines, input device, popup choices and locations.
// Mode 0 writes the text as an information line and waits the seconds; another mode shows
// the "Message" window for the seconds. Nothing in the terminal class.
void SMGTIM(Fstr text, const int32_t& seconds, const int32_t& mode);
void SMGDAL(const int32_t& lines);
void SMGGIN(int32_t& device, int32_t& status);
void SMGPOP(const int32_t& count, const int32_t& width, const int32_t& options, const int32_t& location,
            Fstr title, int32_t& pick);
void SMGLOC(const int32_t& word1, const int32_t& word2, const int32_t& word3, int32_t& result);

// Selects the terminal device (&TERMINAL): "9999" and anything after it selects the windowed
// class. Status 0; -1 an unknown terminal; a failure of the window system minus 10.
void SMGDEV(Fstr name, int32_t& status);
// Code 1: the terminal name (128 characters). Another code is fatal.
void VALSMC(Fstr text, const int32_t& code);

// Installs the dispatchers that the interpreter core reaches through its hooks (the menu
// manager, the driver, placement, display query and synchronisation).
void smg_register();

}  // namespace qex
