// The parsers for callers on the NUL-terminated side.
#include <cstring>

#include "lintrp/prs.h"
#include "stubs/prsdm.h"

// Gives callers with plain pointers and char buffers access to the parsers, mostly by passing the
// arguments on and returning the status. That status is kept in the shared prsbrg, except for
// prsrstC, which has its own. Text is parsed into a field one byte shorter than the buffer, which
// leaves room for the NUL that terminate adds.
ParserBridgeBlock prsbrg;

namespace {

// A text result of `length` characters in a buffer of `size` bytes: NUL-terminated within the
// buffer, the length cut to what it holds.
void terminate(char* buffer, int32_t size, int32_t& length) {
  // Needs a size of at least 1. With size 10, a length of 12 becomes 9 and the NUL goes into the
  // last byte.
  if (length > size - 1) length = size - 1;
  if (length < 0) length = 0;
  buffer[length] = '\0';
}

}  // namespace

int32_t prsdblC(int32_t position, double* value) {
  PRSDBL(position, *value, prsbrg.status);
  return prsbrg.status;
}

int32_t prsintC(int32_t position, int32_t* value) {
  PRSINT(position, *value, prsbrg.status);
  return prsbrg.status;
}

int32_t prstokC(int32_t position, int32_t* code) {
  PRSTOK(position, *code, prsbrg.status);
  return prsbrg.status;
}

int32_t prsrlC(int32_t position, float* value) {
  PRSRL(position, *value, prsbrg.status);
  return prsbrg.status;
}

int32_t prssetC(int32_t count, const char* prompts, const int32_t* kinds, double* values) {
  // The prompts are one string cut into equal widths: 24 characters for 3 prompts give 8 each, and
  // a remainder is ignored.
  int32_t each = 0;
  if (count > 0 && prompts) each = static_cast<int32_t>(std::strlen(prompts)) / count;
  PRSSET(count, Fstr(const_cast<char*>(prompts ? prompts : ""), each), kinds, values, prsbrg.status);
  return prsbrg.status;
}

int32_t prsstrC(int32_t position, char* buffer, int32_t size, int32_t* length) {
  if (!buffer || size < 1) {
    *length = 0;
    prsbrg.status = -1;
    return prsbrg.status;
  }
  const int32_t maxlen = size - 1;
  PRSSTR(position, Fstr(buffer, size - 1), maxlen, *length, prsbrg.status);
  // PRSSTR leaves the length unset at end of input, and terminate reads it next.
  if (prsbrg.status == kEndOfInput) *length = 0;
  terminate(buffer, size, *length);
  return prsbrg.status;
}

int32_t prsrstC(int32_t position, char* buffer, int32_t size, int32_t* length) {
  int32_t status = -1;
  if (!buffer || size < 1) {
    *length = 0;
    return status;
  }
  const int32_t maxlen = size - 1;
  PRSRST(position, Fstr(buffer, size - 1), maxlen, *length, status);
  terminate(buffer, size, *length);
  return status;
}

int32_t prslksC(int32_t position, int32_t* cls, char* buffer, int32_t* length) {
  // No size is passed in, so the buffer must hold kLookBufferSize bytes. PRSLKS reports the
  // token's full length, which terminate cuts.
  PRSLKS(position, *cls, Fstr(buffer, kLookBufferSize - 1), *length, prsbrg.status);
  terminate(buffer, kLookBufferSize, *length);
  return prsbrg.status;
}

int32_t prspekC(int32_t position, int32_t* cls) {
  PRSPEK(position, *cls, prsbrg.status);
  return prsbrg.status;
}

int32_t prseolC() {
  PRSEOL(prsbrg.status);
  return prsbrg.status;
}

void prsclkC() { PRSCLK(); }

int32_t prsdm3C(double x, double y, int32_t key) {
  int32_t result = 0;
  PRSDM3(x, y, key, result);
  return result;
}
