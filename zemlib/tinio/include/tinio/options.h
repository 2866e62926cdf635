// TIN engine: open options: (code, value) pairs that choose how a TIN is opened and set the
// values its context starts with.
#pragma once
#include <cstdint>
#include <cstring>

struct TinContext;

// One option. The value is pointer-sized: an integer, the bit pattern of a 4-byte real in its
// low 32 bits, or an address (of a text, of four 8-byte reals, of a routine).
struct TinOption {
  int32_t code = 0;
  intptr_t value = 0;
};

// Codes, and what each sets (the defaults in brackets).
inline constexpr int32_t kTinOptAccess = 0;      // 0 new, 1 open, 2 open or create [open]
inline constexpr int32_t kTinOptOpenMode = 1;    // 0 new, 1 open or create, 2 update, 3 create + build flag
inline constexpr int32_t kTinOptValueB = 2;      // real: header value B [0]
inline constexpr int32_t kTinOptZFactor = 3;     // real: z factor, and the scaling height accessors [1.0]
inline constexpr int32_t kTinOptSurface = 4;     // 0 .. 5: accepted, no effect
inline constexpr int32_t kTinOptHeightName = 5;  // text: height name, copied ["nodz"]
inline constexpr int32_t kTinOptBattery = 6;     // integer: battery size; 2 or more builds one [1]
inline constexpr int32_t kTinOptSeven = 7;       // accepted, no effect
inline constexpr int32_t kTinOptWord8 = 8;       // integer kept with the TIN [0]
inline constexpr int32_t kTinOptVersion = 9;     // integer: version written [70001]
inline constexpr int32_t kTinOptTolerance = 10;  // real: tolerance written to the header [0]
inline constexpr int32_t kTinOptSnap = 11;       // real: tolerance of the vertex snap [0]
inline constexpr int32_t kTinOptLineMode = 12;   // integer: break-line walk routines [0]
inline constexpr int32_t kTinOptIgnored = 13;    // ignored
inline constexpr int32_t kTinOptText14 = 14;     // text copied and kept [none]
inline constexpr int32_t kTinOptFifteen = 15;    // accepted, no effect
inline constexpr int32_t kTinOptBox = 16;        // four reals: box xmin, ymin, xmax, ymax [0]
inline constexpr int32_t kTinOptPutTransform = 17;  // routine: transform before each coordinate write
inline constexpr int32_t kTinOptGetTransform = 18;  // routine: transform after each coordinate read
inline constexpr int32_t kTinOptRender = 19;        // routine: called when a mask bit changes
inline constexpr int32_t kTinOptHeightChange = 20;  // routine: called after a notifying height put

// Options of each kind of value.
inline TinOption TIN_IntOption(int32_t code, intptr_t value) { return TinOption{code, value}; }
inline TinOption TIN_RealOption(int32_t code, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return TinOption{code, static_cast<intptr_t>(bits)};
}
inline TinOption TIN_AddressOption(int32_t code, const void* address) {
  return TinOption{code, reinterpret_cast<intptr_t>(address)};
}
template <typename Routine>
inline TinOption TIN_RoutineOption(int32_t code, Routine routine) {
  return TinOption{code, reinterpret_cast<intptr_t>(routine)};
}
// The real an option value holds.
inline float TIN_OptionReal(intptr_t value) {
  const uint32_t bits = static_cast<uint32_t>(static_cast<uintptr_t>(value));
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Applies the pairs in order (a later pair overrides an earlier one with the same target);
// codes above 20 and negative codes are ignored. Returns 1, also for a count of 0 or less.
int32_t TIN_SetOptions(TinContext* tin, const TinOption* options, int32_t count);
