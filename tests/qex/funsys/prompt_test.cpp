// [GETCHAR] and [RESPONSE ... -NOECHO] through the development host, from a pipe and under a
// pseudo-terminal: one key without Enter and without echo, a line without echo, the watch
// file's records ("#" for every character of a hidden answer), the hidden answer masked in
// the echo, the &TEST display, the watch records of commands and the trace; the end of input
// at [RESPONSE], [GETCHAR] and [QUERY] ends the command "ERROR".
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "run_util.h"

namespace {

using evltest::slurp;
using evltest::TempDir;

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

struct HostRun {
  int code = -1;
  std::string out, watch;
};

// The host on a script and a macro in a private directory, standard input from a file.
HostRun host(const std::string& script, const std::string& macro, const std::string& input) {
  TempDir temp("evlprompt");
  const auto& d = temp.path;
  std::ofstream(d / "m.qex") << macro;
  std::ofstream(d / "s.qxh") << script;
  std::ofstream(d / "in.txt") << input;
  const std::string cmd = "cd '" + d.string() + "' && '" + std::string(MORVANE_BIN_DIR) +
                          "/qexhost' s.qxh < in.txt > out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  HostRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(d / "out.txt");
  r.watch = slurp(d / "w.wat");
  return r;
}

const char* const kStart = "qexini\nfunctions\nrun m\nseverity error ignore\n";

TEST(QexPrompts, KeyAndHiddenAnswerFromAPipe) {
  HostRun r = host(std::string("record w.wat\n") + kStart + "read\n",
               "[GETCHAR 'Key']\n[RESPONSE 'pw' -NOECHO]\n[GETCHAR 'Again' d]\n[RESPONSE 'Name' -NOECHO]\n",
               "ksecret\n\n\n");
  EXPECT_EQ(r.code, 0) << r.out;
  // The key is echoed (the pipe shows none of its own); the command receives both answers.
  EXPECT_NE(r.out.find("k\n> k\n> secret\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("> d\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("> ' '\n"), std::string::npos) << r.out;
  EXPECT_NE(r.watch.find("|>> k <<|\n|>> ###### <<|\n|>><<|\n|>><<|\n"), std::string::npos) << r.watch;
  EXPECT_EQ(r.watch.find("secret"), std::string::npos) << r.watch;
}

TEST(QexPrompts, HiddenAnswerIsMaskedWhereverTheLineIsShown) {
  const std::string macro = "login [RESPONSE 'pw' -NOECHO] now\nshown [RESPONSE 'Name']\n";
  const std::string input = "it's me\nann\n";
  // The echo.
  HostRun r = host(std::string(kStart) + "echomode on\nread\n", macro, input);
  EXPECT_NE(r.out.find(") login ########## now\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(") shown ann\n"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, "it's me"), 0u) << r.out;
  EXPECT_NE(r.out.find("> login 'it''s me' now\n"), std::string::npos) << r.out;
  // The &TEST display shows the line instead of running it. (The terminal's end of input would
  // be shown as "QUIT" again and again: a prompt at the end of the macro ends the run.)
  r = host(std::string(kStart) + "testmode on\nread\n", macro + "[GETCHAR 'End']\n", input);
  EXPECT_NE(r.out.find("login ########## now\n"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, "it's me") + count(r.out, "it''s me"), 0u) << r.out;
  // The watch file of the lines the command receives.
  r = host(std::string("record w.wat commands\n") + kStart + "read\n", macro, input);
  EXPECT_NE(r.watch.find("|>> ####### <<|\n"), std::string::npos) << r.watch;
  EXPECT_NE(r.watch.find("|> login ########## now <|\n"), std::string::npos) << r.watch;
  EXPECT_NE(r.watch.find("|> shown ann <|\n"), std::string::npos) << r.watch;
  EXPECT_EQ(count(r.watch, "it"), 0u) << r.watch;
  // The trace.
  r = host(std::string(kStart) + "trace gen 1\nread\n", "[RESPONSE 'pw' -NOECHO]\n", "topsecret\n");
  EXPECT_NE(r.out.find("Resultant line: #########"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, "topsecret"), 1u) << r.out;  // only the line the command receives
  // An answer changed by a function around it masks its whole line.
  r = host(std::string(kStart) + "echomode on\nread\n", "x [UPCASE [RESPONSE 'pw' -NOECHO]]\n", "abc\n");
  EXPECT_NE(r.out.find(") #####\n"), std::string::npos) << r.out;
  EXPECT_EQ(count(r.out, "ABC"), 1u) << r.out;
}

TEST(QexPrompts, EndOfInputEndsTheCommandWithAnError) {
  for (const char* call : {"[RESPONSE 'pw' -NOECHO]", "[RESPONSE 'Name' dflt]", "[GETCHAR 'Key']", "[QUERY 'Go on']"}) {
    HostRun r = host(std::string(kStart) + "read\n", std::string(call) + "\nnever\n", "");
    const std::string name = std::string(call).substr(0, std::string(call).find(' ')) + "]";
    EXPECT_NE(r.out.find("End of input while " + name + " waited for an answer\n"), std::string::npos)
        << call << "\n" << r.out;
    EXPECT_NE(r.out.find("completion: ERROR"), std::string::npos) << call << "\n" << r.out;
    EXPECT_EQ(r.out.find("> never"), std::string::npos) << call << "\n" << r.out;
    EXPECT_NE(r.code, 0) << call;
  }
}

// The host under a pseudo-terminal: its output read as it comes, keys typed when a text has
// shown. Every wait is bounded.
class Terminal {
 public:
  explicit Terminal(const std::string& dir) {
    pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      const std::string host = std::string(MORVANE_BIN_DIR) + "/qexhost";
      ::execl(host.c_str(), host.c_str(), "s.qxh", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }
  bool started() const { return pid_ > 0 && fd_ >= 0; }
  // Reads until the output holds the text (true) or 20 seconds have passed or it ended.
  bool wait_for(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out_.find(text, seen_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p {fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, static_cast<size_t>(n));
    }
    seen_ = out_.find(text, seen_) + text.size();
    return true;
  }
  void type(const std::string& keys) { ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  const std::string& output() const { return out_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
  size_t seen_ = 0;
};

TEST(QexPrompts, OneKeyAndHiddenLineUnderAPseudoTerminal) {
  TempDir temp("evlpty");
  const auto& d = temp.path;
  std::ofstream(d / "m.qex") << "[GETCHAR 'Key']\n[RESPONSE 'pw' -NOECHO]\n[RESPONSE 'Name']\n";
  std::ofstream(d / "s.qxh") << std::string("record w.wat\n") + kStart + "read 3\n";
  Terminal t(d.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.wait_for("Key: ")) << t.output();
  // One key, without Enter: the next prompt comes.
  t.type("k");
  ASSERT_TRUE(t.wait_for("> k")) << t.output();
  ASSERT_TRUE(t.wait_for("pw: ")) << t.output();
  t.type("hush\r");
  ASSERT_TRUE(t.wait_for("> hush")) << t.output();
  ASSERT_TRUE(t.wait_for("Name: ")) << t.output();
  t.type("ann\r");
  ASSERT_TRUE(t.wait_for("> ann")) << t.output();
  ASSERT_TRUE(t.wait_for("completion: AOK")) << t.output();
  const std::string& out = t.output();
  // The terminal echoed neither the key nor the hidden line: the key shows once as the
  // function's own echo and once in the line, the hidden answer only in the line; the
  // answer read with echo shows as typed and in the line.
  EXPECT_EQ(count(out, "k"), 2u) << out;
  EXPECT_EQ(count(out, "hush"), 1u) << out;
  EXPECT_EQ(count(out, "ann"), 2u) << out;
  const std::string watch = slurp(d / "w.wat");
  EXPECT_NE(watch.find("|>> k <<|\n|>> #### <<|\n|>> ann <<|\n"), std::string::npos) << watch;
}

}  // namespace
