// zemfix: a small JSON reader. Nesting is limited so that no input can exhaust the stack.
#include "json.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "internal.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Reads JSON text into a tree of Json values and writes strings back out as JSON literals.
// parse_json hands the text to a Reader, whose document takes one value and then accepts nothing
// but blanks. value is the recursive core: it skips blanks, picks the form from the first
// character and calls itself for members and elements. The methods share the cursor i_, with line_
// and line_start_ beside it, so a fault is thrown as an Error naming the place reached, and
// reading ends there.
constexpr int kMaxDepth = 256;

class Reader {
 public:
  Reader(const std::string& s, const std::string& file) : s_(s), file_(file) {}
  Json document() {
    Json v = value(0);
    space();
    if (i_ < s_.size()) fail("text after the JSON value");
    return v;
  }

 private:
  // The column counts bytes from 1: with line_start_ at 20 and i_ at 24 it is 5.
  [[noreturn]] void fail(const std::string& msg) const {
    throw Error(file_ + ":" + std::to_string(line_) + ":" + std::to_string(i_ - line_start_ + 1) +
                ": bad JSON: " + msg);
  }
  // The one place that counts lines. That is enough because string refuses a raw newline as a
  // control character, so no other method steps over one.
  void space() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\n') {
        ++line_;
        line_start_ = i_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
      ++i_;
    }
  }
  // Moves the cursor on a match only, so value can try one word after another. What follows the
  // word is left to the caller: in "truex" the x is faulted there.
  bool literal(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s_.compare(i_, n, w) != 0) return false;
    i_ += n;
    return true;
  }
  Json value(int depth) {
    // The outermost value has depth 0, so a value at depth 256 is still read and one at 257 is
    // refused.
    if (depth > kMaxDepth) fail("nested too deeply");
    space();
    if (i_ >= s_.size()) fail("unexpected end of the text");
    Json v;
    v.line = line_;
    char c = s_[i_];
    if (c == '{') {
      v.type = Json::kObject;
      ++i_;
      space();
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return v;
      }
      while (true) {
        space();
        if (i_ >= s_.size() || s_[i_] != '"') fail("expected a member name in quotes");
        std::string key = string();
        space();
        if (i_ >= s_.size() || s_[i_] != ':') fail("expected \":\" after a member name");
        ++i_;
        // A repeated name is stored again, in the order of the text; Json::member then finds the
        // first.
        v.members.emplace_back(std::move(key), value(depth + 1));
        space();
        if (i_ < s_.size() && s_[i_] == ',') {
          // After a comma the loop insists on another member name, so a trailing comma is a fault.
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == '}') {
          ++i_;
          return v;
        }
        fail("expected \",\" or \"}\" in an object");
      }
    }
    if (c == '[') {
      v.type = Json::kArray;
      ++i_;
      space();
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return v;
      }
      while (true) {
        v.items.push_back(value(depth + 1));
        space();
        if (i_ < s_.size() && s_[i_] == ',') {
          ++i_;
          continue;
        }
        if (i_ < s_.size() && s_[i_] == ']') {
          ++i_;
          return v;
        }
        fail("expected \",\" or \"]\" in an array");
      }
    }
    if (c == '"') {
      v.type = Json::kString;
      v.text = string();
      return v;
    }
    if (literal("true")) {
      v.type = Json::kBool;
      v.boolean = true;
      return v;
    }
    if (literal("false")) {
      v.type = Json::kBool;
      return v;
    }
    if (literal("null")) return v;
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t b = i_;
      if (s_[i_] == '-') ++i_;
      // Takes more than a number may hold, such as "1-2"; from_chars must then use up the whole
      // piece, which refuses it.
      while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' ||
                                s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
        ++i_;
      v.type = Json::kNumber;
      v.text = s_.substr(b, i_ - b);
      auto r = std::from_chars(v.text.data(), v.text.data() + v.text.size(), v.number);
      if (r.ec != std::errc() || r.ptr != v.text.data() + v.text.size() || !std::isfinite(v.number))
        fail("bad number \"" + v.text + "\"");
      return v;
    }
    fail(std::string("unexpected character \"") + c + "\"");
  }
  // Appends a code point as one to four UTF-8 bytes. For U+20AC the three-byte branch gives E2 82
  // AC.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  unsigned hex4() {
    if (i_ + 4 > s_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_++];
      v <<= 4;
      if (h >= '0' && h <= '9')
        v |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        v |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        v |= static_cast<unsigned>(h - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return v;
  }
  std::string string() {
    ++i_;  // the opening quote
    std::string out;
    while (true) {
      if (i_ >= s_.size()) fail("string without its closing quote");
      char c = s_[i_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) fail("string without its closing quote");
      char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp < 0xDC00) {
            if (i_ + 2 > s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') fail("lone surrogate in \\u escape");
            i_ += 2;
            unsigned lo = hex4();
            if (lo < 0xDC00 || lo >= 0xE000) fail("bad surrogate pair in \\u escape");
            // Each half of the pair carries ten bits. D83D and DE00 give 10000 + F400 + 200 =
            // 1F600, all in hex.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            fail("lone surrogate in \\u escape");
          }
          utf8(out, cp);
          break;
        }
        default: fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // References, not copies: the text and the file name must outlive the Reader, as parse_json's
  // arguments do.
  const std::string& s_;
  const std::string& file_;
  size_t i_ = 0;
  int line_ = 1;
  size_t line_start_ = 0;
};

}  // namespace

Json parse_json(const std::string& text, const std::string& file) {
  Reader r(text, file);
  return r.document();
}

std::string json_quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    // Unsigned, since with a signed char the bytes of UTF-8 text would be negative and pass for
    // control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      q += "\\u00";
      q += hex[u >> 4];
      q += hex[u & 15];
    } else {
      q += c;
    }
  }
  return q + "\"";
}

}  // namespace zemfix
