// Quoting: the quoting routine and its binding, [QUOTE], the list function [TOKEN] and the
// quote test [QUOTEEXISTS].
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "body.h"
#include "mobase/text.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/tok.h"

namespace qex {

// Puts text in quotes, edits and searches lists of elements, and tests how a text is quoted. The
// quoting routine doubles inner quotes and adds one at each end; if the room is short it cuts the
// text and sets -1, and with room for two characters or fewer it writes nothing and sets -2. The C
// binding and the quote body call it with their own buffers. The list function gathers its
// elements in one shared list that is emptied when the call ends. Text and output must not
// overlap, because the opening quote is written before the text is read.
void evl_Quote(Fstr text, const int32_t& text_length, Fstr out, int32_t& capacity_length, int32_t& status) {
  const int32_t n = std::clamp(text_length, 0, text.len());
  const int32_t quotes = strcnt(text.data(), n, '\'');
  const int32_t capacity = std::min(capacity_length, out.len());
  status = 0;
  if (capacity <= 2) {
    status = -2;
    capacity_length = 0;
    return;
  }
  int32_t used = n;
  // Every quote in the text is counted, even those behind the cut, so the shortened text fits
  // however they are spread. For a'b and room for 5, the full form needs 6; used becomes 2 and the
  // output is 'a''' with exactly 5 characters.
  if (n + quotes + 2 > capacity) {
    status = -1;
    used = std::max(capacity - quotes - 2, 0);
  }
  out.clear();
  char* w = out.data();
  *w++ = '\'';
  for (int32_t i = 0; i < used; ++i) {
    if (text[i] == '\'') *w++ = '\'';
    *w++ = text[i];
  }
  *w++ = '\'';
  capacity_length = static_cast<int32_t>(w - out.data());
}

// Here capacity includes the null byte, so one less is offered to evl_Quote. A null text is quoted
// as an empty one and gives two quotes. A result cut short is still terminated and returned with
// -1.
int32_t quostrC(const char* text, char* result, int32_t capacity) {
  if (!result || capacity <= 0) return -2;
  std::string_view t = text ? text : "";
  int32_t length = capacity - 1, status = 0;
  evl_Quote(Fstr(t), static_cast<int32_t>(t.size()), Fstr(result, capacity - 1), length, status);
  result[status == -2 ? 0 : length] = '\0';
  return status;
}

namespace {

void quote_body(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const std::string_view t = a.argv[0];
  int32_t n = length;
  evl_Quote(Fstr(t), static_cast<int32_t>(t.size()), Fstr(result, length), n, status);
  // On -1 the shortened quoted text stays in the result; on -2 the result is empty.
  length = status == -2 ? 0 : n;
  result[length] = '\0';
}

// One level of quotes off a copy of the text, for comparing elements.
std::string unquoted_copy(const char* text) {
  // evl_UnquoteArg works in place, so the copy protects the element, which may still be shown with
  // its quotes.
  std::string s(text);
  s.resize(static_cast<size_t>(evl_UnquoteArg(s.data())));
  return s;
}

enum class TokenOption { none, count, find, move, insert, del, replace, swap };

// The token list of one [TOKEN] call: the elements (the arguments before the option), the
// option and its parameters. Released on every way out of the call (evl_TokenReset).
struct TokenList {
  // These are views into the argument vector, not copies, so the list is valid only while the call
  // that filled it runs.
  std::vector<std::string_view> elements;
  TokenOption option = TokenOption::none;
  int32_t p1 = 0, p2 = 0;
  std::string_view text;
};

// One list for the whole process, so two calls cannot use it at the same time.
TokenList& token_list() {
  static TokenList t;
  return t;
}

void evl_TokenReset() { token_list() = TokenList{}; }

// Reads the elements, the option and its parameters; status 0, -2 missing, -7 not a number.
int32_t read_token_list(const ArgVector& a, TokenList& t) {
  // positions is the number of list positions and texts the number of texts that follow the option
  // word, in that order.
  static const struct {
    const char* word;
    TokenOption option;
    int positions, texts;
  } kOptions[] = {
      {"-COUNT", TokenOption::count, 0, 0},   {"-FIND", TokenOption::find, 0, 1},
      {"-MOVE", TokenOption::move, 2, 0},     {"-INSERT", TokenOption::insert, 1, 1},
      {"-DELETE", TokenOption::del, 1, 0},    {"-REPLACE", TokenOption::replace, 1, 1},
      {"-SWITCH", TokenOption::swap, 2, 0},
  };
  // The first argument that is an option word ends the list, so such a word cannot be an element.
  // Arguments after its parameters are not looked at.
  for (int32_t i = 0; i < a.count; ++i) {
    for (const auto& o : kOptions) {
      if (!same_word(a.argv[i], o.word)) continue;
      t.option = o.option;
      // For "a b -INSERT 1 c" i is 2 and the last parameter has index 4, below the count of 5.
      // Without c the count is 4 and the call fails.
      if (i + o.positions + o.texts >= a.count) return -2;
      if (o.positions >= 1 && !evl_ReadInt(a.argv[i + 1], t.p1)) return -7;
      if (o.positions == 2 && !evl_ReadInt(a.argv[i + 2], t.p2)) return -7;
      if (o.texts == 1) t.text = a.argv[i + 1 + o.positions];
      return 0;
    }
    t.elements.emplace_back(a.argv[i]);
  }
  // No option word was found, which counts as missing even when there are elements.
  return -2;
}

void evl_Token(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  const int32_t capacity = std::min(length, kResultMax - 1);
  auto blank = [&] {
    std::memcpy(result, "' '", 4);
    length = 3;
  };
  // The default answer. A position outside the list returns with it and status 0, so the macro
  // sees a quoted blank and no error.
  blank();
  // The destructor runs on each return and on an exception, so no view into the arguments outlives
  // the call.
  struct Release {
    ~Release() { evl_TokenReset(); }
  } release;
  try {
    TokenList& t = token_list();
    status = read_token_list(a, t);
    if (status != 0) return;
    std::vector<std::string_view>& e = t.elements;
    const auto n = static_cast<int32_t>(e.size());
    auto in = [&](int32_t p, int32_t last) { return p >= 1 && p <= last; };
    switch (t.option) {
      case TokenOption::count:
        length = std::snprintf(result, 16, "%d", n);
        return;
      case TokenOption::find: {
        // One level of quotes is removed from both sides and case is ignored, so 'abc' finds ABC.
        // The first match gives its 1-based position, and 0 means none.
        const std::string want = unquoted_copy(std::string(t.text).c_str());
        int32_t found = 0;
        for (int32_t i = 0; i < n && found == 0; ++i)
          if (std::string u = unquoted_copy(std::string(e[static_cast<size_t>(i)]).c_str());
              u.size() == want.size() && std::equal(u.begin(), u.end(), want.begin(), [](char x, char y) {
                return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
              }))
            found = i + 1;
        length = std::snprintf(result, 16, "%d", found);
        return;
      }
      case TokenOption::move:
        if (!in(t.p1, n) || !in(t.p2, n)) return;
        {
          std::string_view moved = e[static_cast<size_t>(t.p1 - 1)];
          e.erase(e.begin() + (t.p1 - 1));
          // The target counts in the finished list: moving 1 to 3 in "a b c" first leaves "b c",
          // then inserts at the end and gives "b c a".
          e.insert(e.begin() + (t.p2 - 1), moved);
        }
        break;
      case TokenOption::insert:
        // One position past the end is allowed and appends.
        if (!in(t.p1, n + 1)) return;
        e.insert(e.begin() + (t.p1 - 1), t.text);
        break;
      case TokenOption::del:
        if (!in(t.p1, n)) return;
        e.erase(e.begin() + (t.p1 - 1));
        // Deleting the last remaining element would leave an empty result, so the default quoted
        // blank stays.
        if (e.empty()) return;
        break;
      case TokenOption::replace:
        if (!in(t.p1, n)) return;
        e[static_cast<size_t>(t.p1 - 1)] = t.text;
        break;
      case TokenOption::swap:
        if (!in(t.p1, n) || !in(t.p2, n)) return;
        std::swap(e[static_cast<size_t>(t.p1 - 1)], e[static_cast<size_t>(t.p2 - 1)]);
        break;
      case TokenOption::none:
        return;
    }
    // The elements joined by one blank each.
    size_t total = e.empty() ? 0 : e.size() - 1;
    for (std::string_view s : e) total += s.size();
    // Measured before the first byte is written, so on -1 the result still holds the quoted blank.
    if (total > static_cast<size_t>(capacity)) {
      status = -1;
      return;
    }
    char* w = result;
    for (size_t i = 0; i < e.size(); ++i) {
      if (i) *w++ = ' ';
      std::memmove(w, e[i].data(), e[i].size());
      w += e[i].size();
    }
    *w = '\0';
    length = static_cast<int32_t>(w - result);
  } catch (const std::bad_alloc&) {
    status = -104;
  }
}

void evl_QuoteExists(const int32_t&, ArgVector& a, char* result, int32_t& length, int32_t& status) {
  status = 0;
  std::string_view s = a.count > 0 ? std::string_view(a.argv[0]) : std::string_view();
  auto answer = [&](bool v) {
    const char* t = v ? ".TRUE." : ".FALSE.";
    length = static_cast<int32_t>(std::strlen(t));
    std::memcpy(result, t, static_cast<size_t>(length) + 1);
  };
  if (s.empty()) return answer(false);
  // An option word before the first character of the blank set.
  enum { bound, string, character } option = bound;
  // Without a blank the whole argument is the text, so "-STRING" alone is tested as text and not
  // taken as an option.
  const size_t cut = static_cast<size_t>(std::find_if(s.begin(), s.end(), evl_IsBlankChar) - s.begin());
  if (cut < s.size()) {
    std::string_view word = s.substr(0, cut);
    bool named = true;
    if (same_word(word, "-BOUND")) option = bound;
    else if (same_word(word, "-STRING")) option = string;
    else if (same_word(word, "-CHAR")) option = character;
    else named = false;
    if (named) {
      s.remove_prefix(cut);
      while (!s.empty() && (s[0] == ' ' || s[0] == '\t' || s[0] == '\r' || s[0] == '\b')) s.remove_prefix(1);
      if (s.empty()) return answer(false);
    }
  }
  // For 'it''s' closed is 1, doubled is 1 and quotes is 4, so it is both bound and has a quote
  // character. For 'a' 'b' closed is 2, so it contains strings but is not bound as one.
  int32_t closed = 0, doubled = 0, quotes = 0;
  bool inside = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\'') continue;
    ++quotes;
    if (!inside) {
      // Inside a string a pair of quotes stands for one character and must be tested before the
      // closing case; otherwise 'it''s' would count as two strings.
      inside = true;
    } else if (i + 1 < s.size() && s[i + 1] == '\'') {
      ++doubled;
      ++quotes;
      ++i;
    } else {
      inside = false;
      ++closed;
    }
  }
  const bool bounded = s.front() == '\'' && s.back() == '\'';
  switch (option) {
    case bound: return answer(bounded && quotes >= 2 && closed == 1 && !inside);
    case string: return answer(closed >= 1);
    // An unclosed quote, as in don't, counts as a character, and so does a doubled one.
    case character: return answer(inside || doubled > 0);
  }
}

}  // namespace

void evl_register_quoting() {
  set_function_body(12, quote_body);
  set_function_body(89, evl_Token);
  set_function_body(100, evl_QuoteExists);
}

}  // namespace qex
