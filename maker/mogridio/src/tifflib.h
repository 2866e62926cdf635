// mogridio internals: the TIFF library, loaded when a grid's cells are first read or written
// rather than linked, so that a program that opens no grid neither loads it nor its codecs.
#pragma once
#include <tiffio.h>

#include <string>

#include "base/dynlib.h"

namespace mogridio_impl {

#define MOGRIDIO_TIFF_ENTRIES(X)                                                                                 \
  X(TIFFClose) X(TIFFComputeTile) X(TIFFFlush) X(TIFFGetField) X(TIFFGetFieldDefaulted) X(TIFFIsCODECConfigured) \
  X(TIFFIsTiled) X(TIFFMergeFieldInfo) X(TIFFNumberOfTiles) X(TIFFOpenExt) X(TIFFOpenOptionsAlloc)               \
  X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR) X(TIFFOpenOptionsSetMaxSingleMemAlloc)            \
  X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFReadEncodedTile) X(TIFFSetField) X(TIFFSetTagExtender)           \
  X(TIFFTileSize64) X(TIFFWriteEncodedTile) X(TIFFWriteRawTile)

struct TiffLib {
  MOGRIDIO_TIFF_ENTRIES(DYNLIB_SLOT)
};

// The installed library (the soname the grid library was built against), loaded on the first
// call; null, with the message in `why` when given, when it cannot be loaded.
const TiffLib* tiff_lib(std::string* why = nullptr);
// The loaded library: only where a TIFF handle exists, or after tiff_lib() gave one.
inline const TiffLib& libtiff() { return *tiff_lib(); }

}  // namespace mogridio_impl
