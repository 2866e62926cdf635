// Fuzz target: the function evaluator (EVLLIN) on lines the user wrote: the delimiter marking,
// the parse, the calls of the evaluator's own bodies, nested evaluations down to the last
// level, the quoted strings hidden and put back as the line engine does.
// Input: a control byte, then (when its bit 2 is set) the delimiters, then the line.
//   bits 0-1  the code-page class: 0, 12, 11, 13
//   bit 2     delimiters from the input: a length byte (0-15) and the open text, a length
//             byte and the close text (equal texts fall back to "[" and "]")
//   bits 3-4  the line's capacity: 1024, the line's length, its length + 8, 64
//   bit 5     quoted strings are hidden first, as the line engine hands a line over
// The library's bodies that prompt, write, delete or run programs are taken away ([QUERY],
// [RESPONSE], [GETCHAR], [OPEN], [WRITE], [MENU], [DELETE], [TASK], [COPY], [RENAME]); the
// others run as they are.
// [VARIABLE text] evaluates its unquoted argument as a line of its own, one level deeper;
// [VALUE n] evaluates "[VALUE n-1]" (in the current delimiters) down to 0, so that a short
// line reaches the last of the 20 levels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "mobase/mes.h"
#include "mobase/text.h"
#include "qex/core.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

constexpr size_t kMaxLine = 2048;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

int32_t strings_in_use() {
  const qex::StringPool& p = qex::string_pool;
  int32_t n = 0;
  for (int32_t i = 1; i < static_cast<int32_t>(p.entries.size()); ++i) n += p.in_use(i) ? 1 : 0;
  return n;
}

void nested_body(const int32_t&, qex::ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const int32_t n = qex::evl_UnquoteArg(a.argv[0]);
  std::vector<char> line(1024, ' ');
  Fstr field(line.data(), 1024);
  field.set(std::string_view(a.argv[0], static_cast<size_t>(n)));
  int32_t inner = std::min(n, 1024), st = 0;
  const int32_t level = qex::evl_Level();
  qex::EVLLIN(st, field, inner);
  check(qex::evl_Level() == level);
  check(inner >= 0 && inner <= 1024);
  if (st != 0) {
    status = 98;
    return;
  }
  length = std::min(inner, length);
  std::memcpy(result, line.data(), static_cast<size_t>(length));
  status = 0;
}

void deep_body(const int32_t&, qex::ArgVector& a, char* result, int32_t& length, int32_t& status) {
  int32_t depth = 0;
  if (!qex::evl_ReadInt(a.argv[0], depth) || depth > 40) {
    status = 1;
    return;
  }
  std::string text = "0";
  if (depth > 0) {
    const qex::FunctionDelimiters& d = qex::evl_Delimiters();
    std::string inner = std::string(d.first()) + "VALUE " + std::to_string(depth - 1) + std::string(d.second());
    std::vector<char> line(256, ' ');
    Fstr field(line.data(), 256);
    field.set(inner);
    int32_t n = static_cast<int32_t>(inner.size()), st = 0;
    qex::EVLLIN(st, field, n);
    text = st == 0 ? std::to_string(depth) + ":" + std::string(line.data(), static_cast<size_t>(n)) : "failed";
  }
  length = std::min(static_cast<int32_t>(text.size()), length);
  std::memcpy(result, text.data(), static_cast<size_t>(length));
  status = 0;
}

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::start();
  qex::strini();
  qex::SYMINI();
  FUNBD();
  qex::evl_register();
  for (int32_t code : {18, 19, 23, 24, 26, 34, 56, 63, 76, 78}) qex::set_function_body(code, nullptr);
  qex::set_function_body(31, nested_body);
  qex::set_function_body(30, deep_body);
  int32_t one = 1, zero = 0;
  qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start();
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const int32_t kClasses[4] = {0, 12, 11, 13};
  ceucset(kClasses[control & 3]);
  std::string open = "[", close = "]";
  if (control & 4) {
    auto take = [&rest]() {
      if (rest.empty()) return std::string();
      size_t n = std::min<size_t>(static_cast<uint8_t>(rest[0]) % 16, rest.size() - 1);
      std::string t(rest.substr(1, n));
      rest.remove_prefix(1 + n);
      return t;
    };
    open = take();
    close = take();
    if (open == close) open = "[", close = "]";
  }
  qex::evl_SetDelimiters(Fstr(open), Fstr(close), static_cast<int32_t>(open.size()), static_cast<int32_t>(close.size()));
  std::string text(rest.substr(0, kMaxLine));
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t capacity = 1024;
  switch ((control >> 3) & 3) {
    case 1: capacity = std::max(n, 1); break;
    case 2: capacity = n + 8; break;
    case 3: capacity = 64; break;
  }
  const int32_t before = strings_in_use();
  std::vector<char> buf(static_cast<size_t>(capacity), ' ');
  Fstr line(buf.data(), capacity);
  line.set(text);
  int32_t length = std::min(n, capacity), st = 0;
  fuzz::guarded([&] {
    if (control & 32) qex::QEXCRV(line, length, 1, st);
    int32_t status = -9;
    qex::EVLLIN(status, line, length);
    check(status == 0 || status == -1 || status == 2);
    check(length >= 0 && length <= capacity);
    check(status == 0 || length == 0);
    for (int32_t i = length; i < capacity; ++i) check(buf[static_cast<size_t>(i)] == ' ');
    check(qex::evl_Level() == -1);
    // What is left hidden goes back, and every string of the line is released. (A restoring
    // that fails, for want of room or for text that looks like a symbol, is the line
    // engine's affair; so are delimiters made of the characters of the symbols.)
    if (status == 0) qex::QEXRRV(line, length, 1, st);
    const bool plain = text.find("$$$") == std::string::npos && (open + close).find_first_of("$0123456789") == std::string::npos;
    if ((status == 2 || (status == 0 && st == 0)) && plain) check(strings_in_use() == before);
  });
  ceucset(0);
  return 0;
}
