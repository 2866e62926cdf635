// The inter-application port routines that the waits of the window loops call.
#include <cstring>

#include "mobase/iac.h"
#include "qex/iac.h"

namespace qex {

void IacPortRegister(int32_t (*check)(char* buffer), int32_t (*reply)()) {
  IacServerLink& l = iac_link();
  l.port_check = check;
  l.port_reply = reply;
}

void IacPortPollOn() { iac_link().port_poll = 1; }
void IacPortPollOff() { iac_link().port_poll = 0; }
int32_t IacPortPollState() { return iac_link().port_poll; }

int32_t IacPortCheck() {
  IacServerLink& l = iac_link();
  if (!l.port_check) return 0;
  // The text the check routine puts here is dropped on return; only the pending flag outlives the
  // call, and only for a result of exactly 1.
  char buffer[kIacLine + 1];
  std::memset(buffer, 0, sizeof buffer);
  if (l.port_check(buffer) != 1) return 0;
  Set_IacPortReply(1);
  return 1;
}

void IacPortReplyFlush() {
  if (Get_IacPortReply() != 1) return;
  IacServerLink& l = iac_link();
  if (QMODALTHREAD() == 0 && l.port_reply) l.port_reply();
  // Cleared even when a nonzero QMODALTHREAD or an absent routine skipped the reply, so a skipped
  // reply is not kept for the next flush.
  Set_IacPortReply(0);
}

int32_t IacPortReplyState() { return Get_IacPortReply(); }

}  // namespace qex
