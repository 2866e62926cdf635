// anc: the ancestor table: per open arc, the signed sequence numbers of its input segments.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

// A memory channel of two-word records (value, next). A list is named by its head record; an
// empty list is a head record marked empty; further records are chained through "next"
// (0 = end). Every value, 0 included, can be stored.
struct AncestorBlock {
  int32_t channel = -1;  // -1 before ANCINI
  int32_t free_head = 0;
  int32_t highest = 0;   // highest record number handed out
  // Per list being added to: its last record and the values it holds, so that an add costs
  // O(1) instead of a walk of the whole list. Built on a list's first add, dropped when the
  // list is released.
  struct Tail {
    int32_t last = 0;  // the last record holding a value; 0 while the list is empty
    // The values, by magnitude and then sign (positive first): a list's values mostly come
    // in that order, so that an add mostly appends.
    std::vector<int32_t> values;
  };
  std::unordered_map<int32_t, Tail> tails;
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
// Deletes the channel if it exists.
void ANCEND();
