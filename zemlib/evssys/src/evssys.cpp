// The event-source block.
#include <cstring>

#include "evssys/evssys.h"
#include "mobase/stream.h"

EventSourceBlock evscmn;

namespace {
bool in_use(const EventSourceBlock::Entry& e) {
  for (char c : e.key)
    if (c != ' ' && c != '\0') return true;
  return false;
}
}  // namespace

void EVSBD() { std::memset(&evscmn, ' ', sizeof evscmn); }

void EVSSND() {
  int32_t count = 0;
  for (const auto& e : evscmn.entry)
    if (in_use(e)) ++count;
  SWRITE(1, &count);
  for (auto& e : evscmn.entry) {
    if (!in_use(e)) continue;
    // The entry's fields are contiguous: 361 characters, 91 words with the padding zeroed.
    int32_t words[361 / 4 + 1];
    int32_t nbytes = 0;
    CHRSTR(Fstr(reinterpret_cast<char*>(&e), 361), 361, words, nbytes);
    SWRITE(91, words);
  }
}
