// qex directives: messages shown for the length of a directive's own output (&TYPE, &PAUSE,
// &SHOW), whatever &MESSAGES set; the switches come back when it goes.
#pragma once
#include <cstdint>

namespace qex::dir {

class MessagesShown {
 public:
  MessagesShown();
  ~MessagesShown();
  MessagesShown(const MessagesShown&) = delete;
  MessagesShown& operator=(const MessagesShown&) = delete;

 private:
  bool off_, all_;
};

// The switches the base library gets after a change of &MESSAGES or &WATCH: information
// messages and warnings as &MESSAGES has them, with the watch switch.
void pass_message_switches();

// The placement of &MESSAGES &POPUP and &FULLSCREEN &POPUP from the rest of the line: no, two
// or four integers (first line, first column, lines, columns), checked by the display layer
// ("bad positioning values"); the first two 0 take the display's default. False after the
// usage failure of the directive code.
bool popup_placement(int32_t code, int32_t placement[4], int32_t& status);

}  // namespace qex::dir
