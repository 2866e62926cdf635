// libjpeg glue: the error manager that unwinds to the caller's entry, and the ranged source.
#include "jpeg_glue.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "rasterfmt/raster_types.h"

namespace jpegglue {

namespace {

// Connects libjpeg's C callbacks to C++ exceptions and to input taken from a byte range of a file
// descriptor. install must run before the library object is created, so that creation errors also
// arrive as JpegFailure, and limit_memory after it, since creation sets up the memory manager.
// attach also follows creation, which clears the object. The casts from the library's pointers
// back to ErrorManager and RangeSource need pub to be the first member of each.
ErrorManager* manager(j_common_ptr object) { return reinterpret_cast<ErrorManager*>(object->err); }

[[noreturn]] void jpeg_error_jump(j_common_ptr object) {
  JpegFailure f;
  (*object->err->format_message)(object, f.text);
  throw f;
}

// Warnings that say the data are damaged or missing.
bool damaged(int code) {
  switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_TOO_MUCH_DATA:
      return true;
    default:
      return false;
  }
}

void output_message(j_common_ptr object) {
  char text[JMSG_LENGTH_MAX];
  (*object->err->format_message)(object, text);
  raster_message("%s: %s\n", manager(object)->what, text);
}

void emit_message(j_common_ptr object, int level) {
  jpeg_error_mgr* err = object->err;
  if (level < 0) {
    // A strict manager turns damage into a failure. Otherwise the first warning is printed and
    // later ones are only counted, unless trace_level is at least 3.
    if (manager(object)->strict && damaged(err->msg_code)) jpeg_error_jump(object);
    if (err->num_warnings == 0 || err->trace_level >= 3) (*err->output_message)(object);
    err->num_warnings++;
  } else if (err->trace_level >= level) {
    (*err->output_message)(object);
  }
}

RangeSource* range(j_decompress_ptr cinfo) { return reinterpret_cast<RangeSource*>(cinfo->src); }

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  RangeSource* s = range(cinfo);
  // next is the file offset just after the buffered bytes. At or past end, want is not positive,
  // nothing is read and the fake end of image is served.
  int64_t want = s->end - s->next;
  if (want > static_cast<int64_t>(sizeof s->buffer)) want = sizeof s->buffer;
  ssize_t got = want > 0 ? ::pread(s->fd, s->buffer, static_cast<size_t>(want), static_cast<off_t>(s->next)) : 0;
  if (got <= 0) {
    // As the library's own sources do: a warning, then a fake end of image.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    got = 2;
  } else {
    s->next += got;
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  RangeSource* s = range(cinfo);
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= s->pub.bytes_in_buffer) {
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= static_cast<size_t>(count);
    return;
  }
  // With 100 bytes buffered and 250 to skip, next moves 150 further, and the emptied buffer makes
  // the library call fill_input_buffer from there.
  s->next += count - static_cast<long>(s->pub.bytes_in_buffer);
  s->pub.bytes_in_buffer = 0;
  s->pub.next_input_byte = s->buffer;
}

}  // namespace

void install(ErrorManager* m, j_common_ptr object, bool strict, const char* what) {
  jpeg_std_error(&m->pub);
  m->pub.error_exit = jpeg_error_jump;
  m->pub.emit_message = emit_message;
  m->pub.output_message = output_message;
  m->strict = strict;
  m->what = what ? what : "";
  object->err = &m->pub;
}

void limit_memory(j_common_ptr object) {
  const char* set = std::getenv("JPEGMEM");
  // The library reads JPEGMEM itself when the object is created, so a value set there is left to
  // stand.
  if (!set || !*set) object->mem->max_memory_to_use = kDefaultJpegMemory;
}

void report(const ErrorManager* m, const JpegFailure& failure) { raster_message("%s: %s\n", m->what, failure.text); }

void attach(jpeg_decompress_struct* cinfo, RangeSource* src, int fd, int64_t start, int64_t end) {
  src->pub.init_source = init_source;
  src->pub.fill_input_buffer = fill_input_buffer;
  src->pub.skip_input_data = skip_input_data;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = term_source;
  src->fd = fd;
  src->end = end;
  reposition(src, start);
  cinfo->src = &src->pub;
}

void reposition(RangeSource* src, int64_t start) {
  src->next = start;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = src->buffer;
}

// An absolute file offset, not a count from start. Bytes fetched but not yet used are taken off:
// with next at 5000 and 200 left in the buffer this gives 4800.
int64_t consumed(const RangeSource* src) { return src->next - static_cast<int64_t>(src->pub.bytes_in_buffer); }

}  // namespace jpegglue
