// Messages shown around a directive's own output.
#include "msgon.h"

#include "mobase/mes.h"
#include "mobase/mesonf.h"
#include "qex/entry.h"
#include "qex/line.h"

namespace qex::dir {

// Lets messages through while an object lives and reverses it on destruction. Both states are
// remembered at construction, so a &MESSAGES change in between cannot unbalance the switches.
MessagesShown::MessagesShown() : off_(line_block.messages_off != 0), all_(entry_block.messages_all != 0) {
  if (off_) MESONF(1, 1, line_block.watching);
  if (all_) MESON();
}

MessagesShown::~MessagesShown() {
  if (off_) MESONF(0, 0, line_block.watching);
  if (all_) MESOFF(1);
}

void pass_message_switches() {
  const int32_t shown = line_block.messages_off ? 0 : 1;
  MESONF(shown, shown, line_block.watching);
}

}  // namespace qex::dir
