// Helpers of the projection tests: replies from a scripted line source, captured output, a
// fresh token and projection state, and a child process for routines that end the command.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "lintrp/lin.h"
#include "lintrp/lnt.h"
#include "lintrp/voc.h"
#include "lintrp/voc2.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/prjsvc.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "projectsys/prj.h"

namespace prjtest {

// The lines the parsers read next; at their end the source reports end of input.
inline std::deque<std::string>& replies() {
  static std::deque<std::string> q;
  return q;
}

inline void serve(Fstr line, int32_t& end) {
  auto& q = replies();
  if (q.empty()) {
    line.set("QUIT");
    end = 1;
    return;
  }
  line.set(q.front());
  q.pop_front();
  end = 0;
}

// Fresh state: no current line, no command file, the projection vocabulary as at start-up,
// a zero common, the replies given as the line source.
inline void fresh(std::initializer_list<std::string> lines = {}) {
  CALL_SetCall(BASE_Call(16, slot_routine<RDLINE_fn>(&serve)));
  CALL_SetCall(BASE_Call(77, slot_routine<RDLINE_fn>(&serve)));
  replies().assign(lines.begin(), lines.end());
  lntcmn = LineState();
  prscmn = TokenState();
  LINCLF();
  voccmn = VocabularySelection();
  vocmn2 = projection_vocabulary();
  prjcmn = ProjectionCommon();
  PRJSC1(0);
}

// Lines of text.
inline void reply(const std::string& text) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) {
      if (at < text.size()) replies().push_back(text.substr(at));
      break;
    }
    replies().push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
}

inline void capture() { ::testing::internal::CaptureStdout(); }
inline std::string captured() { return ::testing::internal::GetCapturedStdout(); }

// Runs the body in a child whose end through the exit routine is reported: the output and
// "completion <kind>", or "returned" when the body came back.
inline std::string in_child(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>([](const int32_t& kind) {
      std::printf("completion %d\n", kind);
      std::fflush(stdout);
      ::_exit(0);
    })));
    body();
    std::printf("returned\n");
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[1024];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

}  // namespace prjtest
