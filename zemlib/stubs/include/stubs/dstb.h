// Placeholders of the display lists, the map display's lists and the value-list sources.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// NUL-terminated side.
void dstbC01(int32_t value);
int32_t dstbC02(int32_t code);  // 0
// The new-view request: nothing is done and nothing given back.
void dstbC03(...);
// The Get Extent request: nothing is done; 1.
int32_t dstbC04(int32_t canvas, const char* caption);
int32_t dstbC05(int32_t window);  // 0
// Pane drawing (DMAP10) and pane selection (DMAP18): 0.
int32_t dstbC06(int32_t number, const char* text, int32_t v1, int32_t v2, int32_t v3);
int32_t dstbC07(int32_t number, const char* text, int32_t v1, int32_t v2, int32_t v3);
void dstbC08(int32_t value);
void dstbC09(int32_t* feature);  // 0: end of the list
// Selected and total counts of a layer's selection set: both 0.
void dstbC10(const char* layer, int32_t kind, const char* subclass, int32_t option, int32_t* selected,
             int32_t* total);

// Fixed-field side.
// Unique-value listings: count and status 0.
void DSTB01(Fstr a, Fstr b, Fstr c, const int32_t& d, const int32_t& e, int32_t& count, int32_t& status);
void DSTB02(Fstr a, Fstr b, const int32_t& c, int32_t& count, int32_t& status);
void DSTB03(Fstr a, const int32_t& b, int32_t& c);
// Next default layer: no name, end status 1 (no more names).
void DSTB04(const int32_t& first, const int32_t& class_word, const int32_t& source, Fstr name, int32_t& end);
// Next layer column / next data layer: end status 1 at once.
void DSTB05(Fstr option, const int32_t& first, Fstr name, int32_t& end);
void DSTB06(const int32_t& list);
void DSTB07(Fstr option, const int32_t& first, Fstr name, int32_t& end);
int32_t DSTB08(const int32_t& code);  // 0
