// Window layer: the numbered keyed lists that hold every window-side record.
//
// Lists 1 to 19 hold one kind of record each, lists 1000 to 31999 the items of one dialog or the
// entries of one pop-up menu. A list holds pointers to records it does not own; removing its
// last node deletes the list. Ids are compared as 16-bit values.
//
// Statuses (16-bit): 1 success, 0 failure or not found, 2 and 3 a forward or backward step that
// found no neighbour, 999 out of memory.
//
// Each list has one cursor (lst_first, lst_last, lst_step, lst_data, lst_remove). A walk whose
// body may send messages (focus, enabling, cursors: handlers look records up in the same list)
// holds its own position in a ListWalk instead, and a lookup (lst_lookup) never touches the
// cursor, so neither can move the other's place.
#pragma once
#include <cstdint>

struct KeyedListNode {
  void* data;
  KeyedListNode* next;
  KeyedListNode* prev;
  int16_t stamp;  // 999 in a valid node
};

struct KeyedList {
  int16_t id;
  KeyedListNode* first;
  KeyedListNode* last;
  KeyedListNode* current;
  KeyedList* next;
  KeyedList* prev;
};

constexpr int16_t kListNodeStamp = 999;
constexpr int16_t kListOutOfMemory = 999;

// The lists of the layer and the stamps of their records.
enum KeyedListIds : int16_t {
  kListDialogs = 1,          // stamp 85 (state sub-record 86)
  kListSliders = 2,          // 89
  kListIcons = 4,            // 92
  kListDialogStatus = 5,     // 93
  kListSubPicks = 6,         // 94
  kListMenuEntries = 7,      // 95
  kListOutputLines = 8,      // 96
  kListPictureButtons = 9,   // 97
  kListToolbars = 10,        // 98
  kListCanvases = 11,        // 99
  kListViews = 13,           // 101
  kListDrawingStatus = 14,   // 102
  kListBitmapPanes = 15,     // 103
  kListPopupLines = 16,      // 104
  kListPopupMenus = 17,      // 105
  kListImages = 18,          // 106
  kListFitRecords = 19,      // 107
  kListFirstPerDialog = 1000,
  kListLastPerDialog = 31999,
};

// The stamp a record kept in list `id` carries (items of per-dialog lists: 87); 0 for a list
// number the layer does not use.
int16_t lst_record_stamp(int id);

int16_t lst_create(int id);
int16_t lst_destroy(int id);
// where 0: at the front, 1: at the end. The cursor does not move.
int16_t lst_insert(int id, int where, void* data);
int16_t lst_first(int id);
int16_t lst_last(int id);
// direction 0 forward, 1 backward.
int16_t lst_step(int id, int direction);
void* lst_data(int id);
// Unlinks and frees the current node (not its record); the cursor goes to the next node.
int16_t lst_remove(int id);
KeyedList* lst_find(int id);

// The first record of the list that `match` accepts (null when none or no such list), found
// without moving the list's cursor.
using ListMatch = bool (*)(const void* record, const void* key);
void* lst_lookup(int id, ListMatch match, const void* key);

// A walk that holds its own position. A node removed while a walk stands on it moves that walk
// on to the next node first, so a walk never reads a freed node.
struct ListWalk {
  int16_t id;
  KeyedListNode* node;
  ListWalk* outer;  // the walks in progress, innermost first
  bool moved;       // its node went away: it stands on the successor already
};
// Starts at the first node: 1 (also for a list without nodes: the walk then gives null), 0 for
// no such list. Every walk begun must be ended with lst_walk_end.
int16_t lst_walk_begin(ListWalk* walk, int id);
// The record the walk stands on, null at the end.
void* lst_walk_data(const ListWalk* walk);
// 1 moved, 2 no next node (the walk then ends: its data becomes null).
int16_t lst_walk_next(ListWalk* walk);
void lst_walk_end(ListWalk* walk);
