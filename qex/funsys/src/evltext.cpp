// The text functions the evaluator runs itself, the multi-byte character rules they follow,
// and the result rules of every body.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "mobase/date.h"
#include "mobase/mes.h"
#include "mobase/text.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/tok.h"

namespace qex {

// ---- Result rules ---------------------------------------------------------------------------

bool evl_IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\b'; }

// An empty text counts as blank too, because no character contradicts the test.
bool evl_Blank(std::string_view text) { return std::all_of(text.begin(), text.end(), evl_IsBlankChar); }

// The way a text goes back into the macro. Empty text becomes a quoted blank, text with a blank
// character is quoted with its inner quotes doubled, and other text is copied as it is, even if it
// contains quotes. So a b comes out as 'a b' with length 5. The buffer must hold one byte more
// than length.
void evl_Result(std::string_view text, char* result, int32_t& length, int32_t& status) {
  const int32_t capacity = length;
  status = 0;
  if (text.empty()) {
    std::memcpy(result, "' '", 4);
    length = 3;
    return;
  }
  if (std::any_of(text.begin(), text.end(), evl_IsBlankChar)) {
    int32_t n = capacity;
    evl_Quote(Fstr(text), static_cast<int32_t>(text.size()), Fstr(result, capacity), n, status);
    // A cut quoted text is not delivered: the length becomes 0 and the status tells of the
    // failure.
    length = status == 0 ? n : 0;
    if (status == 0) result[n] = '\0';
    return;
  }
  evl_PutText(text, result, length, status);
}

void evl_PutText(std::string_view text, char* result, int32_t& length, int32_t& status) {
  if (static_cast<int32_t>(text.size()) > length) {
    status = -1;
    length = 0;
    return;
  }
  // memmove because the text may already lie in the result buffer.
  std::memmove(result, text.data(), text.size());
  result[text.size()] = '\0';
  length = static_cast<int32_t>(text.size());
  status = 0;
}

// Removes one level of quotes in place and returns the new length. The argument is changed for
// good, so a body that needs the quoted form must use it before this call.
int32_t evl_UnquoteArg(char* arg) {
  const size_t n = std::strlen(arg);
  char small[256];
  std::unique_ptr<char[]> big;
  char* out = small;
  // The scan writes to a separate buffer while it reads the argument; up to 255 characters fit on
  // the stack, longer ones go to the heap.
  if (n + 1 > sizeof small) {
    big.reset(new char[n + 1]);
    out = big.get();
  }
  // The unquoted text is never longer than the argument.
  const size_t length = evl_UnquoteScan(std::string_view(arg, n), out, n);
  std::memcpy(arg, out, length);
  arg[length] = '\0';
  return static_cast<int32_t>(length);
}

// Reads leading blanks, a sign and digits, and ignores what follows: "12abc" gives 12. Without a
// digit it returns false and leaves value untouched.
bool evl_ReadInt(const char* text, int32_t& value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  int64_t v = 0;
  // Holding the sum at 2^32 keeps a long row of digits from overflowing 64 bits, yet stays beyond
  // the int32 range, so the clamp below still turns 99999999999 into 2147483647.
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t{1} << 32);
  if (negative) v = -v;
  value = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  return true;
}

// ---- Multi-byte characters ------------------------------------------------------------------

namespace {

// The byte offset of character k (0-based) of the text; the text's size when it has fewer.
size_t char_offset(std::string_view text, int32_t k, int32_t cls) {
  size_t at = 0;
  // The walk relies on chrmbl to step at least one byte and no further than the remaining bytes it
  // is given.
  for (int32_t i = 0; i < k && at < text.size(); ++i)
    at += static_cast<size_t>(chrmbl(text.data() + at, static_cast<int32_t>(text.size() - at), cls));
  return at;
}

int32_t step(std::string_view text, size_t at, int32_t cls) {
  return chrmbl(text.data() + at, static_cast<int32_t>(text.size() - at), cls);
}

}  // namespace

int32_t evl_MbLength(std::string_view text, int32_t cls) {
  if (cls <= 0) return static_cast<int32_t>(text.size());
  int32_t n = 0;
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(step(text, at, cls))) ++n;
  return n;
}

// The position is 1-based and counts characters, with 0 for not found or an empty search. In a
// multi-byte class a match may start only where a character starts, so the second byte of one
// character cannot match by chance.
int32_t evl_MbIndex(std::string_view text, std::string_view search, int32_t cls) {
  if (search.empty()) return 0;
  if (cls <= 0) {
    size_t at = text.find(search);
    return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
  }
  int32_t k = 1;
  for (size_t at = 0; at < text.size(); at += static_cast<size_t>(step(text, at, cls)), ++k)
    if (text.substr(at, search.size()) == search) return k;
  return 0;
}

int32_t evl_MbSearch(std::string_view text, std::string_view set, int32_t cls) {
  int32_t k = 1;
  for (size_t at = 0; at < text.size(); ++k) {
    const int32_t n = cls <= 0 ? 1 : step(text, at, cls);
    // The roles are turned round here: the character from the text is looked for inside the set,
    // and its position in the text is the answer.
    if (evl_MbIndex(set, text.substr(at, static_cast<size_t>(n)), cls) > 0) return k;
    at += static_cast<size_t>(n);
  }
  return 0;
}

// start is 0-based, although the macro function counts from 1. Negative values count as 0, and a
// start behind the end gives an empty view. The view points into text, which must outlive it.
std::string_view evl_MbSubstr(std::string_view text, int32_t start, int32_t count, int32_t cls) {
  if (cls <= 0) cls = 0;
  const size_t from = char_offset(text, std::max(start, 0), cls);
  const std::string_view rest = text.substr(from);
  return rest.substr(0, char_offset(rest, std::max(count, 0), cls));
}

void evl_MbLengthF(Fstr text, const int32_t& text_length, const int32_t& cls, int32_t& count) {
  count = evl_MbLength(text.sub(0, text_length).trim(), cls);
}

void evl_StrlenF(Fstr text, const int32_t& text_length, int32_t& count) { count = text.sub(0, text_length).lenchr(); }

void evl_MbIndexF(Fstr text, const int32_t& text_length, Fstr search, const int32_t& search_length,
                  const int32_t& cls, int32_t& position) {
  position = evl_MbIndex(text.sub(0, text_length).trim(), search.sub(0, search_length).trim(), cls);
}

// ---- The bodies -------------------------------------------------------------------------------

namespace {

using Args = ArgVector;

// Expects the room in length and replaces it with the number of digits and sign written.
void number(int32_t v, char* result, int32_t& length) {
  length = std::snprintf(result, static_cast<size_t>(length) + 1, "%d", v);
}

void truth(bool v, char* result, int32_t& length) {
  const char* t = v ? ".TRUE." : ".FALSE.";
  length = static_cast<int32_t>(std::strlen(t));
  std::memcpy(result, t, static_cast<size_t>(length) + 1);
}

// The view points into the argument that was just changed, and the null byte behind it lets
// callers pass its data as a C string.
std::string_view unquoted(char* arg) { return {arg, static_cast<size_t>(evl_UnquoteArg(arg))}; }

int32_t code_page() { return ceucchk(); }

void length_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  status = 0;
  int32_t n = 0;
  if (a.count == 1) {
    std::string_view t = unquoted(a.argv[0]);
    // A text made of blanks has length 0, however many there are.
    n = evl_Blank(t) ? 0 : evl_MbLength(t, code_page());
  }
  number(n, result, length);
}

void substr_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  int32_t position = 0, count = 0;
  // The status is the position of the bad argument: 2 for a start that is not a positive number, 3
  // for a negative or unreadable count.
  if (!evl_ReadInt(a.argv[1], position) || position <= 0) {
    status = 2;
    return;
  }
  std::string_view text = unquoted(a.argv[0]);
  if (a.count == 3 && (!evl_ReadInt(a.argv[2], count) || count < 0)) {
    status = 3;
    return;
  }
  std::string_view part;
  // This compares bytes, which are at least as many as the characters. A start beyond the last
  // character of a multi-byte text still passes, and evl_MbSubstr then returns an empty part.
  if (static_cast<int32_t>(text.size()) >= position) {
    const int32_t cls = code_page();
    // A count of 0 is the same as no count and takes the rest of the text. For abcdef with start 3
    // and count 2 the part is cd.
    const int32_t wanted = count == 0 ? INT32_MAX : count;
    part = evl_MbSubstr(text, position - 1, wanted, cls);
  }
  evl_Result(part, result, length, status);
}

void index_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  std::string_view text = unquoted(a.argv[0]), search = unquoted(a.argv[1]);
  status = 0;
  number(evl_MbIndex(text, search, code_page()), result, length);
}

void search_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  std::string_view text = unquoted(a.argv[0]), set = unquoted(a.argv[1]);
  status = 0;
  number(evl_MbSearch(text, set, code_page()), result, length);
}

// Answers the position of the first byte that is not in the set, or 0 when the set covers the
// whole text. It compares single bytes, so the position counts bytes.
void verify_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  std::string_view text = unquoted(a.argv[0]), set = unquoted(a.argv[1]);
  const size_t k = text.find_first_not_of(set);
  status = 0;
  number(k == std::string_view::npos ? 0 : static_cast<int32_t>(k) + 1, result, length);
}

void before_after_body(const int32_t& code, Args& a, char* result, int32_t& length, int32_t& status) {
  std::string_view text = unquoted(a.argv[0]), search = unquoted(a.argv[1]);
  // An empty search is treated as not found; find would otherwise match it at the start.
  const size_t at = search.empty() ? std::string_view::npos : text.find(search);
  std::string_view part;
  // Code 7 takes what stands before the first match, or the whole text without one. Code 8 takes
  // what follows, or nothing, which becomes a quoted blank. For a=b and = they give a and b.
  if (code == 7) part = at == std::string_view::npos ? text : text.substr(0, at);
  else if (at != std::string_view::npos) part = text.substr(at + search.size());
  evl_Result(part, result, length, status);
}

void null_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  status = 0;
  // The count is tested first because without an argument there is no argv[0] to read.
  truth(a.count == 0 || evl_Blank(unquoted(a.argv[0])), result, length);
}

void translate_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  evl_UnquoteArg(a.argv[0]);
  if (a.count == 1) {
    chrfcs8C(a.argv[0]);
  } else {
    evl_UnquoteArg(a.argv[1]);
    evl_UnquoteArg(a.argv[2]);
    // The third argument is passed before the second, opposite to their order in the macro call.
    strsub(a.argv[0], a.argv[2], a.argv[1]);
  }
  evl_Result(a.argv[0], result, length, status);
}

void unquote_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  // evl_Result would put quotes back around a text with blanks, so the plain copy is used.
  evl_PutText(unquoted(a.argv[0]), result, length, status);
}

void subst_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  for (int32_t i = 0; i < a.count; ++i) evl_UnquoteArg(a.argv[i]);
  int32_t replaced = 0;
  // With two arguments the replacement is empty, so matches are deleted. The returned text is
  // released by strrpl's own function, not by delete.
  std::unique_ptr<char, void (*)(char*)> text(strrpl(a.argv[0], a.argv[1], a.count == 3 ? a.argv[2] : "", &replaced),
                                              strrpl_mem_free);
  if (!text) evl_Abort(kEvlNoMemory);
  evl_Result(text.get(), result, length, status);
}

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Answers the 1-based position of the keyword that word names, 0 for none and -1 for more than
// one. An exact match wins over abbreviations: with READ and READER, read gives 1. The word rea
// fits both and gives -1.
void keyword_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  std::string_view word = unquoted(a.argv[0]);
  int32_t exact = 0, exacts = 0, partial = 0, partials = 0;
  for (int32_t i = 1; i < a.count; ++i) {
    std::string_view key = unquoted(a.argv[i]);
    if (same_text(key, word)) {
      if (exacts++ == 0) exact = i;
    } else if (exacts == 0 && !word.empty() && key.size() > word.size() && same_text(key.substr(0, word.size()), word)) {
      if (partials++ == 0) partial = i;
    }
  }
  int32_t n = exacts == 1 ? exact : exacts > 1 ? -1 : partials == 1 ? partial : partials > 1 ? -1 : 0;
  status = 0;
  number(n, result, length);
}

void extract_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  int32_t k = 0;
  if (!evl_ReadInt(a.argv[0], k) || k <= 0) {
    status = 1;
    return;
  }
  // The number itself is argv[0], so argv[k] is the k-th text after it: 2 a b c gives b. A number
  // past the end gives a quoted blank with status 0. The element keeps its quotes.
  evl_PutText(k < a.count ? std::string_view(a.argv[k]) : std::string_view("' '"), result, length, status);
}

void format_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  // The values are handed to the message routines before the format in argv[0] is used. A number
  // with a point goes in as a real, one without as an integer.
  for (int32_t i = 1; i < a.count; ++i) {
    double v = 0;
    char* arg = a.argv[i];
    if (decstrC(arg, &v) != 0) {
      meschrC(unquoted(arg).data(), -1);
    } else if (std::strchr(arg, '.')) {
      mesdblC(v);
    } else if (v <= 2147483647.0 && v >= -2147483648.0) {
      mesintC(static_cast<int32_t>(v));
    } else {
      // A whole number beyond the int32 range is passed as text, so its digits stay as written.
      meschrC(unquoted(arg).data(), -1);
    }
  }
  // The value read here is given back to mesoffC at the end, so this call does not leave its own
  // setting to later messages.
  const int32_t noted = valmesC(4);
  mesoffC(2);
  std::string format(unquoted(a.argv[0]));
  char text[kResultMax + 1];
  const int32_t n = mesqexC(format.c_str(), text, kResultMax);
  evl_Result(std::string_view(text, static_cast<size_t>(n)), result, length, status);
  mesoffC(noted);
}

void formatdate_body(const int32_t&, Args& a, char* result, int32_t& length, int32_t& status) {
  const char* format = a.count == 2 ? unquoted(a.argv[1]).data() : "DEFAULT";
  if (mo_formatdate(a.argv[0], format, result, length) != 0) {
    status = 1;
    return;
  }
  length = static_cast<int32_t>(std::strlen(result));
  status = 0;
  // length is already 0 here, but evl_Result writes the quoted blank for empty text before it
  // looks at the room.
  if (length == 0) evl_Result({}, result, length, status);
}

}  // namespace

// The bodies read their arguments according to the counts in function_form, so a body moved to
// another code needs a matching row there.
void evl_register_text() {
  set_function_body(2, length_body);
  set_function_body(3, substr_body);
  set_function_body(4, index_body);
  set_function_body(5, search_body);
  set_function_body(6, verify_body);
  set_function_body(7, before_after_body);
  set_function_body(8, before_after_body);
  set_function_body(9, null_body);
  set_function_body(10, translate_body);
  set_function_body(13, unquote_body);
  set_function_body(22, subst_body);
  set_function_body(61, extract_body);
  set_function_body(64, keyword_body);
  set_function_body(66, format_body);
  set_function_body(92, formatdate_body);
}

}  // namespace qex
