// The inter-application hooks and the terminal read that polls for requests.
#include "mobase/iac.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"
#include "mobase/intr.h"

namespace mobase_impl {

namespace {

// The inter-application state of the base library.
struct IacBlock {
  IacCheckRoutine check = nullptr;
  IacReplyRoutine reply = nullptr;
  IacWaitRoutine wait = nullptr;
  int32_t polling = 0;
  int32_t port_reply = 0;
  int32_t modal = 0;
  int32_t (*modal_query)() = nullptr;
};

IacBlock& iac() {
  static IacBlock block;
  return block;
}

constexpr int kPollMs = 250;

// Sends the reply that is due, if any; the flag is cleared whatever the routine answers.
void flush_reply() {
  IacBlock& b = iac();
  if (b.port_reply == 0) return;
  b.port_reply = 0;
  if (b.reply) b.reply();
}

// Whether standard input holds something to read (or its end) within `ms` milliseconds; the
// wait ends early, false, when the descriptor `wake` (-1: none) becomes readable.
bool input_ready(int ms, int wake = -1) {
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
  for (;;) {
    const int r = ::poll(p, wake >= 0 ? 2 : 1, ms);
    if (r >= 0) return (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    // A descriptor that cannot be polled is read as it stands.
    if (errno != EINTR) return true;
    BASE_CheckInterrupt();
  }
}

}  // namespace

bool iac_polling() {
  const IacBlock& b = iac();
  return b.polling != 0 && b.check != nullptr;
}

bool iac_read_line(std::string& line) {
  for (;;) {
    flush_reply();
    if (input_ready(0) || !iac_polling()) return read_stdin_line(line);
    char buffer[kIacLine + 1];
    std::memset(buffer, 0, sizeof buffer);
    if (iac().check(buffer) == 1) {
      buffer[kIacLine - 1] = '\0';
      iac().port_reply = 1;
      line = buffer;
      return true;
    }
    BASE_CheckInterrupt();
    const int wake = iac().wait ? iac().wait() : -1;
    if (input_ready(kPollMs, wake)) return read_stdin_line(line);
  }
}

}  // namespace mobase_impl

using mobase_impl::iac;

void cciacRegister(IacCheckRoutine check, IacReplyRoutine reply) {
  iac().check = check;
  iac().reply = reply;
}

void cciacWaitRegister(IacWaitRoutine wait) { iac().wait = wait; }

void cciacOn() { iac().polling = 1; }

void cciacOff() { iac().polling = 0; }

int32_t cciacState() { return iac().polling; }

int32_t Get_IacPortReply() { return iac().port_reply; }

void Set_IacPortReply(const int32_t& flag) { iac().port_reply = flag != 0 ? 1 : 0; }

int32_t cciacCheck(char* buffer) { return iac().check ? iac().check(buffer) : 0; }

int32_t cciacReply() { return iac().reply ? iac().reply() : 0; }

void SETMODALTHREAD(const int32_t& on) { iac().modal = on != 0 ? 1 : 0; }

void cciacModalQuery(int32_t (*query)()) { iac().modal_query = query; }

int32_t QMODALTHREAD() {
  if (iac().modal_query) return iac().modal_query() != 0 ? 1 : 0;
  return iac().modal;
}
