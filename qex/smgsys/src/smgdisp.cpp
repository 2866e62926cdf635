// The dispatchers of screen-menu operations by display class, the device selection and the
// registration of the dispatchers in the interpreter core's hooks.
#include "qex/smgsys.h"

#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/screen.h"
#include "qex/sm2scr.h"

namespace qex {

namespace {

MenuSystem& M() { return hooks.menus; }

// The display class for a dispatcher: 1 or 2; any other value stops the command with the
// dispatcher named as the reporting routine.
int32_t display_class(const char* routine) {
  int32_t c = screen_block.dclass;
  if (c == kClassTerminal || c == kClassWindowed) return c;
  MESRTN(Fstr(routine));
  MESINT(c);
  FATAL(Fstr("Invalid DCLASS %1%"), -1);
}

bool windowed(const char* routine) { return display_class(routine) == kClassWindowed; }

void no_timer() {}

// The key of the last key-menu pick for the reserved variable QEX$MENUKEY.
void menu_key(const int32_t& code, Fstr key, int32_t& length) {
  SMGMKY(code, key);
  length = key.lenchr();
}

// The driver as the core's hook calls it: no open file, no extra words.
void start_menu(int32_t& menu_id, Fstr file, Fstr title, const int32_t& kind, int32_t& status) {
  const int32_t none = 0;
  SMGMNI(menu_id, file, title, kind, none, none, none, status);
}

}  // namespace

bool key_menu_id(int32_t menu_id) { return menu_id >= 4000000 && menu_id <= 4999999; }

int32_t SMGRST() { return Fstr(screen_block.terminal).blank() ? 1 : 0; }

void SMGFIL(Fstr file, const int32_t& unit, int32_t& status) {
  if (windowed("SMGFIL")) SM2FIL(file, unit, status);
}

void SMGTXT(Fstr line, int32_t& status) {
  if (windowed("SMGTXT")) SM2TXT(line, status);
}

void SMGTXE() {
  if (windowed("SMGTXE")) SM2TXE();
}

void SMGWEE(const int32_t& word, int32_t& lines) {
  if (windowed("SMGWEE")) SM2WEE(word, lines);
}

void SMGBIG(int32_t& lines) {
  if (windowed("SMGBIG")) SM2BIG(lines);
}

void SMGTXI(int32_t& status) {
  if (windowed("SMGTXI")) SM2TXI(status);
}

int32_t VALSMG(const int32_t& code) {
  if (code == 0) return screen_block.dclass;
  display_class("QEX_VALSMG");
  return VALSM2(code);
}

void SMGCHK(const int32_t& lines, const int32_t& columns, const int32_t& first_line,
            const int32_t& first_column, int32_t& status) {
  if (windowed("SMGCHK")) SM2CHK(lines, columns, first_line, first_column, status);
}

void SMGHIH() {
  if (windowed("SMGHIH")) SM2HIH();
}

void SMGLOW() {
  if (windowed("SMGLOW")) SM2LOW();
}

void SMGMNA(const int32_t* position, const int32_t* size, Fstr stripe) {
  if (windowed("SMGMNA")) M().place(position, size, stripe);
}

int32_t SMGQON(const int32_t& menu_id) {
  if (windowed("SMGQON") || key_menu_id(menu_id)) return M().shown(menu_id) != 0 ? 1 : 0;
  return 0;
}

void SMGSYN(const int32_t& menu_id) {
  if (windowed("SMGSYN")) M().sync(menu_id);
}

void SMGMNG(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr line, int32_t& length,
            int32_t& status) {
  if (windowed("SMGMNG") || (count > 0 && key_menu_id(ids[0]))) {
    M().manager(count, ids, picked, line, length, status);
    return;
  }
  // Nothing else waits in the terminal class: no input, so that the reader of a menu source
  // reports it instead of taking what the outputs held before.
  line.clear();
  length = 0;
  status = -1;
}

void SMGMKY(const int32_t& code, Fstr key) {
  const int32_t c = screen_block.dclass;
  if (c != kClassTerminal && c != kClassWindowed) {
    MESRTN(Fstr("SMGMKY"));
    MESINT(c);
    FATAL(Fstr("Invalid DCLASS %1%"), -1);
  }
  SM2MKY(code, key);
}

void SMGMCL(const int32_t& menu) { SM2MCL(menu); }

void SMGTIM(Fstr text, const int32_t& seconds, const int32_t& mode) {
  int32_t c = screen_block.dclass;
  if (c == kClassTerminal) return;
  if (c != kClassWindowed) FATAL(Fstr("Bad DCLASS value in SMGTIM."), -1);
  if (mode != 0) {
    M().message(text, seconds);
    return;
  }
  MESCHR(text, text.lenchr(), 0);
  INFORM(Fstr("%1%"), -1);
  PushTimer(no_timer, 0, seconds);
  PAUSE();
  PopTimer();
}

void SMGDAL(const int32_t& lines) {
  if (windowed("SMGDAL")) SM2DAL(lines);
}

void SMGGIN(int32_t& device, int32_t& status) {
  if (windowed("SMGGIN")) SM2GIN(device, status);
}

void SMGPOP(const int32_t& count, const int32_t&, const int32_t& options, const int32_t& location, Fstr title,
            int32_t& pick) {
  if (windowed("SMGPOP")) M().popup(count, options, location, title, pick);
}

void SMGLOC(const int32_t& word1, const int32_t& word2, const int32_t& word3, int32_t& result) {
  if (windowed("SMGLOC")) SM2LOC(word1, word2, word3, result);
}

void SMGDEV(Fstr name, int32_t& status) {
  Ftext<kTerminalName> device(name.all());
  CHRCAS(device);
  int32_t st = 0;
  SM2DEV(device, st);
  if (st == 0) {
    ScreenBlock& s = screen_block;
    s.terminal = device;
    s.dclass = kClassWindowed;
    status = 0;
  } else {
    status = st == -1 ? -1 : st - 10;
  }
}

void VALSMC(Fstr text, const int32_t& code) {
  if (code != 1) {
    MESRTN(Fstr("VALSMC"));
    FATAL(Fstr("Invalid CODE"), -1);
  }
  text.set(screen_block.terminal.trim());
}

void smg_register() {
  Hooks& h = hooks;
  h.menu_manager = SMGMNG;
  h.menu_start = start_menu;
  h.menu_place = SMGMNA;
  h.menu_on = SMGQON;
  h.menu_sync = SMGSYN;
  h.menu_end = SMGMNE;
  h.menu_key = menu_key;
  h.timed_message = SMGTIM;
  h.terminal_select = SMGDEV;
  h.input_device = SMGGIN;
  h.dialog_lines = SMGDAL;
}

}  // namespace qex
