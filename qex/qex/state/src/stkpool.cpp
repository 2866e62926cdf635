// Interpreter stacks: the cell pool, push and pop, scans, and the STACK part.
#include "qex/stkpool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/envio.h"
#include "qex/qexmsg.h"

namespace qex {

StackPool stack_pool;

namespace {

// The pool's own state, checked at the entry of its routines: the records made so far and the
// free list's first cell inside the pool. A stack word a caller passes is checked where it is
// used, with its own message; a broken pool is a fault of this code, and ends the process.
bool sound(const StackPool& p) {
  return p.records >= 0 && p.records <= INT32_MAX - kStackCells && p.free_head >= 0 &&
         p.free_head <= kStackCells + p.records;
}

StackPool& pool(const char* routine) {
  if (!sound(stack_pool)) {
    std::fprintf(stderr, "The stack pool is broken on entry to %s\n", routine);
    std::abort();
  }
  return stack_pool;
}

int32_t cells_in_use_limit() { return kStackCells + stack_pool.records; }

[[noreturn]] void record_failure(const char* routine) {
  std::string text = std::string("~ read record (") + routine + ")";
  QEXMSG(3, Fstr(text));
  std::abort();  // QEXMSG kind 3 ends the command
}

struct Cell {
  int32_t next = 0;
  int32_t value = 0;
};

Cell get(int32_t cell, const char* routine) {
  StackPool& p = pool(routine);
  if (cell < 1 || cell > cells_in_use_limit()) record_failure(routine);
  if (cell <= kStackCells) {
    size_t i = 2 * static_cast<size_t>(cell - 1);
    return {p.area[i], p.area[i + 1]};
  }
  int32_t w[2] = {0, 0};
  int32_t status = 0, rec = cell - kStackCells;
  MEMGET(p.channel, rec, w, status);
  if (status != 0) record_failure(routine);
  return {w[0], w[1]};
}

void put(int32_t cell, Cell c, const char* routine) {
  StackPool& p = pool(routine);
  if (cell < 1 || cell > cells_in_use_limit()) record_failure(routine);
  if (cell <= kStackCells) {
    size_t i = 2 * static_cast<size_t>(cell - 1);
    p.area[i] = c.next;
    p.area[i + 1] = c.value;
    return;
  }
  int32_t w[2] = {c.next, c.value};
  int32_t status = 0, rec = cell - kStackCells;
  MEMPUT(p.channel, rec, w, status);
  if (status != 0) record_failure(routine);
}

void empty_stack(const char* routine) {
  std::string text = std::string("empty stack (") + routine + ")";
  fatalC(text.c_str(), -1);
}

// Walks down from the top cell: `steps` cells below it. A chain longer than the pool is a
// broken one.
int32_t cell_below(int32_t top, int32_t steps, const char* routine) {
  int32_t cell = top;
  for (int32_t i = 0; i < steps; ++i) {
    cell = get(cell, routine).next;
    if (cell == 0) record_failure(routine);
  }
  return cell;
}

}  // namespace

void STKIN2() {
  StackPool& p = pool("STKIN2");
  MEMINI();
  int32_t two = 2, status = 0;
  MEMCRE(two, p.channel, status);
  if (status != 0) {
    p.channel = 0;
    QEXMSG(3, Fstr("~ create channel (STKIN2)"));
  }
}

void STKINI() {
  StackPool& p = stack_pool;  // a new pool: whatever was there is replaced
  STKIN2();
  for (int32_t i = 1; i <= kStackCells; ++i) {
    size_t w = 2 * static_cast<size_t>(i - 1);
    p.area[w] = i < kStackCells ? i + 1 : 0;
    p.area[w + 1] = 0;
  }
  p.free_head = 1;
  p.records = 0;
}

void STKPSH(int32_t& stack, const int32_t& value) {
  trace(Trace::stk, "stkpsh - stack %1% value %2%", stack, value);
  StackPool& p = pool("STKPSH");
  if (p.free_head == 0) {
    ++p.records;
    put(kStackCells + p.records, Cell{0, 0}, "STKPSH");
    p.free_head = kStackCells + p.records;
    trace(Trace::stk, "extending memsys to %1%", p.records);
  }
  int32_t cell = p.free_head;
  p.free_head = get(cell, "STKPSH").next;
  put(cell, Cell{stack, value}, "STKPSH");
  stack = cell;
}

void STKPOP(int32_t& stack, int32_t& value) {
  if (stack == 0) empty_stack("STKPOP");
  StackPool& p = pool("STKPOP");
  int32_t cell = stack;
  Cell c = get(cell, "STKPOP");
  put(cell, Cell{p.free_head, c.value}, "STKPOP");
  p.free_head = cell;
  stack = c.next;
  value = c.value;
  trace(Trace::stk, "stkpop stack %1% value %2%", stack, value);
}

void STKTOP(const int32_t& stack, int32_t& value) {
  trace(Trace::stk, "stktop - stack %1%", stack);
  if (stack == 0) empty_stack("STKTOP");
  value = get(stack, "STKTOP").value;
  trace(Trace::stk, "value %1%", value);
}

void STKSCN(const int32_t& stack, const int32_t& direction, int32_t& cursor) {
  if (stack == 0) empty_stack("STKSCN");
  cursor = direction == 1 ? -STKSIZ(stack) : stack;
}

void STKNXT(const int32_t& stack, int32_t& cursor, int32_t& value) {
  trace(Trace::stk, "stknxt %1%", cursor);
  if (stack == 0) empty_stack("STKNXT");
  if (cursor == 0) fatalC("tried to scan past end of stack (STKNXT)", -1);
  if (cursor > 0) {
    Cell c = get(cursor, "STKNXT");
    value = c.value;
    cursor = c.next;
    return;
  }
  // From the bottom: the cursor counts up towards 0, each time the value that many cells below the top.
  ++cursor;
  value = get(cell_below(stack, -cursor, "STKNXT"), "STKNXT").value;
}

int32_t STKSIZ(const int32_t& stack) {
  int32_t n = 0;
  for (int32_t cell = stack; cell != 0; cell = get(cell, "STKSIZ").next) {
    if (++n > cells_in_use_limit()) record_failure("STKSIZ");
  }
  trace(Trace::stk, "stksiz - stack %1%, size %2%", stack, n);
  return n;
}

void STKNUL(const int32_t& stack, int32_t& empty) { empty = stack == 0 ? 1 : 0; }

void STKREL(int32_t& stack) {
  int32_t value = 0;
  // A chain longer than the pool runs round: it is broken, and left.
  for (int32_t n = cells_in_use_limit(); stack != 0 && n > 0; --n) STKPOP(stack, value);
  stack = 0;
}

void STKCLR(int32_t& stack) { stack = 0; }

void STKPSD(int32_t& stack, const double& value) {
  int32_t w[2];
  std::memcpy(w, &value, sizeof w);
  STKPSH(stack, w[0]);
  STKPSH(stack, w[1]);
}

void STKPPD(int32_t& stack, double& value) {
  int32_t w[2];
  STKPOP(stack, w[1]);
  STKPOP(stack, w[0]);
  std::memcpy(&value, w, sizeof w);
}

void STKDMP(Fstr name, const int32_t& stack) {
  queue_value(name.trim());
  QEXMSG(4, Fstr("stkdmp - stack %1%"));
  if (stack == 0) {
    QEXMSG(4, Fstr("  -- empty stack --"));
    return;
  }
  int32_t n = 0;
  for (int32_t cell = stack; cell != 0;) {
    if (++n > cells_in_use_limit()) record_failure("STKDMP");
    Cell c = get(cell, "STKDMP");
    queue_value(c.value);
    QEXMSG(4, Fstr("  %1,-12%"));
    cell = c.next;
  }
}

void STKQIT() {
  StackPool& p = pool("STKQIT");
  if (p.channel != 0) MEMDEL(p.channel);
  p.channel = 0;
  p.records = 0;
  p.free_head = 0;
}

bool stk_word_ok(int32_t stack) { return stack >= 0 && stack <= cells_in_use_limit(); }

bool stk_chains_live(const std::vector<int32_t>& stacks) {
  StackPool& p = pool("stk_chains_live");
  const int32_t limit = cells_in_use_limit();
  // The link of a cell, without the fatal ends of get(): false for a cell the pool lacks.
  auto link = [&](int32_t cell, int32_t& next) {
    if (cell < 1 || cell > limit) return false;
    if (cell <= kStackCells) {
      next = p.area[2 * static_cast<size_t>(cell - 1)];
      return true;
    }
    int32_t w[2] = {0, 0}, status = 0, rec = cell - kStackCells;
    MEMGET(p.channel, rec, w, status);
    next = w[0];
    return status == 0;
  };
  enum : uint8_t { kNone, kFree, kHeld };
  std::vector<uint8_t> mark(static_cast<size_t>(limit) + 1, kNone);
  for (int32_t cell = p.free_head; cell != 0;) {
    int32_t next = 0;
    if (!link(cell, next) || mark[static_cast<size_t>(cell)] != kNone) return false;
    mark[static_cast<size_t>(cell)] = kFree;
    cell = next;
  }
  for (int32_t top : stacks) {
    for (int32_t cell = top; cell != 0;) {
      int32_t next = 0;
      if (!link(cell, next) || mark[static_cast<size_t>(cell)] != kNone) return false;
      mark[static_cast<size_t>(cell)] = kHeld;
      cell = next;
    }
  }
  return true;
}

void STKSND() {
  trace(Trace::gen, "Writing STACK environment");
  StackPool& p = pool("STKSND");
  env_write(p.free_head);
  env_write(p.area.data(), static_cast<int32_t>(p.area.size()));
  int32_t two = 2;
  MEMSND(p.channel, p.records, two);
}

void STKRCV() {
  trace(Trace::gen, "Reading STACK environment");
  StackPool& p = pool("STKRCV");
  if (p.channel == 0) STKIN2();
  EnvReader in("End of SFILE (STKRCV)");
  int32_t head = in.word();
  in.words(p.area.data(), static_cast<int32_t>(p.area.size()));
  int32_t records = 0, two = 2;
  MEMRCV(p.channel, records, two);
  // Every link must name a cell of the received pool.
  int32_t limit = kStackCells + records;
  auto link_ok = [limit](int32_t next) { return next >= 0 && next <= limit; };
  if (records < 0 || records > INT32_MAX - kStackCells || !link_ok(head)) in.fail();
  for (int32_t i = 0; i < kStackCells; ++i)
    if (!link_ok(p.area[2 * static_cast<size_t>(i)])) in.fail();
  for (int32_t r = 1; r <= records; ++r) {
    int32_t w[2] = {0, 0}, status = 0;
    MEMGET(p.channel, r, w, status);
    if (status != 0 || !link_ok(w[0])) in.fail();
  }
  p.free_head = head;
  p.records = records;
}

}  // namespace qex
