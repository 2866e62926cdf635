// The table of commands and their argument lists, and the check of a command line.
#include "zemexec/table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/text.h"
#include "mobase/wsnames.h"

namespace zemexec {

namespace {

// Both widths are inclusive limits counted in bytes: take_value refuses a word only when its size
// is greater, so a name of 128 bytes passes and one of 129 fails.
constexpr int32_t kName = 128;  // dataset, file and table names
// Shorter than kName, so an item argument refuses a word that would still fit as a dataset name.
constexpr int32_t kItem = 42;   // item names

// The fallback is the empty string, so an optional text that is omitted or given as # reaches the
// command as an empty value, which the meanings describe as "none".
ArgSpec text(const char* name, int32_t width, bool required, const char* meaning, bool dataset = false) {
  return ArgSpec{name, ArgKind::Text, width, required, "", {nullptr, nullptr}, {0, 0}, meaning, dataset};
}
// The name of a coverage, grid or table.
ArgSpec dataset(const char* name, bool required, const char* meaning) {
  // The last argument sets the dataset flag, which makes take_value run wsn_name_problem on the
  // word in addition to the width test.
  return text(name, kName, required, meaning, true);
}
// The fallback is text, not a number, because check_arguments sends it through parse_double just
// like a typed word. A fallback that does not parse would make every line that omits the argument
// fail.
ArgSpec number(const char* name, const char* fallback, const char* meaning) {
  return ArgSpec{name, ArgKind::Double, 0, false, fallback, {nullptr, nullptr}, {0, 0}, meaning};
}
// As with number, the fallback must itself pass parse_int. The width of 0 is not read for this
// kind.
ArgSpec integer(const char* name, const char* fallback, const char* meaning) {
  return ArgSpec{name, ArgKind::Int, 0, false, fallback, {nullptr, nullptr}, {0, 0}, meaning};
}
// The first keyword doubles as the fallback, so the order of the two pairs decides the default:
// choice("background", "NODATA", 1, "ZERO", 0, ...) yields code 1 when the argument is omitted.
// Both keywords must be in upper case, since take_value compares them with the upper-cased word.
ArgSpec choice(const char* name, const char* a, int32_t ca, const char* b, int32_t cb, const char* meaning) {
  return ArgSpec{name, ArgKind::Choice, 0, false, a, {a, b}, {ca, cb}, meaning};
}

// The arguments shared by the three gridding commands, up to the output grid.
std::vector<ArgSpec> gridding_args(const char* what) {
  // The order here is the order in which the words are typed. out_grid is required and stands
  // sixth, so a line needs at least six words after the command name, with # in the places of the
  // optional arguments before it.
  return {
      dataset("in_cover", true, what),
      text("item", kItem, false, "item that gives the cell values; # = none (cells take the feature numbers)"),
      dataset("lookup_table", false, "QIRO table that translates the item's values; # = none"),
      text("lookup_item", kItem, false, "item of the lookup table that gives the cell value; # = none"),
      dataset("weight_table", false, "weight table (items CODE and WEIGHT); # = none"),
      dataset("out_grid", true, "output grid"),
      number("cell_size", "0", "cell size; # or omitted = the session cell size (SETCELL); omitted without one: asked"),
  };
}

// Each entry's args are in typed order, while stream_order lists indexes into args in the order
// the values are handed on. An entry that leaves stream_order empty gets the typed order at the
// end.
std::vector<CommandSpec> build_table() {
  std::vector<CommandSpec> t;

  CommandSpec tov{"TOVRAN", "Converts a line coverage into a grid.", true, true,
                  gridding_args("input line coverage"), {}};
  // Appended after cell_size, so it is the eighth and last word, and a line may stop before it.
  tov.args.push_back(choice("background", "NODATA", 1, "ZERO", 0,
                            "what cells that no line touches receive; default NODATA"));
  t.push_back(tov);

  // No background choice is added here, so this command takes at most seven arguments where TOVRAN
  // and PUNDRA take eight.
  CommandSpec mes{"MESKIL", "Converts a polygon coverage into a grid.", true, true,
                  gridding_args("input polygon coverage"), {}};
  t.push_back(mes);

  CommandSpec pun{"PUNDRA", "Converts a point coverage into a grid.", true, true,
                  gridding_args("input point coverage"), {}};
  pun.args.push_back(choice("background", "NODATA", 1, "ZERO", 0,
                            "what cells without points receive; default NODATA"));
  t.push_back(pun);

  CommandSpec kor{"KORVEL", "Converts an integer grid into a line coverage.", false, true, {}, {}};
  // The stream order below refers to these arguments by position, so inserting, removing or moving
  // one means renumbering it. Each index from 0 to 10 must appear once: a missing index would drop
  // that value without an error, and one beyond the list would read outside by_arg in
  // check_arguments.
  kor.args = {
      dataset("in_grid", true, "input integer grid"),
      dataset("out_cover", true, "output line coverage (must not exist)"),
      text("parameter_file", kName, true, "text file that receives thickness, second length and cell size"),
      choice("cells", "POSITIVE", 0, "ALL", 1,
             "POSITIVE: cells with a positive value are line cells; ALL: every cell with data; default POSITIVE"),
      choice("thinning", "THIN", 1, "NOTHIN", 0, "THIN: thick lines become centre lines; default THIN"),
      choice("filter", "NOFILTER", 0, "FILTER", 1, "FILTER: smooth the line cells before thinning; default NOFILTER"),
      integer("thin_variant", "0", "table set of the thinning: 0, or non-zero for the other set; default 0"),
      text("item", kItem, false, "item of the arc attribute table that receives each arc's cell value; # = none"),
      number("thickness", "-1", "largest line thickness in map units; -1 or # = derived from the cell size"),
      number("second_length", "0", "second length recorded in the parameter file; 0 or # = derived from the thickness"),
      number("third_real", "0", "a third value the command receives and keeps; # = 0"),
  };
  // The stream carries the parameter file last.
  kor.stream_order = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 2};
  t.push_back(kor);

  CommandSpec sal{"SALVIN", "Converts the cells of a grid into a point coverage.", false, true, {}, {}};
  sal.args = {
      dataset("in_grid", true, "input grid"),
      dataset("out_cover", true, "output point coverage (must not exist)"),
      text("value_item", kItem, false, "item of the point attribute table for the cell values; # = none"),
  };
  t.push_back(sal);

  CommandSpec bre{"BRENIK", "Imports an ETAK map file into a line coverage.", false, false, {}, {}};
  // etak_file is a plain text argument rather than a dataset, so only its length and blankness are
  // checked and the dataset name rules do not apply to it.
  bre.args = {
      text("etak_file", kName, true, "ETAK map file (OLD or DIME layout)"),
      dataset("out_cover", true, "output line coverage"),
      dataset("landmark_cover", false, "output landmark point coverage; # = none"),
  };
  t.push_back(bre);

  // Runs after every entry is in place and by reference, so that the table's own copies are
  // changed. KORVEL keeps its explicit order; SALVIN, with three arguments, gets 0, 1, 2.
  for (auto& c : t)
    if (c.stream_order.empty())
      for (int i = 0; i < static_cast<int>(c.args.size()); ++i) c.stream_order.push_back(i);
  return t;
}

using base::upper;

// Gives the position of the last required argument, not the number of required ones, because words
// are matched by position. For TOVRAN the required arguments are at indexes 0 and 5, so the result
// is 6, not 2. A command with no required argument gives 0.
int min_words(const CommandSpec& c) {
  int last = -1;
  for (int i = 0; i < static_cast<int>(c.args.size()); ++i)
    if (c.args[i].required) last = i;
  return last + 1;
}

// A choice shows its keywords, default first, as in NODATA|ZERO; other kinds show the argument's
// name.
std::string placeholder(const ArgSpec& a) {
  if (a.kind == ArgKind::Choice) return std::string(a.choices[0]) + "|" + a.choices[1];
  return a.name;
}

// Converts one word, typed or fallback, into v according to the argument's kind. On failure it
// returns false with a message that starts with the command name; v then has its kind set but no
// usable value.
bool take_value(const std::string& cmd, const ArgSpec& a, const std::string& word, Value& v, std::string& error) {
  v.kind = a.kind;
  switch (a.kind) {
    case ArgKind::Text:
      if (static_cast<int32_t>(word.size()) > a.width) {
        error = cmd + ": " + a.name + " is longer than " + std::to_string(a.width) + " characters";
        return false;
      }
      // An empty word means "none" for an optional dataset, so it skips the name check. A required
      // dataset cannot arrive here empty, as check_arguments has already refused blank words for
      // it.
      if (a.dataset && !word.empty()) {
        // Checked before anything runs: a name that the libraries would take apart later (a
        // blank, a letter that has no upper case of its own) never reaches the command.
        const std::string why = wsn_name_problem(word);
        if (!why.empty()) {
          error = cmd + ": " + a.name + " " + why;
          return false;
        }
      }
      // The text is kept exactly as typed, with no change of case.
      v.text = word;
      return true;
    case ArgKind::Double:
      if (!parse_double(word, v.d)) {
        error = cmd + ": " + a.name + " must be a number: " + word;
        return false;
      }
      return true;
    case ArgKind::Int:
      if (!parse_int(word, v.i)) {
        error = cmd + ": " + a.name + " must be an integer: " + word;
        return false;
      }
      return true;
    case ArgKind::Choice: {
      // Keywords match in any case but only in full. The value stored is the keyword's code, in
      // the same field an integer uses, so the typed word itself is not passed on: "zero" for
      // background becomes 0.
      std::string u = upper(word);
      for (int k = 0; k < 2; ++k)
        if (u == a.choices[k]) {
          v.i = a.codes[k];
          return true;
        }
      error = cmd + ": " + a.name + " must be " + a.choices[0] + " or " + a.choices[1] + ": " + word;
      return false;
    }
  }
  // Each case above returns, so this is reached only by a kind that has no case.
  return false;
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its entries, such as
// those from find_command and in Invocation::command, stay valid.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = build_table();
  return table;
}

// Kept apart from the command table, so find_command does not find these names.
const std::vector<SettingSpec>& setting_table() {
  static const std::vector<SettingSpec> table = {
      {"SETWINDOW", "SETWINDOW <xmin> <ymin> <xmax> <ymax> | SETWINDOW #",
       "sets the grid window (xmin < xmax, ymin < ymax); # removes it"},
      {"SETCELL", "SETCELL <cell_size> | SETCELL #", "sets the cell size (greater than 0); # removes it"},
      {"SETMASK", "SETMASK <mask_grid> | SETMASK #", "sets the mask grid; # removes it"},
  };
  return table;
}

// Compares the whole upper-cased name, so abbreviations do not match. The result is null for an
// unknown name.
const CommandSpec* find_command(std::string_view name) {
  std::string u = upper(name);
  for (const auto& c : command_table())
    if (u == c.name) return &c;
  return nullptr;
}

// The brackets follow position, not the required flag: an optional argument that stands before a
// required one is shown in <> because its place must be filled, if only with #. SALVIN gives
// "SALVIN <in_grid> <out_cover> [value_item]".
std::string usage_line(const CommandSpec& c) {
  std::string s = c.name;
  int need = min_words(c);
  for (int i = 0; i < static_cast<int>(c.args.size()); ++i) {
    const std::string p = placeholder(c.args[i]);
    s += i < need ? " <" + p + ">" : " [" + p + "]";
  }
  return s;
}

// Expects the command name in words[0], which is not compared with c, and the arguments after it.
// out is cleared first and filled only once every argument has passed, so a refused line leaves it
// empty.
bool check_arguments(const CommandSpec& c, const std::vector<Word>& words, Invocation& out, std::string& error) {
  out = Invocation{};
  // An empty word list gives -1, which is below any minimum and is refused as a wrong count.
  const int given = static_cast<int>(words.size()) - 1;
  const int need = min_words(c);
  const int most = static_cast<int>(c.args.size());
  if (given < need || given > most) {
    error = std::string(c.name) + ": wrong number of arguments (" + std::to_string(given) + " given, " +
            (need == most ? std::to_string(need) : std::to_string(need) + " to " + std::to_string(most)) +
            " expected)";
    return false;
  }
  std::vector<Value> by_arg(c.args.size());
  // Runs over all the declared arguments, not just those given, so that omitted trailing ones
  // receive their fallbacks.
  for (int i = 0; i < most; ++i) {
    const ArgSpec& a = c.args[i];
    // The test against given must come first, since words[i + 1] does not exist for an omitted
    // argument.
    const bool present = i < given && !words[i + 1].is_default();
    if (a.required && !present) {
      error = std::string(c.name) + ": " + a.name + " must be given (it has no default)";
      return false;
    }
    // Catches a quoted empty word or one of spaces only, which counts as present. Indexing words
    // is valid here because a required argument that is absent has already returned.
    if (a.required && words[i + 1].text.find_first_not_of(' ') == std::string::npos) {
      error = std::string(c.name) + ": " + a.name + " must not be blank";
      return false;
    }
    // Fallbacks take the same path as typed words, so both obey the same checks.
    const std::string word = present ? words[i + 1].text : std::string(a.fallback);
    if (!take_value(c.name, a, word, by_arg[i], error)) return false;
  }
  // Only the address is kept, so c must outlive out; entries of command_table do.
  out.command = &c;
  // Values leave typed order here. For KORVEL the third typed word, parameter_file, becomes the
  // last of the eleven values.
  for (int k : c.stream_order) out.values.push_back(by_arg[k]);
  return true;
}

// Accepts a word only if all of it is a finite decimal number, and leaves value untouched
// otherwise. The leading-space test is needed because strtod would skip such space.
bool parse_double(const std::string& text, double& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The end test refuses trailing text, as in "12abc", and words with no number at all, where end
  // stays at the start. "1e999" is refused for its range.
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return false;
  // strtod also takes hexadecimal forms and "inf"/"nan"; only decimal forms are numbers here.
  for (char ch : text)
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' || ch == 'e' ||
          ch == 'E'))
      return false;
  value = v;
  return true;
}

// Takes whole decimal integers only: "010" is 10, while "0x10" and "12.0" stop before their end
// and are refused. value changes only on success.
bool parse_int(const std::string& text, int32_t& value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  // Read into a wider type so that the int32_t limits can be tested before narrowing: 2147483648
  // parses here but is then refused.
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string help_text() {
  std::string h;
  h += "Usage: zemexec -c \"LINE\"         run one command line\n";
  h += "       zemexec COMMAND [ARGS]    the same, the line given as words (no file of the\n";
  h += "                                 command's name may exist in the current directory)\n";
  h += "       zemexec [-k] FILE         run the lines of a script; it stops at the first line that\n";
  h += "                                 fails unless -k is given; lines beginning /* are comments\n";
  h += "       zemexec MACRO.qex [ARGS]  run a QEX macro through the macro interpreter; the words\n";
  h += "                                 after its name are its arguments (&ARGS reads them)\n";
  h += "       zemexec                   read command lines (typed, piped or redirected) through the\n";
  h += "                                 macro interpreter; they also answer the commands' questions\n";
  h += "       zemexec --help [COMMAND]  show this text, or a command's arguments and an example\n";
  h += "       zemexec --version         show the version\n";
  h += "\n";
  h += "A line is split into words at blanks; single or double quotes group a word (\"\" is an\n";
  h += "empty word). Command names and keywords may be typed in any case. The word # takes an\n";
  h += "argument's default; omitted trailing arguments take their defaults. Arguments in <> are\n";
  h += "required, arguments in [] optional. Every command runs without prompts; the session grid\n";
  h += "settings go with each command that reads them. In a QEX macro or typed lines, TOVRAN,\n";
  h += "MESKIL and PUNDRA without a cell size receive the interpreter's state and ask for the cell\n";
  h += "size (SQUARE in its place: one size, a square cell), extent and background; the following\n";
  h += "lines answer, and the state comes back afterwards.\n";
  h += "\nCommands:\n";
  // Commands and arguments come from the table, so a new entry appears here without further
  // editing; the fixed text above names some commands itself and does not follow.
  for (const auto& c : command_table()) {
    h += "\n  " + usage_line(c) + "\n";
    h += "    " + std::string(c.purpose) + "\n";
    for (const auto& a : c.args) {
      std::string n = a.name;
      // Pads short names so the meanings line up; a name longer than 16 characters is kept whole
      // and shifts its line.
      if (n.size() < 16) n.resize(16, ' ');
      h += "      " + n + " " + a.meaning + "\n";
    }
  }
  h += "\nSession grid settings:\n";
  for (const auto& s : setting_table()) {
    h += "\n  " + std::string(s.usage) + "\n";
    h += "    " + std::string(s.meaning) + "\n";
  }
  h += "\nSettings read from the environment:\n";
  h += "  ZEMHOME               the installation: start-up macros, BRENIK's template tables (default:\n";
  h += "                        the tree \"zemhome\" beside the directory of the command programs)\n";
  h += "  ZEMBIN                directory of the command programs (default: the directory of zemexec)\n";
  h += "  TMPDIR, TMP           scratch files and each command's private directory: TMPDIR, else TMP,\n";
  h += "                        else /tmp\n";
  h += "  ZEMEXEC_KEEP=1        keep each command's argument stream and status file, print their paths\n";
  h += "  ZEM_DEBUG             honour the debug marker file DEBUG_DUVUDAD and break points\n";
  h += "  ZEM_DEBUG_PASSWORD    the password of the debug-assignment mode\n";
  h += "  ZEM_QEX_SCRAMBLE_KEY  the key of encoded macro files (obfuscation, not protection)\n";
  h += "  KORVEL_BAND_BUDGET    bytes of grid KORVEL holds at once (default 20000000)\n";
  h += "  COMPUTERNAME          the host that &SHOW describes\n";
  h += "Settings for tests only:\n";
  h += "  ZEM_FAULT             makes a program's n-th write, rename or big allocation fail, or kills\n";
  h += "                        it there (\"write:3\", \"kill:5@tovran\")\n";
  h += "  MORVANE_PROGRAM_LOG   records the programs a command would run in that file, runs none\n";
  h += "\nSIGINT, SIGTERM or SIGHUP end a running command FATAL (\"Interrupted.\") with what it was\n";
  h += "writing removed; a second signal ends it at once. Each output name is locked while a command\n";
  h += "writes it: a second command writing the same name ends ERROR and names the first.\n";
  h += "\nEach command prints its completion word (AOK, ERROR or FATAL). Typed, help COMMAND shows\n";
  h += "a command's arguments. An interrupt (Ctrl-C) stops the running command, and a script or\n";
  h += "macro with it.\n\n";
  h += exit_values_text();
  return h;
}

}  // namespace zemexec
