// [GETCHOICE]: the argument machine, the list from words, pairs, a text file or a QIRO table,
// the choice sets with their accessors, the form entry and the evaluator's step after a call.
#include "qex/fungch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/text.h"
#include "mobase/dirs.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"
#include "qex/evl.h"
#include "qex/qexmsg.h"
#include "qex/reserved.h"
#include "qex/strlist.h"
#include "qex/tok.h"

namespace qex {

namespace {

constexpr int32_t kDisplayMax = 80;    // a display column's token
constexpr int32_t kValueMax = 1020;    // a value column's token
constexpr int32_t kVariableMax = 80;   // the -VAR name the evaluator reads
constexpr int32_t kValueField = 1024;  // the value the evaluator reads

// One remembered list, named by its two keys. `selection` counts from 0, with -1 for none;
// `values` is empty unless the list came with values, and then stands in the order of the list
// shown. The sets form a chain in which each owns the next.
struct ChoiceSet {
  int32_t key1 = 0, key2 = 0;
  int32_t selection = -1;
  std::vector<std::string> values;
  bool has_variable = false;
  std::string variable;
  std::unique_ptr<ChoiceSet> next;
};

// `cache` is a bare pointer into the chain owned by `head`; it stays good because sets are emptied
// and not removed. `messages` 0 silences GETCHOICE's reports, and `allocs` holds the argument
// copies until evl_FreeAllocs.
struct Registry {
  std::unique_ptr<ChoiceSet> head;
  ChoiceSet* cache = nullptr;
  int32_t messages = 1;
  EvlAllocs allocs;
};

Registry& registry() {
  static Registry r;
  return r;
}

ChoiceSet* find_set(int32_t key1, int32_t key2) {
  Registry& r = registry();
  if (r.cache && r.cache->key1 == key1 && r.cache->key2 == key2) return r.cache;
  for (ChoiceSet* s = r.head.get(); s; s = s->next.get()) {
    if (s->key1 == key1 && s->key2 == key2) return r.cache = s;
  }
  return nullptr;
}

// Argument classes of the machine.
enum Class : int32_t { kWord = 0, kFile, kQiro, kDisplay, kValue, kVar, kOption, kPairs, kPairWord };
constexpr int32_t kError = 10;

// Rows are the states, columns the Class values in their order. `-FILE f -DISPLAY 1 -SORT` goes 0,
// 2, 4, 9 and `-PAIRS a b -VAR x` goes 0, 11, 12, 8; the words f, 1, b and x are taken along with
// the word before them and make no step.
constexpr int32_t kNext[13][9] = {
    {1, 2, 3, 10, 10, 10, 10, 11, 10},      // 0 start
    {1, 10, 10, 10, 10, 10, 9, 10, 10},     // 1 plain words
    {10, 10, 10, 4, 10, 10, 9, 10, 10},     // 2 file named
    {10, 10, 10, 5, 10, 10, 10, 10, 10},    // 3 table named
    {10, 10, 10, 10, 6, 10, 9, 10, 10},     // 4 file display column
    {10, 10, 10, 10, 7, 10, 9, 10, 10},     // 5 table display item
    {10, 10, 10, 10, 10, 8, 10, 10, 10},    // 6 file value column
    {10, 10, 10, 10, 10, 8, 10, 10, 10},    // 7 table value item
    {10, 10, 10, 10, 10, 10, 9, 10, 10},    // 8 variable named
    {10, 10, 10, 10, 10, 10, 9, 10, 10},    // 9 trailing options
    {10, 10, 10, 10, 10, 10, 10, 10, 10},   // 10 error
    {10, 10, 10, 10, 10, 10, 10, 11, 12},   // 11 pairs announced
    {10, 10, 10, 10, 10, 8, 10, 10, 12},    // 12 pairs
};

// `b` has to be in upper case, as only `a` is folded; the lengths are compared first, so an
// abbreviation does not match.
bool same(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// Keywords are recognised after -PAIRS as well, so a display text in the pairs cannot be spelled
// like one; other words become pair words once `pairs` is set.
int32_t class_of(std::string_view w, bool pairs) {
  static const struct {
    const char* word;
    int32_t cls;
  } kWords[] = {{"-FILE", kFile},    {"-QIRO", kQiro},    {"-DISPLAY", kDisplay}, {"-VALUE", kValue},
                {"-VAR", kVar},      {"-PROMPT", kOption}, {"-NONE", kOption},    {"-OTHER", kOption},
                {"-SORT", kOption},  {"-NOSORT", kOption}, {"-PAIRS", kPairs}};
  for (const auto& k : kWords)
    if (same(w, k.word)) return k.cls;
  return pairs ? kPairWord : kWord;
}

// A positive whole number, or 0.
int32_t column_number(const std::string& text) {
  // Nine digits at most keep std::stoi inside 32 bits. "12" gives 12; "0", "-1" and "1a" give 0,
  // which the callers refuse as below 1.
  if (text.empty() || text.size() > 9) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  return std::stoi(text);
}

// One build: the parse, then the entries.
struct Build {
  std::vector<const char*> args;
  std::vector<std::string> displays, values;
  bool carries_values = false;
  int32_t flags = 0;
  bool prompt_given = false, sort_given = false, nosort_given = false;
  std::string prompt, variable;
  bool has_variable = false;
  std::string bad;  // the argument a status -5 names
  // The source of the list.
  std::string file;
  FILE* in = nullptr;
  int32_t lines = 0;
  int32_t table = 0, nrec = 0, reclen = 0;
  int32_t display_desc[5] = {}, value_desc[5] = {};
  int32_t display_column = 0, value_column = 0;

  // The open file or table is released here, whichever way GETCHOICE ends; `in` and `table` also
  // tell it which reader has to run.
  ~Build() {
    if (in) std::fclose(in);
    if (table) mofeat_close();
  }
  void mofeat_close() {
    INFCLS(table);
    table = 0;
  }

  // The action on entering a state; 0 or the failure status.
  int32_t enter(int32_t state, const std::string& word, size_t& i) {
    switch (state) {
      case 1:
        displays.push_back(word);
        return 0;
      case 2: {
        char full[4096];
        if (anameC(word.c_str(), full, sizeof full, -17) <= 0) return -6;
        file = full;
        in = std::fopen(full, "rb");
        if (!in) return -6;
        // A last line without its newline is a line too.
        int c = 0, last = '\n';
        // The lines are counted now and read_file later reads that many. Text a, newline, b has
        // one newline but does not end in one, so it counts 2, the same as with a final newline;
        // an empty file counts 0 because `last` starts as a newline.
        while ((c = std::fgetc(in)) != EOF) {
          if (c == '\n') ++lines;
          last = c;
        }
        if (last != '\n') ++lines;
        std::rewind(in);
        return 0;
      }
      case 3: {
        Ftext<128> dir;
        Ftext<8> owner;
        Ftext<32> name;
        INFPTH(Fstr(word), dir, owner, name);
        if (name.f().blank() || dir.f().blank()) return -2;
        int32_t st = 0;
        VIVIRU(name, dir, owner, 1, table, nrec, reclen, st);
        if (st != 0) {
          table = 0;
          return -2;
        }
        return 0;
      }
      case 4:
        display_column = column_number(word);
        return display_column >= 1 ? 0 : -3;
      case 6:
        value_column = column_number(word);
        return value_column >= 1 ? 0 : -4;
      case 5:
      case 7: {
        int32_t found = 0;
        int32_t* desc = state == 5 ? display_desc : value_desc;
        // States 5 and 7 are reached through 3 alone, so the table is open here; read_table later
        // uses the filled `desc` to print the item of each record.
        INFEX2(table, Fstr(word), static_cast<int32_t>(word.size()), desc, found);
        if (found != 1) return state == 5 ? -3 : -4;
        return 0;
      }
      case 8:
        // The evaluator reads the name into a field of its own: a longer one is refused here.
        if (word.size() > static_cast<size_t>(kVariableMax)) {
          bad = word;
          return -5;
        }
        variable = word;
        has_variable = true;
        return 0;
      case 12:
        // The value is the next argument, taken by moving the caller's index on, so it is not
        // classed and may look like a keyword. A display text left without a value is refused with
        // -5 and named.
        if (i + 1 >= args.size()) {
          bad = word;
          return -5;
        }
        displays.push_back(word);
        values.push_back(args[++i]);
        carries_values = true;
        return 0;
      default:
        return 0;
    }
  }

  // The class-6 words: flags, the prompt and the sort switches.
  int32_t option(const std::string& word, const char* argument) {
    if (same(word, "-PROMPT")) {
      if (prompt_given) {
        bad = argument;
        return -5;
      }
      prompt_given = true;
      prompt = argument;
    } else if (same(word, "-NONE")) {
      flags |= 1;
    } else if (same(word, "-OTHER")) {
      flags |= 2;
    } else {
      // What is left is -SORT or -NOSORT. One of the two may be given, once; -NOSORT changes no
      // flag, as 4 is off unless -SORT sets it.
      const bool sort = same(word, "-SORT");
      if (sort_given || nosort_given) {
        bad = word;
        return -5;
      }
      (sort ? sort_given : nosort_given) = true;
      if (sort) flags |= 4;
    }
    return 0;
  }

  // The arguments through the state machine; 0 or the failure status.
  int32_t gch_BuildChoices() {
    int32_t state = 0;
    bool pairs = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string word = args[i];
      const int32_t cls = class_of(word, pairs);
      std::string last = word;
      const char* argument = nullptr;
      // Words that need an argument take it here, and `last` then holds the argument instead of
      // the keyword, so `enter` gets the file name or column. -PROMPT is tested by its text
      // because its class is shared with options that take none.
      if (cls == kFile || cls == kQiro || cls == kDisplay || cls == kValue || cls == kVar || same(word, "-PROMPT")) {
        if (i + 1 >= args.size()) {
          bad = word;
          return -5;
        }
        argument = args[++i];
        last = argument;
      }
      if (cls == kOption) {
        if (int32_t st = option(word, argument)) return st;
      }
      if (cls == kPairs) pairs = true;
      const int32_t next = kNext[state][cls];
      if (next == kError) {
        bad = last;
        return -5;
      }
      if (int32_t st = enter(next, last, i)) return st;
      state = next;
    }
    switch (state) {
      // The states in which a list is complete. A table without -DISPLAY (3), a value column or
      // item without -VAR (6, 7) and pairs without -VAR (11, 12) are not, so `-FILE f -DISPLAY 1
      // -VALUE 2` ends with -5, while adding `-VAR x` ends in state 8.
      case 1: case 2: case 4: case 5: case 8: case 9: return 0;
      default:
        bad = "<end of arg list>";
        return -5;
    }
  }

  // The text file's lines, whole or by columns.
  int32_t read_file() {
    carries_values = value_column > 0;
    std::string line;
    for (int32_t n = 0; n < lines; ++n) {
      line.clear();
      int c = 0;
      while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (display_column == 0) {
        displays.push_back(line);
        continue;
      }
      std::vector<std::string> columns;
      TokenState t;
      t.position = 0;
      t.quote_mode = 1;
      const int32_t wanted = std::max(display_column, value_column);
      // Tokenising stops at the higher of the two columns, so what follows on the line is not
      // looked at. Tokens that are not text are passed over and do not count as columns.
      while (static_cast<int32_t>(columns.size()) < wanted) {
        evl_NextToken(line.c_str(), t, kKeepQuotes, kOneToken);
        if (t.kind == kTokEnd) break;
        if (t.kind == kTokText) columns.push_back(std::string(t.text, static_cast<size_t>(std::min(t.length, kTokenMax))));
        // The text taken from a token is limited to kTokenMax, while `length` tells its full size.
        // Blanks make up the difference, so the length checks below see the real size.
        if (t.kind == kTokText && t.length > kTokenMax) columns.back().append(static_cast<size_t>(t.length - kTokenMax), ' ');
      }
      if (static_cast<int32_t>(columns.size()) < display_column) return -3;
      const std::string& d = columns[static_cast<size_t>(display_column - 1)];
      if (static_cast<int32_t>(d.size()) > kDisplayMax) return -7;
      displays.push_back(d);
      if (value_column > 0) {
        if (static_cast<int32_t>(columns.size()) < value_column) return -4;
        const std::string& v = columns[static_cast<size_t>(value_column - 1)];
        if (static_cast<int32_t>(v.size()) > kValueMax) return -8;
        values.push_back(v);
      }
    }
    return 0;
  }

  // The table's records: the display item and the value item as the item printer writes them.
  int32_t read_table() {
    // The descriptor starts as zeros, so a non-zero first word shows that a -VALUE item was looked
    // up.
    carries_values = value_desc[0] != 0;
    // The record length is turned into 4-byte words with room to spare: a `reclen` of 10 gives 10
    // / 4 + 2 = 4 words, that is 16 bytes.
    std::vector<int32_t> rec(static_cast<size_t>(std::max(reclen, 0)) / 4 + 2, 0);
    for (int32_t r = 1; r <= nrec; ++r) {
      int32_t st = 0;
      INFGET(table, r, rec.data(), st);
      if (st != 0) return -2;
      auto print = [&](const int32_t* desc, std::string& out) {
        // The fourth descriptor word is taken as the print width and held within 1 to 1024; INFDEC
        // gets `text` through an Fstr of just that width.
        const int32_t width = std::clamp(desc[3], 1, 1024);
        std::string text(static_cast<size_t>(width), ' ');
        double value = 0;
        int32_t s = 0;
        INFDEC(rec.data(), desc, value, Fstr(text.data(), width), s);
        out = text;
        return s == 0;
      };
      std::string d, v;
      if (!print(display_desc, d)) return -9;
      d = std::string(base::trim(d));
      if (static_cast<int32_t>(d.size()) > kDisplayMax) return -7;
      displays.push_back(d);
      if (carries_values) {
        if (!print(value_desc, v)) return -9;
        v = std::string(base::trim(v));
        if (static_cast<int32_t>(v.size()) > kValueMax) return -8;
        values.push_back(v);
      }
    }
    return 0;
  }
};

void report(int32_t status, const std::string& bad) {
  const char* text = nullptr;
  switch (status) {
    case -1: text = "Out of Memory in function GETCHOICE"; break;
    case -2: text = "Error opening QIRO file in function GETCHOICE"; break;
    case -3: text = "Bad DISPLAY item/column in function GETCHOICE"; break;
    case -4: text = "Bad VALUE item/column in function GETCHOICE"; break;
    case -5:
      queue_value(bad);
      text = "Argument >> %1% << invalid, function GETCHOICE";
      break;
    case -6: text = "Error opening text file in function GETCHOICE"; break;
    case -7: text = "Display item or column is too long in function GETCHOICE"; break;
    case -8: text = "Value item or column is too long in function GETCHOICE"; break;
    case -9: text = "bad item conversion in function GETCHOICE"; break;
    default: text = "Unknown error encountered in function GETCHOICE";
  }
  QEXMSG(2, Fstr(text));
}

std::string unquoted(const std::string& t) {
  std::string out(t.size(), ' ');
  const size_t n = evl_UnquoteScan(t, out.data(), out.size());
  out.resize(std::min(n, out.size()));
  return out;
}

void refill(int32_t key1, int32_t key2, const Build* b) {
  Registry& r = registry();
  ChoiceSet* s = find_set(key1, key2);
  if (!s) {
    auto fresh = std::make_unique<ChoiceSet>();
    fresh->next = std::move(r.head);
    r.head = std::move(fresh);
    s = r.cache = r.head.get();
  }
  s->key1 = key1;
  s->key2 = key2;
  s->values.clear();
  s->variable.clear();
  s->has_variable = false;
  const int32_t entries = b ? static_cast<int32_t>(b->displays.size()) : 0;
  // An old selection survives a new list while it is in range: 4 stays with 5 entries and becomes
  // -1 with 3. A list with values starts again at its first entry instead.
  if (s->selection >= entries) s->selection = -1;
  if (b && b->carries_values) {
    s->values = b->values;
    s->variable = b->variable;
    s->has_variable = b->has_variable;
    s->selection = entries > 0 ? 0 : -1;
  }
}

}  // namespace

int32_t gch_Compare(const char* a, const char* b) { return std::strcmp(a, b); }

// The order is fixed: copy the arguments, parse, read the file or table, unquote, sort, then
// publish through LSTSET and refill. `count` is the number of arguments on entry and of entries on
// return.
void GETCHOICE(const char* arguments, const int32_t& width, const int32_t* lengths, int32_t& count,
               int32_t& display_width, int32_t* placement, int32_t& flags, Fstr prompt, int32_t& prompt_length,
               const int32_t& key1, const int32_t& key2, int32_t& status) {
  Registry& r = registry();
  Build b;
  bool no_memory = false;
  const int32_t n = std::max(count, 0);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t len = std::clamp(lengths[i], 0, width);
    char* copy = evl_StrDup(r.allocs, std::string_view(arguments + static_cast<size_t>(i) * static_cast<size_t>(width),
                                                       static_cast<size_t>(len)));
    if (!copy) {
      no_memory = true;
      break;
    }
    b.args.push_back(copy);
  }
  for (int32_t k = 0; k < 4; ++k) placement[k] = 0;
  flags = 0;
  prompt.clear();
  prompt_length = 0;
  int32_t st = no_memory ? -1 : b.gch_BuildChoices();
  if (st == 0 && b.in) st = b.read_file();
  if (st == 0 && b.table) st = b.read_table();
  // The inner codes -1 to -9 go to the message; the caller sees 99. The list and the set are
  // emptied, so nothing from an earlier call can be taken for the answer.
  if (st != 0) {
    if (r.messages) report(st, b.bad);
    count = 0;
    display_width = 1;
    flags = 0;
    prompt_length = 0;
    status = 99;
    LSTCLR();
    refill(key1, key2, nullptr);
    return;
  }
  // Unquoting comes before the sort, so 'b' sorts as b and not by its quote mark.
  for (std::string& d : b.displays) d = unquoted(d);
  for (std::string& v : b.values) v = unquoted(v);
  if (b.flags & 4) {
    // Positions are sorted rather than texts, so that the values can follow their displays: c, a,
    // b gives the order 1, 2, 0. Equal texts keep their given order.
    std::vector<size_t> order(b.displays.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      return gch_Compare(b.displays[x].c_str(), b.displays[y].c_str()) < 0;
    });
    std::vector<std::string> d, v;
    for (size_t i : order) {
      d.push_back(std::move(b.displays[i]));
      if (b.carries_values) v.push_back(std::move(b.values[i]));
    }
    b.displays = std::move(d);
    b.values = std::move(v);
    // The list is in order by now, so the caller gets the flags without the sort bit.
    b.flags &= ~4;
  }
  count = static_cast<int32_t>(b.displays.size());
  flags = b.flags;
  if (b.prompt_given) {
    const int32_t k = std::min(static_cast<int32_t>(b.prompt.size()), prompt.len());
    prompt.set(std::string_view(b.prompt).substr(0, static_cast<size_t>(k)));
    prompt_length = k;
  }
  display_width = 1;
  LSTCLR();
  for (int32_t i = 0; i < count; ++i) {
    const std::string& d = b.displays[static_cast<size_t>(i)];
    display_width = std::max(display_width, static_cast<int32_t>(d.size()));
    LSTSET(Fstr(d), i + 1, static_cast<int32_t>(d.size()));
  }
  refill(key1, key2, &b);
  status = 0;
}

// Answers the position counted from 1, with 0 for no set or no selection; a stored 2 comes back as
// 3.
void GETCHOSEL(int32_t& index, const int32_t& key1, const int32_t& key2) {
  const ChoiceSet* s = find_set(key1, key2);
  index = s && s->selection >= 0 ? s->selection + 1 : 0;
}

void SETCHOSEL(const int32_t& index, const int32_t& key1, const int32_t& key2) {
  // Takes an index counted from 0; its upper bound is not checked here but in GETCHOVAL.
  if (ChoiceSet* s = find_set(key1, key2)) s->selection = index < 0 ? -1 : index;
}

bool gch_HasChoices(int32_t key1, int32_t key2) {
  const ChoiceSet* s = find_set(key1, key2);
  return s && !s->values.empty();
}

void GETCHOVAL(const int32_t& key1, const int32_t& key2, Fstr field) {
  field.clear();
  const ChoiceSet* s = find_set(key1, key2);
  if (!s || s->values.empty() || s->selection < 0 || s->selection >= static_cast<int32_t>(s->values.size())) return;
  const std::string& v = s->values[static_cast<size_t>(s->selection)];
  field.set(std::string_view(v).substr(0, std::min(v.size(), static_cast<size_t>(field.len()))));
}

void GETVALVAR(const int32_t& key1, const int32_t& key2, Fstr field) {
  field.clear();
  const ChoiceSet* s = find_set(key1, key2);
  if (!s || s->values.empty()) return;
  // A cut name would mean a different variable, so a short field is fatal, whereas GETCHOVAL cuts
  // a value. An 80-character field is enough, since `enter` refuses longer names.
  if (static_cast<int32_t>(s->variable.size()) > field.len()) {
    MESRTN(Fstr("GETVALVAR"));
    FATAL(Fstr("Cannot copy variable name into specified buffer (GETVALVAR)"), -1);
  }
  field.set(s->variable);
}

// The contents go, but the set, its keys and its selection stay in the chain, so the cached
// pointer stays good and a later build finds the set again.
void FREECHOICE(const int32_t& key1, const int32_t& key2) {
  if (ChoiceSet* s = find_set(key1, key2)) {
    s->values.clear();
    s->variable.clear();
    s->has_variable = false;
  }
}

void SETCHOCTX(const int32_t& on) { registry().messages = on; }

EvlAllocs& gch_ListHead() { return registry().allocs; }

void gch_FormChoices(Fstr choices, const int32_t& length, int32_t& count, int32_t& display_width,
                     int32_t* placement, int32_t& flags, Fstr prompt, int32_t& prompt_length, const int32_t& key1,
                     const int32_t& key2, int32_t& status) {
  const std::string text(choices.all().substr(0, static_cast<size_t>(std::clamp(length, 0, choices.len()))));
  // Words separated by blanks or commas; a quoted string is one word with its quotes.
  std::vector<std::string> words;
  const size_t limit = (text.size() + 1) / 2;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == ',') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',') {
      if (text[j] == '\'') {
        const size_t close = text.find('\'', j + 1);
        // Blanks and commas inside single quotes do not separate words; an unclosed quote takes
        // the rest of the text.
        j = close == std::string::npos ? text.size() : close + 1;
        continue;
      }
      ++j;
    }
    if (words.size() >= limit) {
      status = -1;
      count = 0;
      return;
    }
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  int32_t width = 1;
  for (const std::string& w : words) width = std::max(width, static_cast<int32_t>(w.size()));
  // GETCHOICE wants fields of one width, so the widest word sets it: `red 'dark blue'` gives width
  // 11, a block of 22 characters and the lengths 3 and 11.
  std::string block(words.size() * static_cast<size_t>(width), ' ');
  std::vector<int32_t> lengths;
  for (size_t i = 0; i < words.size(); ++i) {
    block.replace(i * static_cast<size_t>(width), words[i].size(), words[i]);
    lengths.push_back(static_cast<int32_t>(words[i].size()));
  }
  count = static_cast<int32_t>(words.size());
  GETCHOICE(block.data(), width, lengths.data(), count, display_width, placement, flags, prompt, prompt_length, key1,
            key2, status);
  evl_FreeAllocs(gch_ListHead());
}

void gch_AfterCall(int32_t status) {
  const ChoiceSet* s = find_set(-1, -1);
  // After a successful call the selected value, the first entry's unless SETCHOSEL moved it, goes
  // to the -VAR variable. Emptying the set afterwards keeps the next call from assigning it again.
  if (status == 0 && s && !s->values.empty() && s->has_variable) {
    Ftext<kVariableMax> name;
    Ftext<kValueField> value;
    GETVALVAR(-1, -1, name);
    GETCHOVAL(-1, -1, value);
    QEXSVR(name, value);
    FREECHOICE(-1, -1);
  }
  // Done whatever the status, so the argument copies of a failed call are released too.
  evl_FreeAllocs(gch_ListHead());
}

}  // namespace qex
