// The event-source block: 100 entries, and its record on the session stream.
#pragma once
#include <cstdint>

struct EventSourceBlock {
  // One entry; it is in use when its key is not blank. Joined in field order into one
  // 361-character text on the stream.
  struct Entry {
    char text[128];
    char names[5][42];
    char code[8];
    char key[8];
    char code2[7];
  } entry[100];
};
static_assert(sizeof(EventSourceBlock::Entry) == 361);
extern EventSourceBlock evscmn;

// Initialiser: every entry blank.
void EVSBD();
// Writes the count of entries in use, then 91 words per entry in use, in entry order.
void EVSSND();
