// The calling side of the inter-application functions in the evaluator: [IACCONNECT],
// [IACREQUEST], [IACDISCONNECT], [IACOPEN] and [IACCLOSE], their status variables, polling
// off while a line is expanded, and what the server link needs of the interpreter core.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mobase/iac.h"
#include "mobase/intr.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/evl.h"
#include "qex/evliac.h"
#include "qex/evltext.h"
#include "qex/iac.h"
#include "qex/iacclnt.h"
#include "qex/symtab.h"

namespace qex {

namespace {

constexpr int32_t kConnect = 80, kRequest = 81, kDisconnect = 82, kOpen = 83, kClose = 91;

// A status variable's name must not be a reserved quoted-string symbol.
bool status_name_ok(const char* name) {
  int32_t number = 0;
  SYMQSC(Fstr(name), static_cast<int32_t>(std::strlen(name)), number);
  return number == 0;
}

void set_status(const char* name, int32_t code) {
  const std::string value = std::to_string(code);
  SYMSET(Fstr(name), Fstr(value), static_cast<int32_t>(value.size()));
}

void put(std::string_view text, char* result, int32_t& length, int32_t& status) {
  evl_PutText(text, result, length, status);
}

void iac_connect(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const char* variable = a.argv[a.count - 1];
  if (!status_name_ok(variable)) {
    status = -4;
    return;
  }
  char made[32];
  int32_t n = sizeof made;
  const int32_t code = IacConnect(a.argv, a.count, made, n);
  set_status(variable, code);
  put(code == 0 ? std::string_view(made, static_cast<size_t>(n)) : std::string_view(" "), result, length, status);
}

void iac_request(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const char* variable = a.argv[3];
  if (!status_name_ok(variable)) {
    status = -4;
    return;
  }
  evl_UnquoteArg(a.argv[2]);
  int32_t n = length;
  const int32_t code = IacRequest(a.argv, a.count, result, n);
  set_status(variable, code);
  if (code == 0) {
    length = n;
  } else {
    put(" ", result, length, status);
  }
}

void iac_code(const int32_t& code, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  int32_t outcome = 0;
  if (code == kDisconnect) {
    outcome = IacDisconnect(a.argv, a.count);
  } else if (code == kOpen) {
    outcome = IacOpen(a.argv, a.count);
  } else {
    outcome = IacClose(a.argv, a.count);
    // Polling stays off after the line in which the link was closed.
    evl_KeepPollingOff();
  }
  put(std::to_string(outcome), result, length, status);
}

// The line of a request source: the next request that arrives, waiting for it; "QUIT" once the
// link is closed or the dispatcher cannot be asked.
void read_request(Fstr line, int32_t& length) {
  for (;;) {
    if (Get_IacPortReply() == 1) {
      Set_IacPortReply(0);
      ReplyIac();
    }
    char buffer[kIacLine + 1] = {};
    if (CheckIacInput(buffer) == 1) {
      Set_IacPortReply(1);
      line.set(buffer);
      length = std::min<int32_t>(static_cast<int32_t>(std::strlen(buffer)), line.len());
      return;
    }
    if (QIACOPEN() == 0 || iac_link().check_failed) {
      line.set("QUIT");
      length = 4;
      return;
    }
    BASE_CheckInterrupt();
    // Until a request may have come (the link's descriptor readable), at most 250 ms.
    pollfd wake{IacWaitDescriptor(), POLLIN, 0};
    if (wake.fd >= 0) ::poll(&wake, 1, 250);
    else ::usleep(250 * 1000);
  }
}

int32_t modal_thread_runs() {
  const ThreadTable& t = core().thr;
  for (int32_t i = 0; i < kThreads; ++i)
    if (t.in_use[static_cast<size_t>(i)] && t.thrmod[static_cast<size_t>(i)] >= 0) return 1;
  return 0;
}

int32_t polling_on() { return IacPollState(); }

void polling_set(int32_t on) {
  if (on) {
    IacPollOn();
  } else {
    IacPollOff();
  }
}

}  // namespace

void iac_register() {
  set_function_body(kConnect, iac_connect);
  set_function_body(kRequest, iac_request);
  set_function_body(kDisconnect, iac_code);
  set_function_body(kOpen, iac_code);
  set_function_body(kClose, iac_code);
  evl_SetPolling(EvlPolling{polling_on, polling_set});
  IacHost& host = iac_host();
  host.hand_line = srciacC;
  host.to_terminal = iacttyC;
  core().hooks.iac_read = read_request;
  cciacModalQuery(modal_thread_runs);
}

}  // namespace qex
