// anc: the ancestor table: per open arc, the signed sequence numbers of its input segments.
#pragma once
#include <cstdint>
#include <vector>

// Two-word records (value, next), numbered from 1, held in the block itself (the builder's
// busiest store after its heap: a channel of the base library would cost a call a word). A list
// is named by its head record; an empty list is a head record marked empty; further records
// are chained through "next" (0 = end). Every value, 0 included, can be stored.
struct AncestorBlock {
  bool live = false;  // between ANCINI and ANCEND
  struct Record {
    int32_t value = 0, next = 0;
  };
  std::vector<Record> records;  // record k at k; 0 is not used
  int32_t free_head = 0;
  int32_t highest = 0;   // highest record number handed out
  // Per list head: its last record holding a value (0 while the list is empty) and that
  // value, so that an add links a record without a walk of the list; and the values it holds
  // by magnitude, then sign (positive first), so that an add tells at once whether the list
  // holds its value: a list's values mostly come in that order, so that an add mostly looks
  // at the end and appends.
  struct Tail {
    int32_t last = 0;
    int32_t last_value = 0;
    std::vector<int32_t> values;
  };
  std::vector<Tail> tails;  // by head record
  // The value vectors of released lists, for the next lists (their room kept).
  std::vector<std::vector<int32_t>> spare;
};
extern AncestorBlock ancblk;

// The most values a list may hold when it is read by the builder's callers.
constexpr int32_t kAncestorMax = 499;

void ANCINI();
// A new empty list.
void ANCPTR(int32_t& head);
// Adds a value unless the list already holds it (sign included).
void ANCADD(const int32_t& head, const int32_t& value);
// Copies the values in list order (at most max, else fatal) and releases the whole list.
void ANCGET(const int32_t& head, const int32_t& max, int32_t* list, int32_t& n);
// Negates every value of the list in place.
void ANCNEG(const int32_t& head);
// Moves the values of source into target: mode 1 negated, mode 2 after negating target,
// any other mode as they are. The source list is released.
void ANCCPY(const int32_t& source, const int32_t& target, const int32_t& mode);
// Deletes the table if it exists.
void ANCEND();
