// Fuzz target: the base library's record files (VOPEN's index of the entries, reads by number
// and in order) and an update of a record file read from them.
// Input: the record file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "mobase/vfile.h"

namespace {

constexpr int32_t kMaxReads = 4000;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string file = fuzz::scratch() + "/records";
  fuzz::put(file, std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::guarded([&] {
    int32_t unit = 0, st = 0;
    VOPEN(unit, Fstr(file), 1, st);
    if (st != 0) return;
    const int32_t n = VNREC(unit);
    check(n >= 0);
    std::vector<int32_t> words(64);
    int32_t count = 0;
    for (int32_t r = 0; r < kMaxReads; ++r) {
      VREAD(unit, words.data(), static_cast<int32_t>(words.size()), count, st);
      check(count >= 0 && count <= static_cast<int32_t>(words.size()));
      if (st == -2) break;
    }
    if (n > 0) VREADR(unit, n, words.data(), 1, count, st);
    VREADR(unit, n + 1, words.data(), 64, count, st);
    check(st == -2);
    VCLOSE(unit);
    // An update: record 1 rewritten as it was read, a record appended after the last.
    VOPEN(unit, Fstr(file), 2, st);
    check(st == 0);
    VREADR(unit, 1, words.data(), 64, count, st);
    if (st == 0) VWRITE(unit, 1, words.data(), count);
    VWRITE(unit, n + 1, words.data(), 3);
    VCLOSE(unit);
    VOPEN(unit, Fstr(file), 1, st);
    check(st == 0 && VNREC(unit) == n + 1);
    VCLOSE(unit);
  });
  return 0;
}
