// The menu system's registration: menu files, the four stores (and their part of the
// environment file) and the windowed menu manager behind the display-class dispatch, the
// tablet and digitizer menus, the end of &DATA blocks and the &MENU directive.
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/fmmenu.h"
#include "qex/kymenu.h"
#include "qex/menusy.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/pdmenu.h"
#include "qex/sm2sys.h"
#include "qex/tablet.h"

namespace qex {

namespace {

constexpr int32_t kMenuDirective = 38;

void known(Fstr file, const int32_t& kind, int32_t& menu_id) {
  int32_t k = kind;
  MNQ(file, k, menu_id);
}

void next_line(const int32_t& handle, Fstr line, int32_t& length, int32_t& status) {
  int32_t counter = 0, error = 0, end = 0;
  MNREAD(handle, counter, error, end, line);
  length = line.lenchr();
  status = error != 0 ? 1 : end != 0 ? -1 : 0;
}

// The readers of the kinds, by the kind's store; a kind whose reader is not installed cannot
// be read.
void read_menu(const int32_t& kind, const int32_t& handle, int32_t& status) {
  const int32_t store = store_of_kind(kind);
  auto reader = store < 0 ? nullptr : menu_stores().kind[static_cast<size_t>(store)].hooks.read;
  if (reader == nullptr) {
    status = -1;
    return;
  }
  reader(kind, handle, status);
}

void store_menu(const int32_t& kind, Fstr file, Fstr name, int32_t& menu_id) {
  const int32_t store = store_of_kind(kind);
  menu_id = 0;
  if (store >= 0) kind_store(store, file, name, menu_id);
}

void used(const int32_t& kind, const int32_t& code, const int32_t& menu_id, int32_t& status) {
  const int32_t store = store_of_kind(kind);
  status = 0;
  if (store == kStoreForm) FMUSED(code, menu_id, status);
  else if (store >= 0) kind_used(store, code, menu_id, status);
}

void copy(const int32_t& kind, Fstr file, Fstr name, int32_t& menu_id) {
  const int32_t store = store_of_kind(kind);
  if (store == kStoreForm) FMCOPY(file, name, menu_id);
  else if (store >= 0) kind_copy(store, file, name, menu_id);
}

void load(const int32_t& kind, const int32_t& menu_id) {
  const int32_t store = store_of_kind(kind);
  if (store >= 0) kind_load(store, menu_id);
}

void save(const int32_t& kind, const int32_t& menu_id) {
  const int32_t store = store_of_kind(kind);
  if (store >= 0) kind_save(store, menu_id);
}

void open_stores() {
  PDINI();
  MXINI();
  KYINI();
  FMINI();
}

// The menu release routines at the interpreter's end.
void SMGEND() {
  SM2END();
  PDQIT();
  MXQIT();
  KYQIT();
  FMQIT();
}

}  // namespace

void menu_register() {
  ky_register();
  mx_register();
  pd_register();
  fm_register();
  Hooks& h = core().hooks;
  MenuSystem& m = h.menus;
  m.known = known;
  m.open = MNOPEN;
  m.check = MNVLID;
  m.next = next_line;
  m.close = MNCLOS;
  m.read = read_menu;
  m.store = store_menu;
  m.used = used;
  m.copy = copy;
  m.load = load;
  m.save = save;
  m.start = SM2MNI;
  m.stop = SM2MNE;
  m.place = SM2MNA;
  m.shown = SM2QON;
  m.manager = SM2MNG;
  m.prepare = SM2INI;
  m.open_stores = open_stores;
  m.close_stores = SMGEND;
  m.tablet_read = menu_read;
  m.tablet_corners = MENUIN;
  m.tablet_locate = MENUPO;
  m.extent = MENUOT;
  h.menu_cell = menu_cell_line;
  h.menu_stores_send = send_menu_stores;
  h.menu_stores_receive = receive_menu_stores;
  h.data_end = QEXDTX;
  set_directive_handler(kMenuDirective, ADMENU);
}

}  // namespace qex
