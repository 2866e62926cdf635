// The directives of messages and listings: &TYPE, &ECHO, &MESSAGES, &FORMAT, &DATE_FORMAT,
// &TRANSLATE, &CODEPAGE, &USAGE, &COMMANDS and &LISTFILES.
#include <algorithm>
#include <string>
#include <vector>

#include "dirline.h"
#include "lineparts.h"
#include "mobase/chr.h"
#include "mobase/dte.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/mesonf.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "msgon.h"
#include "qex/core.h"
#include "qex/directives.h"
#include "qex/engine.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/symtab.h"
#include "qex/usage.h"
#include "qex/userfile.h"

namespace qex {

using namespace dir;

namespace {

constexpr int32_t kType = 33, kEcho = 6, kMessages = 17, kFormat = 51, kDateFormat = 57, kTranslate = 63,
                  kUsage = 55, kListFiles = 44;
// The cells are 6 characters wide, and the position of a word, from 1, is the value kept in the
// echo setting. ADECHO also reads the table backwards to name the old mode.
constexpr char kEchoKeys[] = "&OFF  &ON   &BRIEF";

}  // namespace

// Reads zero, two or four integers for a popup. Values not given stay 0, and every failure has
// already reported itself through usage when false is returned.
bool dir::popup_placement(int32_t code, int32_t placement[4], int32_t& status) {
  int32_t n = 0;
  std::fill(placement, placement + 4, 0);
  for (Token t = next_token(); t.cls != kEnd; t = next_token()) {
    if (n == 4 || t.cls != kWord || !integer_of(t.text, 10, placement[n])) {
      usage(code, status);
      return false;
    }
    ++n;
  }
  // The values come in pairs, so one or three are refused.
  if (n != 0 && n != 2 && n != 4) {
    usage(code, status);
    return false;
  }
  int32_t st = 0;
  // The second pair is passed before the first; with only two operands it is 0 0.
  SMGCHK(placement[2], placement[3], placement[0], placement[1], st);
  if (st != 0) {
    QEXMSG(2, Fstr("bad positioning values"));
    usage(code, status);
    return false;
  }
  // The default size applies when the first pair is 0 0, typed or left out. The second value is
  // capped at 78: a VALSMG(4) of 132 gives 78, one of 70 gives 68.
  if (placement[0] == 0 && placement[1] == 0) {
    placement[0] = VALSMG(3) - 2;
    placement[1] = std::min(VALSMG(4) - 2, 78);
  }
  return true;
}

void ADTYPE(const int32_t&, int32_t& status) {
  status = 0;
  if (!restore_line()) {
    status = -1;
    return;
  }
  QEXECX();
  {
    MessagesShown shown;
    const std::string_view rest = line_from(core().line.position + 1);
    std::string text;
    // Text that cannot be unquoted is shown as typed, with its leading blanks. A blank operand
    // leaves the text empty, and a single blank is sent in its place.
    if (!strip(rest).empty() && !unquoted(rest, text)) text = std::string(rest);
    INFQEX(Fstr(text.empty() ? std::string(" ") : text));
  }
  // The text stays pending: the line reader does not flush messages before the next read.
  core().eng.hold = 1;
}

void ADECHO(const int32_t&, int32_t& status) {
  status = 0;
  EngineBlock& e = core().eng;
  Token mode = next_token();
  const int32_t k = mode.cls == kWord ? keyword(kEchoKeys, 6, 3, mode.text) : 0;
  if (k < 1) return usage(kEcho, status);
  Token var = next_token();
  if (var.cls == kWord) {
    // A quoted symbol cannot name a variable; its original text is restored so that the message
    // shows what was typed.
    if (quoted_symbol(var.text)) {
      queue_value(restored(var.text));
      return fail("Invalid variable name:  %1%", status);
    }
    if (var.text.size() > 32) return usage(kEcho, status);
    // The old mode must be fetched before e.echo is overwritten below. Echo 2 starts at offset 6
    // and gives "&ON"; the clamp keeps the offset inside the table.
    const std::string old(strip(std::string_view(kEchoKeys + (std::clamp(e.echo, 1, 3) - 1) * 6, 6)));
    SYMSET(Fstr(std::string(var.text)), Fstr(old), static_cast<int32_t>(old.size()));
  }
  if (e.echo != k) changed();
  e.echo = k;
  QEXECX();
}

void ADMESS(const int32_t&, int32_t& status) {
  status = 0;
  Core& c = core();
  LineBlock& l = c.line;
  Token first = next_token();
  // The case numbers below are positions in this table, so removing &INFO and &ALL would move
  // &POPUP from 5 to 3.
  const int32_t k = first.cls == kWord ? keyword("&ON    &OFF   &INFO  &ALL   &POPUP ", 7, 5, first.text) : 0;
  // Each switch is touched only if it is set, so repeating &ON does not mark the settings as
  // changed.
  auto switch_on = [&] {
    if (l.messages_off) {
      l.messages_off = 0;
      changed();
      pass_message_switches();
    }
    if (c.ent.messages_all) {
      MESON();
      c.ent.messages_all = 0;
      changed();
    }
  };
  int32_t st = 0;
  switch (k) {
    case 1: {
      if (!ends_here()) return usage(kMessages, status);
      MESPOP(0, nullptr, st);
      switch_on();
      return;
    }
    case 2: {
      Token option = next_token();
      int32_t o = 0;
      if (option.cls == kWord) {
        o = keyword("&INFO&ALL ", 5, 2, option.text);
        if (o < 1 || !ends_here()) return usage(kMessages, status);
      }
      // &ALL sets its own switch and leaves messages_off as it was.
      if (o == 2) {
        if (!c.ent.messages_all) {
          MESOFF(1);
          c.ent.messages_all = 1;
          changed();
        }
      } else if (!l.messages_off || c.ent.messages_all) {
        // Plain &OFF and &OFF &INFO end here. The branch also runs when &ALL was in force: that
        // wider switch is cleared and MESON undoes its MESOFF.
        l.messages_off = 1;
        c.ent.messages_all = 0;
        changed();
        pass_message_switches();
        MESON();
      }
      MESPOP(0, nullptr, status);
      return;
    }
    case 5: {
      int32_t placement[4];
      // The operands and QEXOKT are both checked before anything changes, so a refused popup
      // leaves the message switches alone.
      if (!popup_placement(kMessages, placement, status)) return;
      if (!QEXOKT(status)) return;
      MESPOP(1, placement, st);
      if (st != 0) QEXMSG(1, Fstr("cannot set &MESSAGES &POPUP"));
      status = st;
      // Messages are switched on even if MESPOP failed; the status still carries the failure.
      switch_on();
      return;
    }
    default: return usage(kMessages, status);
  }
}

void ADFMT(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  int32_t decimals = 0;
  if (t.cls != kWord || !integer_of(t.text, 10, decimals)) return usage(kFormat, status);
  MESNDC(decimals);
}

void ADDFMT(const int32_t&, int32_t& status) {
  status = 0;
  // The rest of the line is taken as a whole and not as a token, so the format may contain blanks.
  std::string text(strip(line_from(core().line.position)));
  if (text.empty()) return usage(kDateFormat, status);
  text = restored(text);
  // The cut to 128 follows the restoring, which can change the length.
  if (text.size() > 128) text.resize(128);
  int32_t st = 0;
  DTECHK(Fstr(text), st);
  switch (st) {
    case 0: {
      // The current format is read, updated and stored back, and only after DTECHK has accepted
      // the text, so a bad operand changes nothing.
      Ftext<6> format;
      MESRDF(format);
      DTEUPD(Fstr(text), format);
      MESSDF(format);
      changed();
      return;
    }
    case -2: return fail("Date format too long.", status);
    case -3: return fail("Invalid Y,M,D order specifier", status);
    default: return fail("Invalid code for Military option", status);
  }
}

void ADTRAN(const int32_t&, int32_t& status) {
  status = 0;
  Token first = next_token();
  // Each cell is 11 characters wide, the full length of &BINDDOMAIN and &DROPDOMAIN. Shorter words
  // must be padded exactly, or all later positions shift.
  static constexpr char kKeys[] = "&ZEM       &QEX       &ON        &OFF       &DOMAIN    &BINDDOMAIN&DROPDOMAIN";
  const int32_t k = first.cls == kWord ? keyword(kKeys, 11, 7, first.text) : 0;
  auto lower = [](std::string_view s) {
    std::string l(s);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return l;
  };
  switch (k) {
    case 1:
    case 2: {
      Token sw = next_token();
      const int32_t on = sw.cls == kWord ? keyword("&ON &OFF", 4, 2, sw.text) : 0;
      if (on < 1 || !ends_here()) return usage(kTranslate, status);
      // The value passed is the reverse of a normal switch: &ON gives 0 and &OFF gives 1.
      if (k == 1) I18NZEM(on == 1 ? 0 : 1);
      else I18NQEX(on == 1 ? 0 : 1);
      return;
    }
    case 3:
    case 4:
      if (!ends_here()) return usage(kTranslate, status);
      return;
    case 5:
    case 7: {
      Token name = next_token();
      // The limit of 32 applies to the token as it stands, before restored changes it.
      if (name.cls != kWord || name.text.size() > 32) return usage(kTranslate, status);
      const std::string domain = lower(restored(name.text));
      if (!ends_here()) return usage(kTranslate, status);
      if (k == 5) I18NSET(Fstr(domain), 2);
      else I18NDROP(Fstr(domain), 2);
      return;
    }
    case 6: {
      Token name = next_token();
      if (name.cls != kWord || name.text.size() > 32) return usage(kTranslate, status);
      const std::string domain = lower(restored(name.text));
      Token path = next_token();
      std::string where;
      if (path.cls == kWord) {
        if (path.text.size() > 128) return usage(kTranslate, status);
        where = restored(path.text);
        if (!ends_here()) return usage(kTranslate, status);
      }
      Ftext<128> full;
      // Without a path operand the name is empty and ANAME is called with -8 instead of 0;
      // I18NBIND gets the trimmed result in both cases.
      ANAME(Fstr(where), full, where.empty() ? -8 : 0);
      I18NBIND(Fstr(domain), Fstr(full.trim()), 2);
      return;
    }
    default: return usage(kTranslate, status);
  }
}

void ADSETCPG(const int32_t&, int32_t& status) {
  status = 0;
  if (!restore_line()) {
    status = -1;
    return;
  }
  std::string page(line_from(core().line.position + 1));
  // This both pads and cuts to exactly 15 characters: "1047" gets 11 blanks behind it.
  page.resize(15, ' ');
  SETCPG(Fstr(page));
}

void ADUSAG(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  if (t.cls != kWord || t.text.size() > 128) return usage(kUsage, status);
  const std::string name(t.text);
  if (!ends_here()) return usage(kUsage, status);
  int32_t entry = 0, code = 0;
  // Directives are searched first, and functions only when no directive matches. A negative entry
  // means an ambiguous name and ends the search.
  DIRLKP(Fstr(name), entry, code);
  if (entry < 0) {
    queue_value(std::string_view(name));
    return fail("Ambiguous directive: %1%", status);
  }
  if (entry > 0) {
    QEXUSG(code);
    MESSET(0);
    return;
  }
  FUNLKP(Fstr(name), entry, code);
  if (entry < 0) {
    queue_value(std::string_view(name));
    return fail("Ambiguous function  %1%", status);
  }
  if (entry == 0) {
    queue_value(std::string_view(name));
    return fail("%1% does not exist", status);
  }
  // Function texts are numbered from 100 up, so function code 7 asks for 107 and does not meet
  // directive 7.
  QEXUSG(code + 100);
  MESSET(0);
}

void ADCOMM(const int32_t&, int32_t& status) {
  status = 0;
  Token t = next_token();
  const std::string pattern = t.cls == kWord ? upper(t.text) : std::string();
  // Each return after this call goes through P23END, and a new exit must do the same.
  P23INI();
  // Collects the cells that start with the prefix, ignoring case, and shows them. The result is
  // false only when DSPLST reports a nonzero status, so an empty list still lets the caller go on.
  auto matching = [&](const char* names, int32_t width, int32_t count, const std::string& prefix) {
    std::vector<char> list;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
      std::string_view name(names + static_cast<ptrdiff_t>(i) * width, static_cast<size_t>(width));
      if (strip(name).empty()) continue;  // an alias has no display name
      if (upper(strip(name)).compare(0, prefix.size(), prefix) != 0) continue;
      // The whole cell with its padding is copied, because DSPLST gets one width for all entries.
      list.insert(list.end(), name.begin(), name.end());
      ++n;
    }
    int32_t st = 0;
    if (n > 0) DSPLST(list.data(), width, n, 20, st);
    return st == 0;
  };
  int32_t st = 0;
  if (pattern.empty() || pattern[0] == '&') {
    P23WRT(Fstr("Directives:"), st);
    // Only an empty pattern goes on to the functions. One that starts with & stops after the
    // directives, and any other skips this block.
    if (st != 0 || !matching(&dircmn.display[0][0], kDirWidth, kDirEntries, pattern.empty() ? "&" : pattern) ||
        !pattern.empty()) {
      P23END();
      return;
    }
  }
  P23WRT(Fstr("Functions:"), st);
  if (st == 0) matching(&funcmn.name[0][0], kFunWidth, kFunEntries, pattern);
  P23END();
}

void ADLSTF(const int32_t&, int32_t& status) {
  status = 0;
  if (!ends_here()) return usage(kListFiles, status);
  QEXULS();
}

}  // namespace qex
