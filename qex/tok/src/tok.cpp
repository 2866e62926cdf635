// The tokeniser: one table lookup per byte, no allocation.
#include "qex/tok.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace qex {

namespace {

enum Class { kOpen, kClose, kOther, kBlank, kQuote, kComma, kEnd };

// New state by current state (0..9) and character class.
constexpr int8_t kNext[10][7] = {
    /* 0 start          */ {3, 4, 2, 1, 5, 8, 9},
    /* 1 blank run      */ {9, 9, 9, 1, 9, 9, 9},
    /* 2 word           */ {9, 9, 2, 9, 9, 9, 9},
    /* 3 open marker    */ {9, 9, 9, 9, 9, 9, 10},
    /* 4 close marker   */ {9, 9, 9, 9, 9, 9, 9},
    /* 5 quote opened   */ {7, 7, 7, 7, 6, 7, 10},
    /* 6 quote inside   */ {9, 9, 9, 9, 7, 9, 9},
    /* 7 inside string  */ {7, 7, 7, 7, 6, 7, 10},
    /* 8 comma run      */ {9, 9, 9, 9, 9, 8, 9},
    /* 9 end of token   */ {9, 9, 9, 9, 9, 9, 9},
};

int classify(unsigned char c, int32_t quote_mode) {
  switch (c) {
    case 0: return kEnd;
    case 1: return kOpen;
    case 2: return kClose;
    case ' ':
    case '\t': return kBlank;
    case ',': return kComma;
    case '\'': return quote_mode == 1 ? kQuote : kOther;
    default: return kOther;
  }
}

void append(TokenState& t, char c) {
  if (t.length < kTokenMax) t.text[t.length] = c;
  ++t.length;
}

}  // namespace

void evl_NextToken(const char* text, TokenState& t, int32_t quote_handling, int32_t extent) {
  t.kind = kTokEnd;
  t.length = 0;
  t.error = 0;
  bool quote_opened = false;
  int32_t quote_position = 0, quote_length = 0;
  int state = 0;
  for (;;) {
    unsigned char c = static_cast<unsigned char>(text[t.position]);
    int cls = classify(c, t.quote_mode);
    int next = kNext[state][cls];
    if (next == 9 && extent == kRunOn) next = kNext[0][cls];
    switch (next) {
      case 9:
        t.text[std::min(t.length, kTokenMax)] = '\0';
        return;
      case 1:
      case 2:
        append(t, static_cast<char>(c));
        ++t.position;
        t.kind = next == 1 ? kTokBlank : kTokText;
        break;
      case 3:
      case 4:
        append(t, static_cast<char>(c));
        ++t.position;
        t.kind = next == 3 ? kTokOpen : kTokClose;
        break;
      case 5:
        quote_opened = true;
        quote_position = t.position;
        quote_length = t.length;
        t.kind = kTokText;
        if (quote_handling == kKeepQuotes) append(t, static_cast<char>(c));
        ++t.position;
        break;
      case 6:
        if (quote_handling == kKeepQuotes) append(t, static_cast<char>(c));
        ++t.position;
        break;
      case 7:
        append(t, static_cast<char>(c));
        ++t.position;
        break;
      case 8:
        append(t, ',');
        ++t.position;
        t.kind = kTokComma;
        break;
      case 10:
        if (quote_opened) {
          // An unclosed quote: read it again, and the rest of the text, as an ordinary word.
          quote_opened = false;
          t.quote_mode = 2;
          t.position = quote_position;
          t.length = quote_length;
          next = 2;
          break;
        }
        t.error = -102;
        t.text[std::min(t.length, kTokenMax)] = '\0';
        return;
    }
    state = next;
  }
}

size_t evl_UnquoteScan(std::string_view text, char* out, size_t capacity) {
  size_t w = 0;
  auto put = [&](char c) {
    if (w < capacity) out[w] = c;
    ++w;
  };
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text[i] != '\'') {
      put(text[i++]);
      continue;
    }
    // A quoted part: copied without its quotes, doubled quotes inside made single.
    const size_t part = i, written = w;
    bool closed = false;
    for (++i; i < n && !closed;) {
      if (text[i] != '\'') {
        put(text[i++]);
      } else if (i + 1 < n && text[i + 1] == '\'') {
        put('\'');
        i += 2;
      } else {
        ++i;
        closed = true;
      }
    }
    if (!closed) {
      // Never closed: from its opening quote on, the text as written.
      w = written;
      for (size_t k = part; k < n; ++k) put(text[k]);
    }
  }
  return w;
}

int32_t evl_Unquote(const char* text, char* out, int32_t cap) {
  if (!out || cap <= 0) return 0;
  const size_t room = static_cast<size_t>(std::min(cap - 1, kTokenMax));
  const size_t n = std::min(evl_UnquoteScan(text ? text : "", out, room), room);
  out[n] = '\0';
  return static_cast<int32_t>(n);
}

namespace {

// Reads the next word of text[0..length) into `to` (capacity cap); status as evl_GetToken.
void read_word(const char* line, int32_t length, int32_t& position, char* to, int32_t cap, int32_t& copied,
               int32_t& status) {
  length = std::max(length, 0);
  // A plain word (no quote or marker byte where it starts) is read in place, as the scan
  // below would read it: blank and comma runs passed over, the word up to the next blank,
  // tab, comma, quote, marker or the end.
  int32_t p = std::clamp(position - 1, 0, length);
  while (p < length && (line[p] == ' ' || line[p] == '\t' || line[p] == ',')) ++p;
  if (p >= length || line[p] == '\0') {
    copied = 0;
    status = 1;
    position = p + 1;
    return;
  }
  auto plain = [](char c) { return c != ' ' && c != '\t' && c != ',' && c != '\'' && c != 1 && c != 2 && c != '\0'; };
  if (plain(line[p])) {
    int32_t q = p;
    while (q < length && plain(line[q])) ++q;
    const int32_t n = q - p;
    copied = std::min({n, kTokenMax, cap});
    if (copied > 0) std::memcpy(to, line + p, static_cast<size_t>(copied));
    status = n > cap ? 5 : 2;
    position = q + 1;
    return;
  }
  // Scan a NUL-terminated copy, so the caller's line is never touched.
  char small[kTokenMax + 2];
  std::string big;
  char* buf = small;
  if (length + 1 > static_cast<int32_t>(sizeof small)) {
    big.assign(static_cast<size_t>(length) + 1, '\0');
    buf = big.data();
  }
  if (length > 0) std::memcpy(buf, line, static_cast<size_t>(length));
  buf[length] = '\0';

  TokenState t;
  t.position = std::clamp(position - 1, 0, length);
  t.quote_mode = 1;
  do {
    evl_NextToken(buf, t, kKeepQuotes, kOneToken);
  } while (t.kind == kTokBlank || t.kind == kTokComma);
  int32_t stored = std::min(t.length, kTokenMax);
  copied = std::min(stored, cap);
  if (copied > 0) std::memcpy(to, t.text, static_cast<size_t>(copied));
  status = t.length > cap ? 5 : t.kind == kTokEnd ? 1 : 2;
  position = t.position + 1;
}

}  // namespace

void evl_GetToken(Fstr line, const int32_t& length, int32_t& position, Fstr word, int32_t& word_length,
                  int32_t& status) {
  int32_t n = std::clamp(length, 0, line.len());
  // The line is read from a copy, so the word may be written straight into its field (even
  // when the field lies over the line).
  read_word(line.data(), n, position, word.data(), word.len(), word_length, status);
  if (word_length < word.len()) word.sub(word_length, word.len()).clear();
}

void gettokC(const char* line, const int32_t& length, int32_t& position, char* token, int32_t& token_length,
             int32_t& status, int32_t line_size, int32_t capacity) {
  int32_t n = std::clamp(length, 0, std::max(line_size - 1, 0));
  if (line) n = static_cast<int32_t>(strnlen(line, static_cast<size_t>(n)));
  int32_t cap = std::max(capacity - 1, 0);
  std::string w(static_cast<size_t>(cap), '\0');
  read_word(line ? line : "", n, position, w.data(), cap, token_length, status);
  if (token && capacity > 0) {
    std::memcpy(token, w.data(), static_cast<size_t>(token_length));
    token[token_length] = '\0';
  }
}

}  // namespace qex
