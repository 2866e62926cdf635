// The digitizer description loader: a text file of "key = value" lines that fills dgcom.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "dgsys/dgsys.h"
#include "mobase/mes.h"

namespace {

// Parses a description text into a local block and copies it to dgcom once the lines and the
// required keys have passed. DGLOAD reads the file and hands its text to dgload_text, which cuts
// it into lines; line_into looks up the key, checks the value with text_value, number or integer,
// and stores it. A failing step leaves its reason in `why`, which DGLOAD puts into one message.
// dgcom is zeroed at the start, and again if the trial read of the record format fails, so a
// failed load leaves device type 0.
constexpr off_t kMaxFile = 64 * 1024;

// The order matters: kNames is indexed by it, kInit to kQuery follow DigitizerString, and
// line_into subtracts kWidth or kMenuStrip to index its target arrays. A new key goes into both
// lists at the same place, with kFields kept last as the count.
enum Field : int {
  kType, kFormat, kPort, kInit, kStop, kStream, kPoint, kPrompt, kQuery, kWidth, kHeight,
  kXScale, kYScale, kXOffset, kYOffset, kMenuStrip, kMenuThenPoint, kReleaseWait, kKey, kFields
};
constexpr const char* kNames[kFields] = {
    "type",   "format", "port",    "init",    "stop",    "stream",     "point",           "prompt",       "query", "width",
    "height", "xscale", "yscale",  "xoffset", "yoffset", "menu_strip", "menu_then_point", "release_wait", "key"};

std::string trim(std::string_view s) { return std::string(base::trim(s, base::kBlanksTabs)); }

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A text value: in double quotes with the escapes \\ \" \n \r \t \e and \xHH, or as it stands.
// `rest` gets what follows the closing quote (or nothing).
bool text_value(const std::string& v, std::string& out, std::string& rest, std::string& why) {
  out.clear();
  rest.clear();
  // An unquoted value is taken literally, so \r without quotes is stored as two characters, a
  // backslash and an r.
  if (v.empty() || v[0] != '"') {
    out = v;
    return true;
  }
  for (size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '"') {
      rest = trim(std::string_view(v).substr(i + 1));
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character leaves the loop and is reported as a missing closing
    // quote.
    if (++i == v.size()) break;
    switch (v[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'e': out += '\x1b'; break;
      case 'x': {
        // Both digits must lie inside the text before they are read, and the second is tried only
        // if the first is valid. \x1B gives 1 * 16 + 11 = 27.
        const int h = i + 2 < v.size() ? hex(v[i + 1]) : -1, l = h >= 0 ? hex(v[i + 2]) : -1;
        if (l < 0) {
          why = "\\x needs two hexadecimal digits";
          return false;
        }
        out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default: why = std::string("unknown escape \\") + v[i]; return false;
    }
  }
  why = "the closing quote is missing";
  return false;
}

bool number(const std::string& v, double& d) {
  if (v.empty()) return false;
  char* end = nullptr;
  errno = 0;
  d = std::strtod(v.c_str(), &end);
  // strtod also accepts "inf" and "nan", which isfinite rejects; errno catches values out of range
  // such as 1e999, and the end test catches trailing text.
  return *end == '\0' && errno == 0 && std::isfinite(d);
}

bool integer(const std::string& v, int32_t& n) {
  if (v.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long l = std::strtol(v.c_str(), &end, 10);
  // errno reports what does not fit a long; the range test is still needed where long is 64 bits
  // wide.
  if (*end != '\0' || errno != 0 || l < INT32_MIN || l > INT32_MAX) return false;
  n = static_cast<int32_t>(l);
  return true;
}

// A text into a fixed field of the block, blank-padded; false when it does not fit.
bool put(char* field, size_t size, const std::string& text) {
  if (text.size() > size) return false;
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), text.size());
  return true;
}

// One "key = value" line into the block.
bool line_into(DigitizerDescription& d, const std::string& line, bool* seen, std::string& why) {
  // The first "=" splits the line, so a value may itself contain "=".
  const size_t eq = line.find('=');
  if (eq == std::string::npos) {
    why = "no \"=\"";
    return false;
  }
  std::string name = trim(std::string_view(line).substr(0, eq));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string value = trim(std::string_view(line).substr(eq + 1));
  int f = 0;
  while (f < kFields && name != kNames[f]) ++f;
  if (f == kFields) {
    why = "unknown key \"" + name + "\"";
    return false;
  }
  // The key lines are exempt because a description has one of them for each button.
  if (f != kKey && seen[f]) {
    why = name + " given twice";
    return false;
  }
  seen[f] = true;
  std::string text, rest;
  switch (f) {
    case kType:
      if (!integer(value, d.device_type) || d.device_type < 0) {
        why = "type must be a whole number of 0 or more";
        return false;
      }
      return true;
    case kFormat:
    case kPort:
    case kInit:
    case kStop:
    case kStream:
    case kPoint:
    case kPrompt:
    case kQuery: {
      if (!text_value(value, text, rest, why)) return false;
      if (!rest.empty()) {
        why = "text after the closing quote";
        return false;
      }
      // The command strings share one branch: f - kInit picks the string, and the same index picks
      // its length below.
      const bool fits = f == kFormat ? put(d.record_format, 40, text)
                        : f == kPort ? put(d.port, 128, text)
                                     : put(d.strings[f - kInit], 30, text);
      if (!fits) {
        why = name + " is longer than " + std::to_string(f == kFormat ? 40 : f == kPort ? 128 : 30) + " characters";
        return false;
      }
      // The length is kept separately because the field is padded with blanks, and trailing blanks
      // that belong to the command would otherwise be lost. An empty text gives 0, which means the
      // string is not sent.
      if (f >= kInit) d.lengths[f - kInit] = static_cast<int32_t>(text.size());
      return true;
    }
    case kWidth:
    case kHeight:
    case kXScale:
    case kYScale:
    case kXOffset:
    case kYOffset: {
      double v = 0;
      if (!number(value, v)) {
        why = name + " must be a number";
        return false;
      }
      if ((f == kWidth || f == kHeight) && v < 0) {
        why = name + " must not be negative";
        return false;
      }
      if ((f == kXScale || f == kYScale) && v == 0) {
        why = name + " must not be 0 (counts are divided by it)";
        return false;
      }
      // The targets stand in the order of the enum from kWidth on, so kXScale, two places after
      // kWidth, picks x_scale.
      double* target[] = {&d.table_width, &d.table_height, &d.x_scale, &d.y_scale, &d.x_offset, &d.y_offset};
      *target[f - kWidth] = v;
      return true;
    }
    case kMenuStrip:
    case kMenuThenPoint:
    case kReleaseWait: {
      int32_t v = 0;
      if (!integer(value, v) || (v != 0 && v != 1)) {
        why = name + " must be 0 or 1";
        return false;
      }
      int32_t* target[] = {&d.menu_strip, &d.menu_then_point, &d.release_wait};
      *target[f - kMenuStrip] = v;
      return true;
    }
    // Reached by kKey, the one field without a case of its own; a new field without a case would
    // be parsed as a key line.
    default: {
      // key = <text> <code>: a text of up to 4 characters (quoted to hold blanks) and its code.
      if (!value.empty() && value[0] == '"') {
        if (!text_value(value, text, rest, why)) return false;
      } else {
        const size_t blank = value.find_first_of(" \t");
        text = value.substr(0, blank);
        rest = blank == std::string::npos ? std::string() : trim(std::string_view(value).substr(blank));
      }
      int32_t code = 0;
      // A line with a text but no code fails here, because integer rejects an empty `rest`.
      if (text.empty() || text.size() > 4 || !integer(rest, code)) {
        why = "a key is a text of 1 to 4 characters and its code";
        return false;
      }
      if (d.key_count == kDigitizerKeys) {
        why = "more than 16 keys";
        return false;
      }
      // Padding comes before the comparison, so "A" and a quoted "A " count as the same key.
      // Unpadded bytes would not match the stored four-character texts.
      char padded[4];
      put(padded, 4, text);
      for (int32_t k = 0; k < d.key_count; ++k) {
        if (std::memcmp(d.key_texts[k], padded, 4) == 0) {
          why = "key \"" + text + "\" given twice";
          return false;
        }
      }
      std::memcpy(d.key_texts[d.key_count], padded, 4);
      // Texts count from 0 and codes from 1, because key_codes[0] holds the key state. The first
      // key goes to key_texts[0] and key_codes[1].
      d.key_codes[++d.key_count] = code;
      return true;
    }
  }
}

// Blank text fields, scales 1, the generic driver: what a description starts from.
DigitizerDescription start() {
  DigitizerDescription d{};
  std::memset(d.record_format, ' ', sizeof d.record_format);
  std::memset(d.device_reply, ' ', sizeof d.device_reply);
  std::memset(d.key_texts, ' ', sizeof d.key_texts);
  std::memset(d.port, ' ', sizeof d.port);
  std::memset(d.strings, ' ', sizeof d.strings);
  // With scales of 1 and offsets of 0, a file that gives neither leaves the raw readings
  // unchanged.
  d.x_scale = d.y_scale = 1.0;
  d.device_type = 1;
  d.point_mode = 1;
  d.key_codes[0] = kStateIdle;
  return d;
}

}  // namespace

int32_t dgload_text(std::string_view text, int32_t& line, std::string& why) {
  // Cleared before parsing, so an early return on a bad line leaves no earlier description in
  // force.
  dgcom = DigitizerDescription{};
  DigitizerDescription d = start();
  bool seen[kFields] = {};
  line = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    ++line;
    // Accepts files with CR LF line ends; the LF has already been cut off.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.find('\0') != std::string_view::npos) {
      why = "a NUL character";
      return -1;
    }
    const std::string l = trim(raw);
    if (l.empty() || l[0] == '#') continue;
    if (!line_into(d, l, seen, why)) return -1;
  }
  // From here on an error concerns the file as a whole, which line number 0 tells the caller.
  line = 0;
  for (int f : {kFormat, kWidth, kHeight}) {
    if (!seen[f]) {
      why = std::string("no ") + kNames[f];
      return -1;
    }
  }
  // The record format must read a key text and two numbers (a blank record is one).
  dgcom = d;
  char key[4];
  double x = 0, y = 0;
  char blank[kDigitizerLine];
  std::memset(blank, ' ', sizeof blank);
  // dgrecord takes the format from dgcom, so the block has to be in place before this trial and is
  // cleared again when it fails.
  if (dgrecord(Fstr(blank, kDigitizerLine), key, x, y) != 0) {
    dgcom = DigitizerDescription{};
    why = "the format does not read a key text and two numbers from a line of 32 characters";
    return -1;
  }
  return 0;
}

void DGLOAD(Fstr path, int32_t& status) {
  status = -1;
  dgcom = DigitizerDescription{};
  const std::string name = path.str();
  std::string why;
  int32_t line = 0;
  std::string text;
  // O_NONBLOCK keeps the open of a FIFO from hanging until a writer appears; the S_ISREG test then
  // turns it away.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    why = std::strerror(errno);
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_size > kMaxFile) {
    why = "larger than 64 KB";
  } else {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
      // A read interrupted by a signal is simply repeated.
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    // The file may have become shorter since fstat, so the text is cut to the bytes that arrived.
    text.resize(got);
    status = dgload_text(text, line, why);
  }
  if (fd >= 0) ::close(fd);
  if (status == 0) return;
  status = -1;
  // The MESCHR and MESINT calls fill %1%, %2% and %3% in the order they are made, so their order
  // must match the message text.
  MESCHR(Fstr(name), static_cast<int32_t>(name.size()), 0);
  if (line > 0) {
    MESINT(line);
    MESCHR(Fstr(why), static_cast<int32_t>(why.size()), 0);
    NONFTL(Fstr("Digitizer description %1%, line %2%: %3%"), -1);
  } else {
    MESCHR(Fstr(why), static_cast<int32_t>(why.size()), 0);
    NONFTL(Fstr("Digitizer description %1%: %2%"), -1);
  }
}
