// A command for the gateway's end-to-end tests: it starts as BRENIK does (through zemexec, as a
// command the session started), reads BRENIK's three arguments, then carries out the lines of
// the script named by DBPROBE_SCRIPT through the feature library's database slots, printing
// one line per step, and ends as a command ends.
//
// Script lines: "connect NAME PROGRAM [ARG...]", "list", "exec NAME SQL...", "commit NAME",
// "rollback NAME", "commitall", "rollbackall", "verb NAME VERB OPTION", "disconnect NAME",
// "pid NAME" (the server's process id and its parent's), "whoami" (the probe's process id, ZEM_SESSION and the
// gateway's session key), "wait FILE" (until the file exists), "say TEXT",
// "strict" (from then on a failure ends the command with ERROR), and the cursor, statement,
// copy and relate slots (dbprobe_slots.h: "execute", "select", "keyed", "copy", ...). Cursors
// are named by the script: "select C1 db ..." keeps the cursor as C1 for later lines.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "argsys/argsys.h"
#include "dbgateway/csa.h"
#include "dbgateway/tbx.h"
#include "mobase/base.h"
#include "mobase/mes.h"
#include "mofeat/feat.h"
#include "os/process.h"
#include "dbprobe_slots.h"

namespace {

using dbprobe::say;
using dbprobe::slot;

bool strict = false;

void outcome(const std::string& what, int32_t status, const std::string& message = "") {
  say(what + " " + std::to_string(status) + (message.empty() ? "" : " " + message));
  if (strict && status < 0) ERROR(Fstr("Probe step failed (DBPROBE)"), -1);
}

void step(const std::string& line) {
  // Words are separated by blanks; a word in double quotes may hold blanks ("t; drop table x").
  std::vector<std::string> w;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      word = line.substr(i + 1, (close == std::string::npos ? line.size() : close) - i - 1);
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word.push_back(line[i++]);
    }
    w.push_back(word);
  }
  if (w.empty()) return;
  const std::string verb = w.front();
  w.erase(w.begin());
  auto rest = [&](size_t from) {
    std::string r;
    for (size_t i = from; i < w.size(); ++i) r += (i > from ? " " : "") + w[i];
    return r;
  };
  if (verb == "connect" && w.size() >= 2) {
    std::vector<char> fields(320 * w.size(), ' ');
    for (size_t k = 0; k < w.size(); ++k) std::memcpy(&fields[320 * k], w[k].data(), std::min<size_t>(w[k].size(), 320));
    int32_t n = static_cast<int32_t>(w.size()), status = 0;
    slot<void(Fstr, const int32_t&, int32_t&)>(8)(Fstr(fields.data(), static_cast<int32_t>(fields.size())), n, status);
    outcome("connect " + w[0], status);
  } else if (verb == "list") {
    CsaReply r = CsaListServers();
    outcome("list", r.status, r.message);
  } else if (verb == "exec" && w.size() >= 2) {
    std::vector<char> name(w[0].begin(), w[0].end());
    name.push_back('\0');
    const int32_t c = CsaFindServer(name.data());
    CsaReply t = tbx_free_channel();
    if (c < 0 || t.status < 0) return outcome("exec", c < 0 ? c : t.status, t.message);
    CsaReply r = tbx_srv_execute(c, t.status, rest(1).c_str());
    tbx_release_channel(t.status);
    outcome("exec", r.status, r.message);
  } else if ((verb == "commit" || verb == "rollback") && w.size() == 1) {
    int32_t status = 0;
    slot<void(Fstr, int32_t&)>(verb == "commit" ? 13 : 12)(Fstr(w[0]), status);
    outcome(verb, status);
  } else if (verb == "commitall" || verb == "rollbackall") {
    slot<void()>(verb == "commitall" ? 10 : 11)();
    say(verb);
  } else if (verb == "verb" && w.size() == 3) {
    int32_t v = std::atoi(w[1].c_str()), o = std::atoi(w[2].c_str()), status = 0;
    slot<void(Fstr, const int32_t&, const int32_t&, int32_t&)>(15)(Fstr(w[0]), v, o, status);
    outcome("verb", status);
  } else if (verb == "disconnect" && w.size() == 1) {
    slot<void(Fstr)>(9)(Fstr(w[0]));
    say("disconnect " + w[0]);
  } else if (verb == "pid" && w.size() == 1) {
    std::vector<char> name(w[0].begin(), w[0].end());
    name.push_back('\0');
    const int32_t c = CsaFindServer(name.data());
    const int32_t pid = c >= 0 ? CsaView().i32(csa::channel_record(c) + csa::kChannelPid) : c;
    say("pid " + w[0] + " " + std::to_string(pid) + " parent " + std::to_string(pid > 0 ? os::process_parent(pid) : -1));
  } else if (verb == "wait" && w.size() == 1) {
    for (int i = 0; i < 3000 && ::access(w[0].c_str(), F_OK) != 0; ++i) ::usleep(10000);
  } else if (verb == "whoami") {
    const char* session = std::getenv("ZEM_SESSION");
    say("whoami " + std::to_string(::getpid()) + " " + (session ? session : "-") + " " +
        std::to_string(CsaSessionKey()));
  } else if (verb == "say") {
    say(rest(0));
  } else if (verb == "strict") {
    strict = true;
  } else if (dbprobe::slot_step(verb, w, line)) {
  } else if (!verb.empty()) {
    say("bad script line: " + line);
    std::exit(4);
  }
}

}  // namespace

int main(int argc, char** argv) {
  BASEARGS(argc, argv);
  aenter2();
  ARGRCV();
  for (int i = 0; i < 3; ++i) {
    char field[128];
    ARGRCH(Fstr(field, 128));
  }
  ARGEND();
  const char* script = std::getenv("DBPROBE_SCRIPT");
  std::ifstream in(script ? script : "");
  if (!in) {
    say("no script (DBPROBE_SCRIPT)");
    return 4;
  }
  for (std::string line; std::getline(in, line);) step(line);
  AEXFIN();
}
