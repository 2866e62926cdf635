// Key menus on the terminal: one key of the current key menu, and its key list.
#include <string>
#include <string_view>
#include <vector>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "qex/kymenu.h"
#include "qex/sm2scr.h"
#include "qex/sm2sys.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// The help text as one information message, its lines split where the reader joined them.
void show_help(std::string_view help) {
  std::string tmpl;
  int32_t n = 0;
  for (size_t from = 0;;) {
    const size_t at = help.find("/&", from);
    const std::string_view piece = help.substr(from, at == std::string_view::npos ? help.npos : at - from);
    MESCHR(Fstr(piece), static_cast<int32_t>(piece.size()), 0);
    if (n > 0) tmpl += "/&";
    tmpl += "%" + std::to_string(++n) + "%";
    if (at == std::string_view::npos) break;
    from = at + 2;
  }
  INFORM(Fstr(tmpl), -1);
}

}  // namespace

void KY2INI(int32_t& status) { status = 0; }

void KY2HLP() {
  const int32_t length = key_help_length();
  if (length > 0) {
    show_help(kycmn().help.trim().substr(0, static_cast<size_t>(length)));
    return;
  }
  for (int32_t code = 1; code <= kKeyCodes; ++code) {
    const int32_t h = key_handle(code);
    if (h <= 0) continue;
    // A lower-case key that answers as its upper-case twin is listed once, as the twin.
    if (code >= 96 && code <= 122) {
      const int32_t twin = key_handle(code - 32);
      if (twin > 0 && strview(twin) == strview(h)) continue;
    }
    const char key = static_cast<char>(code);
    MESCHR(Fstr(std::string_view(&key, 1)), 1, 0);
    const std::string_view text = strview(h);
    MESCHR(Fstr(text), static_cast<int32_t>(text.size()), 0);
    INFORM(Fstr("%1% - %2%"), -1);
  }
}

void KY2GET(Fstr text, int32_t& length, const int32_t& key_list, int32_t& status) {
  text.clear();
  length = 0;
  if (key_list != 0) KY2HLP();
  for (;;) {
    Ftext<1> key;
    int32_t st = 0;
    TT1IN(key, st);
    if (st != 0) {
      // The end of input cancels the wait, as closing a menu window does: the menu's level
      // ends and the macro goes on after its &MENU line.
      status = -99;
      return;
    }
    const int32_t store = 1;
    SM2MKY(store, key);
    int32_t code = static_cast<unsigned char>(key.c[0]);
    if (code > 128) code -= 128;
    const int32_t h = key_handle(code);
    if (h > 0) {
      TTWLIN(Fstr(""), 0);
      strget(h, text, length);
      status = 0;
      return;
    }
    if (key.c[0] == '?') {
      TTWLIN(Fstr(""), 0);
      KY2HLP();
      continue;
    }
    MESBEL();
  }
}

}  // namespace qex
