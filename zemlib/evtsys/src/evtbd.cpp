// The event blocks.
#include <cstring>

#include "evtsys/evtsys.h"

// Defines the four event blocks and sets their start values, one initialiser per block; EVTVQG
// reads back the query word that EVTBD zeroes.
EventInputBlock eincmn;
EventPointBlock eptcmn;
EventEnvironmentBlock evtcmn;
EventCoverBlock ecvcmn;

void EINBD() { eincmn.word = 0; }

void EPTBD() {
  eptcmn.word[0] = 1;
  eptcmn.word[1] = 0;
}

void EVTBD() {
  EventEnvironmentBlock& b = evtcmn;
  for (auto& s : b.source) {
    s.word1 = 0;
    // Blanks all three texts at once, 384 characters, leaving no terminating NUL.
    std::memset(s.text, ' ', sizeof s.text);
    s.word2 = 0;
    s.pair[0] = s.pair[1] = 0;
  }
  for (auto& it : b.item) {
    std::memset(it.name, ' ', sizeof it.name);
    it.word[0] = it.word[1] = it.word[2] = 0;
    it.pair[0] = it.pair[1] = 0;
    it.last = 0;
  }
  b.query = 0;
}

void ECVBD() { ecvcmn.word = 0; }

void EVTVQG(int32_t& query) { query = evtcmn.query; }
