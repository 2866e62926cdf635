// The projection library, loaded when first needed.
#include "projectsys/prjlib.h"

#include <iterator>

bool prj_lib_load(const char* soname, PrjLib& lib, std::string& why) {
  PrjLib& f = lib;
  const dynlib::Entry entries[] = {PRJ_PROJ_ENTRIES(DYNLIB_ENTRY)};
  if (dynlib::bind(soname, entries, std::size(entries), why)) return true;
  why += "; coordinate systems cannot be made or read without it";
  return false;
}

// The load is tried once, at the first call, and concurrent first callers wait for it. A failure
// is kept, so later calls return null with the same reason and do not try again.
const PrjLib* prj_lib(std::string* why) {
  static std::string failure;
  static const PrjLib* const lib = [] {
    static PrjLib loaded;
    return prj_lib_load(PRJ_PROJ_SONAME, loaded, failure) ? &loaded : nullptr;
  }();
  if (!lib && why) *why = failure;
  return lib;
}
