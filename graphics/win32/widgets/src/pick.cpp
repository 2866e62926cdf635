// The dialog pick slot.
#include "widgets/pick.h"

namespace {
// A single slot, not a queue: posting overwrites an untaken pick, and taking one lowers the flag.
DialogPick g_pick{};
bool g_posted = false;
}  // namespace

void dlg_post_pick(int32_t dialog, int16_t pick, int16_t code) {
  g_pick = DialogPick{dialog, pick, code};
  g_posted = true;
}

bool dlg_take_pick(DialogPick* out) {
  if (!g_posted) return false;
  *out = g_pick;
  g_posted = false;
  return true;
}
