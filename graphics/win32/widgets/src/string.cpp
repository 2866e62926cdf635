// Text utilities of the widgets.
#include <cstring>

#include "widgets/mdi.h"
#include "xlib/memory.h"

namespace {
// Copies, pads, trims and justifies C strings in buffers the caller supplies, and keeps heap
// strings through a char* holder that is null while it holds nothing. Trimming rests on
// xl_trimmed_length, which counts back over trailing blanks only, so leading blanks and tabs stay.
const char* const kSource = "graphics/win32/widgets/string";
}

// Fills width characters and writes no terminator: "AB" with width 5 gives AB and three blanks. A
// negative width writes nothing.
int16_t xl_copy_padded(const char* text, char* buffer, int16_t width) {
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (n > width) n = width < 0 ? 0 : width;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  for (int32_t i = n; i < width; ++i) buffer[i] = ' ';
  return 1;
}

int16_t xl_copy_trimmed(const char* text, char* buffer) {
  std::strcpy(buffer, text);
  xl_trim(buffer);
  return 1;
}

void xl_string_copy(char* destination, const char* source) {
  if (!destination || !source) {
    mem_assert(kSource, __LINE__);
    return;
  }
  std::strcpy(destination, source);
}

// The holder must start as null: a filled one is refused, because overwriting it would lose its
// block.
int16_t xl_string_alloc(char** holder, int32_t length) {
  if (*holder) return 0;
  void* block = nullptr;
  if (mem_alloc(&block, length + 1) != 1) return 0;
  *holder = static_cast<char*>(block);
  return 1;
}

int16_t xl_string_free(char** holder) {
  if (!*holder) return 0;
  mem_free(*holder);
  *holder = nullptr;
  return 1;
}

int16_t xl_string_from_field(const char* field, char** holder, int16_t length) {
  // The old string goes first, so a length of 0 or less leaves the holder null.
  xl_string_free(holder);
  if (length <= 0) return 0;
  if (xl_string_alloc(holder, length) != 1) return 0;
  std::memcpy(*holder, field, static_cast<size_t>(length));
  (*holder)[length] = '\0';
  xl_trim(*holder);
  return 1;
}

void xl_blanks(char* buffer, int32_t n) {
  int32_t i = 0;
  for (; i < n; ++i) buffer[i] = ' ';
  buffer[i] = '\0';
}

int32_t xl_trimmed_length(const char* text) {
  int32_t n = static_cast<int32_t>(std::strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

int32_t xl_trim(char* text) {
  int32_t n = xl_trimmed_length(text);
  text[n] = '\0';
  return n;
}

void xl_justify(char* text, int mode, int n) {
  if (n > 255) n = 255;
  if (n < 0) n = 0;
  if (static_cast<int>(std::strlen(text)) > n) text[n] = '\0';
  if (mode == -1) {
    int len = static_cast<int>(std::strlen(text));
    for (int i = len; i < n; ++i) text[i] = ' ';
    text[n] = '\0';
    return;
  }
  if (mode != 0 && mode != 1) return;
  int len = xl_trim(text);
  char work[256];
  std::memset(work, ' ', 255);
  work[255] = '\0';
  // For "ABC" and n 10, centring starts at 5 - 1 = 4 and ends at 7 with no blanks after it; right
  // alignment starts at 7 and ends at 10.
  int at = mode == 0 ? n / 2 - len / 2 : n - len;
  std::memcpy(work + at, text, static_cast<size_t>(len));
  int end = at + len;
  work[mode == 0 ? end : n] = '\0';
  std::strcpy(text, work);
}
