// The form store's reader and the form layout step of the menu system.
#include "qex/core.h"
#include "qex/fmmenu.h"
#include "qex/mnstore.h"

namespace qex {

namespace {

void read_form(const int32_t&, const int32_t& handle, int32_t& status) { FMREAD(handle, status); }

}  // namespace

void fm_register() {
  menu_stores().kind[kStoreForm].hooks.read = read_form;
  core().hooks.menus.compile = FMCOMP;
}

}  // namespace qex
