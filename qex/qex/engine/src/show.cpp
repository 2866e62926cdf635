// The settings report: each setting the interpreter keeps, by the words that name it.
#include "qex/show.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/chr.h"
#include "mobase/edit.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/names.h"
#include "mobase/pager.h"
#include "mobase/qexports.h"
#include "mobase/tok.h"
#include "qex/engine.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/screen.h"
#include "qex/entry.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/qexmsg.h"
#include "qex/reserved.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"

namespace qex {

namespace {

// Turns a request of up to ten words into the text of one current interpreter setting. QEXSHO
// splits the request and hands the words to a Report, which looks the first one up as a directive
// and, failing that, as a keyword; the matching branch reads the shared engine blocks and returns
// text with a status. show_function tries QEXSHO first and turns to SHOWS when the name is unknown
// to it, while qexshoC wraps QEXSHO alone for C callers. Requests for help or usage print a paged
// listing and answer with empty text.
constexpr int32_t kWords = 10, kWordWidth = 1024, kStackText = 1024, kShowAnswer = 1025;
// Stands for an empty value in an answer. The quotes keep it visible, since QEXSHO strips trailing
// blanks and a bare blank would vanish.
constexpr const char* kBlank = "' '";

// Directive codes that the report answers.
enum : int32_t {
  // These values must agree with the codes DIRLKP returns for the directive names; a directive
  // whose code has no case in Report::directive is answered with status 1.
  kAbbreviations = 1, kTest = 4, kEcho = 6, kHelp = 11, kMessages = 17, kPt = 19, kWorkspace = 26,
  kWatch = 31, kQexPath = 34, kData = 37, kMenu = 38, kTerminal = 39, kGetPoint = 41, kSeverity = 43,
  kSetChar = 45, kMenuPath = 46, kDaLines = 47, kFullScreen = 48, kFormat = 51, kStation = 52, kAtool = 54,
  kUsage = 55, kDateFormat = 57, kThread = 61, kTranslate = 63, kOs = 65, kCodePage = 66,
};

// Text counts only when status is 0. A positive status from Report is the position of the word at
// fault: 1 for an unknown name, 2 when the second word is wrong, missing or one too many, and so
// on up to 4 for &THREAD.
struct Answer {
  std::string text;
  int32_t status = 0;
};

Answer fail(int32_t status) { return {std::string(), status}; }

std::string number(int32_t v) { return std::to_string(v); }

std::string fixed(double v, int32_t decimals) {
  char buf[64];
  // A negative precision would make printf fall back to six decimals, so it is raised to 0.
  std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), v);
  return buf;
}

// Single quotes around a text that holds a blank, inner quotes doubled; an empty text is "' '".
std::string quote_text(std::string_view text) {
  if (text.empty()) return kBlank;
  // Text without a blank stays bare even when it holds quotes: A'B is returned unchanged, while A
  // 'B becomes 'A ''B'.
  if (text.find(' ') == std::string_view::npos) return std::string(text);
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Undoes quote_text for a word in single quotes: 'A ''B' gives A 'B. A word that isn't quoted at
// both ends comes back as it is.
std::string unquoted(std::string_view word) {
  // The size test keeps a lone quote from serving as both its opening and closing mark, which
  // would make the length below wrap around.
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') {
    std::string out;
    std::string_view in = word.substr(1, word.size() - 2);
    for (size_t i = 0; i < in.size(); ++i) {
      out += in[i];
      // The first quote of a pair is already copied, so skipping the second leaves one.
      if (in[i] == '\'' && i + 1 < in.size() && in[i + 1] == '\'') ++i;
    }
    return out;
  }
  return std::string(word);
}

std::string on_off(int32_t flag) { return flag ? "&ON" : "&OFF"; }

// Position (from 1) of a word in a short list by unique abbreviation; 0 none, -1 ambiguous.
int32_t pick(std::string_view word, std::initializer_list<const char*> names) { return keyword_index(word, names); }

// The one-line syntax of each reported directive entry (by its table name) and keyword.
struct Syntax {
  // For a directive this must equal, apart from case, the name in the directive table; otherwise
  // list_reports finds no match and the line is not listed.
  const char* name;
  const char* line;
};
// A new directive report needs a row here as well as a case in Report::directive, or the help
// listing won't show it. Row order doesn't matter, because the listing follows the directive
// table.
const Syntax kDirectiveSyntax[] = {
    {"&ABBREVIATIONS", "&ABBREVIATIONS"},
    {"&QEXPATH", "&QEXPATH {ALL | NPATH | 1...20}"},
    {"&ATOOL", "&ATOOL {ALL | NPATH | 1...20}"},
    {"&CODEPAGE", "&CODEPAGE"},
    {"&DALINES", "&DALINES {MAXIMUM}"},
    {"&DATA", "&DATA"},
    {"&DATE_FORMAT", "&DATE_FORMAT"},
    {"&DFMT", "&DFMT"},
    {"&ECHO", "&ECHO"},
    {"&ENABLE", "&ENABLE"},
    {"&FORMAT", "&FORMAT"},
    {"&FULLSCREEN", "&FULLSCREEN"},
    {"&GETPOINT", "&GETPOINT {KEY | X | Y}"},
    {"&HELP", "&HELP {template}"},
    {"&M", "&M"},
    {"&MENU", "&MENU"},
    {"&MENUPATH", "&MENUPATH {ALL | NPATH | 1...20}"},
    {"&MESSAGES", "&MESSAGES"},
    {"&PT", "&PT {TIME | CPU | DIO | ALL}"},
    {"&SC", "&SC {&ALL | &FUNCTION | &EXPANSION | &REPETITION | &SUPPRESSION | &CONTINUATION | &SEPARATOR | "
            "&SUBSTITUTION}"},
    {"&SETCHAR", "&SETCHAR {&ALL | &FUNCTION | &EXPANSION | &REPETITION | &SUPPRESSION | &CONTINUATION | "
                 "&SEPARATOR | &SUBSTITUTION}"},
    {"&SEVERITY", "&SEVERITY {&WARN | &ERROR}"},
    {"&STATION", "&STATION"},
    {"&TERMINAL", "&TERMINAL"},
    {"&TEST", "&TEST"},
    {"&THREAD", "&THREAD {&SELF | &EXISTS <thread> | &LIST {&ALL | &OTHERS} | &FOCUS <thread> | &POSITION "
                "<thread> | &SIZE <thread> | &MODAL <thread> | &DEPTH | &STACK}"},
    {"&TRANSLATE", "&TRANSLATE <&ZEM | &QEX | &DOMAIN | &BINDDOMAIN>"},
    {"&USAGE", "&USAGE {template}"},
    {"&W", "&W"},
    {"&WATCH", "&WATCH"},
    {"&WORKSPACE", "&WORKSPACE"},
};
// Unlike the directives, these are listed in the order written here, after all the directive
// lines.
const Syntax kKeywordSyntax[] = {
    {"PROGRAM", "PROGRAM"},
    {"GRAPHIC", "GRAPHIC"},
    {"PRECISION", "PRECISION"},
    {"VARIABLES", "VARIABLES < LOCAL | GLOBAL | FREE >"},
    {"VERSION", "VERSION"},
    {"PORTINFO", "PORTINFO < NUMBER | port_handle >"},
    {"SCREENSIZE", "SCREENSIZE"},
};

// The paged listing of the reports whose names match the template (blank: every report).
void list_reports(std::string_view pattern) {
  auto matches = [&](std::string_view name) {
    // CHRMWD returning 0 counts as a match; an empty pattern skips the call and accepts every
    // name.
    return pattern.empty() || CHRMWD(Fstr(pattern), Fstr(name)) == 0;
  };
  auto upper = [](std::string_view s) {
    std::string u(s);
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  };
  P23INI();
  int32_t st = 0;
  // Walks the directive table rather than the syntax rows, so lines come out in table order and
  // directives without a row are passed over. A non-zero st from the pager ends this loop and the
  // keyword loop below.
  for (int32_t e = 0; e < kDirEntries && st == 0; ++e) {
    std::string name = upper(Fstr(dircmn.name[e], kDirWidth).trim());
    for (const Syntax& s : kDirectiveSyntax) {
      if (upper(s.name) != name || !matches(name)) continue;
      // A syntax line has to fit in 155 characters; the &THREAD line, at 151, is close to that
      // limit.
      Ftext<155> line(s.line);
      P23WRT(line, st);
      break;
    }
  }
  for (const Syntax& s : kKeywordSyntax) {
    if (st != 0) break;
    if (!matches(s.name)) continue;
    Ftext<80> line(s.line);
    P23WRT(line, st);
  }
  // Reached on every path, also when st stopped the listing early, so each P23INI is paired with
  // its P23END.
  P23END();
}

class Report {
 public:
  explicit Report(std::vector<std::string> words) : w_(std::move(words)) {}

  Answer run() {
    if (w_.empty()) return fail(1);
    int32_t entry = 0, code = 0;
    // Directives take precedence: keyword() sees the word only when the lookup leaves code at 0.
    DIRLKP(Fstr(w_[0]), entry, code);
    if (code != 0) return directive(code);
    return keyword();
  }

 private:
  std::vector<std::string> w_;
  size_t n() const { return w_.size(); }
  const std::string& word(size_t i) const { return w_[i]; }

  // For reports that take no further word: any extra one gives status 2. The text argument has
  // been worked out by then, so building it must do no harm when it is thrown away.
  Answer alone(std::string text) { return n() == 1 ? Answer{std::move(text)} : fail(2); }

  Answer directive(int32_t code) {
    switch (code) {
      case kAbbreviations: return alone(on_off(line_block.abbreviations));
      case kTest: return alone(on_off(engine_block.test));
      case kEcho: {
        static const char* const modes[] = {"&OFF", "&ON", "&BRIEF"};
        // The setting counts from 1, so 1 is &OFF, 2 &ON and 3 &BRIEF; clamping keeps a value
        // outside that range from indexing past the table.
        int32_t m = std::clamp(engine_block.echo, 1, 3);
        return alone(modes[m - 1]);
      }
      case kMessages:
        // Tested first, so that &OFF,&ALL wins over whatever messages_off says.
        if (entry_block.messages_all) return alone("&OFF,&ALL");
        return alone(line_block.messages_off ? "&OFF,&INFO" : "&ON");
      case kPt: return pt();
      case kWorkspace: {
        // The error_code form doesn't throw; if the directory can't be read, the path and so the
        // answer are empty.
        std::error_code ec;
        return alone(std::filesystem::current_path(ec).string());
      }
      case kWatch: return alone(line_block.watching ? std::string(entry_block.watch_file.trim()) : "&OFF");
      case kQexPath: return path(1, 0);
      case kMenuPath: return path(2, 0);
      // The last two directories of this path are held back from the report; the other two paths
      // show all of theirs.
      case kAtool: return path(3, 2);
      case kData: return alone(line_block.data_active ? std::string(engine_block.data_command.trim()) : ".FALSE.");
      case kMenu: {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        hooks.menus.extent(x0, y0, x1, y1);
        auto real = [](float v) {
          char b[32];
          std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
          return std::string(b);
        };
        return alone(base::join({real(x0), real(y0), real(x1), real(y1)}, ","));
      }
      case kTerminal: {
        if (Fstr(screen_block.terminal).blank()) return alone("' ',' '");
        static const char* const devices[] = {"&CURSOR", "&TABLET", "&MOUSE", "&KEYPAD"};
        int32_t d = ::VALSMG(5);
        // A device number outside 1 to 4 leaves the part after the comma empty, but the comma
        // stays, so the answer keeps two fields.
        std::string device = d >= 1 && d <= 4 ? devices[d - 1] : "";
        return alone(std::string(screen_block.terminal.trim()) + "," + device);
      }
      case kGetPoint: return point();
      case kSeverity: return severity();
      case kSetChar: return setchar();
      case kDaLines:
        if (n() == 1) return {number(::VALSMG(1))};
        if (n() > 2) return fail(3);
        return pick(word(1), {"MAXIMUM"}) == 1 ? Answer{number(::VALSMG(3))} : fail(2);
      case kFullScreen: {
        static const char* const modes[] = {"&OFF", "&ON", "&POPUP", "&NOPAGING"};
        // This setting counts from 0, unlike the echo mode above, so it indexes the table without
        // an offset.
        return alone(modes[std::clamp(entry_block.fullscreen, 0, 3)]);
      }
      case kThread: return thread();
      case kOs: {
        Ftext<kWordWidth> host;
        OSHOST(host, kWordWidth);
        return alone(std::string(host.trim()));
      }
      case kHelp:
      case kUsage:
        if (n() > 2) return fail(3);
        list_reports(n() == 2 ? std::string_view(word(1)) : std::string_view());
        // The listing has already gone to the pager; the empty text with status 0 only reports
        // success.
        return {std::string()};
      case kFormat: return alone(number(std::max(MESNDG(), 0)));
      case kStation: return alone(entry_block.station.trim().empty() ? std::string(kBlank) : entry_block.station.str());
      case kDateFormat: return alone(DTESTR());
      case kTranslate: return translate();
      case kCodePage: return alone(CPGNAM().empty() ? std::string(kBlank) : CPGNAM());
      default: return fail(1);
    }
  }

  // The message catalogue: a switch, the current domain's catalogue, or the bound domains from
  // the latest bound; each domain as its directory joined with its name, lower case.
  Answer translate() {
    if (n() != 2) return fail(n() == 1 ? 2 : 3);
    int32_t zem_off = 0, qex_off = 0, count = 0;
    I18NVAL(zem_off, qex_off, count);
    // Returns the joined, lower-case text and hands the domain back through name in its stored
    // case, since the &DOMAIN search compares that with the current domain.
    auto entry = [](int32_t i, std::string& name) {
      Ftext<32> domain;
      Ftext<128> dir;
      Ftext<256> joined;
      int32_t st = 0;
      I18NSTAT(i, domain, dir, st);
      name = std::string(domain.trim());
      EJOIN(dir, domain, joined, st);
      std::string text(joined.trim());
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return text;
    };
    // &ON, &OFF and &DROPDOMAIN are recognised only to be refused with status 2. They still count
    // for abbreviations: &D fits both &DOMAIN and &DROPDOMAIN, so it is ambiguous and refused too.
    switch (pick(word(1), {"&ZEM", "&QEX", "&ON", "&OFF", "&DOMAIN", "&BINDDOMAIN", "&DROPDOMAIN"})) {
      case 1: return {zem_off ? "&OFF" : "&ON"};
      case 2: return {qex_off ? "&OFF" : "&ON"};
      case 5: {
        Ftext<32> current;
        I18NGET(2, current);
        std::string name;
        if (!current.f().blank())
          for (int32_t i = count; i >= 2; --i) {
            std::string joined = entry(i, name);
            if (name == current.trim()) return {joined};
          }
        return {kBlank};
      }
      case 6: {
        // Entry 1 is left out of both the count and the list. With count 3 the answer is 2, then
        // entry 3, then entry 2; with count 1 or less it is just 0.
        std::string list = number(std::max(count - 1, 0)), name;
        for (int32_t i = count; i >= 2; --i) list += "," + entry(i, name);
        return {list};
      }
      default: return fail(2);
    }
  }

  Answer pt() {
    EntryBlock& e = entry_block;
    // Without a second word the answer is the stamp switch, not a time, and no timing values are
    // fetched.
    if (n() == 1) return {on_off(e.stamps)};
    if (n() > 2) return fail(3);
    int32_t which = pick(word(1), {"TIME", "CPU", "DIO", "ALL"});
    // Covers both an unknown word (0) and an ambiguous one (-1).
    if (which < 1) return fail(2);
    Ftext<16> time;
    double elapsed = 0, cpu = 0, io = 0;
    int32_t decimals = 0;
    QEXPTV(time, elapsed, cpu, io, decimals);
    switch (which) {
      case 1: return {fixed(elapsed, 2)};
      case 2: return {fixed(cpu, 2)};
      // I/O uses the number of decimals QEXPTV returned, while elapsed and CPU time have a fixed
      // two.
      case 3: return {fixed(io, decimals)};
      default: {
        std::string clock(time.trim());
        return {base::join({clock, fixed(elapsed, 2), fixed(cpu, 2), fixed(io, decimals)}, ",")};
      }
    }
  }

  // Search path of a type; `hidden` directories at its end are not reported.
  Answer path(int32_t type, int32_t hidden) {
    const SearchPath& p = source_block.paths[static_cast<size_t>(type - 1)];
    // A path shorter than the hidden part counts as empty. With five directories and two hidden,
    // count is 3: NPATH gives 3 and position 4 gives ' '.
    int32_t count = std::max(p.count - hidden, 0);
    auto dir = [&](int32_t k) { return std::string(strview(p.dir[static_cast<size_t>(k - 1)])); };
    auto all = [&] {
      std::vector<std::string> d;
      for (int32_t k = 1; k <= count; ++k) d.push_back(dir(k));
      return d.empty() ? std::string(kBlank) : base::join(d, ",");
    };
    if (n() == 1) return {all()};
    if (n() > 2) return fail(3);
    int32_t which = pick(word(1), {"ALL", "NPATH"});
    if (which == 1) return {all()};
    if (which == 2) return {number(count)};
    int32_t k = 0, st = 0;
    // Reached when the word is neither ALL nor NPATH, so it has to be a number.
    DECINT(Fstr(word(1)), static_cast<int32_t>(word(1).size()), k, st);
    if (st != 0 || k < 1 || k > kPathUser) return fail(2);
    // A position within 1 to kPathUser but beyond the directories in use is valid and answers ' ';
    // only one outside that range is an error.
    return {k <= count ? dir(k) : std::string(kBlank)};
  }

  Answer point() {
    const LastPoint& p = entry_block.point;
    auto coord = [](double v) {
      Ftext<64> f;
      int32_t len = 0;
      CHRDBL(v, f, len);
      return std::string(f.trim());
    };
    if (n() == 1) return {base::join({number(p.key), coord(p.x), coord(p.y)}, ",")};
    if (n() > 2) return fail(3);
    // The order here only numbers the cases; the full answer above is key, x, y.
    switch (pick(word(1), {"X", "Y", "KEY"})) {
      case 1: return {coord(p.x)};
      case 2: return {coord(p.y)};
      case 3: return {number(p.key)};
      default: return fail(2);
    }
  }

  Answer severity() {
    const SourceBlock& s = source_block;
    auto action = [](int32_t a) -> std::string {
      if (a == 0) return "&IGNORE";
      if (a == -1) return "&FAIL";
      // A positive action is the id of a string in the pool, read only while that id is in use.
      // Anything else gives empty text, which still keeps its field in the joined answer.
      return a > 0 && string_pool.in_use(a) ? std::string(strview(a)) : std::string();
    };
    if (n() == 1) return {base::join({action(s.wrnact), action(s.erract)}, ",")};
    if (n() > 2) return fail(3);
    switch (pick(word(1), {"&WARNING", "&ERROR"})) {
      case 1: return {action(s.wrnact)};
      case 2: return {action(s.erract)};
      default: return fail(2);
    }
  }

  Answer setchar() {
    const SpecialChars& c = special_chars;
    // Quotes every value, even one without a blank, unlike quote_text; a single quote set as a
    // special character comes out as ''''.
    auto q = [](std::string_view s) {
      std::string out = "'";
      for (char ch : s) out += ch == '\'' ? std::string("''") : std::string(1, ch);
      return out + "'";
    };
    auto pair = [&](const SpecialSetting& s) { return q(s.first()) + "," + q(s.second()); };
    if (n() > 2) return fail(3);
    // No second word means the same as &ALL. &STANDARD and &IBM are recognised but refused with
    // status 2, and they count when an abbreviation is checked: &S is ambiguous.
    int32_t which = n() == 1 ? 1
                             : pick(word(1), {"&ALL", "&FUNCTION", "&EXPANSION", "&REPETITION", "&SUPPRESSION",
                                              "&CONTINUATION", "&SEPARATOR", "&SUBSTITUTION", "&STANDARD", "&IBM"});
    switch (which) {
      case 1:
        // Seven settings but ten quoted values, because function, expansion and repetition each
        // have two characters.
        return {base::join({pair(c.functions), pair(c.expansion), pair(c.repetition), q(c.suppression.first()),
                      q(c.continuation.first()), q(c.separator.first()), q(c.substitution.first())}, ",")};
      case 2: return {pair(c.functions)};
      case 3: return {pair(c.expansion)};
      case 4: return {pair(c.repetition)};
      case 5: return {q(c.suppression.first())};
      case 6: return {q(c.continuation.first())};
      case 7: return {q(c.separator.first())};
      case 8: return {q(c.substitution.first())};
      default: return fail(2);
    }
  }

  // The file names of the current thread's levels from the bottom, read in place.
  std::vector<std::string> levels() {
    const SourceBlock& s = source_block;
    std::vector<std::string> names;
    auto add = [&](int32_t type, std::string name) {
      // Cache levels show only while the gen trace is on, so &DEPTH and &STACK can give different
      // answers with and without it.
      if (type != kSrcCache || tracing(Trace::gen)) names.push_back(std::move(name));
    };
    int32_t words = STKSIZ(s.srcstk), cursor = 0;
    // A saved level is nine words. If the stack size isn't a multiple of nine, its words can't be
    // split into levels, and just the current level is reported.
    if (words > 0 && words % 9 == 0) {
      STKSCN(s.srcstk, 1, cursor);
      for (int32_t l = 0; l < words / 9; ++l) {
        int32_t v[9];
        for (int32_t& x : v) STKNXT(s.srcstk, cursor, x);
        // Word 0 is the level's type and word 4 the pool id of its file name, 0 meaning none. This
        // depends on the order in which the levels are pushed.
        add(v[0], v[4] != 0 ? std::string(strview(v[4])) : std::string());
      }
    }
    // The current level isn't on the stack but in the source block, so it is added last, as the
    // top.
    add(s.filtyp, s.filstr != 0 ? std::string(strview(s.filstr)) : std::string(s.filnam.trim()));
    return names;
  }

  Answer thread() {
    ThreadTable& t = thread_table;
    // Slots count from 1 and the arrays from 0, hence the subtraction here and below; slot 0 means
    // no thread and must not reach these helpers.
    auto slot_name = [&](int32_t s) { return std::string(t.name[static_cast<size_t>(s - 1)].trim()); };
    auto in_use = [&](int32_t s) { return t.in_use[static_cast<size_t>(s - 1)] != 0; };
    if (n() == 1) return {number(t.count)};
    int32_t which = pick(word(1), {"&SELF", "&EXISTS", "&LIST", "&FOCUS", "&POSITION", "&SIZE", "&MODAL", "&DEPTH",
                                   "&STACK"});
    switch (which) {
      case 1:
        if (n() > 2) return fail(3);
        // With no current thread the answer is empty text, not an error.
        return {t.curthr ? quote_text(slot_name(t.curthr)) : std::string()};
      case 3: {
        int32_t list = n() == 2 ? 1 : pick(word(2), {"&ALL", "&OTHERS"});
        // Tested before the list word, so a surplus fourth word gives status 4 even if the third
        // is wrong as well.
        if (n() > 3) return fail(4);
        if (list < 1) return fail(3);
        std::vector<std::string> names;
        for (int32_t s = 1; s <= kThreads; ++s)
          if (in_use(s) && !(list == 2 && s == t.curthr)) names.push_back(quote_text(slot_name(s)));
        return {base::join(names, ",")};
      }
      case 8: return {number(static_cast<int32_t>(levels().size()))};
      case 9: {
        std::string out;
        for (const std::string& l : levels()) {
          std::string next = out.empty() ? l : out + "," + l;
          // Stops before a name that would pass 1024 characters, so the answer holds whole names
          // only. The list runs from the bottom, so it is the top levels that are lost.
          if (next.size() > kStackText) break;
          out = next;
        }
        return {out};
      }
      case 2:
      case 4:
      case 5:
      case 6:
      case 7: {
        if (n() < 3) return fail(3);
        if (n() > 3) return fail(4);
        std::string name = unquoted(word(2));
        // If nothing but blanks remains inside the quotes, the word is looked up as typed, quotes
        // included.
        if (name.find_first_not_of(' ') == std::string::npos) name = word(2);
        int32_t slot = 0;
        THRNAM(Fstr(name), slot);
        const char* t_ = ".TRUE.";
        const char* f_ = ".FALSE.";
        // An unknown thread is no error in these three queries: slot stays 0 and the answer is
        // .FALSE.; the slot test also guards the array index in the next two.
        if (which == 2) return {slot ? t_ : f_};
        if (which == 4) return {slot && t.focus[static_cast<size_t>(slot - 1)] ? t_ : f_};
        if (which == 7) return {slot && t.thrmod[static_cast<size_t>(slot - 1)] >= 0 ? t_ : f_};
        int32_t id = 0;
        qex::THRID(Fstr(name), id);
        // st starts at -1, so a thread without an id, for which rect isn't called, falls into the
        // 0,0 answer together with a failed call.
        int32_t x = 0, y = 0, h = 0, w = 0, st = -1;
        if (id != 0) hooks.menus.rect(id, x, y, h, w, st);
        if (st != 0) return {"0,0"};
        // rect delivers height before width, but the size is reported as width, then height.
        return {which == 5 ? number(x) + "," + number(y) : number(w) + "," + number(h)};
      }
      default: return fail(2);
    }
  }

  Answer keyword() {
    int32_t which = pick(word(0), {"PROGRAM", "GRAPHIC", "PRECISION", "VARIABLES", "VERSION", "PORTINFO",
                                   "SCREENSIZE"});
    switch (which) {
      case 1: return {std::string(line_block.program.trim())};
      case 2: return {entry_block.point_input ? ".TRUE." : ".FALSE."};
      case 4: {
        if (n() == 1) return fail(2);
        if (n() > 2) return fail(3);
        int32_t count = 0;
        switch (pick(word(1), {"LOCAL", "GLOBAL", "FREE"})) {
          case 1: SYMCNL(count); break;
          case 2: SYMCNG(count); break;
          // FREE is accepted and always answers 0; no symbol table is asked.
          case 3: count = 0; break;
          default: return fail(2);
        }
        return {number(count)};
      }
      case 7: {
        if (n() > 1) return fail(2);
        Ftext<kTerminalName> term = screen_block.terminal;
        // With no terminal set there is no screen to measure, so the size is 0,0.
        if (Fstr(term).blank()) return {"0,0"};
        if (term.trim() == "9999") return {number(::VALSMG(12)) + "," + number(::VALSMG(13))};
        return {number(::VALSMG(3)) + "," + number(::VALSMG(4))};
      }
      // The feature library's precision codes and the release texts have no source yet.
      case 3:
      // These names are recognised but end in status 1, the same as an unknown word, which lets
      // show_function pass them on to SHOWS.
      case 5:
      case 6:
      default: return fail(1);
    }
  }
};

}  // namespace

// On entry length is the room the caller offers, on return the length of the answer. When status
// isn't 0, neither result nor length has been changed.
void QEXSHO(Fstr text, Fstr result, int32_t& length, int32_t& status) {
  // The offered length is held to the real size of result, and a negative one becomes 0.
  const int32_t capacity = std::clamp(length, 0, result.len());
  std::vector<char> buf(static_cast<size_t>(kWords * kWordWidth), ' ');
  int32_t count = 0, st = 0;
  CHRTKN(text, kWords, buf.data(), kWordWidth, count, st);
  if (st == -1) {
    // 11 is one more than the ten words that fit, so it can't be mistaken for the position of a
    // word.
    status = 11;
    return;
  }
  std::vector<std::string> words;
  for (int32_t i = 0; i < count && i < kWords; ++i)
    words.emplace_back(Fstr(buf.data() + i * kWordWidth, kWordWidth).trim());
  Answer a = Report(std::move(words)).run();
  status = a.status;
  if (status != 0) return;
  while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
  // An answer that doesn't fit is refused with -1 rather than cut. The check follows the removal
  // of trailing blanks, so those don't count against the capacity.
  if (static_cast<int32_t>(a.text.size()) > capacity) {
    status = -1;
    return;
  }
  result.sub(0, capacity).set(a.text);
  length = static_cast<int32_t>(a.text.size());
}

// C entry: result needs room for capacity + 1 bytes, because an answer of exactly capacity
// characters is still followed by a terminator. On a non-zero return neither result nor length is
// written, so result may not be a terminated string.
int32_t qexshoC(const char* text, char* result, int32_t capacity, int32_t* length) {
  // -1 is also what an answer too long for the buffer returns, so callers can't tell the two
  // apart.
  if (!result || capacity < 0) return -1;
  std::string t = text ? text : "";
  // The answer is built in a local buffer of exactly capacity characters, keeping the terminator
  // outside the text QEXSHO handles.
  std::string out(static_cast<size_t>(capacity), ' ');
  int32_t len = capacity, status = 0;
  QEXSHO(Fstr(t), Fstr(out.data(), capacity), len, status);
  if (status == 0) {
    std::copy(out.begin(), out.begin() + len, result);
    result[len] = '\0';
    if (length) *length = len;
  }
  return status;
}

void show_function(Fstr text, Fstr result, int32_t& length, int32_t& status) {
  // Taken before the call because QEXSHO uses length for output too; the SHOWS answer below is
  // checked against the same limit.
  int32_t capacity = std::clamp(length, 0, result.len());
  QEXSHO(text, result, length, status);
  // Only status 1, a name not reported here, goes on to SHOWS. Success and errors in later words
  // are final, so a wrong option of a known report isn't looked up again.
  if (status != 1) return;
  Ftext<kShowAnswer> answer;
  SHOWS(text, answer, status);
  if (status != 0) return;
  std::string_view a = answer.trim();
  // Same rule as in QEXSHO: an answer that is too long gives -1 and leaves result and length
  // alone.
  if (static_cast<int32_t>(a.size()) > capacity) {
    status = -1;
    return;
  }
  result.sub(0, capacity).set(a);
  length = static_cast<int32_t>(a.size());
}

}  // namespace qex
