// qex: interpreter stacks: integer stacks whose cells come from one pool.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "base/fstr.h"

namespace qex {

// Cells 1 .. kStackCells live in the fixed area; further cells are records of a base-library
// memory channel of two-word records (record = cell - kStackCells). A cell is two words: the
// next cell (0 = none) and the value. A stack is one word holding its top cell (0 = empty).
constexpr int32_t kStackCells = 32768;

struct StackPool {
  std::array<int32_t, 2 * kStackCells> area{};  // cell i: words 2(i-1) next, 2(i-1)+1 value
  int32_t free_head = 0;  // first free cell, 0 = none
  int32_t records = 0;    // channel records made so far
  int32_t channel = 0;    // 0 = none
};
// The stack pool.
extern StackPool stack_pool;

void STKINI();
void STKIN2();
void STKPSH(int32_t& stack, const int32_t& value);
void STKPOP(int32_t& stack, int32_t& value);
void STKTOP(const int32_t& stack, int32_t& value);
// Direction 1 scans from the bottom, any other from the top.
void STKSCN(const int32_t& stack, const int32_t& direction, int32_t& cursor);
void STKNXT(const int32_t& stack, int32_t& cursor, int32_t& value);
int32_t STKSIZ(const int32_t& stack);
void STKNUL(const int32_t& stack, int32_t& empty);
void STKREL(int32_t& stack);
void STKCLR(int32_t& stack);
// A double as two words, low half pushed first.
void STKPSD(int32_t& stack, const double& value);
void STKPPD(int32_t& stack, double& value);
void STKDMP(Fstr name, const int32_t& stack);
void STKQIT();
void STKSND();
void STKRCV();

// True when the word names a cell of the pool (or is 0, the empty stack): for readers of
// stack words from the environment file.
bool stk_word_ok(int32_t stack);
// True when every stack is a chain of cells in use (none on the free list), no cell in two
// of them and no chain running round: for the stack words held after a receipt.
bool stk_chains_live(const std::vector<int32_t>& stacks);

}  // namespace qex
