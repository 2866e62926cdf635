// Running a program on an argument file and an answer file; the outcome of the last run.
#include "mobase/task.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"

namespace {

struct RunBlock {
  int32_t failed = 0;
  int32_t not_started = 0;
};

RunBlock& runs() {
  static RunBlock block;
  return block;
}

}  // namespace

namespace mobase_impl {

void note_run(int wait_status) {
  runs().failed = wait_status < 0 || !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0 ? 1 : 0;
  // 127 and 126 are what a program that cannot be run ends with: the command processor's
  // "not found" and "cannot execute", and the child that could not start the program.
  const int code = wait_status >= 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  runs().not_started = wait_status < 0 || code == 126 || code == 127 ? 1 : 0;
}

}  // namespace mobase_impl

using namespace mobase_impl;

void TSKEXE(Fstr program, Fstr argfile, Fstr answerfile) {
  std::vector<std::string> argv{std::string(program.trim()), std::string(argfile.trim())};
  if (!answerfile.blank()) argv.emplace_back(answerfile.trim());
  if (std::string log = program_log(); !log.empty()) {
    std::string line = "TSKEXE cwd=" + cwd() + " argv=";
    for (size_t i = 0; i < argv.size(); ++i) line += (i ? " [" : "[") + argv[i] + "]";
    append_program_log(log, line);
    note_run(0);
    return;
  }
  if (argv[0].empty()) {
    note_run(-1);
    return;
  }
  std::vector<char*> a;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    note_run(-1);
    return;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) ::_exit(126);
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  note_run(wait_program(pid));
}

int32_t SCSTAT() { return runs().failed; }

int32_t SCSTRT() { return runs().not_started; }
