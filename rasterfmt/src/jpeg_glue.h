// The libjpeg glue shared by the NITF decoder and the JPEG-file routines: an error manager
// whose error exit unwinds back to the routine that called the library (a C++ exception that
// the routine's entry catches), with the library's message passed on as a diagnostic, and a
// data source that reads a byte range of a file from any offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace jpegglue {

// Thrown by the error exit; the text is the library's message.
struct JpegFailure {
  char text[JMSG_LENGTH_MAX];
};

// The standard error manager with the exit replaced. With `strict`, a warning about damaged or
// missing data (a premature end, a bad code, a lost marker) fails the call as an error does;
// otherwise warnings are passed on and the library goes on.
struct ErrorManager {
  jpeg_error_mgr pub;
  bool strict = false;
  const char* what = "";  // named in the diagnostics: the file being decoded
};

// Sets up the manager and hooks it into the object's `err`.
void install(ErrorManager* m, j_common_ptr object, bool strict, const char* what);
// The library's memory for one image, unless JPEGMEM names another: an image that needs more
// (a progressive file is buffered whole) fails with the library's message.
constexpr long kDefaultJpegMemory = 1L << 30;
// Applies the default to an object just created.
void limit_memory(j_common_ptr object);

// Passes the library's message of a failure on as a diagnostic naming the file.
void report(const ErrorManager* m, const JpegFailure& failure);

// A data source over bytes [start, end) of a file, read with pread into a buffer; at the end
// of the range the library sees a premature end of data.
struct RangeSource {
  jpeg_source_mgr pub;
  int fd = -1;
  int64_t next = 0;  // file offset of the next byte to read into the buffer
  int64_t end = 0;
  JOCTET buffer[65536];
};

// Attaches the source to the decompression object (the object must have been created).
void attach(jpeg_decompress_struct* cinfo, RangeSource* src, int fd, int64_t start, int64_t end);
// Moves the source to a new start, dropping what was buffered.
void reposition(RangeSource* src, int64_t start);
// The file offset of the first byte the library has not consumed.
int64_t consumed(const RangeSource* src);

}  // namespace jpegglue
