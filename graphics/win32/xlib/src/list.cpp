// Keyed lists: the registry of numbered lists, their cursors, lookups and walks.
#include "xlib/list.h"

#include "xlib/memory.h"

namespace {

// Keeps numbered lists in one doubly linked registry, newest first, each list holding its own
// chain of nodes and a cursor. Calls name a list by id and go through lst_find, which remembers
// the last hit. The cursor functions share that one cursor per list, while a ListWalk carries its
// own position and is registered in g_walks, so lst_remove can shift it off a node about to be
// freed. Removing a list's last node frees the list as well.
KeyedList* g_head = nullptr;
KeyedList* g_cache = nullptr;
ListWalk* g_walks = nullptr;

// Ids are compared as 16-bit values, so 65537 and 1 name the same list.
int16_t id16(int id) { return static_cast<int16_t>(id); }

void unlink_header(KeyedList* list) {
  if (list->prev) list->prev->next = list->next;
  if (list->next) list->next->prev = list->prev;
  if (g_head == list) g_head = list->next;
  // Without this, lst_find could return the freed header.
  if (g_cache == list) g_cache = nullptr;
  mem_free(list);
}

// Walks standing on a node that goes away move on to its successor.
void move_walks_off(KeyedListNode* node) {
  // Must run while the node is still allocated, since its `next` is the new position.
  for (ListWalk* w = g_walks; w; w = w->outer)
    if (w->node == node) {
      w->node = node->next;
      // Tells lst_walk_next that the step has already been made.
      w->moved = true;
    }
}

}  // namespace

// The two named ids are tested before the range. Another id from 4 to 19 gives 88 plus itself, so
// 7 would give 95; 12 is left to the per-dialog test.
int16_t lst_record_stamp(int id) {
  int16_t v = id16(id);
  if (v == kListDialogs) return 85;
  if (v == kListSliders) return 89;
  if (v >= 4 && v <= 19 && v != 12) return static_cast<int16_t>(88 + v);
  if (v >= kListFirstPerDialog && v <= kListLastPerDialog) return 87;
  return 0;
}

KeyedList* lst_find(int id) {
  int16_t want = id16(id);
  if (g_cache && g_cache->id == want) return g_cache;
  KeyedList* found = nullptr;
  for (KeyedList* l = g_head; l; l = l->next)
    if (l->id == want) {
      found = l;
      break;
    }
  // A miss stores null, so a list created later is still found by the full search.
  g_cache = found;
  return found;
}

int16_t lst_create(int id) {
  int16_t want = id16(id);
  for (KeyedList* l = g_head; l; l = l->next)
    if (l->id == want) return 0;
  // An id already in use gives 0 above, which keeps ids unique in the registry.
  void* block = nullptr;
  if (mem_alloc(&block, sizeof(KeyedList)) != 1) return kListOutOfMemory;
  auto* list = static_cast<KeyedList*>(block);
  *list = KeyedList{want, nullptr, nullptr, nullptr, g_head, nullptr};
  if (g_head) g_head->prev = list;
  g_head = list;
  return 1;
}

int16_t lst_destroy(int id) {
  KeyedList* list = lst_find(id);
  // Refuses a list that still has nodes. One emptied through lst_remove is already gone, so this
  // serves lists that hold nothing yet.
  if (!list || list->first) return 0;
  unlink_header(list);
  return 1;
}

int16_t lst_insert(int id, int where, void* data) {
  KeyedList* list = lst_find(id);
  if (!list) return 0;
  void* block = nullptr;
  if (mem_alloc(&block, sizeof(KeyedListNode)) != 1) return kListOutOfMemory;
  auto* node = static_cast<KeyedListNode*>(block);
  *node = KeyedListNode{data, nullptr, nullptr, kListNodeStamp};
  // Zero puts the node at the front, any other value at the end; the cursor does not move.
  if (where == 0) {
    node->next = list->first;
    if (list->first) list->first->prev = node;
    list->first = node;
    if (!list->last) list->last = node;
  } else {
    node->prev = list->last;
    if (list->last) list->last->next = node;
    list->last = node;
    if (!list->first) list->first = node;
  }
  return 1;
}

int16_t lst_first(int id) {
  KeyedList* list = lst_find(id);
  if (!list) return 0;
  list->current = list->first;
  return 1;
}

int16_t lst_last(int id) {
  KeyedList* list = lst_find(id);
  if (!list) return 0;
  list->current = list->last;
  return 1;
}

int16_t lst_step(int id, int direction) {
  KeyedList* list = lst_find(id);
  if (!list || (direction != 0 && direction != 1)) return 0;
  KeyedListNode* at = list->current;
  if (!at) return 1;
  if (at->stamp != kListNodeStamp) return 0;
  KeyedListNode* to = direction == 0 ? at->next : at->prev;
  // At either end the cursor stays put. With nodes A and B and the cursor on B, direction 0
  // returns 2, and direction 1 then moves to A and returns 1.
  if (!to) return direction == 0 ? 2 : 3;
  list->current = to;
  return 1;
}

void* lst_data(int id) {
  KeyedList* list = lst_find(id);
  if (!list || !list->current || list->current->stamp != kListNodeStamp) return nullptr;
  return list->current->data;
}

int16_t lst_remove(int id) {
  KeyedList* list = lst_find(id);
  if (!list || !list->current) return 0;
  KeyedListNode* node = list->current;
  if (node->stamp != kListNodeStamp) {
    list->current = nullptr;
    return 0;
  }
  move_walks_off(node);
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  KeyedListNode* after = node->next;
  bool deleted = false;
  if (list->first == node) {
    list->first = node->next;
    if (!list->first) {
      // The header is freed here, so `deleted` keeps the code below from touching it.
      unlink_header(list);
      deleted = true;
    }
  }
  if (!deleted) {
    if (list->last == node) list->last = node->prev;
    // The cursor moves to the successor: removing B from A, B, C leaves it on C, and removing C
    // then leaves it null.
    list->current = after;
  }
  node->stamp = 0;
  mem_free(node);
  return 1;
}

// Returns the first match and leaves the cursor alone. `match` must not remove the node it is
// given, because the loop reads its `next` afterwards.
void* lst_lookup(int id, ListMatch match, const void* key) {
  KeyedList* list = lst_find(id);
  if (!list) return nullptr;
  for (KeyedListNode* n = list->first; n; n = n->next) {
    if (n->stamp != kListNodeStamp) return nullptr;
    if (match(n->data, key)) return n->data;
  }
  return nullptr;
}

int16_t lst_walk_begin(ListWalk* walk, int id) {
  KeyedList* list = lst_find(id);
  walk->id = id16(id);
  walk->node = list ? list->first : nullptr;
  walk->outer = g_walks;
  walk->moved = false;
  // The walk is registered even when the list is missing, so lst_walk_end is needed after a 0 too.
  // The caller's ListWalk must stay alive until then.
  g_walks = walk;
  return list ? 1 : 0;
}

void* lst_walk_data(const ListWalk* walk) {
  if (!walk->node || walk->node->stamp != kListNodeStamp) return nullptr;
  return walk->node->data;
}

int16_t lst_walk_next(ListWalk* walk) {
  // If A is removed while a walk over A, B, C stands on it, the walk is already on B; stepping
  // again would skip B.
  if (walk->moved) {
    walk->moved = false;
    return walk->node ? 1 : 2;
  }
  if (!walk->node) return 2;
  if (walk->node->stamp != kListNodeStamp) return 0;
  walk->node = walk->node->next;
  return walk->node ? 1 : 2;
}

void lst_walk_end(ListWalk* walk) {
  // Searches the whole chain, so walks may end in any order.
  for (ListWalk** p = &g_walks; *p; p = &(*p)->outer)
    if (*p == walk) {
      *p = walk->outer;
      return;
    }
}
