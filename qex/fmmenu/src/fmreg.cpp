// The form store's reader.
#include "qex/fmmenu.h"
#include "qex/mnstore.h"

namespace qex {

namespace {

void read_form(const int32_t&, const int32_t& handle, int32_t& status) { FMREAD(handle, status); }

}  // namespace

void fm_register() { menu_stores().kind[kStoreForm].hooks.read = read_form; }

}  // namespace qex
