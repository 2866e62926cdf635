// The stores through the development host, in child processes: listings against golden text,
// a round trip of the symbols, strings and stack parts between two processes, and corrupt
// streams that must end the command "FATAL" with the part's message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "qex/envio.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "stream_util.h"

namespace {

namespace fs = std::filesystem;
using Words = std::vector<int32_t>;

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct HostRun {
  int code = -1;
  std::string out;
  std::string err;
};

// A private directory for one test's files, removed afterwards.
class HostDir {
 public:
  // mkdtemp replaces the X's in place, so it needs a writable, terminated copy of the template.
  HostDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexhost_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    dir_ = ::mkdtemp(t.data());
  }
  ~HostDir() { fs::remove_all(dir_); }
  const fs::path& path() const { return dir_; }

  // The child works inside the directory, so a name such as out1.env lands there and a later run
  // on the same HostDir can read it. The temporary ofstream ends with its statement, so the script
  // is written out before the child starts.
  HostRun run(const std::string& script) const {
    std::ofstream(dir_ / "script.qxh") << script;
    std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(MORVANE_BIN_DIR) +
                      "/qexhost' script.qxh > stdout.txt 2> stderr.txt";
    int status = std::system(cmd.c_str());
    HostRun r;
    // This is the shell's status, which passes on the exit code of the host, or of cd if that
    // failed; -1 means the shell itself did not exit normally.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir_ / "stdout.txt");
    r.err = slurp(dir_ / "stderr.txt");
    return r;
  }

 private:
  fs::path dir_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines between "-- state" and "-- end" of a run's output.
std::vector<std::string> state_block(const std::string& out) {
  std::vector<std::string> all = lines(out), block;
  bool in = false;
  // Testing the end marker first and setting the flag last keeps both marker lines out of the
  // block.
  for (const std::string& l : all) {
    if (l == "-- end") break;
    if (in) block.push_back(l);
    if (l == "-- state") in = true;
  }
  return block;
}

TEST(QexHost, ListingsMatchTheGoldenText) {
  HostDir d;
  std::string src = std::string(MORVANE_SOURCE_DIR) + "/tests/qex/qex/";
  HostRun r = d.run(slurp(src + "listings.qxh"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, slurp(src + "listings.golden"));
}

TEST(QexHost, FatalInterpreterErrorsEndTheCommand) {
  struct Case {
    std::string script;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"list 5\necho not reached\n",
       {"QEX FATAL ERROR - invalid symbol type (SYMLST)", "QEX fatal error causing program termination"}},
      {"pop A 1\necho not reached\n", {"empty stack (STKPOP)"}},
  };
  for (const Case& c : cases) {
    HostDir d;
    HostRun r = d.run(c.script);
    EXPECT_EQ(r.code, 1) << c.script;
    // The output is compared whole, so an echo that still ran after the failing command would show
    // up as a difference.
    std::string want;
    for (const std::string& l : c.want) want += l + "\n";
    EXPECT_EQ(r.out, want + "completion: FATAL\n") << c.script;
  }
}

// Both processes run this same report, so their blocks can be compared; the two echo lines are the
// marks state_block looks for.
const char* kStateReport =
    "echo -- state\n"
    "pool\n"
    "counts\n"
    "stack A\n"
    "stack B\n"
    "stack C\n"
    "val .G7\n"
    "val B13\n"
    "val A13\n"
    "get 2 4\n"
    "echo -- end\n";

TEST(QexHost, RoundTripThroughAStreamFileIsByteIdentical) {
  HostDir d;
  // The strings fill the pool to 1999 of 2000; one more makes 2000 and the size goes to 3200, then
  // 1200 more make 3200 and it goes to 5120. The last 1500 and one string per variable, 120 + 3 *
  // 60, bring the use to 5000. Each "scope 0" starts a new scope, giving scopes 1 to 3 for the A,
  // B and C names.
  std::string writer =
      "fill strings 1999\npool\n"
      "fill strings 1\npool\n"
      "fill strings 1200\npool\n"
      "fill strings 1500\n"
      "fill vars 120 global\n"
      "scope 0\nfill vars 60 A\n"
      "scope 0\nfill vars 60 B\n"
      "scope 0\nfill vars 60 C\nscope -1\n"
      "pool\n"
      "release 500\n"
      "scope 2\n"
      "push A 25000\npush B 15000\npop A 1000\npush C 1000\n"
      "bits 1 5 64 65 1000\n" +
      std::string(kStateReport) + "send out1.env\n";
  HostRun w = d.run(writer);
  ASSERT_EQ(w.code, 0) << w.out << w.err;
  std::vector<std::string> out = lines(w.out);
  ASSERT_GE(out.size(), 4u);
  // Growth 2000 -> 3200 -> 5120, every handle kept.
  EXPECT_EQ(out[0], "pool size 2000 in use 1999");
  EXPECT_EQ(out[1], "pool size 3200 in use 2000");
  EXPECT_EQ(out[2], "pool size 5120 in use 3200");
  EXPECT_EQ(out[3], "pool size 5120 in use 5000");
  std::vector<std::string> sent = state_block(w.out);
  // "release 500" frees ten handles, 1, 501 and so on to 4501, hence 4990. A holds 25000 - 1000
  // cells. With scope 2 current, B13 is found and A13, a name of scope 1, is not. The number in a
  // value is 37 times that of its name: 7 gives 259 and 13 gives 481. "get 2 4" pads the text to
  // four characters but reports its own length, 2.
  const std::vector<std::string> want = {
      "pool size 5120 in use 4990",
      "scope 2 locals 60 globals 120 scopes 3",
      "stack A size 24000 top 72062 bottom 65",
      "stack B size 15000 top 45063 bottom 66",
      "stack C size 1000 top 3064 bottom 67",
      ".G7 = [hhhhhhh=259] found 1",
      "B13 = [=481] found 1",
      "A13 = [] found 0",
      "get 2 [s2  ] length 2",
  };
  EXPECT_EQ(sent, want);

  // A second process reads the file, reports the same state and writes the same bytes.
  HostRun r = d.run("recv out1.env\n" + std::string(kStateReport) +
                "send out2.env\n"
                "new\nnew\nnew\n"
                "scope 3\nval C60\ndel C*\ncounts\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(state_block(r.out), want);
  // The second file was sent before the new and del commands, so their changes do not reach it.
  std::string first = slurp(d.path() / "out1.env"), second = slurp(d.path() / "out2.env");
  // The stack part alone takes a head word and two words a cell, four bytes each, so a file
  // without it would be too short.
  EXPECT_GT(first.size(), 4u * (1 + 2 * qex::kStackCells));
  EXPECT_TRUE(first == second) << "the second file differs from the first";
  // The received free list runs upwards from the lowest free handle.
  std::vector<std::string> after = lines(r.out.substr(r.out.find("-- end\n") + 7));
  EXPECT_EQ(after, (std::vector<std::string>{"new 1", "new 501", "new 1001", "C60 = [iiiiiiii=2220] found 1",
                                             "del C* status 0", "scope 3 locals 0 globals 120 scopes 3",
                                             "completion: AOK"}));
}

// ---- corrupt streams -------------------------------------------------------------------------

enum class Part { symbols, strings, stack, channel, host, bits };

const char* message(Part p) {
  switch (p) {
    case Part::symbols: return "Cannot read from symbol environment file";
    case Part::strings: return "Cannot read from string environment file";
    case Part::stack: return "End of SFILE (STKRCV)";
    case Part::channel: return "End of SFILE (MEMRCV)";
    case Part::host: return "End of SFILE (host)";
    case Part::bits: return "End of SFILE (BITRCV)";
  }
  return "";
}

// A place in the stream: a cut there ends the stream inside `part`; each bad value written
// there must be refused with `refusal` (the part's message unless said).
struct Field {
  size_t at;
  Part part;
  std::string what;
  // Tried one at a time; when empty, only the cut is tested.
  std::vector<int32_t> bad;
  std::string refusal;
};

// Walks the words of a stream written by the host's "send" and names its fields.
std::vector<Field> walk(const Words& w) {
  // p is the next word to read. It must follow the writer's layout exactly, because counts and
  // lengths found on the way decide where later fields lie.
  std::vector<Field> f;
  size_t p = 0;
  auto field = [&](Part part, const std::string& what, std::vector<int32_t> bad = {},
                   std::string refusal = "") -> int32_t {
    f.push_back({p, part, what, std::move(bad), refusal.empty() ? message(part) : refusal});
    return w.at(p++);
  };
  // A counted string's words: a cut inside them ends the stream in the part too.
  auto skip_counted = [&](Part part, const std::string& what, int32_t length) {
    // A string of n characters takes n / 4 + 1 words: 3 characters take one word, 4 take two.
    // Cutting at p + 1 keeps the first word and drops the second, so it needs a length of 4 or
    // more.
    if (length >= 4) f.push_back({p + 1, part, what + " words", {}, message(part)});
    p += static_cast<size_t>(length / 4 + 1);
  };
  auto table = [&](const std::string& name) {
    int32_t n = field(Part::symbols, name + " count", {-1, INT_MAX});
    for (int32_t i = 0; i < n; ++i) {
      field(Part::symbols, name + " handle", {0, -5, qex::kPoolMax});
      int32_t l = field(Part::symbols, name + " name length", {-1, qex::kNameMax + 1, 1 << 28});
      skip_counted(Part::symbols, name + " name", l);
    }
  };
  int32_t counter = field(Part::symbols, "scope counter", {0, -1});
  field(Part::symbols, "current scope", {-1, counter, 1 << 30});
  table("global");
  int32_t scopes = field(Part::symbols, "scope count", {-1, INT_MAX});
  for (int32_t s = 0; s < scopes; ++s) {
    field(Part::symbols, "scope refs");
    field(Part::symbols, "scope number", {0, counter});
    table("scope");
  }
  int32_t size = field(Part::strings, "pool size", {-1, qex::kPoolMax + 1});
  // A count or index equal to the pool size is refused, in step with the pool growing as soon as
  // its use reaches its size.
  int32_t count = field(Part::strings, "string count", {-1, size, INT_MAX});
  for (int32_t i = 0; i < count; ++i) {
    field(Part::strings, "string index", {0, -1, size});
    int32_t l = field(Part::strings, "string length", {-1, qex::kStringMax + 1, 1 << 30});
    skip_counted(Part::strings, "string", l);
  }
  // The cells have a fixed extent, so the walk samples a few and jumps over the rest. Since
  // field() moves p, each place is computed from stack_at: cell n starts at stack_at + 1 + 2 * (n
  // - 1), so the second sample is cell 20001.
  size_t stack_at = p;
  field(Part::stack, "free head", {-1, qex::kStackCells + 1000});
  p = stack_at + 1;  // cell 1's link
  field(Part::stack, "cell link", {-1, qex::kStackCells + 1000});
  p = stack_at + 1 + 2 * 20000;
  field(Part::stack, "cell link", {qex::kStackCells + 1000});
  p = stack_at + 1 + 2 * qex::kStackCells;
  int32_t records = field(Part::channel, "record count", {-1, INT_MAX});
  // The length is stored once for all records and has its own refusal text; a cut here still gives
  // the channel's message.
  field(Part::channel, "record length", {3, 0}, "Inconsistent record length (MEMRCV)");
  for (int32_t r = 0; r < records; ++r) {
    // Links may reach the last record, at kStackCells + records; one more is refused, with the
    // stack part's message although the record lies in the channel part.
    field(Part::channel, "record link", {-2, qex::kStackCells + records + 1}, message(Part::stack));
    field(Part::channel, "record value");
  }
  int32_t stacks = field(Part::host, "host stack count", {27});
  for (int32_t s = 0; s < stacks; ++s) {
    field(Part::host, "host stack name", {'a'});
    field(Part::host, "host stack top", {-1, qex::kStackCells + records + 1});
  }
  // The bits are a list ended by -1. The loop records the terminator as a field too, so the stream
  // is also cut before it and has it overwritten; "bits 3 9" gives three fields.
  for (int32_t bit = 0; bit != -1;) bit = field(Part::bits, "bit", {0, qex::kBitMax + 1});
  EXPECT_EQ(p, w.size()) << "the walk covers the whole stream";
  return f;
}

TEST(QexHost, CorruptStreamsEndFatalWithThePartsMessage) {
  HostDir d;
  HostRun base = d.run(
      "set .g global value\n"
      "scope 0\nset loc1 value one\n"
      "scope 0\nset name5 v2\nscope -1\nscope 1\n"
      "fill strings 3\nrel 5\n"
      "push A 32770\npush B 1\n"
      "bits 3 9\n"
      "send base.env\n");
  ASSERT_EQ(base.code, 0) << base.out << base.err;
  Words w = qextest::read_words((d.path() / "base.env").string());
  std::vector<Field> fields = walk(w);
  ASSERT_GE(fields.size(), 40u) << "every part of the stream is walked";

  // The untouched stream is read without complaint.
  HostRun good = d.run("recv base.env\nstack A\ncounts\n");
  EXPECT_EQ(good.out, "stack A size 32770 top 98372 bottom 65\nscope 1 locals 1 globals 1 scopes 2\ncompletion: AOK\n");

  auto expect_fatal = [&](const Words& stream, const std::string& msg, const std::string& what) {
    qextest::write_words((d.path() / "bad.env").string(), stream);
    HostRun r = d.run("recv bad.env\necho received\n");
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_NE(r.out.find(msg + "\n"), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.out.find("completion: FATAL\n"), std::string::npos) << what << ": " << r.out;
    EXPECT_EQ(r.out.find("received"), std::string::npos) << what;
    // AddressSanitizer also exits with 1 by default, so the exit code alone would not tell its
    // report from an orderly refusal.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << ": " << r.err;
  };
  // A cut expects the message of the part being read, a bad value the field's own refusal; the two
  // differ for the record length and the record link.
  for (const Field& f : fields) {
    // Cut short just before the field.
    expect_fatal(Words(w.begin(), w.begin() + static_cast<long>(f.at)), message(f.part),
                 "cut at " + f.what + " (word " + std::to_string(f.at) + ")");
    for (int32_t bad : f.bad) {
      Words changed = w;
      changed[f.at] = bad;
      expect_fatal(changed, f.refusal, f.what + " = " + std::to_string(bad));
    }
  }
}

}  // namespace
