// The memory routines of the GRASS readers, which end the command when memory runs out, and
// the small text and byte routines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/mes.h"
#include "rasterfmt/grass.h"

void* G_malloc(size_t size) {
  // At least one byte is asked for, so a null result always means that memory ran out.
  void* p = std::malloc(size ? size : 1);
  if (!p) fatalC("G_malloc : out of memory", -1);
  return p;
}

void* G_calloc(size_t count, size_t size) {
  void* p = nullptr;
  // A product too large for size_t skips the call and ends as out of memory.
  if (size == 0 || count <= SIZE_MAX / size) p = std::calloc(count ? count : 1, size ? size : 1);
  if (!p) fatalC("G_calloc: out of memory", -1);
  return p;
}

void* G_realloc(void* block, size_t size) {
  // Size 0 shrinks the block to one byte instead of freeing it.
  void* p = block ? std::realloc(block, size ? size : 1) : std::malloc(size ? size : 1);
  if (!p) fatalC("G_realloc: out of memory", -1);
  return p;
}

void grass_strip(std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone becomes empty.
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(" \t") + 1);
  text.erase(0, first);
}

void grass_zero(void* bytes, size_t count) {
  if (bytes && count) std::memset(bytes, 0, count);
}

void grass_copy_bytes(void* target, const void* source, size_t count) {
  // memmove allows the two ranges to overlap.
  if (target && source && count) std::memmove(target, source, count);
}
