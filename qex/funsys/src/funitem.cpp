// The item functions [ITEMINFO] and [LISTUNIQUE], the table open they share and their option
// parsers.
#include "qex/funitem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "afile/afile.h"
#include "base/text.h"
#include "body.h"
#include "mobase/chr.h"
#include "mobase/dte.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/srt.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "qex/evl.h"
#include "qex/evltext.h"
#include "qex/funbuild.h"
#include "qex/fundset.h"
#include "qex/strlist.h"
#include "wrksys/wrksys.h"

namespace qex {

namespace {

// One option word and the kind and subkind pair it selects. FUNOIT switches on the kind, and for
// kind 2 hands the subkind on to QIROAT.
struct TableOption {
  const char* word;
  int32_t kind, subkind;
};
// The order matters only in that item_table_option takes FNDLST's 1-based position and reads the
// entry before it: "-POLYGON" is found as 3, so kTables[2] gives kind 2, subkind 3. "-ARC" and
// "-LINE" select the same table.
constexpr TableOption kTables[] = {
    {"-POINT", 2, 1},   {"-LINE", 2, 2},     {"-POLYGON", 2, 3}, {"-NODE", 2, 4},    {"-TIC", 2, 5},
    {"-TAT", 2, 6},     {"-SECTION", 2, 7},  {"-ROUTE", 2, 8},   {"-ARC", 2, 2},     {"-REGION", 2, 11},
    {"-ADDRESS", 1, 3}, {"-VAT", 40, 2},     {"-QIRO", 50, 1},   {"-STACK", 70, 1},
};
// Column width of the word list, used both to build it and to search it. The longest words, such
// as "-POLYGON", fill all 8 characters, so a longer word needs a larger width here.
constexpr int32_t kTableWidth = 8;
constexpr int32_t kModeWidth = 12;
// Each word is padded to kModeWidth characters, and its 1-based position is the mode number FUNITI
// switches on: "-EXISTS" is 4 and "-FULLDEF" is 5.
const char kModes[] = "-DEFINITION -REDEFINED  -INDEXED    -EXISTS     -FULLDEF    ";
// Indexed by item type minus one, for types 1 to 6: type 3 gives 'I'.
constexpr char kTypeLetters[] = "DCINBF";

// The string is static, so it is built once and the returned pointer stays valid between calls.
const char* table_list() {
  static const std::string list = option_words(kTables, kTableWidth);
  return list.c_str();
}

// Cuts field k, counted from 0, out of a block of fixed-width fields: with width 20, field 2 is
// bytes 40 to 59. The block must hold more than k fields, which is why the parsers check the
// argument count first.
std::string field(const char* arguments, int32_t width, int32_t k) {
  return Fstr(std::string_view(arguments + static_cast<size_t>(k) * static_cast<size_t>(width),
                               static_cast<size_t>(width)))
      .str();
}

// Looks an item up with the extended lookup switched off around the call: found, and its
// description (start byte, width, type, output width, decimals).
bool look_up(int32_t handle, const std::string& item, int32_t* desc) {
  // The lookup sees at most 42 characters of the name; FUNLUI applies the same limit.
  const std::string name = item.substr(0, std::min<size_t>(item.size(), 42));
  int32_t found = 0;
  INFXTD(0);
  INFEX2(handle, Fstr(name), static_cast<int32_t>(name.size()), desc, found);
  INFXTD(1);
  return found == 1 || found == 2 || found > 100;
}

void qiro_missing(const std::string& dataset) {
  MESCHR(Fstr(dataset), static_cast<int32_t>(dataset.size()), -1);
  NONFTL(Fstr("Qiro file %1% does not exist"), -1);
}

// The distinct-value state the sort's call-backs share.
struct Unique {
  int32_t handle = 0;
  // The same five slots look_up describes, filled by INFEX2 in FUNLUI.
  int32_t desc[5] = {};
  // Record numbers start at 1; without a selection, reading ends once next passes nrec.
  int32_t next = 1, nrec = 0;
  bool selection = false;  // the records are those of the table's selection
  int32_t key_kind = 2;   // 1 integer, 2 double, 3 text
  int32_t text_words = 1;  // words of the value's text after the two key words
  // rec holds one whole table record as read; last holds the latest distinct sort record, key
  // words included, and means something only while have_last is set.
  std::vector<int32_t> rec, last;
  bool have_last = false;
  // Counts the values kept and doubles as the 1-based list position given to LSTSET.
  int32_t written = 0;
};
// The sort's call-backs take no context argument, so they reach their state through this single
// instance. FUNLUI resets it before every sort.
Unique& unique() {
  static Unique u;
  return u;
}

// The text a distinct value is shown as: dates in the session's date format; a numeric value
// that does not fit its output width (all "*") is dropped (empty); non-character values are
// right-justified in the output width.
void written_value(const int32_t* rec, std::string& text) {
  const Unique& u = unique();
  const int32_t type = u.desc[2];
  if (type == mofeat::kItemChar) return;
  if (type == mofeat::kItemDate) {
    // The value is taken back from the two key words at the start of the sort record. If the
    // conversion fails, the text decoded earlier stays.
    double number = 0;
    std::memcpy(&number, rec, sizeof number);
    char format[6], date[kListWidth];
    MESRDF(Fstr(format, 6));
    int32_t st = 0;
    DTECHR(number, Fstr(format, 6), Fstr(date, kListWidth), st);
    if (st == 0) text = Fstr(date, kListWidth).str();
  }
  // This also holds for an empty text, since there is no character other than '*' in it.
  if (text.find_first_not_of('*') == std::string::npos) {
    text.clear();
    return;
  }
  // With an output width of 6, "42" becomes four blanks and "42". A longer text is left uncut.
  const size_t width = static_cast<size_t>(std::clamp(u.desc[3], 1, kListWidth));
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
}

}  // namespace

// Feeds the sort one record per call: the value as a double in the first two words, then its text
// in text_words words. Records that cannot be read or decoded are passed over inside the loop, and
// end becomes 1 when the table is exhausted.
void FUNSR2(int32_t* out, int32_t& end) {
  Unique& u = unique();
  for (;;) {
    int32_t st = 0;
    if (u.selection) {
      // Record 0: the table library reads the next record of the selection.
      int32_t record = u.next;
      WRKGET(record);
      INFGET(u.handle, record, u.rec.data(), st);
      if (st == 1) {
        end = 1;
        return;
      }
    } else {
      if (u.next > u.nrec) {
        end = 1;
        return;
      }
      // The number advances before the status is looked at, so an unreadable record is skipped and
      // not tried again.
      INFGET(u.handle, u.next++, u.rec.data(), st);
    }
    if (st != 0) continue;
    double value = 0;
    char text[kListWidth];
    INFDEC(u.rec.data(), u.desc, value, Fstr(text, kListWidth), st);
    if (st != 0) continue;  // a value that does not decode is no value
    const std::string t(base::trim(Fstr(text, kListWidth).str()));
    std::memcpy(out, &value, sizeof value);
    char* chars = reinterpret_cast<char*>(out + 2);
    // Blank padding gives every byte of the key a defined value, so FUNSC2 can compare the full
    // text area with memcmp. Text beyond that area is cut.
    std::memset(chars, ' ', static_cast<size_t>(u.text_words) * 4);
    std::memcpy(chars, t.data(), std::min<size_t>(t.size(), static_cast<size_t>(u.text_words) * 4));
    end = 0;
    return;
  }
}

// Orders two sort records and returns -1, 0 or 1. FUNSW2 uses the same function to recognise
// duplicates, so a change here alters both the order and what counts as distinct.
int32_t FUNSC2(const int32_t* a, const int32_t* b) {
  const Unique& u = unique();
  if (u.key_kind == 3) {
    const int c = std::memcmp(a + 2, b + 2, static_cast<size_t>(u.text_words) * 4);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Integer and floating keys both compare as doubles. The keys are copied out because the int32_t
  // records need not be aligned for a double.
  double x = 0, y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Receives the records in sorted order, so equal values arrive next to each other and comparing
// with the last one is enough to drop duplicates.
void FUNSW2(const int32_t* rec) {
  Unique& u = unique();
  const size_t words = static_cast<size_t>(u.text_words) + 2;
  if (u.have_last && FUNSC2(u.last.data(), rec) == 0) return;
  // Remembered before the text is examined, so repeats of a value that is then dropped are skipped
  // as well.
  u.last.assign(rec, rec + words);
  u.have_last = true;
  std::string text =
      Fstr(std::string_view(reinterpret_cast<const char*>(rec + 2), static_cast<size_t>(u.text_words) * 4)).str();
  written_value(rec, text);
  // An empty text is a legitimate value for a character item, but for other types it marks a value
  // that written_value dropped.
  if (text.empty() && u.desc[2] != mofeat::kItemChar) return;
  ++u.written;
  LSTSET(Fstr(text), u.written, static_cast<int32_t>(text.size()));
}

// Splits the argument into an option word and class text, then turns the word into kind and
// subkind. Status is 0 only if the word is known and FUNKND accepts the combination; kind and
// subkind may already be set when it is -1.
void item_table_option(Fstr argument, Fstr class_text, int32_t& kind, int32_t& subkind, int32_t& status) {
  Ftext<32> option;
  FUNSPL(argument, option, class_text);
  int32_t n = 0;
  FNDLST(option, table_list(), kTableWidth, static_cast<int32_t>(std::size(kTables)), n);
  status = -1;
  if (n <= 0) return;
  kind = kTables[n - 1].kind;
  subkind = kTables[n - 1].subkind;
  int32_t kst = 0;
  FUNKND(subkind, kind, class_text, kst);
  if (kst == 0) status = 0;
}

// Opens the table for reading its items. On success status is 0 and the caller must close the
// handle with INFCLS; on every other path handle is 0 and status -1.
void FUNOIT(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, int32_t& handle,
            int32_t& status) {
  handle = 0;
  status = -1;
  const std::string name = dataset.str();
  std::string text = class_text.str();
  int32_t st = -1;
  switch (kind) {
    case 2: {
      // These three subkinds cannot be opened without a class text, whereas for subkind 6 a lone
      // "-" means the same as none.
      if ((subkind == 7 || subkind == 8 || subkind == 11) && text.empty()) return;
      if (subkind == 6 && text == "-") text.clear();
      if (feature_class_level(name, subkind, text) != 2) return;
      QIROAT(handle, dataset, subkind, Fstr(text), 1, st);
      break;
    }
    case 40:
      QIROAT(handle, dataset, mofeat::kTabVat, Fstr(""), 1, st);
      break;
    case 70:
      QIROAT(handle, dataset, mofeat::kTabStack, Fstr(""), 1, st);
      break;
    case 50: {
      int32_t nrec = 0, reclen = 0;
      QIROPN(dataset, 1, handle, nrec, reclen, st);
      break;
    }
    default:
      // Address tables (no command makes them) and map-library or catalogue layers (not
      // defined) have no table to open.
      return;
  }
  if (st == 0) {
    status = 0;
  } else {
    handle = 0;
  }
}

// Parses dataset, table option, item and an optional mode. Status -2 means a wrong argument count;
// a positive status is the position of the bad argument, 2 for the table option and 4 for the
// mode.
void FUNAII(const char* arguments, const int32_t& width, const int32_t& count, Fstr dataset, Fstr class_text,
            Fstr item, int32_t& kind, int32_t& subkind, int32_t& mode, int32_t& status) {
  if (count < 3 || count > 4) {
    status = -2;
    return;
  }
  dataset.set(field(arguments, width, 0));
  item.set(field(arguments, width, 2));
  int32_t st = 0;
  item_table_option(Fstr(field(arguments, width, 1)), class_text, kind, subkind, st);
  if (st != 0) {
    status = 2;
    return;
  }
  // With three arguments the answer is the one for "-DEFINITION".
  mode = 1;
  if (count == 4) {
    FNDLST(Fstr(field(arguments, width, 3)), kModes, kModeWidth, 5, mode);
    if (mode <= 0) {
      status = 4;
      return;
    }
  }
  status = 0;
}

// Failures carry on the argument positions of FUNAII: 1 for a dataset that is blank or whose table
// does not open, 3 for a blank item. A missing item is not a failure but an answer of its own.
void FUNITI(Fstr dataset, Fstr class_text, Fstr item, const int32_t& kind, const int32_t& subkind,
            const int32_t& mode, Fstr result, int32_t& length, int32_t& status) {
  if (dataset.blank()) {
    status = 1;
    return;
  }
  if (item.blank()) {
    status = 3;
    return;
  }
  int32_t handle = 0, st = 0;
  FUNOIT(dataset, class_text, kind, subkind, handle, st);
  if (st != 0) {
    status = 1;
    return;
  }
  int32_t d[5] = {};
  const bool found = look_up(handle, item.str(), d);
  // The description has been copied into d, so the table can be closed before the answer is built,
  // and no later path has to do it.
  INFCLS(handle);
  std::string answer;
  if (!found) {
    // The two modes that return a definition answer with a quoted blank; the modes that ask a yes
    // or no question answer .FALSE.
    answer = mode == 1 || mode == 5 ? "' '" : ".FALSE.";
  } else {
    const char letter = d[2] >= 1 && d[2] <= 6 ? kTypeLetters[d[2] - 1] : '?';
    const std::string decimals = std::to_string(std::max(d[4], 0));
    switch (mode) {
      case 1:
        // Width, output width, type letter and decimals: 4, 5, type 3 and 0 decimals give
        // "4,5,I,0". Mode 5 puts the start byte in front.
        answer = std::to_string(d[1]) + "," + std::to_string(d[3]) + "," + letter + "," + decimals;
        break;
      case 5:
        answer = std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[3]) + "," + letter +
                 "," + decimals;
        break;
      case 4:
        answer = ".TRUE.";
        break;
      default:
        // The feature library keeps neither redefined nor indexed items.
        answer = ".FALSE.";
        break;
    }
  }
  put_result(answer, result, length, status);
}

void FUNAUN(const char* arguments, const int32_t& width, const int32_t& count, Fstr dataset, Fstr class_text,
            int32_t& kind, int32_t& subkind, Fstr item, int32_t& flags, Fstr text, int32_t& text_length,
            int32_t& status) {
  flags = 4;
  if (count < 3 || count > 4) {
    status = -2;
    return;
  }
  dataset.set(field(arguments, width, 0));
  item.set(field(arguments, width, 2));
  const std::string t = count == 4 ? field(arguments, width, 3) : "";
  text.set(t);
  // The length is limited to what the receiving text can hold, matching what it can contain after
  // the set.
  text_length = static_cast<int32_t>(std::min<size_t>(t.size(), static_cast<size_t>(text.len())));
  int32_t st = 0;
  item_table_option(Fstr(field(arguments, width, 1)), class_text, kind, subkind, st);
  status = st == 0 ? 0 : 2;
}

// Collects the distinct values of an item in the LSTSET list by sorting the table through the
// three call-backs. It returns how many were kept and the item's output width, and reports a
// missing table or item itself before setting status 1 or 3.
void FUNLUI(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item, int32_t& count,
            int32_t& width, int32_t& status) {
  count = width = 0;
  // Cleared ahead of all checks, so a failed call leaves no values from an earlier one.
  LSTCLR();
  const std::string name = dataset.str(), item_name = item.str();
  if (name.empty()) {
    qiro_missing(name);
    status = 1;
    return;
  }
  auto item_missing = [&] {
    MESCHR(Fstr(item_name), static_cast<int32_t>(item_name.size()), -1);
    NONFTL(Fstr("Item %1% does not exist"), -1);
    status = 3;
  };
  if (item_name.empty()) {
    item_missing();
    return;
  }
  int32_t handle = 0, st = 0;
  FUNOIT(dataset, class_text, kind, subkind, handle, st);
  if (st != 0) {
    qiro_missing(name);
    status = 1;
    return;
  }
  Unique& u = unique();
  // Everything the call-backs read must be set between this reset and SRTFIL.
  u = Unique{};
  u.handle = handle;
  int32_t found = 0;
  INFEX2(handle, item, static_cast<int32_t>(std::min<size_t>(item_name.size(), 42)), u.desc, found);
  if (found != 1 && found != 2 && found <= 100) {
    INFCLS(handle);
    item_missing();
    return;
  }
  const int32_t type = u.desc[2], out_width = std::clamp(u.desc[3], 1, kListWidth);
  u.key_kind = type == mofeat::kItemBinInt || type == mofeat::kItemInt ? 1 : type == mofeat::kItemChar ? 3 : 2;
  // Rounds the output width up to whole words: 10 characters take 3 words.
  u.text_words = (out_width + 3) / 4;
  int32_t reclen = 0;
  INFINF(handle, 2, reclen);
  INFINF(handle, 6, u.nrec);
  // The two extra words cover a record length that is not a multiple of 4, and keep the buffer
  // from being empty.
  u.rec.assign(static_cast<size_t>(std::max(reclen, 0)) / 4 + 2, 0);
  // The polygon table's first record is the universe polygon's.
  u.next = kind == 2 && subkind == 3 ? 2 : 1;
  // A table restricted by a selection gives the values of the selected records only.
  int32_t selected = 0;
  INFSEL(handle, selected);
  u.selection = selected != 0;
  const int32_t words = u.text_words + 2;
  // Sizes one sort load against a budget of 32000 words. With 3 text words a record has 5, giving
  // (32000 - 10) / 6 = 5331 records; the lower bound of 1 keeps very wide records sortable.
  const int32_t per_load = std::max(1, (32000 - 2 * words) / (words + 1));
  SRTFIL(FUNSR2, FUNSC2, FUNSW2, words, per_load, st);
  // The table has to stay open until here because FUNSR2 reads from it during the sort.
  INFCLS(handle);
  count = u.written;
  width = u.desc[3];
  status = 0;
}

// Returns the values as one blank-separated string, or hands the list over to put_list_file when a
// file is named.
void FUNLUN(Fstr dataset, Fstr class_text, const int32_t& kind, const int32_t& subkind, Fstr item, Fstr file,
            Fstr result, int32_t& length, int32_t& status) {
  int32_t count = 0, width = 0, st = 0;
  FUNLUI(dataset, class_text, kind, subkind, item, count, width, st);
  if (st != 0) {
    // FUNLUI has already issued its message, so its separate codes are folded into one.
    status = 98;
    return;
  }
  auto value = [](int32_t i) {
    char entry[kListWidth];
    LSTGET(Fstr(entry, kListWidth), i);
    return std::string(base::trim(Fstr(entry, kListWidth).str()));
  };
  if (file.blank()) {
    std::string list;
    for (int32_t i = 1; i <= count; ++i) {
      std::string v = value(i);
      // Blanks separate the list's elements, so a value containing one is quoted to remain a
      // single element.
      if (v.find(' ') != std::string::npos) {
        char quoted[2 * kListWidth + 3];
        // room goes in as the buffer size and comes back as the length of the quoted text.
        int32_t room = static_cast<int32_t>(sizeof quoted), qst = 0;
        evl_Quote(Fstr(v), static_cast<int32_t>(v.size()), Fstr(quoted, room), room, qst);
        v.assign(quoted, static_cast<size_t>(room));
      }
      if (!list.empty()) list += ' ';
      list += v;
      // Tested after each value is added: a list of exactly 1024 characters passes, one more gives
      // status -1 and no result.
      if (list.size() > 1024) {
        status = -1;
        return;
      }
    }
    put_result(list, result, length, status);
    return;
  }
  put_list_file(file, count, result, length, status);
}

namespace {

// The arguments unquoted, as one block of fields.
void unquote_all(ArgVector& a) {
  for (int32_t i = 0; i < a.count; ++i) evl_UnquoteArg(a.argv[i]);
}

void iteminfo_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  // Must come before the FieldBlock is built, so that its fields are made from the unquoted
  // arguments.
  unquote_all(a);
  FieldBlock block(a.argv, a.count);
  Ftext<128> dataset;
  Ftext<32> text, item;
  int32_t kind = 0, subkind = 0, mode = 0;
  FUNAII(block.fields, block.width, a.count, dataset, text, item, kind, subkind, mode, st);
  if (st != 0) return;
  // Here n is still the room in r; FUNITI then replaces it with the length of the answer, which is
  // where the terminator goes.
  Fstr out(r, n);
  FUNITI(dataset, text, item, kind, subkind, mode, out, n, st);
  if (st == 0) r[n] = '\0';
}

// Follows the same steps as iteminfo_body: unquote, parse, evaluate, terminate. Any nonzero status
// from the parser ends the call before a table is opened.
void listunique_body(const int32_t&, ArgVector& a, char* r, int32_t& n, int32_t& st) {
  unquote_all(a);
  FieldBlock block(a.argv, a.count);
  Ftext<128> dataset;
  Ftext<32> text, item;
  Ftext<256> file;
  int32_t kind = 0, subkind = 0, flags = 0, file_length = 0;
  FUNAUN(block.fields, block.width, a.count, dataset, text, kind, subkind, item, flags, file, file_length, st);
  if (st != 0) return;
  Fstr out(r, n);
  FUNLUN(dataset, text, kind, subkind, item, file, out, n, st);
  if (st == 0) r[n] = '\0';
}

}  // namespace

// The two bodies are local to this file, so this registration is what makes them reachable from
// outside.
void evl_register_items() {
  set_function_body(65, iteminfo_body);
  set_function_body(87, listunique_body);
}

}  // namespace qex
