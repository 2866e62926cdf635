// GET channels from the NUL-terminated side: texts as NUL-terminated strings, numbers by value.
#include "getsys/getc.h"

#include "getsys/getsys.h"

namespace {
// Lets callers that hold NUL-terminated strings use the GET channel routines: each entry wraps its
// texts as Fstr, calls the matching routine and passes back its status or result. A null text
// pointer becomes an empty string before it goes on.
Fstr text_of(const char* s) { return Fstr(s ? s : ""); }
}  // namespace

void getintC() { GETINT(); }

int32_t getopnC(const char* cover, int32_t fclass, const char* item, const char* lookup,
                const char* lookup_item) {
  int32_t channel = 0, status = 0;
  GETOPN(channel, text_of(cover), fclass, text_of(item), text_of(lookup), text_of(lookup_item), status);
  return status < 0 ? status : channel;
}

// Unlike getopnC, the status is the return value and the channel comes back through the pointer, 0
// after a failure because GETOPE zeroes it first.
int32_t getopeC(int32_t* channel, const char* cover, int32_t fclass, const char* subclass,
                const char* item, const char* lookup, const char* lookup_item) {
  int32_t c = 0, status = 0;
  GETOPE(c, text_of(cover), fclass, text_of(subclass), text_of(item), text_of(lookup), text_of(lookup_item),
         status);
  if (channel) *channel = c;
  return status;
}

int32_t getvalC(int32_t channel, int32_t record, double* value) {
  double v = 0;
  int32_t status = 0;
  GETVAL(channel, record, v, status);
  if (value) *value = v;
  return status;
}

int32_t getstrC(int32_t channel, int32_t record, char* buffer, int32_t cap) {
  char field[128];
  int32_t length = 0, status = 0;
  GETSTR(channel, record, Fstr(field), length, status);
  if (buffer && cap > 0) {
    // One byte is kept for the NUL: with cap 5 and a text of 9, n is 4. A cut text does not change
    // the status.
    int32_t n = length < cap - 1 ? length : cap - 1;
    for (int32_t i = 0; i < n; ++i) buffer[i] = field[i];
    buffer[n] = '\0';
  }
  return status;
}

int32_t getinfC(int32_t channel, int32_t code) { return GETINF(channel, code); }

void getclsC(int32_t channel) { GETCLS(channel); }

int32_t tilstbC(const char*, const char*, int32_t, int32_t, double, int32_t, int32_t) { return -1; }
