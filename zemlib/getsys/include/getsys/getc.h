// GET channels seen from the NUL-terminated side, with the message switch and lock bridges.
#pragma once
#include <cstdint>

#include "base/fstr.h"

void getintC();
// The channel, or the (negative) status when it cannot be opened.
int32_t getopnC(const char* cover, int32_t fclass, const char* item, const char* lookup,
                const char* lookup_item);
int32_t getopeC(int32_t* channel, const char* cover, int32_t fclass, const char* subclass,
                const char* item, const char* lookup, const char* lookup_item);
int32_t getvalC(int32_t channel, int32_t record, double* value);
// The text NUL-terminated in a buffer of `cap` bytes (cut to cap - 1 characters).
int32_t getstrC(int32_t channel, int32_t record, char* buffer, int32_t cap);
int32_t getinfC(int32_t channel, int32_t code);
void getclsC(int32_t channel);

// Message switch and locks of the workspace subsystem, for the NUL-terminated side.
void messagC(int32_t flag);
// The lock channel, or the (negative) status.
int32_t lklyrC(const char* name, int32_t access, int32_t word);
void ulklyrC(int32_t channel);
int32_t lkqirC(const char* name, int32_t access, int32_t word);
void ulkqirC(int32_t channel);
// Topology build of a tiling index coverage: not available in these programs, always -1.
int32_t tilstbC(const char* in_cover, const char* out_cover, int32_t value1, int32_t value2,
                double fuzzy, int32_t option, int32_t reserved = 0);

// The workspace subsystem's message switch and lock entries that the bridges call.
#include "wrksys/locks.h"
