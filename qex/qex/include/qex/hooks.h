// qex: the routines the interpreter core reaches in its neighbours, with interim defaults.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

struct SpecialSetting;

constexpr int32_t kDirectiveCodes = 67;
// A directive handler: the dispatcher passes the listing kind (&LISTVAR 3, &LISTLOCAL 1,
// &LISTGLOBAL 2, &LISTPROGRAM 4) or the path type (&QEXPATH 1, &MENUPATH 2, &ATOOL 3) as its
// argument, 0 for every other directive; the handler reads the rest of the current line and
// sets the status to 0 or -1. A handler that needs the host program raises the fault flag
// with its state code and request code, and checks its state when it is called again.
using DirectiveHandler = void (*)(const int32_t& arg, int32_t& status);

// The menu system's entry points behind the display-class dispatch (qex/smgsys): menu files
// and stores, the windows of the windowed class, the output window and the window system.
// Filled by the menu system's registration. The defaults store nothing, show nothing and
// start no window system.
struct MenuSystem {
  // Menu files and stores; kinds 1 pulldown, 2 sidebar, 3 matrix, 4 key, 7 form, 8 and 9
  // pulldown and sidebar of the block layout.
  // MNQ: the id of the stored menu of that file and kind when its file is unchanged, else 0.
  // Default: 0.
  void (*known)(Fstr file, const int32_t& kind, int32_t& menu_id);
  // MNOPEN: opens a menu file (an encoded file gets a negative handle); status 0 or non-zero.
  // Default: status -1.
  void (*open)(Fstr file, int32_t& handle, int32_t& status);
  // MNVLID: reads and checks the header line: status 0, -3 the file holds another kind, -10
  // no usable header (on -3 and -10 the file is closed); with kind 0 the kind the header
  // names. Default: -3.
  void (*check)(const int32_t& handle, Fstr file, const int32_t& kind, int32_t& status);
  // MNREAD: the next logical line of the file; status 0 or non-zero. Default: status -1.
  void (*next)(const int32_t& handle, Fstr line, int32_t& length, int32_t& status);
  // MNCLOS. Default: nothing.
  void (*close)(const int32_t& handle);
  // PDREAD, MXREAD, KYREAD, FMREAD by kind: the open file into the kind's working block (the
  // handle stays open); status. Default: -1.
  void (*read)(const int32_t& kind, const int32_t& handle, int32_t& status);
  // FMCOMP: the second pass of a form for a display class; status. Default: -1.
  void (*compile)(const int32_t& dclass, int32_t& status);
  // PDSTOR, MXSTOR, KYSTOR, FMSTOR: stores the working block; the new menu id (kind base
  // plus record number). Default: 0.
  void (*store)(const int32_t& kind, Fstr file, Fstr title, int32_t& menu_id);
  // PDUSED, MXUSED, KYUSED, FMUSED: code 0 asks (status 1 in use), 1 marks in use, -1 marks
  // not in use. Default: status 0.
  void (*used)(const int32_t& kind, const int32_t& code, const int32_t& menu_id, int32_t& status);
  // PDCOPY, MXCOPY, KYCOPY, FMCOPY: a stored menu copied into a new record; id in and out.
  // Default: the id unchanged.
  void (*copy)(const int32_t& kind, Fstr file, Fstr title, int32_t& menu_id);
  // PDLOAD, MXLOAD, KYLOAD, FMLOAD: a record into the kind's working block. Default: nothing.
  void (*load)(const int32_t& kind, const int32_t& menu_id);
  // PDENABLE, FMENABLE by kind (1 pulldown, 7 form): switches a control of the loaded menu
  // on (1) or off (2); status 0 or non-zero. Default: -1 (no control can be enabled).
  void (*enable)(const int32_t& kind, const int32_t& menu_id, Fstr control, const int32_t& on, int32_t& status);
  // PDSAVE, FMSAVE: the kind's working block back into its record. Default: nothing.
  void (*save)(const int32_t& kind, const int32_t& menu_id);
  // MENUOT: the extent of the tablet or digitizer menu. Default: the menu area of the input
  // sources (-1 each until a menu is placed).
  void (*extent)(float& xmin, float& ymin, float& xmax, float& ymax);
  // MENURD: a tablet (mode 2) or digitizer (mode 1) menu file into the tablet menu common;
  // an open handle (its header taken; it stays open) or 0. Status 0, -1 the file cannot be
  // opened, -99 no digitizer type, another failure of the file's format. Default: -99.
  void (*tablet_read)(Fstr file, const int32_t& mode, const int32_t& handle, int32_t& status);
  // MENUIN: the tablet menu's rectangle from two corners. Default: nothing.
  void (*tablet_corners)(const float& x1, const float& y1, const float& x2, const float& y2);
  // MENUPO: the rectangle from two corner points the user picks; status 0 or -1. Default: -1.
  void (*tablet_locate)(int32_t& status);
  // The four menu stores: made when the interpreter starts (after `prepare`) and released,
  // with the windowed manager's settings, when it ends. Defaults: nothing.
  void (*open_stores)();
  void (*close_stores)();

  // Windowed class.
  // SM2MNI: builds the window, or the key-menu set-up, of a loaded menu; status 0 or
  // non-zero. Default: -1.
  void (*start)(const int32_t& menu_id, const int32_t& kind, Fstr title, int32_t& status);
  // SM2MNE: ends a menu on display (its window closed, its store record released); key
  // menus and menus not on display are left alone. Default: nothing.
  void (*stop)(const int32_t& menu_id, const int32_t& mode);
  // SM2MNA: placement (7 words), size (3 words) and stripe of the next menu window.
  // Default: nothing.
  void (*place)(const int32_t* position, const int32_t* size, Fstr stripe);
  // SM2QON: 1 when the menu is on display. Default: 0.
  int32_t (*shown)(const int32_t& menu_id);
  // SM2SYN: a form's fields from their variables. Default: nothing.
  void (*sync)(const int32_t& menu_id);
  // SM2MNG: waits for a pick among the listed menus (as the core's menu_manager). Default:
  // status -1.
  void (*manager)(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr line, int32_t& length,
                  int32_t& status);
  // SM2POP: the first `count` entries of the string list as a popup choice list; the pick
  // (an entry from 1, -1 to type a value, 0 or -99 none). Default: 0.
  void (*popup)(const int32_t& count, const int32_t& options, const int32_t& location, Fstr title,
                int32_t& pick);
  // The "Message" window of a timed message, shown for the seconds. Default: nothing.
  void (*message)(Fstr text, const int32_t& seconds);
  // MWOUTOPEN, MWOUTLINE (status -2 when the user chose Quit, else 0), MWOUTWAIT: the
  // output window of text listings. Defaults: nothing, status 0.
  void (*out_open)();
  void (*out_line)(const int32_t& length, Fstr text, int32_t& status);
  void (*out_wait)();
  // MWDLGRECT: the window rectangle of a menu; status 0 or -1. Default: -1.
  void (*rect)(const int32_t& menu_id, int32_t& x, int32_t& y, int32_t& height, int32_t& width,
               int32_t& status);
  // SM2INI's bit sets, made before the first device selection of the windowed class.
  // Default: nothing.
  void (*prepare)();
  // MOWININIT: starts the drawing driver's window system; status 0 or non-zero. Default: -2
  // (no window system).
  void (*window_start)(int32_t& status);
  // SCRSIZ: the screen's width and height in pixels. Default: 0, 0.
  void (*screen_size)(int32_t& width, int32_t& height);
  // MWSETTOP: the always-on-top switch of the next menu windows (1 on, 0 off). Default:
  // nothing.
  void (*topmost)(const int32_t& on);
};

// Filled at start-up by the registration routine of each neighbour (directives, functions
// and inter-application links, menus) and by the later stages of the line engine. A member
// left as it is keeps the interim behaviour named beside it.
struct Hooks {
  // Functions and inter-application links.
  // IACREAD: the next line of a pending request. Default: an empty line.
  void (*iac_read)(Fstr line, int32_t& length);
  // QEXNFD: hands the function delimiters to the evaluator. Default: nothing.
  void (*set_delimiters)(const SpecialSetting& functions);
  // FUNDAT: the date texts; form 5 is the day, the month's abbreviation, the two-digit year,
  // the time and the weekday's name. Default: that text from the clock, other forms blank.
  void (*date_text)(const int32_t& form, Fstr text, int32_t& length, int32_t& status);

  // EVLLIN: expands the [functions] of the first `length` characters of the line in place
  // (the field's length is its capacity); status 0, non-zero when a function failed. It may
  // return with the fault flag raised (state 103). Default: the line unchanged, status 0.
  void (*evaluate)(int32_t& status, Fstr line, int32_t& length);
  // FUNCLC: evaluates an expression into a result field (".TRUE." or ".FALSE." for a logical
  // value); status 0 or non-zero. Default: status -1 (no expression can be evaluated).
  void (*expression)(Fstr text, const int32_t& length, Fstr result, int32_t& result_length, int32_t& status);
  // evl_Quote: the first `length` characters between quotes, every quote inside doubled, into
  // the output field; capacity in, length out. Status 0, -1 when it does not fit, -2 for a
  // capacity of 2 or less. Default: status -2 (nothing is quoted).
  void (*quote)(Fstr text, const int32_t& length, Fstr out, int32_t& capacity_length, int32_t& status);
  // FUNUNQ: the first `length` characters with one level of quotes removed, into the output
  // field; capacity in, length out. Status 0, -1 when it does not fit. Default: the
  // tokeniser's unquoting scan (evl_Unquote).
  void (*unquote)(Fstr text, const int32_t& length, Fstr out, int32_t& capacity_length, int32_t& status);

  // Directives.
  // The handler of each directive code 1..67 (index 0 unused). A code without a handler is
  // reported as an unrecognized directive.
  DirectiveHandler directive[kDirectiveCodes + 1];
  // KSET: reports the QEX file caching switch after &KFILE& flipped it (1 on, 0 off).
  // Default: "QEX file caching (KFILE) is now ON" / "... OFF".
  void (*kset)(const int32_t& on);
  // What the directives of sources, messages and the terminal reach in the function and
  // screen-menu libraries, which link the other way.
  // FUNRSP: one line read after the prompt (echo 1 or 0); capacity in, length out; status 0.
  // Default: the prompt written and a terminal line read; status -1 at the end of input.
  void (*response)(Fstr prompt, Fstr dflt, const int32_t& echo, Fstr result, int32_t& length, int32_t& status);
  // SMGTIM: a timed message by display class (mode: the message display item). Default: the
  // text as an information line and the wait.
  void (*timed_message)(Fstr text, const int32_t& seconds, const int32_t& mode);
  // SMGDEV: selects the terminal by name; status 0, -1 unknown, -12 no window system.
  // Default: -1.
  void (*terminal_select)(Fstr name, int32_t& status);
  // SMGGIN: offers an input device 1..4; status 0 accepted. Default: -1.
  void (*input_device)(int32_t& device, int32_t& status);
  // SMGDAL: the number of dialog lines. Default: nothing.
  void (*dialog_lines)(const int32_t& lines);

  // Menus.
  // SMGMNG: waits for a pick among the listed menus; picked -99 means cancelled; status
  // non-zero: no input. Default: status -1 (no menu can deliver).
  void (*menu_manager)(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr line, int32_t& length,
                       int32_t& status);
  // MENUGT: a tablet or digitizer menu choice. Default: an empty line.
  void (*menu_cell)(Fstr line, int32_t& length);
  // SMGMNI: loads and puts a menu on display again; menu id in and out. Default: status -1.
  void (*menu_start)(int32_t& menu_id, Fstr file, Fstr thread, const int32_t& kind, int32_t& status);
  // SMGMNA: records the placement and the stripe of the next menu window. Default: nothing.
  void (*menu_place)(const int32_t* position, const int32_t* size, Fstr stripe);
  // SMGMNE: ends a menu. Default: nothing.
  void (*menu_end)(const int32_t& menu_id, const int32_t& word);
  // SMGQON: 1 when the menu is on display. Default: 0 (no menu is ever shown).
  int32_t (*menu_on)(const int32_t& menu_id);
  // The four menu stores and, in display class 2, the windowed-menu state inside the SMGSYS
  // part of the environment file. Default: four stores in which nothing is stored.
  void (*menu_stores_send)(const int32_t& dclass);
  void (*menu_stores_receive)(const int32_t& dclass);
  // SMGSYN: brings the fields of a form on display up to date with their variables.
  // Default: nothing.
  void (*menu_sync)(const int32_t& menu_id);
  // QEXDTX: finishes a &DATA block (run 1) or aborts it (run 0). Default: marks it finished.
  void (*data_end)(const int32_t& run);

  // Descriptions of &DESCRIBE, by kind: 1 coverage, 2 grid, 3 image, 4 stack, 5 TIN.
  // RPTVLD, RPGVLD, RPIVLD, RPKVLD, RTIVLD: 1 when a dataset of the kind has been described.
  // Default: 0 (nothing has been described).
  int32_t (*described)(const int32_t& kind);
  // The description getters by kind and code: texts (RPTCHR, RPGCHR, RPICHR, RPKCHR, RTICHR;
  // kind 6 the coverage's lists of RPTCH2 into 1024 characters), doubles, integers and the
  // TIN's single reals (RTIRL). Default: blank or 0.
  void (*described_text)(const int32_t& kind, const int32_t& code, Fstr value);
  void (*described_double)(const int32_t& kind, const int32_t& code, double& value);
  void (*described_int)(const int32_t& kind, const int32_t& code, int32_t& value);
  void (*described_real)(const int32_t& kind, const int32_t& code, float& value);
  // RPTSND / RPTRCV: the description blocks in the RPT part of the environment file.
  // Default: the three blocks with nothing described.
  void (*rpt_send)();
  void (*rpt_receive)();
  // SMGMKY: with code 0 the key of the current screen menu as one character. Default: blank.
  void (*menu_key)(const int32_t& code, Fstr key, int32_t& length);
  // FUNEXI: the existence test of [EXISTS] of a name by code and option, 1 true. Default: 0.
  int32_t (*exists)(const int32_t& code, Fstr name, const int32_t& option);
  // SHOW: the command's own answer to a [SHOW] keyword; status 0, 1 for a keyword it does
  // not know. Default: the command library's hook, which knows PIZZA.
  void (*program_show)(Fstr result, Fstr text, int32_t& status);

  // Later stages of the line engine.
  // QEXDPR: shows the prompt before a terminal read. Default: nothing (the terminal shows
  // the prompt last set).
  void (*prompt)();
  // QEXABB: the abbreviation of the line's first word; status 0 or -1. Default: QEXABB.
  void (*abbreviate)(Fstr line, int32_t& length, int32_t& status);
  // QEXDPS / QEXDPP: push and pop the current block frame. Default: QEXDPS / QEXDPP.
  void (*frame_push)();
  void (*frame_pop)();
  // QEXCLR: clears the line buffers after a stop. Default: QEXCLR.
  void (*clear_lines)();
  // MESFSH: shows the messages held since the last flush. Default: mobase MESFSH.
  void (*flush_messages)();

  // The menu system behind the display-class dispatch.
  MenuSystem menus;
};

// The interim defaults, as a fresh table.
Hooks default_hooks();

}  // namespace qex
