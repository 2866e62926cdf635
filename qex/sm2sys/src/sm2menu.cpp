// The windowed menu manager: its settings, the set-up and end of menus, the display query and
// the wait for a pick.
#include "qex/sm2sys.h"

#include "mobase/base.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"

namespace qex {

namespace {

// Sets up, ends and queries menus by identifier, where the range gives the kind and the offset
// from its base gives the record. SM2MNI builds a window through the sm2_windows table, then
// stores the menu's record, sets its bit and counts it; SM2MNE undoes this, and SM2QON reads the
// same bits. Key menus build no window and have neither bit nor count. SM2INI has to create the
// bit sets before a window menu is set up, and SM2MNA supplies the title that goes into the
// record.
constexpr int32_t kPulldownBase = 1000000, kMatrixBase = 3000000, kKeyBase = 4000000, kFormBase = 7000000;

// Each of the four ranges leaves out the base and its last number: pulldown menus run from 1000001
// to 1999998.
bool pulldown_id(int32_t id) { return id >= kPulldownBase + 1 && id <= kPulldownBase + 999998; }
bool matrix_id(int32_t id) { return id > kMatrixBase && id < kMatrixBase + 999999; }
bool key_id(int32_t id) { return id > kKeyBase && id < kKeyBase + 999999; }
bool form_id(int32_t id) { return id > kFormBase && id < kFormBase + 999999; }

void no_build(const int32_t&, int32_t& status) { status = -1; }
void no_window(int32_t& status) { status = -1; }
void no_close(const int32_t&) {}
void no_wait(const int32_t&, const int32_t*, int32_t&, Fstr text, int32_t& length, int32_t& status) {
  text.clear();
  length = 0;
  status = -1;
}

// A window set up: the title copied into the kind's working area, the area saved into its
// record, the record marked on display and counted.
void put_on_display(int32_t window, int32_t store, int32_t menu_id) {
  Sm2Common& s = sm2cmn();
  KindStore& k = menu_stores().kind[static_cast<size_t>(store)];
  // The title must be in the working area before kind_save, which stores that area as the menu's
  // record.
  k.title = s.title;
  kind_save(store, menu_id);
  const int32_t on = 1;
  // SM2QON finds this bit by subtracting its own base constants, so kMenuIdBase must agree with
  // them.
  BITSET(s.shown[static_cast<size_t>(window)], menu_id - kMenuIdBase[store], on);
  ++s.count[static_cast<size_t>(window)];
}

// A window ended: its record released, the window closed, the mark and the count taken back.
void take_off_display(int32_t window, int32_t store, int32_t menu_id, const char* underflow) {
  Sm2Common& s = sm2cmn();
  const int32_t r = menu_id - kMenuIdBase[store];
  const int32_t set = s.shown[static_cast<size_t>(window)];
  // A menu not on display ends here, so ending one twice neither releases its record again nor
  // lowers the count.
  if (set == 0 || BITTST(set, r) == 0) return;
  if (window == kWindowForm) s.current = menu_id;
  kind_free(store, r);
  sm2_windows().close(menu_id);
  const int32_t off = 0;
  BITSET(set, r, off);
  // The bit was set, so the count should have been at least 1. A negative result means marks and
  // counts disagree, which is fatal.
  if (--s.count[static_cast<size_t>(window)] < 0) {
    MESRTN(Fstr("SM2MNE"));
    FATAL(Fstr(underflow), -1);
  }
}

bool displayed(int32_t window, int32_t record) {
  const int32_t set = sm2cmn().shown[static_cast<size_t>(window)];
  // A zero handle means no set exists, so after SM2END window menus read as not displayed.
  return set != 0 && BITTST(set, record) != 0;
}

void close_sets(Sm2Common& s) {
  for (int32_t& set : s.shown) {
    if (set != 0) BITCLS(set);
    // Zeroing the handle keeps a later SM2INI or SM2END from closing the same set again.
    set = 0;
  }
}

}  // namespace

Sm2Common& sm2cmn() {
  static Sm2Common block;
  return block;
}

Sm2Windows& sm2_windows() {
  static Sm2Windows block{no_build, no_build, no_window, no_window, no_close, no_wait};
  return block;
}

void SM2INI() {
  Sm2Common& s = sm2cmn();
  // The old sets are closed before the block is overwritten, because their handles would be lost
  // with it.
  close_sets(s);
  s = Sm2Common{};
  for (int32_t& set : s.shown) {
    int32_t st = 0;
    BITCRE(set, st);
    if (st != 0) FATAL(Fstr("~ create bit set (SM2INI)"), -1);
  }
}

void SM2END() { close_sets(sm2cmn()); }

void SM2MNA(const int32_t* position, const int32_t* size, Fstr title) {
  Sm2Common& s = sm2cmn();
  // The arrays carry no length, so the caller must supply 7 position words and 3 size words.
  for (size_t i = 0; i < s.position.size(); ++i) s.position[i] = position[i];
  for (size_t i = 0; i < s.size.size(); ++i) s.size[i] = size[i];
  s.title.f().set(title.all());
  s.title_length = s.title.f().lenchr();
}

// The title argument is unnamed and not read; the record gets the one last given to SM2MNA.
void SM2MNI(const int32_t& menu_id, const int32_t& kind, Fstr, int32_t& status) {
  Sm2Common& s = sm2cmn();
  Sm2Windows& w = sm2_windows();
  s.kind = kind;
  s.current = menu_id;
  trace_kind(Trace::men, -1, "sm2mni - initializing id %1%", menu_id);
  status = 0;
  switch (kind) {
    case kMenuPulldown:
    case kMenuSidebar:
      w.pulldown(kind, status);
      put_on_display(kWindowPulldown, kStorePulldown, menu_id);
      break;
    case kMenuPulldownBlock:
    case kMenuSidebarBlock:
      w.pulldown_block(kind, status);
      put_on_display(kWindowPulldown, kStorePulldown, menu_id);
      break;
    case kMenuMatrix:
      w.matrix(status);
      put_on_display(kWindowMatrix, kStoreMatrix, menu_id);
      break;
    case kMenuKey:
      KY2INI(status);
      break;
    case kMenuForm:
      w.form(status);
      put_on_display(kWindowForm, kStoreForm, menu_id);
      break;
    // An unknown kind fails without touching any store, though current and kind already hold the
    // new values.
    default:
      status = -1;
      break;
  }
  trace_kind(Trace::men, -2, "sm2mni - done");
}

void SM2MNE(const int32_t& menu_id, const int32_t&) {
  trace_kind(Trace::men, -1, "sm2mne - ending id %1%", menu_id);
  if (pulldown_id(menu_id)) {
    take_off_display(kWindowPulldown, kStorePulldown, menu_id, "Bad PDCNT");
  } else if (matrix_id(menu_id)) {
    take_off_display(kWindowMatrix, kStoreMatrix, menu_id, "Bad MXCNT");
  } else if (form_id(menu_id)) {
    take_off_display(kWindowForm, kStoreForm, menu_id, "Bad FMCNT");
  }
  trace_kind(Trace::men, -2, "sm2mne - done");
}

int32_t SM2QON(const int32_t& menu_id) {
  int32_t on = 0;
  if (pulldown_id(menu_id)) {
    on = displayed(kWindowPulldown, menu_id - kPulldownBase);
  } else if (menu_id > kMatrixBase && menu_id <= kMatrixBase + 999998) {
    on = displayed(kWindowMatrix, menu_id - kMatrixBase);
  } else if (form_id(menu_id)) {
    on = displayed(kWindowForm, menu_id - kFormBase);
  } else if (key_id(menu_id)) {
    // Key menus have no display mark, so any identifier in their range counts as displayed, loaded
    // or not.
    on = 1;
  }
  trace(Trace::men, on ? "sm2qon - menuid %1% is on the display" : "sm2qon - menuid %1% is not displayed", menu_id);
  return on;
}

void SM2MNG(const int32_t& count, const int32_t* ids, int32_t& picked, Fstr text, int32_t& length,
            int32_t& status) {
  CMCLOS();
  // Only the first identifier decides: a key menu there means the rest of the list is ignored. The
  // test also admits 4000000 itself, which key_id refuses, so that value reads whichever key table
  // is already loaded.
  if (count > 0 && ids[0] > kKeyBase - 1 && ids[0] < kKeyBase + 999999) {
    picked = ids[0];
    // The key table read is the waited menu's, whichever key menu was loaded last.
    KindStore& k = menu_stores().kind[kStoreKey];
    // With record 3 loaded and 4000007 awaited, 4000003 differs from it and the table is loaded;
    // if they agree, the reload is skipped.
    if (k.store.current + kKeyBase != picked && key_id(picked)) KYLOAD(picked);
    KY2GET(text, length, sm2cmn().key_list, status);
    return;
  }
  sm2_windows().wait(count, ids, picked, text, length, status);
}

}  // namespace qex
