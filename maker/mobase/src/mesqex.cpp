// The message settings the macro language reads, and its text formatter over the value queue.
#include <cstring>
#include <string>

#include "internal.h"
#include "mobase/mes.h"
#include "mobase/watch.h"

using namespace mobase_impl;

// Serves the message settings and formats text from the shared message block. mesqexC fills its
// format from the value queue that calls such as mesintC and mesdblC come before, then empties
// that queue. VALMES reports the off setting that mesoffC stores as item 4, and MESWON as 1 or -1
// for item 9.
int32_t VALMES(const int32_t& item) {
  const MessageBlock& m = messages();
  if (item == 4) return m.off ? m.off_setting : 0;
  if (item == 9) return MESWON() ? 1 : -1;
  return 0;
}

int32_t valmesC(int32_t item) { return VALMES(item); }

// Settings other than 2 are stored as 1, even 0, but VALMES hides the stored value while off is
// false.
void mesoffC(int32_t setting) {
  MessageBlock& m = messages();
  m.off = setting != 0;
  m.off_setting = setting == 2 ? 2 : 1;
}

void mesintC(int32_t value) { MESINT(value); }
void mesdblC(double value) { MESDBL(value, messages().decimals); }

int32_t mesqexC(const char* format, char* result, int32_t capacity) {
  MessageBlock& m = messages();
  std::string_view f = format ? format : "";
  std::string out;
  out.reserve(f.size() + 32);
  for (size_t i = 0; i < f.size();) {
    // "%n%" or "%n,w%" with n from 1 to 10.
    if (f[i] == '%') {
      size_t j = i + 1;
      int n = 0, digits = 0;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9' && digits < 3) n = n * 10 + (f[j++] - '0'), ++digits;
      int width = 0;
      bool ok = digits > 0 && n >= 1 && n <= 10;
      if (ok && j < f.size() && f[j] == ',') {
        ++j;
        int sign = 1;
        if (j < f.size() && (f[j] == '-' || f[j] == '+')) sign = f[j++] == '-' ? -1 : 1;
        int wd = 0;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9' && wd < 4) width = width * 10 + (f[j++] - '0'), ++wd;
        ok = wd > 0;
        width *= sign;
      }
      if (ok && j < f.size() && f[j] == '%') {
        // A number beyond the end of the queue gives empty text, which is still padded to the
        // width.
        std::string v = static_cast<size_t>(n) <= m.queue.size() ? m.queue[static_cast<size_t>(n) - 1] : std::string();
        const size_t w = static_cast<size_t>(width < 0 ? -width : width);
        // Positive widths pad on the left, negative ones on the right: for "42", width 5 gives
        // three spaces before it. Longer values are never cut.
        if (v.size() < w) v = width > 0 ? std::string(w - v.size(), ' ') + v : v + std::string(w - v.size(), ' ');
        out += v;
        i = j + 1;
        continue;
      }
    }
    // After a failed match just this one character is copied, so in "%%1%" the second percent sign
    // can still open a valid field.
    out.push_back(f[i++]);
  }
  // The queue is emptied even when there is no result buffer, so old values cannot leak into the
  // next text.
  m.queue.clear();
  if (!result || capacity < 0) return 0;
  // The capacity leaves out the terminator: the buffer needs capacity + 1 bytes.
  const size_t n = out.size() < static_cast<size_t>(capacity) ? out.size() : static_cast<size_t>(capacity);
  std::memcpy(result, out.data(), n);
  result[n] = '\0';
  return static_cast<int32_t>(n);
}
