// The event blocks: event input, event points, event environment, event cover.
#pragma once
#include <cstdint>

struct EventInputBlock {
  int32_t word;
};
struct EventPointBlock {
  int32_t word[2];
};
struct EventEnvironmentBlock {
  struct Source {
    int32_t word1;
    char text[3][128];
    int32_t word2;
    int32_t pair[2];
  } source[6];
  struct Item {
    char name[32];
    int32_t word[3];
    int32_t pair[2];
    int32_t last;
  } item[32];
  int32_t query;
};
struct EventCoverBlock {
  int32_t word;
};
extern EventInputBlock eincmn;
extern EventPointBlock eptcmn;
extern EventEnvironmentBlock evtcmn;
extern EventCoverBlock ecvcmn;

// Initialisers.
void EINBD();  // its word 0
void EPTBD();  // first word 1, second 0
void EVTBD();  // numbers 0, texts blank
void ECVBD();  // its word 0
// The event environment's query word.
void EVTVQG(int32_t& query);
