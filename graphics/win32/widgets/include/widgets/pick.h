// Window layer: the pick slot through which dialogs, the MDI frame, panes and sliders hand a
// pick to the dialog wait.
#pragma once
#include <cstdint>

struct DialogPick {
  int32_t dialog;  // the dialog id, chosen by the caller
  int16_t pick;    // item id, menu choice or a negative value
  int16_t code;    // 0 menu choice, 1000 Enter or Tab or a pane click, 1001 command, 1002 right click, -99 closed
};

// The last pick posted stands until it is taken.
void dlg_post_pick(int32_t dialog, int16_t pick, int16_t code);
// True and the pick when one was posted since the last take.
bool dlg_take_pick(DialogPick* out);
