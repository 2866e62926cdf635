// Fuzz target: zemexec's command lines: the word splitter, the check of a line against the
// command table, and the argument stream it writes, read back with the argument readers in
// the command's record order: every value must come back as the shell checked it.
// Input: command lines, one a line.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "argsys/argsys.h"
#include "fuzz/harness.h"
#include "mobase/base.h"
#include "mobase/stream.h"
#include "zemexec/runner.h"
#include "zemexec/table.h"
#include "zemexec/words.h"

namespace {

using zemexec::ArgKind;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The field width of each stream record of a command, in stream order (0 for a number).
std::vector<int32_t> widths(const zemexec::CommandSpec& c) {
  std::vector<int32_t> w;
  for (int i : c.stream_order) w.push_back(c.args[static_cast<size_t>(i)].kind == ArgKind::Text ? c.args[static_cast<size_t>(i)].width : 0);
  return w;
}

// Reads the stream back as the command does and compares each value with the checked one.
void read_back(const zemexec::Invocation& inv) {
  const zemexec::CommandSpec& c = *inv.command;
  ARGRCV();
  if (c.gridding) {
    int32_t mode = 0;
    ARGRIN(mode);
    check(mode == 3);
    ARGRRE();
  }
  const std::vector<int32_t> w = widths(c);
  check(w.size() == inv.values.size());
  for (size_t k = 0; k < inv.values.size(); ++k) {
    const zemexec::Value& v = inv.values[k];
    switch (v.kind) {
      case ArgKind::Text: {
        std::string field(static_cast<size_t>(w[k]), '\0');
        ARGRCH(Fstr(field.data(), w[k]));
        // The text as checked (it fits the field), blank-padded.
        check(v.text.size() <= field.size());
        std::string want = v.text;
        want.resize(field.size(), ' ');
        check(field == want);
        break;
      }
      case ArgKind::Double: {
        double d = 0;
        ARGRDB(d);
        check(std::memcmp(&d, &v.d, sizeof d) == 0);
        break;
      }
      case ArgKind::Int:
      case ArgKind::Choice: {
        int32_t i = 0;
        ARGRIN(i);
        check(i == v.i);
        break;
      }
    }
  }
  if (c.grid_settings) ARGRGR();
  ARGEND();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  static std::string base;
  if (base.empty()) {
    base = fuzz::scratch() + "/zem1";
    static std::string program = "fuzz_shell";
    static char* argv[] = {program.data(), base.data(), nullptr};
    BASEARGS(2, argv);
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  while (!text.empty() && lines++ < 16) {
    size_t nl = text.find('\n');
    std::string line(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    std::vector<zemexec::Word> words;
    std::string error;
    if (!zemexec::split_words(line, words, error) || words.empty()) continue;
    const zemexec::CommandSpec* c = zemexec::find_command(words[0].text);
    if (!c) continue;
    zemexec::Invocation inv;
    if (!zemexec::check_arguments(*c, words, inv, error)) {
      check(!error.empty());
      continue;
    }
    check(inv.command == c);
    check(zemexec::write_argument_stream(inv, base + ".arg"));
    int32_t kind = fuzz::guarded([&] { read_back(inv); });
    // A stream the shell wrote is always read whole.
    check(kind == 0);
    SCLOSE();
  }
  return 0;
}
