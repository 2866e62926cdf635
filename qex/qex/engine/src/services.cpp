// Small interpreter services: the yes/no question, the settings by number, terminal input,
// messages on and off, the reset of input and messages, and the helpers of the handlers.
#include "qex/services.h"

#include <algorithm>
#include <string>

#include "mobase/base.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/watch.h"
#include "qex/engine.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/entry.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/tok.h"

namespace qex {

namespace {

// Runs yes/no questions at the terminal, takes words from the current directive line, and reads or
// changes interpreter settings held in shared blocks. FUNQRY repeats ask until a reply is
// recognised, while QEXGT1 and QEXGT2 go through next_word, which works from the position in
// line_block, so the order of those calls matters. The numbered queries only read the blocks.
// QEXMON and QEXRST act on the message state, where messages_all overrides a request to turn
// output on.
constexpr int32_t kQuestionMax = 1024;
constexpr int32_t kReplyMax = 128;
constexpr int32_t kCompared = 20;  // characters of a reply that are compared
constexpr int32_t kWordMax = 128;

// One level of quotes removed from the first `length` characters of a text.
std::string unquoted(std::string_view text) {
  std::string in(text);
  // The extra byte leaves room for a terminator; a negative result from evl_Unquote is taken as an
  // empty text.
  std::string out(in.size() + 1, '\0');
  int32_t n = evl_Unquote(in.c_str(), out.data(), static_cast<int32_t>(out.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)));
  if (out.size() > static_cast<size_t>(kQuestionMax)) out.resize(kQuestionMax);
  return out;
}

// Accepts abbreviations: Y, YE and YES all match YES, while YESS and an empty reply do not.
bool leading_part(std::string_view reply, std::string_view word) {
  return !reply.empty() && reply.size() <= word.size() && word.substr(0, reply.size()) == reply;
}

// One terminal dialogue: the question shown as the macro language's prompt, one reply read.
// Status 0, or the terminal's read error.
std::string ask(const std::string& question, int32_t& status) {
  qex::QEXSPR(Fstr(question), static_cast<int32_t>(question.size()));
  ::QEXDPR();
  Ftext<kReplyMax> reply;
  int32_t length = 0;
  TTREAD(reply, length, status);
  // A status of -1 is turned into a typed QUIT with status 0, so FUNQRY answers .FALSE. instead of
  // failing.
  if (status == -1) {
    reply.f().set("QUIT");
    length = 4;
    status = 0;
    informC("QUIT", -1);
  }
  QEXRPR();
  // After a read error the reply is dropped, but the dialogue is still recorded, as an empty one.
  if (status != 0) length = 0;
  std::string answer(reply.c, static_cast<size_t>(std::clamp(length, 0, kReplyMax)));
  std::string record = answer.empty() ? "|>><<|" : "|>> " + answer + " <<|";
  ECHLIN(Fstr(record), static_cast<int32_t>(record.size()));
  return answer;
}

void answer_with(Fstr answer, int32_t& length, std::string_view text) {
  answer.set(text);
  length = std::min(static_cast<int32_t>(text.size()), answer.len());
}

// The view points into the field's own storage and must not outlive it.
std::string_view word_of(Fstr field, int32_t length) {
  return {field.data(), static_cast<size_t>(std::clamp(length, 0, field.len()))};
}

// The next word of the current directive line, unquoted and upper case. Status 0 or -1.
void next_word(Fstr text, int32_t& length, int32_t& status) {
  LineBlock& l = line_block;
  Ftext<kLineMax> token;
  int32_t token_length = 0, cls = 0;
  evl_GetToken(l.line, l.length, l.position, token, token_length, cls);
  text.clear();
  length = 0;
  status = -1;
  // The outputs and status already hold the failure result, so the early returns need set nothing.
  if (cls != 2) return;
  std::string w = unquoted(word_of(token, token_length));
  if (w.empty()) return;
  if (w.size() > static_cast<size_t>(kWordMax)) w.resize(kWordMax);
  CHRFCS(Fstr(w.data(), static_cast<int32_t>(w.size())));
  answer_with(text, length, w);
  status = 0;
}

}  // namespace

// On a non-zero status the answer is left unset. A default is handed back as given, without a
// check that it means yes or no.
void FUNQRY(Fstr prompt, Fstr dflt, Fstr answer, int32_t& length, int32_t& status) {
  std::string question = unquoted(prompt.trim()) + "? ";
  hooks.flush_messages();
  for (;;) {
    std::string reply = ask(question, status);
    if (status != 0) return;
    std::string key = reply.substr(0, kCompared);
    if (!key.empty()) CHRFCS(Fstr(key.data(), static_cast<int32_t>(key.size())));
    // A reply of blanks only gives npos, and npos + 1 is 0, so the whole key is erased and the
    // default applies.
    key.erase(key.find_last_not_of(' ') + 1);
    if (key.empty()) {
      if (dflt.blank()) {
        answer_with(answer, length, ".FALSE.");
      } else if (dflt.lenchr() > answer.len()) {
        // A default too long for the answer field fails rather than being cut.
        status = -1;
        return;
      } else {
        answer_with(answer, length, dflt.trim());
      }
      break;
    }
    if (leading_part(key, "YES") || leading_part(key, "OKAY")) {
      answer_with(answer, length, ".TRUE.");
      break;
    }
    if (leading_part(key, "NO") || leading_part(key, "QUIT")) {
      answer_with(answer, length, ".FALSE.");
      break;
    }
    // The original question is not repeated; this prompt replaces it until a reply is recognised.
    question = "Enter YES, OKAY, NO, or QUIT: ";
  }
  status = 0;
}

int32_t QEXLOG(const int32_t& number) {
  switch (number) {
    case 2001: return tracing(Trace::gen) ? 1 : 0;
    case 2002: return engine_block.echo != kEchoOff ? 1 : 0;
    case 2003: return line_block.watching ? 1 : 0;
    // Messages count as on only when both flags that silence them are clear.
    case 2004: return !line_block.messages_off && !entry_block.messages_all ? 1 : 0;
    case 2005: return entry_block.stamps ? 1 : 0;
    case 2006: return line_block.abbreviations ? 1 : 0;
    case 2007: return entry_block.fullscreen != 0 ? 1 : 0;
    case 2008: return entry_block.saved_flag ? 1 : 0;
    default: fatalC("Invalid VARNUM (QEX_QEXLOG)", -1);
  }
}

int32_t QEXINT(const int32_t& number) {
  const SourceBlock& s = source_block;
  switch (number) {
    case 1001: return s.depth;
    case 1002: return s.fillin;
    case 1003: return s.filtyp;
    case 1004: return s.fillun;
    case 1005: return s.filnam_len;
    case 1006: return entry_block.fullscreen;
    case 6001: return 1;
    case 6002: return 128;
    default: fatalC("Invalid VARNUM(QEX_QEXINT)", -1);
  }
}

void QEXLOG(const int32_t& number, int32_t& value) { value = QEXLOG(number); }
void QEXINT(const int32_t& number, int32_t& value) { value = QEXINT(number); }

void QEXTTY() { SRCTTY(); }
void QEXEND() { SRCRTN(); }
void QEXMOF(const int32_t& flag) { MESOFF(flag); }

// While messages_all is set, a request to turn messages on calls MESOFF with 1 instead.
void QEXMON() {
  if (entry_block.messages_all) {
    int32_t forced = 1;
    MESOFF(forced);
  } else {
    MESON();
  }
}

// The message state is reset before the notice, so the notice goes out with output turned on.
void QEXRST() {
  // The message system starts afresh: no severity raised, output on.
  MESSET(0);
  MESON();
  SRCSTP();
  INFORM(Fstr("/&"), -1);
  QEXMSG(0, Fstr("Reinitializing input source and message environment"));
  INFORM(Fstr("/&"), -1);
  LineBlock& l = line_block;
  l.watching = 0;
  l.watch_commands = l.watch_coordinates = 0;
  l.messages_off = 0;
  // Left set, this flag would make later QEXMON calls keep messages off.
  entry_block.messages_all = 0;
  MESON();
}

// FNDLST takes one table of equal-width entries, so keywords are padded to the longest: ON and OFF
// become "ON OFF" with width 3 and count 2.
int32_t keyword_index(std::string_view word, std::initializer_list<const char*> list) {
  size_t width = 1;
  for (const char* k : list) width = std::max(width, std::string_view(k).size());
  std::string table;
  for (const char* k : list) {
    std::string entry(k);
    entry.resize(width, ' ');
    table += entry;
  }
  int32_t index = 0;
  FNDLST(Fstr(word), table.c_str(), static_cast<int32_t>(width), static_cast<int32_t>(list.size()), index);
  return index;
}

// The return value and status agree: true with 0, false with -1 and a message.
bool QEXOKT(int32_t& status) {
  if (entry_block.terminal_set) {
    status = 0;
    return true;
  }
  QEXMSG(2, Fstr("Terminal type has not been set with the &TERMINAL directive"));
  status = -1;
  return false;
}

void STRVAL(Fstr field, const int32_t& handle) {
  Ftext<kLineMax> value;
  int32_t length = 0;
  strget(handle, value, length);
  field.set(word_of(value, length));
}

// The caller gets neither length nor found flag, so an unset variable looks the same as a blank
// one.
void QEXGVR(Fstr name, Fstr value) {
  int32_t length = 0, found = 0;
  SYMVAL(name, value, length, found);
  if (!found) value.set(" ");
  if (tracing(Trace::gen)) {
    queue_value(name.trim());
    queue_value(found ? word_of(value, length) : std::string_view(" "));
    QEXMSG(4, Fstr("returning variable %1,32% value %2%"));
  }
}

void QEXGT1(Fstr text, int32_t& length, int32_t& status) { next_word(text, length, status); }

// Status -2 means both words are equal. They are compared after unquoting and case folding, so abc
// and ABC count as the same. If the second word fails, the first stays set.
void QEXGT2(Fstr first, int32_t& first_length, Fstr second, int32_t& second_length, int32_t& status) {
  next_word(first, first_length, status);
  if (status != 0) return;
  next_word(second, second_length, status);
  if (status != 0) return;
  if (word_of(first, first_length) == word_of(second, second_length)) status = -2;
}

}  // namespace qex
