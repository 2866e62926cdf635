// Window layer: fixed blocks for window-side records and the assertion print that reports and
// carries on.
#pragma once
#include <cstdint>

// A fixed, uncleared block from the local heap into *dest (null on failure). 1 when a block was
// obtained, else 0. A null destination or a size of 0 prints the assertion first; a null
// destination then allocates nothing.
int16_t mem_alloc(void** dest, int32_t size);
// Gives a block from mem_alloc back; always 1.
int16_t mem_free(void* block);
// Flushes both streams and writes "\nAssertion failed:  <file>, line <n>\n" on standard error;
// execution goes on.
void mem_assert(const char* file, int line);
