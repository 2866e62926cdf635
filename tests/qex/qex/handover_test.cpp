// The hand-over of the interpreter state: the whole environment sent and received again
// word for word, the modified words, the terminal push, streams cut inside each part, and the
// macro file and user files continued where they stopped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "entry_fixture.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/kfile.h"
#include "qex/srcsys.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/userfile.h"
#include "stream_util.h"

namespace {

using qextest::captured;
using qextest::EntryTest;
using qextest::next_line;
using qextest::received;
using qextest::sent;
using qextest::to_stderr;
using Words = std::vector<int32_t>;

// Fixed places of the parts at the front of a stream written with force (the two interim
// inter-application parts are one word each).
constexpr size_t kTracePart = 2, kPopWord = 12, kQexPart = 13;
constexpr size_t kUserPart = kQexPart + 1 + qex::kSettingsWords + qex::kTextWords + qex::kPointWords + qex::kFaultWords;
constexpr size_t kTimerPart = kUserPart + 1 + qex::kUserTableWords + qex::kUserNameWords;
constexpr size_t kSymbolPart = kTimerPart + qex::kTimerWords;
// Sizes of the fixed parts at its end.
constexpr size_t kEndPush = 2, kEndSmg = 1 + 32 + 4 * 4, kEndRpp = 82,
                 kEndRpt = qex::kRptCoverWords + qex::kRptGridWords + qex::kRptTinWords;

Words send(int32_t force) {
  return sent("send", [&] { qex::QEXSND(force); });
}

void receive(const Words& w) {
  received("recv", w, [] { qex::QEXRCV(); });
}

std::string value_of(const char* name) {
  char buf[256];
  int32_t n = 0, found = 0;
  qex::SYMVAL(Fstr(name), Fstr(buf, sizeof buf), n, found);
  return found ? std::string(buf, static_cast<size_t>(std::max(n, 0))) : std::string("<none>");
}

class HandOverTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    qex::core().env = qex::HandOver{};
    // The clocks of the timer would move between two sends.
    qex::core().env.timer_off = 1;
  }
  void TearDown() override {
    Ftext<8> r;
    int32_t n = 8, st = 0;
    qex::QEXUCL(Fstr("-ALL"), r, n, st);
    EntryTest::TearDown();
  }
  // A macro level reading `lines` lines "line <i>", of which `read` are read already.
  void reading_macro(int32_t lines, int32_t read) {
    std::string text;
    for (int32_t i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
    write("shell.qex", text);
    int32_t st = 0;
    qex::QEXFIL(Fstr(full("shell.qex")), Fstr(""), st);
    ASSERT_EQ(st, 0);
    for (int32_t i = 1; i <= read; ++i) ASSERT_EQ(next_line().line, "line " + std::to_string(i));
  }
  void open_user_file(int32_t records, int32_t read) {
    std::string text;
    for (int32_t i = 1; i <= records; ++i) text += "record " + std::to_string(i) + "\n";
    write("data.txt", text);
    Ftext<8> r;
    int32_t n = 8, st = 0;
    qex::QEXUOP(Fstr(full("data.txt")), 1, r, n, st);
    ASSERT_EQ(st, 0);
    for (int32_t i = 0; i < read; ++i) ASSERT_EQ(user_read().substr(0, 7), "record ");
  }
  // A macro of the given lines becomes the current level; its first line is read.
  void macro_read_once(const std::string& text, const std::string& first) {
    write("shell.qex", text);
    int32_t st = 0;
    qex::QEXFIL(Fstr(full("shell.qex")), Fstr(""), st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(next_line().line, first);
  }
  std::string user_read() {
    Ftext<64> r;
    int32_t n = 64, st = 0;
    qex::QEXURD(Fstr("1"), r, n, st);
    return st == 0 ? std::string(r.c, static_cast<size_t>(n)) : "status " + std::to_string(st);
  }
};

TEST_F(HandOverTest, SendReceiveSendIsWordForWord) {
  reading_macro(8, 3);
  // The macro's own scope.
  qex::SYMSET(Fstr(".g"), Fstr("global value"), 12);
  qex::SYMSET(Fstr("l"), Fstr("local value"), 11);
  open_user_file(10, 5);
  Words first = send(1);
  ASSERT_GT(first.size(), kSymbolPart);
  EXPECT_EQ(qex::core().uf.channel[0], 0) << "user-file channels are closed before the state leaves";
  EXPECT_EQ(qex::core().src.fillun, -1) << "the macro file is closed before the state leaves";

  receive(first);
  EXPECT_EQ(value_of(".g"), "global value");
  EXPECT_EQ(value_of("l"), "local value");
  Words second = send(1);
  EXPECT_EQ(first, second);

  // The receiver goes on where the sender stopped.
  receive(second);
  EXPECT_EQ(next_line().line, "line 4");
  EXPECT_EQ(user_read(), "record 6");
}

// force x settings modified x source modified -> the modified words of QEX, USER-FILE and
// SOURCE, and what follows each.
TEST_F(HandOverTest, ModifiedWords) {
  struct Case {
    int32_t force, settings, source;
    int32_t qex_word, user_word, source_word;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0},
      {0, 1, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 1}, {0, 1, 1, 1, 1, 1},
  };
  Words full_stream = send(1);
  const size_t symbols_and_strings = [&] {
    // Measured from a whole stream: everything between the TIMER part and SOURCE.
    Words sym = sent("sym", [] { qex::SYMSND(1); });
    Words str = sent("str", [] { qex::strsnd(); });
    return sym.size() + str.size();
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "force " << c.force << " settings " << c.settings << " source " << c.source);
    qex::QEXINI();
    qex::core().env.timer_off = 1;
    qex::core().eng.settings_changed = c.settings;
    qex::core().src.changed = c.source;
    Words w = send(c.force);
    size_t at = kQexPart;
    ASSERT_GT(w.size(), at);
    EXPECT_EQ(w[at], c.qex_word);
    at += 1 + (c.qex_word ? qex::kSettingsWords + qex::kTextWords + qex::kPointWords + qex::kFaultWords : 0);
    EXPECT_EQ(w[at], c.user_word);
    at += 1 + (c.user_word ? qex::kUserTableWords + qex::kUserNameWords : 0);
    at += qex::kTimerWords + symbols_and_strings;
    ASSERT_GT(w.size(), at);
    EXPECT_EQ(w[at], c.source_word);
    // Without its blocks the SOURCE part is the single word, and no THREAD part follows.
    size_t missing = (c.qex_word ? 0 : qex::kSettingsWords + qex::kTextWords + qex::kPointWords + qex::kFaultWords) +
                     (c.user_word ? 0 : qex::kUserTableWords + qex::kUserNameWords);
    if (c.source_word) {
      EXPECT_EQ(w.size() + missing, full_stream.size());
    } else {
      EXPECT_LT(w.size() + missing, full_stream.size() - qex::kSourceWords - qex::kSourceTextWords);
    }
  }
}

TEST_F(HandOverTest, UnmodifiedPartsLeaveTheReceiverAsItWas) {
  qex::SYMSET(Fstr(".g"), Fstr("before"), 6);
  reading_macro(5, 1);
  qex::core().eng.settings_changed = 0;
  qex::core().src.changed = 0;
  Words w = sent("plain", [] { qex::QEXSND(0); });
  // The sender released its interpreter; the receiver starts from its own state.
  qex::QEXINI();
  qex::core().env.timer_off = 1;
  qex::core().ent.prompt.f().set("Receiver's prompt");
  receive(w);
  EXPECT_EQ(qex::core().ent.prompt.str(), "Receiver's prompt");
  EXPECT_EQ(value_of(".g"), "before") << "symbols travel every time";
}

TEST_F(HandOverTest, StreamCutInsideEachPart) {
  qex::SYMSET(Fstr(".g"), Fstr("x"), 1);
  reading_macro(4, 1);
  Words w = send(1);
  Words sym = sent("sym", [] { qex::SYMSND(1); });
  const size_t n = w.size();
  // The value stack's channel: n records of 2 words after its count and length.
  const size_t stack_end = n - kEndPush - kEndSmg - kEndRpp - kEndRpt;
  size_t records = 0;
  while (!(w[stack_end - 2 * records - 1] == 2 && w[stack_end - 2 * records - 2] == static_cast<int32_t>(records)))
    ASSERT_LT(++records, 1000u);
  const size_t stack_part = stack_end - 2 * records - 2 - 65536 - 1;
  Words thr = sent("thr", [] { qex::THRSND(); });
  const size_t source_part = stack_part - thr.size() - qex::kSourceTextWords - qex::kSourceWords - 1;
  struct Cut {
    size_t at;  // words kept
    const char* message;
  };
  const Cut cuts[] = {
      {0, "Cannot read argument \\(ARGRIN\\)"},
      {kTracePart + 5, "End of SFILE \\(QEXRCV\\)"},
      {kPopWord, "End of SFILE \\(QEXRCV\\)"},
      {kQexPart, "End of SFILE \\(QEXRC1\\)"},
      {kQexPart + 100, "End of SFILE \\(QEXRC1\\)"},
      {kUserPart + 30, "End of SFILE \\(QEXRC2\\)"},
      {kTimerPart + 3, "End of SFILE \\(QEXRC3\\)"},
      {kSymbolPart + 1, "Cannot read from symbol environment file"},
      {kSymbolPart + sym.size() + 1, "Cannot read from string environment file"},
      {source_part + 10, "End of SFILE \\(SRCRCV\\)"},
      {stack_part - 3, "End of SFILE \\(THRRCV\\)"},
      {stack_part + 500, "End of SFILE \\(STKRCV\\)"},
      {stack_end - 1, "End of SFILE \\(MEMRCV\\)"},
      {stack_end + 10, "End-of-file while re-establishing RPTCOV environment"},
      {stack_end + qex::kRptCoverWords + 1, "End-of-file while re-establishing RPTGRD environment"},
      {stack_end + kEndRpt - 1, "End-of-file while re-establishing RPTTIN environment"},
      {n - kEndPush - kEndSmg - 5, "End of SFILE \\(RPPRCV\\)"},
      {n - kEndPush - kEndSmg + 3, "End-of-file while re-establishing SMGSYS environment"},
      {n - kEndPush - 3, "End of SFILE \\(MEMRCV\\)"},
      {n - kEndPush - 1, "End of SFILE \\(BITRCV\\)"},
      {n - 1, "End of SFILE \\(QEXRCV\\)"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.message);
    ASSERT_LT(c.at, n);
    Words cut(w.begin(), w.begin() + static_cast<long>(c.at));
    EXPECT_EXIT((to_stderr(), receive(cut)), testing::ExitedWithCode(1), c.message);
  }
  // The whole stream is received.
  receive(w);
  EXPECT_EQ(next_line().line, "line 2");
}

// Where the STACK part begins in a stream written with force, and the SOURCE part before it.
struct Places {
  size_t source = 0, stack = 0;
};
Places places(const Words& w) {
  const size_t stack_end = w.size() - kEndPush - kEndSmg - kEndRpp - kEndRpt;
  size_t records = 0;
  while (!(w[stack_end - 2 * records - 1] == 2 && w[stack_end - 2 * records - 2] == static_cast<int32_t>(records)))
    ++records;
  Places p;
  p.stack = stack_end - 2 * records - 2 - 65536 - 1;
  Words thr = sent("thr", [] { qex::THRSND(); });
  p.source = p.stack - thr.size() - qex::kSourceTextWords - qex::kSourceWords - 1;
  return p;
}

int32_t strings_holding(std::string_view text) {
  int32_t n = 0;
  for (int32_t h = 1; h < static_cast<int32_t>(qex::core().pool.entries.size()); ++h)
    n += qex::core().pool.in_use(h) && qex::strview(h) == text ? 1 : 0;
  return n;
}

// A program that takes the next pieces of the sender's ";"-separated line (as a command takes
// its answers from the rest of the shell's line) sends the SOURCE part back, although it read
// no line of a file; the sender then reads on at the piece after them. A quoted string of a
// piece reaches each side with its quotes, and none is left over in the pool.
TEST_F(HandOverTest, PiecesTakenByTheReceiverTravelBack) {
  macro_read_once("cmd 'one';a 'two';b 'it''s';c\nafter\n", "cmd 'one'");
  Words shell = send(1);

  // The receiver: another process, which takes two pieces and sends its state back.
  const std::string back_file = qextest::temp_name("back");
  const pid_t pid = ::fork();
  if (pid == 0) {
    qex::QEXRLS(0);
    qex::QEXINI();
    receive(shell);
    const bool ok = next_line().line == "a 'two'" && next_line().line == "b 'it''s'";
    qextest::write_words(back_file, sent("back", [] { qex::QEXSND(0); }));
    std::_Exit(ok ? 0 : 1);
  }
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << "the receiver read the pieces with their quotes";
  const Words back = qextest::read_words(back_file);
  std::remove(back_file.c_str());
  // Without it, the SOURCE part would be the single word 0 just before the STACK part.
  const Places at = places(back);
  ASSERT_GT(at.stack, 1u);
  EXPECT_NE(back[at.stack - 1], 0) << "the SOURCE part travels back";
  EXPECT_EQ(back[at.source], 1) << "the SOURCE part travels back";

  // The sender, as it was when it sent, takes what came back.
  receive(back);
  EXPECT_EQ(next_line().line, "c");
  EXPECT_EQ(next_line().line, "after");
  for (const char* q : {"'one'", "'two'", "'it''s'"}) EXPECT_EQ(strings_holding(q), 0) << q;
}

// A stack word that names a freed cell of the pool received: "End of SFILE" instead of pieces
// of a line read from freed cells, whether the word came in the SOURCE part or was kept.
TEST_F(HandOverTest, StackWordsNamingFreedCellsAreFatal) {
  macro_read_once("cmd;a;b\n", "cmd");
  Words before = send(1);
  ASSERT_EQ(next_line().line, "a");
  ASSERT_EQ(next_line().line, "b");
  Words after = send(1);
  const Places at = places(after);
  ASSERT_EQ(after[at.source], 1);
  // The pool in which the pieces' cells are free, without its SOURCE part: the receiver keeps
  // the stack words it holds.
  Words kept(after.begin(), after.begin() + static_cast<long>(at.source));
  kept.push_back(0);
  kept.insert(kept.end(), after.begin() + static_cast<long>(at.stack), after.end());
  EXPECT_EXIT((to_stderr(), receive(before), receive(kept)), testing::ExitedWithCode(1), "End of SFILE \\(STKRCV\\)");
  // A SOURCE part whose split-line stack names the first free cell of its own pool.
  Words named = after;
  const size_t blstk = at.source + 1 + 36;  // the 37th word of the source block
  ASSERT_EQ(named[blstk], 0);
  ASSERT_NE(named[at.stack], 0);
  named[blstk] = named[at.stack];
  EXPECT_EXIT((to_stderr(), receive(named)), testing::ExitedWithCode(1), "End of SFILE \\(SRCRCV\\)");
  receive(after);
  EXPECT_EQ(qex::core().src.blstk, 0);
}

TEST_F(HandOverTest, ReceivedValuesOutsideTheirRangeAreRefused) {
  reading_macro(3, 1);
  Words w = send(1);
  struct Bad {
    size_t at;
    int32_t value;
    const char* message;
  };
  const Bad bads[] = {
      {kPopWord, 2, "End of SFILE \\(QEXRCV\\)"},
      {kQexPart, 7, "End of SFILE \\(QEXRC1\\)"},
      {kUserPart, -1, "End of SFILE \\(QEXRC2\\)"},
      {kUserPart + 1, 9, "End of SFILE \\(QEXRC2\\)"},                     // an access code
      {kUserPart + 1 + qex::kUserUnits, 3, "End of SFILE \\(QEXRC2\\)"},   // a channel that travelled
      {kTimerPart + 8, 5, "End of SFILE \\(QEXRC3\\)"},                    // the timer-off word
      {w.size() - 1, 0, "End of SFILE \\(QEXRCV\\)"},                      // a saved depth below 1
      {w.size() - kEndPush - kEndSmg, 3, "Invalid DCLASS 3"},
  };
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.message);
    Words bad = w;
    bad[b.at] = b.value;
    EXPECT_EXIT((to_stderr(), receive(bad)), testing::ExitedWithCode(1), b.message);
  }
}

// The macro file changes between the send and the receipt.
TEST_F(HandOverTest, RepositioningTheMacroFile) {
  struct Case {
    const char* name;
    bool caching;
    int32_t lines_after;  // lines the file holds at the receipt
    const char* next;     // the next line read, "" for the terminal
    const char* message;  // part of what is shown
  };
  const Case cases[] = {
      {"cached, unchanged", true, 6, "line 4", ""},
      {"plain, unchanged", false, 6, "line 4", ""},
      {"cached, cut to the position", true, 3, "", ""},
      {"cached, shorter", true, 2, "", "End of file while repositioning QEX file "},
      {"plain, shorter", false, 1, "", "End of file while repositioning QEX file "},
      {"plain, removed", false, -1, "", "Unable to reopen QEX file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qex::QEXINI();
    qex::core().env.timer_off = 1;
    qex::core().kf.caching_off = c.caching ? 0 : 1;
    reading_macro(6, 3);
    Words w = send(1);
    std::string text;
    for (int32_t i = 1; i <= c.lines_after; ++i) text += "line " + std::to_string(i) + "\n";
    if (c.lines_after < 0) {
      std::remove(full("shell.qex").c_str());
    } else {
      write("shell.qex", text);
    }
    // The cache must not answer for the changed file.
    KFILBD();
    feed("typed\n");
    std::string shown = captured([&] { receive(w); });
    if (*c.message) {
      EXPECT_NE(shown.find(c.message + full("shell.qex")), std::string::npos) << shown;
      EXPECT_NE(shown.find("Resetting QEX input source to &TTY"), std::string::npos) << shown;
      EXPECT_EQ(qex::core().src.filtyp, qex::kSrcTerminal);
    } else {
      EXPECT_EQ(shown.find("repositioning"), std::string::npos) << shown;
    }
    std::string line;
    captured([&] { line = next_line().line; });
    EXPECT_EQ(line, *c.next ? std::string(c.next) : std::string("typed"));
  }
}

TEST_F(HandOverTest, TimerContinuesAcrossTheHandOver) {
  qex::core().env.timer_off = 0;
  qex::core().ent.stamp_cpu = -1000.0;  // 1000 s of CPU time used before this process
  Words w = send(1);
  double amount = 0;
  std::memcpy(&amount, &w[kTimerPart + 4], sizeof amount);
  EXPECT_GE(amount, 1000.0);
  receive(w);
  EXPECT_LE(qex::core().ent.stamp_cpu, -1000.0 + 1.0);
}

// The terminal level pushed while the sender reads a menu, and the pop request that tells the
// other end to take it off again.
TEST_F(HandOverTest, TerminalPushHandshake) {
  struct Case {
    const char* name;
    int32_t force, menu, sender_push, threads;
    int32_t pop_word, own_push, saved_depth;  // as sent
    int32_t depth_after;                      // of the sender, after the send
  };
  const Case cases[] = {
      {"shell at a menu", 1, 1, 0, 1, 0, 1, 2, 3},
      {"shell at a menu, received push", 1, 1, 1, 1, 0, 1, 2, 3},
      {"shell not at a menu, received push", 1, 0, 1, 1, 1, 0, 1, 2},
      {"command at the menu it pushed", 0, 1, 0, 1, 0, 0, 1, 1},
      {"more than one thread", 1, 1, 0, 2, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh interpreter for each case.
    TearDown();
    SetUp();
    qex::core().env.sender_push = c.sender_push;
    reading_macro(4, 1);
    qex::core().src.qmenu = c.menu;
    qex::core().thr.next_uid = c.threads + 1;
    Words w = send(c.force);
    ASSERT_GT(w.size(), kSymbolPart);
    EXPECT_EQ(w[kPopWord], c.pop_word);
    EXPECT_EQ(w[w.size() - 2], c.own_push);
    EXPECT_EQ(w[w.size() - 1], c.saved_depth);
    if (!c.force) continue;  // the interpreter was released
    EXPECT_EQ(qex::core().src.depth, c.depth_after);
    // The state does not come back: the pushed level goes again and the macro reads on.
    qex::core().thr.next_uid = 2;
    qex::resume_after_send();
    EXPECT_EQ(qex::core().src.depth, 2);
    qex::core().src.qmenu = 0;
    EXPECT_EQ(next_line().line, "line 2");
  }
}

}  // namespace
