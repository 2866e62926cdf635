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

}  // namespace qex::dir
