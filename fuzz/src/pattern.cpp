// Fuzz target: fill-pattern files in their four forms through the reader, and what it reads
// through a pattern slot at its own size and scaled. Input: the file.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/pattern.h"
#include "fuzz/harness.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  const std::string dir = fuzz::scratch() + "/pat", path = dir + "/pattern";
  ::mkdir(dir.c_str(), 0700);
  fuzz::clear(dir);
  fuzz::put_or_special(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<uint8_t> bits(kPatternBytes + 1);
  int32_t height = -1, width = -1, count = -1;
  int32_t s = read_pattern_file(path.c_str(), &height, &width, &count, bits.data(), bits.size());
  check(s >= 0 && s <= 5);
  if (s != 0) return 0;
  check(width >= 8 && width <= 256 && height >= 1 && height <= 256);
  check(count >= 0 && count <= kPatternBytes);
  pattern_slots_alloc(1);
  check(pattern_slot_store(1, width, height, bits.data()) == 0);
  std::vector<uint8_t> out(64 * 64);
  int32_t w = 0, h = 0;
  check(pattern_slot_fetch(1, 1, &w, &h, out.data(), out.size()) == 0 || w * h > 0);
  w = 32;
  h = 32;
  check(pattern_slot_fetch(1, 3, &w, &h, out.data(), out.size()) == 0);
  pattern_slots_free();
  return 0;
}
