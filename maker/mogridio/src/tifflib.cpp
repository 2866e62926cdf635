// The TIFF library, loaded when first needed.
#include "tifflib.h"

#include <iterator>

namespace mogridio_impl {

// Binds the TIFF library once, on the first call. The outcome is kept for the process, so a failed
// load is not retried and its text goes to later callers too.
const TiffLib* tiff_lib(std::string* why) {
  static std::string failure;
  static const TiffLib* const lib = [] {
    static TiffLib f;
    const dynlib::Entry entries[] = {MOGRIDIO_TIFF_ENTRIES(DYNLIB_ENTRY)};
    if (dynlib::bind(MOGRIDIO_TIFF_SONAME, entries, std::size(entries), failure)) return &f;
    failure += "; grid cells cannot be read or written without it";
    return static_cast<TiffLib*>(nullptr);
  }();
  if (!lib && why) *why = failure;
  return lib;
}

}  // namespace mogridio_impl
