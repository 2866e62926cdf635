// The message switch and the layer and QIRO-table locks from the NUL-terminated side.
#include "getsys/getc.h"

namespace {
// Gives NUL-terminated callers the message switch and the two locks. Each lock call returns one
// number, a negative status or the channel that the matching unlock call takes.
Fstr text_of(const char* s) { return Fstr(s ? s : ""); }
}  // namespace

void messagC(int32_t flag) {
  // Any nonzero flag becomes 1, so 5 and -1 both give 1.
  const int32_t on = flag != 0 ? 1 : 0;
  MESSAG(on);
}

int32_t lklyrC(const char* name, int32_t access, int32_t word) {
  int32_t channel = 0, status = 0;
  LOCK_LAYER(text_of(name), access, word, channel, status);
  return status < 0 ? status : channel;
}

void ulklyrC(int32_t channel) { UNLOCK_LAYER(channel); }

int32_t lkqirC(const char* name, int32_t access, int32_t word) {
  int32_t channel = 0, status = 0;
  LOCK_QIRO(text_of(name), access, word, channel, status);
  return status < 0 ? status : channel;
}

void ulkqirC(int32_t channel) { UNLOCK_QIRO(channel); }
