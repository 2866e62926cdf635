// The screen-menu driver: a menu file loaded into its kind's store (or the stored menu of an
// unchanged file reused) and put on display by the display class.
#include "mobase/mes.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/screen.h"
#include "qex/smgsys.h"

namespace qex {

namespace {

MenuSystem& M() { return hooks.menus; }

bool valid_kind(int32_t kind) { return kind >= 0 && kind <= 9 && kind != 5 && kind != 6; }
bool stored_kind(int32_t kind) { return kind >= 1 && kind <= 9 && kind != 5 && kind != 6; }

// The menu file open on a handle, closed when the driver is done with it.
struct MenuFile {
  int32_t handle = 0;
  void close() {
    if (handle != 0) M().close(handle);
    handle = 0;
  }
  ~MenuFile() { close(); }
};

void no_screen_menu(Fstr file, MenuFile& menu, int32_t& status) {
  MESCHR(file, file.lenchr(), 0);
  NONFTL(Fstr("menu file %1% does not contain a screen menu"), -1);
  menu.close();
  status = -4;
}

// Reads the open file into the kind's working block and stores it, marked in use.
void read_and_store(int32_t kind, MenuFile& menu, Fstr file, Fstr title, int32_t& menu_id, int32_t& status) {
  MenuSystem& m = M();
  m.read(kind, menu.handle, status);
  if (status == 0 && kind == 7) m.compile(screen_block.dclass, status);
  menu.close();
  if (status != 0) {
    SMGMCL(kind);
    return;
  }
  m.store(kind, file, title, menu_id);
  const int32_t mark = 1;
  m.used(kind, mark, menu_id, status);
  if (status != 0) SMGMCL(kind);
}

// A stored menu: copied into a new record when another display uses it, loaded into the
// kind's working block and marked in use.
void reuse(int32_t kind, Fstr file, Fstr title, int32_t& menu_id, int32_t& status) {
  MenuSystem& m = M();
  const int32_t ask = 0, mark = 1;
  int32_t in_use = 0;
  m.used(kind, ask, menu_id, in_use);
  if (in_use == 1) m.copy(kind, file, title, menu_id);
  m.load(kind, menu_id);
  m.used(kind, mark, menu_id, status);
}

// The menu kind of an identifier's store, 0 outside every kind's range.
int32_t kind_of_id(int32_t menu_id) {
  switch (menu_id / 1000000) {
    case 1: return 1;
    case 3: return 3;
    case 4: return 4;
    case 7: return 7;
    default: return 0;
  }
}

}  // namespace

void SMGMNE(const int32_t& menu_id, const int32_t& mode) {
  const int32_t c = screen_block.dclass;
  if (c != kClassTerminal && c != kClassWindowed) {
    MESRTN(Fstr("SMGMNE"));
    MESINT(c);
    FATAL(Fstr("Invalid DCLASS %1%"), -1);
  }
  MenuSystem& m = M();
  if (c == kClassWindowed || key_menu_id(menu_id)) m.stop(menu_id, mode);
  const int32_t kind = kind_of_id(menu_id), not_in_use = -1;
  int32_t st = 0;
  if (kind != 0 && menu_id % 1000000 != 0) m.used(kind, not_in_use, menu_id, st);
}

void SMGMNI(int32_t& menu_id, Fstr file, Fstr title, const int32_t& kind_in, const int32_t& handle,
            const int32_t&, const int32_t&, int32_t& status) {
  MenuSystem& m = M();
  int32_t kind = kind_in;
  if (!valid_kind(kind)) {
    MESRTN(Fstr("SMGMNI"));
    MESINT(kind);
    FATAL(Fstr("Invalid TYPE %1%"), -1);
  }
  status = 0;
  int32_t id = 0;
  bool fresh = false;  // read from the file just now: the kind's working block holds it
  if (kind != 0) m.known(file, kind, id);
  if (id != 0 && handle != 0) M().close(handle);
  if (id == 0) {
    MenuFile menu;
    if (handle != 0) {
      menu.handle = handle;
      if (handle < 0) {
        // An encoded file whose header the caller has read: its first logical line follows.
        if (kind == 0) {
          no_screen_menu(file, menu, status);
          return;
        }
        Ftext<kLineMax> line;
        int32_t length = 0, st = 0;
        m.next(menu.handle, line, length, st);
      }
    } else {
      m.open(file, menu.handle, status);
      if (status != 0) {
        menu.handle = 0;
        status = -1;
        return;
      }
      int32_t st = 0;
      m.check(menu.handle, file, kind, st);
      if (st < 0 || (kind != 0 && st != 0)) {
        // The check has closed the file.
        menu.handle = 0;
        status = st;
        return;
      }
      if (kind == 0) {
        // The header names the kind; the store may hold the menu under it.
        kind = st;
        if (stored_kind(kind)) m.known(file, kind, id);
      }
    }
    if (id == 0) {
      if (!stored_kind(kind)) {
        no_screen_menu(file, menu, status);
        return;
      }
      read_and_store(kind, menu, file, title, id, status);
      if (status != 0) return;
      fresh = true;
    }
  }
  if (!fresh) {
    reuse(kind, file, title, id, status);
    if (status != 0) return;
  }
  menu_id = id;
  int32_t c = screen_block.dclass;
  if (c == kClassWindowed || kind == 4) {
    m.start(menu_id, kind, title, status);
  } else if (c != kClassTerminal) {
    MESRTN(Fstr("SMGMNI"));
    MESINT(c);
    FATAL(Fstr("Invalid DCLASS %1%"), -1);
  }
}

}  // namespace qex
