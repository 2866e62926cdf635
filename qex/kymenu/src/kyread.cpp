// The key menu file reader: the help count, the help lines and the key lines.
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/strpool.h"

namespace qex {

namespace {

int32_t* words() { return menu_stores().kind[kStoreKey].store.area.data(); }
int32_t& handle_word(int32_t code) { return words()[kKeyHandleWord - 1 + code - 1]; }

void fail_at(const char* tmpl, int32_t line) {
  MESINT(line);
  NONFTL(Fstr(tmpl), -1);
}

// The key's code: 1..127, a code above 128 standing for the code less 128; 0 for a character
// that names no key (codes 0 and 128).
int32_t key_code(char c) {
  int32_t code = static_cast<unsigned char>(c);
  if (code > 128) code -= 128;
  return code >= 1 && code <= kKeyCodes ? code : 0;
}

// Gives back the responses read so far of a file that failed.
void drop_responses() {
  for (int32_t code = 1; code <= kKeyCodes; ++code) {
    int32_t& h = handle_word(code);
    if (h > 0) strrel(h);
    h = 0;
  }
}

// The help lines, joined by "/&" into the help text; the help length out.
int32_t read_help(const int32_t& handle, int32_t lines, int32_t& counter, int32_t& status) {
  Fstr help = kycmn().help;
  help.clear();
  int32_t p = 1;  // where the next help line starts
  for (int32_t i = 0; i < lines; ++i) {
    int32_t error = 0, end = 0;
    if (p <= kHelpWidth) {
      MNREAD(handle, counter, error, end, help.sub(p - 1, kHelpWidth - p + 1));
    } else {
      Ftext<kMenuKeyWidth> lost;  // lines that would start beyond the help text are read, not kept
      MNREAD(handle, counter, error, end, lost);
    }
    if (error != 0) {
      fail_at("Error reading menu file at line %1%", counter);
      status = -2;
      return 0;
    }
    if (end != 0) {
      NONFTL(Fstr("Fewer lines of help than the declared number"), -1);
      status = -3;
      return 0;
    }
    if (p <= kHelpWidth) {
      const int32_t last = help.lenchr();
      help.sub(last, 2).set("/&");
      p = last + 3;
    }
  }
  const int32_t length = lines > 0 ? std::min(p - 3, kHelpWidth) : 0;
  help.sub(length, kHelpWidth - length).clear();
  status = 0;
  return length;
}

}  // namespace

void ky_read(const int32_t&, const int32_t& handle, int32_t& status) {
  kind_clear(kStoreKey);
  kycmn().help.f().clear();
  int32_t counter = 1, error = 0, end = 0;
  Ftext<kMenuKeyWidth> line;
  MNREAD(handle, counter, error, end, line);
  if (error != 0) {
    fail_at("Error reading menu file at line %1%", counter);
    status = -2;
    return;
  }
  if (end != 0) {
    NONFTL(Fstr("End of file while reading second line"), -1);
    status = -3;
    return;
  }
  std::vector<std::string> w;
  int32_t lines = 0, st = menu_words(line, 2, w);
  if (st == 0 && w.size() == 1) DECINT(Fstr(w[0]), static_cast<int32_t>(w[0].size()), lines, st);
  if (st != 0 || w.size() != 1 || lines < 0) {
    fail_at("Error reading menu file at line %1%", counter);
    status = -2;
    return;
  }
  const int32_t help_length = read_help(handle, lines, counter, status);
  if (status != 0) return;
  words()[kKeyHelpLengthWord - 1] = help_length;
  for (;;) {
    MNREAD(handle, counter, error, end, line);
    if (error != 0) {
      fail_at("Error reading menu file at line %1%", counter);
      drop_responses();
      status = -2;
      return;
    }
    if (end != 0) break;
    if (line.f().blank()) continue;
    menu_words(line, 2, w);
    const int32_t code = w[0].size() == 1 ? key_code(w[0][0]) : 0;
    if (code == 0) {
      fail_at("First token on line contains too many characters on line %1%", counter);
      drop_responses();
      status = -3;
      return;
    }
    if (w.size() < 2) {
      fail_at("No key return value on line %1%", counter);
      drop_responses();
      status = -3;
      return;
    }
    int32_t& h = handle_word(code);
    if (h > 0) strrel(h);  // a key given again: the later line counts
    h = strmak(Fstr(w[1]), static_cast<int32_t>(w[1].size()));
  }
  // A letter given in one case only answers in the other case too.
  for (int32_t upper = 'A'; upper <= 'Z'; ++upper) {
    int32_t& u = handle_word(upper);
    int32_t& l = handle_word(upper + 32);
    if (u == 0 && l > 0) {
      u = l;
    } else if (l == 0 && u > 0) {
      l = u;
    }
  }
  status = 0;
}

void KYREAD(const int32_t& handle, int32_t& status) {
  ky_read(kMenuKey, handle, status);
  MNCLOS(handle);
}

}  // namespace qex
