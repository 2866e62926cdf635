// Keyed lists: the registry's statuses, cursor, cache and deletion, and walks that the bodies'
// own lookups and nested walks cannot move.
#include <gtest/gtest.h>

#include <vector>

#include "layer.h"
#include "xlib/list.h"

namespace {

// Empties a list left by an earlier case, whatever state its cursor is in.
void drop(int id) {
  while (lst_first(id) == 1 && lst_data(id) != nullptr) lst_remove(id);
  // Removing the only node already deletes the list, and this call then finds nothing to do. It
  // matters for a list created but never filled, where the loop stops at once on null data. The
  // loop goes back to the first node each time because a removal can leave the cursor null.
  lst_destroy(id);
}

// The lists hold pointers to these elements, so most checks compare addresses, while the lookups
// and walks use the values. At namespace scope they can be reached from the cases' captureless
// lambdas.
int rec[8] = {10, 11, 12, 13, 14, 15, 16, 17};

// The cases share one registry, so each must drop the lists it creates or a later create of the
// same id gives 0.
TEST(KeyedLists, EdgeCases) {
  struct Case {
    const char* what;
    void (*run)();
  };
  const Case cases[] = {
      {"a list created and not filled: first gives 1, data null",
       [] {
         ASSERT_EQ(lst_create(1000), 1);
         // A 1 here means that the list exists, not that it has a record; callers must check the
         // data for null. After the destroy the same call gives 0.
         EXPECT_EQ(lst_first(1000), 1);
         EXPECT_EQ(lst_data(1000), nullptr);
         EXPECT_EQ(lst_destroy(1000), 1);
         EXPECT_EQ(lst_first(1000), 0);
       }},
      {"ids 1000 and 31999 both work; two creates of one id: the second gives 0",
       [] {
         ASSERT_EQ(lst_create(31999), 1);
         EXPECT_EQ(lst_create(31999), 0);
         EXPECT_EQ(lst_create(1000), 1);
         EXPECT_EQ(lst_insert(31999, 1, &rec[0]), 1);
         EXPECT_EQ(lst_first(31999), 1);
         EXPECT_EQ(lst_data(31999), &rec[0]);
         drop(31999);
         drop(1000);
       }},
      {"ids compare as 16-bit values",
       [] {
         ASSERT_EQ(lst_create(1005), 1);
         // 1005 + 65536 = 66541 has the same low 16 bits as 1005, so it names the list that
         // already exists. The insert below lands in that list too.
         EXPECT_EQ(lst_create(1005 + 65536), 0);
         EXPECT_EQ(lst_insert(1005 + 65536, 1, &rec[1]), 1);
         EXPECT_EQ(lst_first(1005), 1);
         EXPECT_EQ(lst_data(1005), &rec[1]);
         EXPECT_EQ(lst_find(1005 - 65536), lst_find(1005));
         drop(1005);
       }},
      {"a failed lookup empties the cache: the next lookup finds the right list",
       [] {
         ASSERT_EQ(lst_create(1001), 1);
         ASSERT_EQ(lst_create(1002), 1);
         // This lookup leaves 1001 in the cache. The miss on 4242 follows, and the next two
         // lookups must not be answered from what the cache held before.
         KeyedList* l1 = lst_find(1001);
         EXPECT_EQ(lst_find(4242), nullptr);
         EXPECT_EQ(lst_find(1002)->id, 1002);
         EXPECT_EQ(lst_find(1001), l1);
         drop(1001);
         drop(1002);
         // The list was looked up while it was being dropped, so a cache not cleared on deletion
         // would return a dead pointer here.
         EXPECT_EQ(lst_find(1001), nullptr) << "a destroyed list leaves no stale cache";
       }},
      {"steps at both ends give 2 and 3, the cursor stays; data still the last record",
       [] {
         ASSERT_EQ(lst_create(7), 1);
         lst_insert(7, 1, &rec[0]);
         lst_insert(7, 1, &rec[1]);
         // The list is now rec[2], rec[0], rec[1]. Direction 0 steps towards the end and gives 2
         // there; direction 1 steps towards the front and gives 3 there.
         lst_insert(7, 0, &rec[2]);  // front
         ASSERT_EQ(lst_first(7), 1);
         EXPECT_EQ(lst_data(7), &rec[2]);
         EXPECT_EQ(lst_step(7, 1), 3);
         EXPECT_EQ(lst_data(7), &rec[2]);
         EXPECT_EQ(lst_last(7), 1);
         EXPECT_EQ(lst_step(7, 0), 2);
         EXPECT_EQ(lst_data(7), &rec[1]);
         EXPECT_EQ(lst_step(7, 1), 1);
         EXPECT_EQ(lst_data(7), &rec[0]);
         EXPECT_EQ(lst_step(7, 5), 0) << "a direction that is neither 0 nor 1";
         drop(7);
       }},
      {"removing the last node of several leaves the cursor null",
       [] {
         ASSERT_EQ(lst_create(9), 1);
         lst_insert(9, 1, &rec[0]);
         lst_insert(9, 1, &rec[1]);
         lst_last(9);
         EXPECT_EQ(lst_remove(9), 1);
         EXPECT_EQ(lst_data(9), nullptr);
         // The 1 does not promise a current record, so a loop that trusts the status alone would
         // not end here. lst_first or lst_last makes the cursor valid again.
         EXPECT_EQ(lst_step(9, 0), 1) << "a null cursor: 1 without moving";
         EXPECT_EQ(lst_remove(9), 0) << "no current node";
         lst_first(9);
         EXPECT_EQ(lst_data(9), &rec[0]);
         drop(9);
       }},
      {"removing the only node deletes the list; create succeeds again",
       [] {
         ASSERT_EQ(lst_create(11), 1);
         lst_insert(11, 1, &rec[3]);
         lst_first(11);
         EXPECT_EQ(lst_remove(11), 1);
         EXPECT_EQ(lst_first(11), 0);
         EXPECT_EQ(lst_find(11), nullptr);
         // An insert does not create the list, so after the last removal the owner has to call
         // lst_create again.
         EXPECT_EQ(lst_insert(11, 1, &rec[3]), 0) << "no list until it is created again";
         EXPECT_EQ(lst_create(11), 1);
         drop(11);
       }},
      {"a list that still has nodes cannot be destroyed; a missing one neither",
       [] {
         ASSERT_EQ(lst_create(13), 1);
         lst_insert(13, 1, &rec[4]);
         // The refusal leaves the list and its node in place, and drop() then empties it properly.
         EXPECT_EQ(lst_destroy(13), 0);
         EXPECT_EQ(lst_destroy(14), 0);
         drop(13);
       }},
      {"every operation on a missing list gives 0 or null",
       [] {
         EXPECT_EQ(lst_first(1999), 0);
         EXPECT_EQ(lst_last(1999), 0);
         EXPECT_EQ(lst_step(1999, 0), 0);
         EXPECT_EQ(lst_data(1999), nullptr);
         EXPECT_EQ(lst_remove(1999), 0);
         EXPECT_EQ(lst_insert(1999, 0, &rec[0]), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed ASSERT returns only from the case's own lambda, so the remaining cases still run.
    c.run();
  }
}

TEST(KeyedLists, RecordStampsOfTheLists) {
  const struct {
    int list;
    // The rows 1000, 31999 and 32000 pin the upper edge of a range: both of the first two give 87,
    // the next id gives 0. Low ids have their own stamps, and some of them, such as 3 and 12, give
    // 0.
    int16_t stamp;
  } rows[] = {{1, 85}, {2, 89}, {3, 0}, {4, 92}, {11, 99}, {12, 0}, {13, 101}, {19, 107}, {20, 0}, {1000, 87}, {31999, 87}, {32000, 0}};
  for (auto r : rows) EXPECT_EQ(lst_record_stamp(r.list), r.stamp) << "list " << r.list;
}

TEST(KeyedLists, OutOfMemoryIsReportedAndNothingLinked) {
  w32_reset();
  // The plan covers one allocation, the one in the create below. The second create then succeeds,
  // and a new plan is needed to make the insert fail.
  w32_fail_call("LocalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(lst_create(1500), kListOutOfMemory);
  EXPECT_EQ(lst_find(1500), nullptr);
  ASSERT_EQ(lst_create(1500), 1);
  w32_fail_call("LocalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(lst_insert(1500, 1, &rec[0]), kListOutOfMemory);
  // The failed insert leaves an existing but empty list: first gives 1 and the data is null.
  EXPECT_EQ(lst_first(1500), 1);
  EXPECT_EQ(lst_data(1500), nullptr);
  drop(1500);
}

TEST(KeyedLists, LookupLeavesTheCursorWhereItWas) {
  ASSERT_EQ(lst_create(17), 1);
  for (int i = 0; i < 4; ++i) lst_insert(17, 1, &rec[i]);
  lst_first(17);
  // The cursor is put on the second of four records, neither where a search starts nor where the
  // match is, so a lookup that used the cursor would be caught.
  lst_step(17, 0);
  ASSERT_EQ(lst_data(17), &rec[1]);
  int key = 13;
  void* found = lst_lookup(17, [](const void* r, const void* k) { return *static_cast<const int*>(r) == *static_cast<const int*>(k); }, &key);
  EXPECT_EQ(found, &rec[3]);
  EXPECT_EQ(lst_data(17), &rec[1]) << "the lookup moved the cursor";
  // No record holds 99, so the search runs through the whole list and gives null.
  key = 99;
  EXPECT_EQ(lst_lookup(17, [](const void* r, const void* k) { return *static_cast<const int*>(r) == *static_cast<const int*>(k); }, &key), nullptr);
  drop(17);
}

TEST(KeyedLists, NestedWalkOfTheSameListDoesNotMoveTheOuterOne) {
  ASSERT_EQ(lst_create(18), 1);
  for (int i = 0; i < 3; ++i) lst_insert(18, 1, &rec[i]);
  std::vector<int> outer, inner;
  ListWalk w;
  ASSERT_EQ(lst_walk_begin(&w, 18), 1);
  // Only a 1 from lst_walk_next lets the loop read another record; any other status ends it. The
  // position is kept in the ListWalk, so the inner loop can use the same list.
  for (void* d = lst_walk_data(&w); d; d = lst_walk_next(&w) == 1 ? lst_walk_data(&w) : nullptr) {
    outer.push_back(*static_cast<int*>(d));
    ListWalk n;
    lst_walk_begin(&n, 18);
    for (void* e = lst_walk_data(&n); e; e = lst_walk_next(&n) == 1 ? lst_walk_data(&n) : nullptr)
      inner.push_back(*static_cast<int*>(e));
    lst_walk_end(&n);
  }
  lst_walk_end(&w);
  EXPECT_EQ(outer, (std::vector<int>{10, 11, 12}));
  // Three inner visits for each of the three outer records. A shared position would cut the outer
  // walk short or repeat it.
  EXPECT_EQ(inner.size(), 9u);
  drop(18);
}

TEST(KeyedLists, WalkSurvivesTheRemovalOfItsOwnNode) {
  ASSERT_EQ(lst_create(19), 1);
  for (int i = 0; i < 4; ++i) lst_insert(19, 1, &rec[i]);
  std::vector<int> seen;
  ListWalk w;
  lst_walk_begin(&w, 19);
  for (void* d = lst_walk_data(&w); d; d = lst_walk_next(&w) == 1 ? lst_walk_data(&w) : nullptr) {
    int v = *static_cast<int*>(d);
    seen.push_back(v);
    if (v == 11) {  // the body takes its own record out through the cursor
      // The walk does not move the list's cursor, so the body has to bring the cursor to the
      // record before lst_remove, which takes out the current node.
      lst_first(19);
      while (lst_data(19) != d) lst_step(19, 0);
      ASSERT_EQ(lst_remove(19), 1);
    }
  }
  lst_walk_end(&w);
  // 12 directly follows the removed record, so it would be the one lost if the walk depended on
  // the removed node.
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13}));
  drop(19);
}

// A walk of list 1 (dialog records) whose body gives each dialog's window the focus; the
// WM_SETFOCUS handler looks the dialog up in list 1 again, as the dialog layer does.
struct DialogRecord {
  HWND window;
  // Counts how often the handler's lookup found this record.
  int focused;
};

// The key is a pointer to the window handle, not the handle itself, so the handler passes &h.
bool by_window(const void* r, const void* k) { return static_cast<const DialogRecord*>(r)->window == *static_cast<const HWND*>(k); }

class FocusWalk : public w32test::Layer {};

TEST_F(FocusWalk, EachRecordVisitedOnceWhileTheBodySetsTheFocus) {
  w32test::register_test_class("WalkTest");
  w32test::hook() = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
    // Other messages leave `handled` as it was.
    if (m != WM_SETFOCUS) return 0;
    *handled = true;
    // Both the cursor form (as older callers do) and the lookup.
    if (auto* d = static_cast<DialogRecord*>(lst_lookup(kListDialogs, by_window, &h))) ++d->focused;
    // This search moves the list's own cursor in the middle of the outer walk, which is the
    // disturbance the walk has to withstand.
    lst_first(kListDialogs);
    while (lst_data(kListDialogs) && static_cast<DialogRecord*>(lst_data(kListDialogs))->window != h)
      if (lst_step(kListDialogs, 0) != 1) break;
    return 0;
  };
  DialogRecord d[3];
  ASSERT_EQ(lst_create(kListDialogs), 1);
  for (auto& r : d) {
    r.window = CreateWindowExA(0, "WalkTest", "d", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    // Set after the window exists and before the record is linked. A WM_SETFOCUS sent during
    // creation finds no record for this window, so the count starts from 0.
    r.focused = 0;
    // Inserted at the front, so the walk meets the windows in reverse order of creation.
    lst_insert(kListDialogs, 0, &r);
  }
  // The window created last is the first one the walk visits. If it already had the focus, setting
  // it again would send no WM_SETFOCUS and its count would stay 0.
  SetFocus(nullptr);
  int visits = 0;
  ListWalk w;
  lst_walk_begin(&w, kListDialogs);
  // The limit of 10 turns a walk that keeps being sent back into a failed count instead of an
  // endless loop.
  for (void* p = lst_walk_data(&w); p && visits < 10; p = lst_walk_next(&w) == 1 ? lst_walk_data(&w) : nullptr) {
    ++visits;
    SetFocus(static_cast<DialogRecord*>(p)->window);
  }
  lst_walk_end(&w);
  w32test::hook() = nullptr;
  EXPECT_EQ(visits, 3);
  for (auto& r : d) EXPECT_EQ(r.focused, 1);
  // The list points at records on this function's stack, so it has to be emptied before they go
  // out of scope.
  drop(kListDialogs);
}

}  // namespace
