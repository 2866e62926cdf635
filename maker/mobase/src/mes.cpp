// Messages: templates, the value queue, the five levels.
#include "mobase/mes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "mobase/exit.h"

namespace mobase_impl {

// The one block that all the functions here share: queue, severity, cause, routine and held text.
MessageBlock& messages() {
  static MessageBlock block;
  return block;
}

void emit(const std::string& text) {
  MessageBlock& m = messages();
  // Remembered before the tests below, so MESLST returns a text that was held or silenced as well.
  m.last = text;
  // Holding comes before off: text is collected even while output is off, and MESHSH decides later
  // whether it is shown.
  if (m.holding) {
    m.held += text;
    m.held.push_back('\n');
    return;
  }
  if (m.off) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Replaces the fields of a template by queued values, numbered from 1 in the order they were
// queued. With "7" and "ROADS" queued, "Map %2% has %1%" becomes "Map ROADS has 7".
std::string fill(std::string_view tmpl) {
  MessageBlock& m = messages();
  std::string out;
  out.reserve(tmpl.size() + 32);
  size_t i = 0;
  // A template that begins with "~" says "Unable to" there ("~ read record" reads "Unable to
  // read record").
  if (!tmpl.empty() && tmpl[0] == '~') {
    out = "Unable to";
    i = 1;
  }
  while (i < tmpl.size()) {
    char c = tmpl[i];
    if (c == '/' && i + 1 < tmpl.size() && tmpl[i + 1] == '&') {
      out.push_back('\n');
      i += 2;
      continue;
    }
    if (c == '%') {
      // "%n%" or "%n,w%"; a number or width of more digits than any message needs stops
      // growing (no entry is that far in the queue, no line that wide).
      constexpr int kFieldMax = 99999;
      size_t j = i + 1;
      int n = 0;
      bool digits = false;
      while (j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9') {
        // Limiting at each step keeps the sum below a million, so no run of digits can overflow
        // the int.
        n = std::min(n * 10 + (tmpl[j] - '0'), kFieldMax);
        ++j;
        digits = true;
      }
      int width = 0;
      // Without digits this is no field, so the sign in "50% of" is copied as it stands.
      bool ok = digits;
      if (ok && j < tmpl.size() && tmpl[j] == ',') {
        ++j;
        // "%2, -20%" is "%2,-20%": blanks may follow the comma.
        while (j < tmpl.size() && tmpl[j] == ' ') ++j;
        int sign = 1;
        if (j < tmpl.size() && (tmpl[j] == '-' || tmpl[j] == '+')) {
          sign = tmpl[j] == '-' ? -1 : 1;
          ++j;
        }
        bool wd = false;
        while (j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9') {
          width = std::min(width * 10 + (tmpl[j] - '0'), kFieldMax);
          ++j;
          wd = true;
        }
        // A comma must be followed by a width; "%1,%" is plain text.
        ok = wd;
        width *= sign;
      }
      if (ok && j < tmpl.size() && tmpl[j] == '%') {
        // A number with no queued value gives an empty text, which is still padded to the width.
        std::string v = (n >= 1 && static_cast<size_t>(n) <= m.queue.size()) ? m.queue[n - 1] : std::string();
        int w = std::abs(width);
        if (static_cast<int>(v.size()) < w) {
          std::string pad(static_cast<size_t>(w) - v.size(), ' ');
          // A positive width aligns right, a negative one left: "42" in "%1,6%" gets four blanks
          // before it, in "%1,-6%" four after. Longer values are not cut.
          v = width > 0 ? pad + v : v + pad;
        }
        out += v;
        i = j + 1;
        continue;
      }
    }
    // A field that did not parse loses nothing: only its "%" is copied, and scanning resumes at
    // the next character.
    out.push_back(c);
    ++i;
  }
  // The values belong to one message. Unused ones go too, or they would shift the numbering of the
  // next message.
  m.queue.clear();
  return out;
}

}  // namespace mobase_impl

using namespace mobase_impl;

namespace {

std::string format_real(double v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // The largest double has 309 digits before the point; with a sign, the point and 30 decimals
  // that is 341 characters.
  char buf[400];
  std::to_chars_result r;
  // Negative decimals ask for the shortest form, which takes an exponent only outside the range
  // below: 0.5 gives "0.5", 1e20 gives "1e+20".
  const double a = std::fabs(v);
  if (decimals >= 0)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals > 30 ? 30 : decimals);
  else if (a == 0 || (a >= 1e-5 && a < 1e16))
    // The shortest digits that read back to the same value, without an exponent.
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

void issue(Fstr tmpl, int level) {
  MessageBlock& m = messages();
  std::string translated;
  // Taken for every message, translated or not, because reading it also resets it for the next
  // one.
  const int32_t kind = i18n_take_kind();
  // The template is translated before it is filled, so the catalogue is searched for the text with
  // its fields still in it. When there is no translation, the original is filled.
  std::string text = kind != 0 && i18n_translate(kind, tmpl.trim(), translated) ? fill(translated) : fill(tmpl.trim());
  // Severity only rises here, even for a message that is not shown; MESSET can lower it.
  if (level > m.severity) m.severity = level;
  std::string cause;
  // The cause is removed whatever the level, so one left by an earlier failure cannot turn up
  // under a later, unrelated message.
  cause.swap(m.cause);
  if (level >= 2 && !cause.empty()) text += "\n" + cause;
  if (!(level == 0 && m.inform_off)) emit(text);
  m.routine.clear();
}

}  // namespace

void INFORM(Fstr tmpl, const int32_t&) { issue(tmpl, 0); }
void WARN(Fstr tmpl, const int32_t&) { issue(tmpl, 1); }
void NONFTL(Fstr tmpl, const int32_t&) { issue(tmpl, 2); }

void ERROR(Fstr tmpl, const int32_t&) {
  // issue clears the routine name, so it is kept here and put back to be in place while AEXEND
  // runs.
  std::string routine = messages().routine;
  issue(tmpl, 2);
  messages().routine = routine;
  int32_t kind = 2;
  AEXEND(kind);
}

void FATAL(Fstr tmpl, const int32_t&) {
  std::string routine = messages().routine;
  issue(tmpl, 2);
  messages().routine = routine;
  int32_t kind = 3;
  AEXEND(kind);
  // The exit routine returns only for a normal end; a fatal end never comes back here.
  int32_t value = 1;
  EXIT(value);
}

void MESINT(const int32_t& v) { messages().queue.push_back(std::to_string(v)); }
void MESRL(const float& v) {
  char buf[48];
  // Seven significant digits suit a float: 0.1f prints as 0.1, not as the longer digits of its
  // double value.
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  messages().queue.push_back(buf);
}
void MESDBL(const double& v, const int32_t& decimals) { messages().queue.push_back(format_real(v, decimals)); }

void MESCHR(Fstr text, const int32_t& len, const int32_t&) {
  // A positive length keeps trailing blanks and is limited to the argument's own length; zero or
  // less takes the trimmed text.
  std::string_view t = len > 0 ? text.all().substr(0, static_cast<size_t>(len < text.len() ? len : text.len()))
                               : text.trim();
  messages().queue.emplace_back(t);
}

int32_t informC(const char* text, int32_t code) {
  INFORM(Fstr(text ? text : ""), code);
  return 1;
}
void warnC(const char* text, int32_t code) { WARN(Fstr(text ? text : ""), code); }
void nonftlC(const char* text, int32_t code) { NONFTL(Fstr(text ? text : ""), code); }
void errorC(const char* text, int32_t code) { ERROR(Fstr(text ? text : ""), code); }
void fatalC(const char* text, int32_t code) { FATAL(Fstr(text ? text : ""), code); }
void meschrC(const char* text, int32_t) { messages().queue.emplace_back(text ? text : ""); }

// The text waits for the next message of any level; null clears it.
void mescauseC(const char* text) { messages().cause = text ? text : ""; }
std::string mescauseGet() { return messages().cause; }

void MESIAM(Fstr name) { messages().who = std::string(name.trim()); }
void MESWHO(Fstr name, int32_t& length) {
  name.set(messages().who);
  length = name.lenchr();
}
void meswhoC(char* buffer, int32_t capacity, int32_t& length) {
  length = 0;
  if (!buffer || capacity < 1) return;
  const std::string& who = messages().who;
  // One byte is kept for the closing zero: a name of 10 characters in a buffer of 8 is cut to 7,
  // and length says 7.
  size_t n = std::min(who.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, who.data(), n);
  buffer[n] = '\0';
  length = static_cast<int32_t>(n);
}
void MESRTN(Fstr name) { messages().routine = std::string(name.trim()); }

void MESSUB(Fstr tmpl, Fstr out, int32_t& length) {
  // Uses up the queue like a message, but prints nothing and leaves severity and the last text
  // alone.
  std::string text = fill(tmpl.trim());
  out.set(text);
  length = static_cast<int32_t>(text.size() < static_cast<size_t>(out.len()) ? text.size() : out.len());
}

void MESLIN(Fstr line, const int32_t&) { emit(std::string(line.trim())); }
// Writes at once and without a newline, past the holding buffer and the last text.
void MESSTR(Fstr text, const int32_t& count) {
  if (messages().off) return;
  const std::string_view shown = count > 0 ? text.all().substr(0, static_cast<size_t>(count)) : text.trim();
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fflush(stdout);
}

int32_t MESSEV() { return messages().severity; }
void MESSET(const int32_t& level) { messages().severity = level; }
void MESOFF(const int32_t&) {
  messages().off = true;
  messages().off_setting = 1;
}
void MESON() { messages().off = false; }
void MESLST(Fstr text, int32_t& length) {
  text.set(messages().last);
  length = text.lenchr();
}

void MESHLD(const int32_t& on) {
  MessageBlock& m = messages();
  m.holding = on != 0;
  // Only switching holding on empties the buffer; after switching it off, the text is still there
  // for MESHGT and MESHSH.
  if (m.holding) m.held.clear();
}
std::string MESHGT() { return messages().held; }
void MESHPT(const std::string& held) { messages().held = held; }
void MESHSH() {
  MessageBlock& m = messages();
  std::string h = m.held;
  // The held text is gone after this call even when output is off and nothing was printed. Its
  // lines already end in newlines.
  m.held.clear();
  bool was = m.holding;
  m.holding = false;
  if (!m.off && !h.empty()) {
    std::fwrite(h.data(), 1, h.size(), stdout);
    std::fflush(stdout);
  }
  m.holding = was;
}

void MESFSH() { std::fflush(stdout); }

namespace {
// The command whose usage lines follow (MESCMD).
std::string& usage_command() {
  static std::string command;
  return command;
}
}  // namespace

void MESCMD(Fstr name) { usage_command() = std::string(name.trim()); }

void USAGE(Fstr text) {
  std::string line = "Usage: " + usage_command();
  if (!text.blank()) line += " " + std::string(text.trim());
  emit(line);
}

// The indent is the 7 characters of "Usage: ", the command and one blank: 12 for the command
// "copy".
void USAGEC(Fstr text) {
  // Continuation lines stand under the first usage line's text.
  std::string line = text.blank() ? std::string()
                                   : std::string(8 + usage_command().size(), ' ') + std::string(text.trim());
  emit(line);
}
