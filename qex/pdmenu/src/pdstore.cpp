// The pulldown store's operations, and the strings a released or copied pulldown record gives
// back or takes anew.
#include "qex/mnstore.h"
#include "qex/pdmenu.h"

namespace qex {

namespace {

// Works on the bar in the pulldown working area, the same one pd_read fills, so it takes no record
// argument.
void release_strings() { bar_release(pulldown_bar()); }
void own_strings() { bar_own(pulldown_bar()); }

// The word constants count from 1, hence the - 1 on both. The type is tested first, so bar_valid
// never sees a record whose type is not 1, 2, 8 or 9.
bool valid_record(const int32_t* r) {
  const int32_t type = r[kPulldownTypeWord - 1];
  return (type == 1 || type == 2 || type == 8 || type == 9) && bar_valid(r + kPdBarWord - 1);
}

// Leaves the handle open: pd_read does not call MNCLOS, which PDREAD does itself after reading.
void read_pulldown_menu(const int32_t& kind, const int32_t& handle, int32_t& status) { pd_read(kind, handle, status); }

}  // namespace

void PDSTOR(Fstr file, Fstr name, int32_t& menu_id) { kind_store(kStorePulldown, file, name, menu_id); }
void PDLOAD(const int32_t& menu_id) { kind_load(kStorePulldown, menu_id); }
void PDSAVE(const int32_t& menu_id) { kind_save(kStorePulldown, menu_id); }
void PDCOPY(Fstr file, Fstr name, int32_t& menu_id) { kind_copy(kStorePulldown, file, name, menu_id); }
void PDQLOA(Fstr file, int32_t& menu_id) { kind_find(kStorePulldown, file, menu_id); }
void PDUSED(const int32_t& code, const int32_t& menu_id, int32_t& result) {
  kind_used(kStorePulldown, code, menu_id, result);
}
void PDFREE(const int32_t& n) { kind_free(kStorePulldown, n); }
void PDNAME(Fstr title) { kind_name(kStorePulldown, title); }

// The PD routines above pass just the kStorePulldown index, so pulldown-specific behaviour is
// supplied through these hooks.
void pd_register() {
  KindHooks& h = menu_stores().kind[kStorePulldown].hooks;
  h.read = read_pulldown_menu;
  h.release = release_strings;
  h.own = own_strings;
  h.valid = valid_record;
}

}  // namespace qex
