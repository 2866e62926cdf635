// The probe command's lines for the cursor, statement, copy and relate slots, each run through
// the feature library's slot as mofeat would run it, with one line of output per result.
//
//   execute DB SQL...            slot 32, then for a select 33 to 35: every column of every row
//                                as "  | <value-only text>" and "  . <named text>"
//   describe DB TABLE            slots 36 to 39: the description lines and the column facts
//   columns DB TABLE             slots 40 to 42
//   dbinfo DB|*                  slot 43
//   tables DB TABLE|* WIDTH      slot 44 into a field of WIDTH characters
//   drop DB TABLE                slot 45
//   wherecheck DB TABLE COLS ACCESS [WHERE...]      slot 31
//   select C DB SQL...           slot 16 (the cursor kept as C)
//   items C                      slot 17 for every column
//   blobloc C COLUMN OPTION...   slot 18
//   fetchall C                   slots 19 and 20: "row <number or text>|..." per row
//   readall C                    the same without a line per row: the row count and a checksum
//   close C                      slot 21
//   keyed C DB TABLE KEY KEYTYPE ACCESS [WHERE...]  slot 46
//   colindex C NAME              slot 47 (the item kept as C.NAME)
//   option C N                   slot 48
//   plan C BYTES COUNT MODE      slot 49
//   lookup C COLUMN ACTION n|t KEY...               slot 50
//   range C ACTION n|t HIGH LOW [COLUMN]            slot 51 (the key item: C's key, or the
//                                item of a column named through colindex before)
//   seek C n NUMBER | seek C t TEXT...              slot 52
//   next C                       slot 53
//   update C / delete C          slots 54 / 55
//   insert C n NUMBER | insert C t TEXT...          slot 56
//   value C COLUMN               slot 57
//   put C COLUMN n NUMBER | put C COLUMN t TEXT...  slot 58
//   rclose C / cclose C          slots 59 / 60
//   fetchrec C                   slot 61
//   whereopen C DB TABLE COLS [WHERE...]            slot 62
//   copy DB DBTABLE WORKSPACE QTABLE [drop] [storage TEXT...]   slots 22 to 30 over a QIRO table
//   stmt C                       the statement text of C's table channel
//   requests DB                  the server's request count (its test verb)
#include "base/text.h"
#include "dbprobe_slots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbgateway/client.h"
#include "dbgateway/csa.h"
#include "dbgateway/tbx.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "mofeat/qiro.h"

namespace dbprobe {

namespace {

// Cursor numbers by the name the script gave them. The lines select, keyed, range and whereopen
// write here even when their slot fails, and closing a cursor does not remove its entry, so a
// later line with that name still passes the old number to its slot.
std::map<std::string, int32_t> cursors;
// Column descriptions as flat runs of five integers, under three kinds of key. "#7" holds the
// columns of cursor number 7, one run after another, as select left them; "C.key" holds the key
// item that keyed looked up; "C.NAME" holds one column found by colindex.
std::map<std::string, std::vector<int32_t>> items;

// Seventeen significant digits are enough to read back the same double, so two outputs differ
// whenever the values do. A whole number prints plainly, 3 as "3", while 0.1 prints as
// 0.10000000000000001.
std::string num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The slots fill fields of a given length rather than zero-terminated strings, so the length must
// come with the pointer. The result is a copy and outlives the caller's buffer.
std::string trim(const char* p, size_t n) { return std::string(base::trim_right({p, n})); }

// The words from `from` on, joined by blanks.
std::string rest(const std::vector<std::string>& w, size_t from) {
  // Words are joined by single blanks, so runs of blanks and the quotes of the script line are
  // gone. A start past the last word gives an empty string, which is how an omitted WHERE reaches
  // the slots.
  std::string r;
  for (size_t i = from; i < w.size(); ++i) r += (i > from ? " " : "") + w[i];
  return r;
}

// An unknown name gives -1, which most lines pass straight to their slot; the status printed is
// then the slot's own answer to such a cursor.
int32_t cur(const std::string& name) {
  auto it = cursors.find(name);
  return it == cursors.end() ? -1 : it->second;
}

// The caller must supply five integers; they are printed in the order they are stored, with no
// labels.
std::string item_text(const int32_t* it) {
  return std::to_string(it[0]) + " " + std::to_string(it[1]) + " " + std::to_string(it[2]) + " " +
         std::to_string(it[3]) + " " + std::to_string(it[4]);
}

// Runs the server's test verb through a free table channel.
std::string server_answer(const std::string& db, const char* verb) {
  // CsaFindServer takes a plain char pointer, so it gets a writable, zero-terminated copy of the
  // name.
  std::vector<char> n(db.begin(), db.end());
  n.push_back('\0');
  const int32_t c = CsaFindServer(n.data());
  CsaReply t = tbx_free_channel();
  if (c < 0 || t.status < 0) return "no server";
  // A status that is not negative is the number of the free channel, so the same field serves as
  // error code above and as argument here and in the release.
  CsaReply r = tbx_srv_execute(c, t.status, verb);
  tbx_release_channel(t.status);
  return std::to_string(r.status) + " " + r.message;
}

void execute(const std::vector<std::string>& w) {
  int32_t cursor = 0, ncols = 0, kind = 0;
  const std::string sql = rest(w, 1);
  // The slot both runs the statement and says what it was: kind 100 means there are rows to list
  // through the cursor, and any other kind ends the step after this one line.
  slot<void(int32_t&, Fstr, Fstr, int32_t&, int32_t&)>(32)(cursor, Fstr(w[0]), Fstr(sql), ncols, kind);
  say("execute kind " + std::to_string(kind) + " cols " + std::to_string(ncols));
  if (kind != 100) return;
  for (;;) {
    int32_t status = 0;
    slot<void(const int32_t&, int32_t&)>(33)(cursor, status);
    // Any nonzero status ends the listing, the end of the rows as well as an error; the printed
    // number is what tells them apart.
    if (status != 0) {
      say("list end " + std::to_string(status));
      break;
    }
    say("list row");
    // Slot 34 counts columns from 0, unlike slot 41 in columns(), which counts from 1.
    for (int32_t j = 0; j < ncols; ++j) {
      // Each column is asked for twice, first with flag 1 for the bare value and then with flag 0
      // for the text with its name, so a row of 3 columns prints 6 lines.
      for (int32_t flag : {1, 0}) {
        char text[200];
        slot<void(const int32_t&, const int32_t&, const int32_t&, Fstr)>(34)(cursor, j, flag, Fstr(text, sizeof text));
        say(std::string(flag ? "  | " : "  . ") + trim(text, sizeof text));
      }
    }
  }
  // The loop above leaves only through its break, so the cursor is ended here after an error too.
  slot<void(const int32_t&)>(35)(cursor);
}

void describe(const std::vector<std::string>& w) {
  int32_t cursor = 0, ncols = 0, status = 0;
  // When the status is not zero the step returns before slot 38, so the cursor is ended only if
  // the description was opened.
  slot<void(int32_t&, Fstr, Fstr, int32_t&, int32_t&)>(36)(cursor, Fstr(w[0]), Fstr(w[1]), ncols, status);
  say("describe " + std::to_string(status) + " cols " + std::to_string(ncols));
  if (status != 0) return;
  for (int32_t j = 0; j < ncols; ++j) {
    char text[120];
    slot<void(const int32_t&, const int32_t&, Fstr)>(37)(cursor, j, Fstr(text, sizeof text));
    say("  " + trim(text, sizeof text));
    char name[32];
    int32_t len = 0, type = 0, width = 0, dec = 0, disp = 0, st = 0;
    // The order of the output arguments is fixed by the slot: name, name length, type, width,
    // decimals, display width, status. The facts line prints them in the same order, so a change
    // in one place must be made in the other.
    slot<void(const int32_t&, const int32_t&, Fstr, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&)>(39)(
        cursor, j, Fstr(name, sizeof name), len, type, width, dec, disp, st);
    say("  facts " + trim(name, sizeof name) + " " + std::to_string(len) + " " + std::to_string(type) + " " +
        std::to_string(width) + " " + std::to_string(dec) + " " + std::to_string(disp) + " " + std::to_string(st));
  }
  // This must stay after the loop, because slots 37 and 39 read through the cursor that it ends.
  slot<void(const int32_t&)>(38)(cursor);
}

void columns(const std::vector<std::string>& w) {
  int32_t cursor = 0, ncols = 0, status = 0;
  slot<void(int32_t&, Fstr, Fstr, int32_t&, int32_t&)>(40)(cursor, Fstr(w[0]), Fstr(w[1]), ncols, status);
  std::string names;
  // The status is part of the loop condition, so after a failed open the column count is not used
  // and the list of names stays empty. Columns count from 1 here, and a table with a, b and c
  // gives "a,b,c".
  for (int32_t j = 1; status == 0 && j <= ncols; ++j) {
    char name[32];
    slot<void(const int32_t&, const int32_t&, Fstr)>(41)(cursor, j, Fstr(name, sizeof name));
    names += (j > 1 ? "," : "") + trim(name, sizeof name);
  }
  if (status == 0) slot<void(const int32_t&)>(42)(cursor);
  say("columns " + std::to_string(status) + " " + names);
}

void fetchall(int32_t c) {
  // The list exists only for a cursor opened by select. For another cursor number the lookup
  // creates an empty list, and the rows are then fetched and printed as "row " with no values.
  const std::vector<int32_t>& desc = items["#" + std::to_string(c)];
  for (;;) {
    int32_t status = 0;
    slot<void(const int32_t&, int32_t&)>(19)(c, status);
    if (status != 0) {
      say("fetch end " + std::to_string(status));
      return;
    }
    std::string line = "row ";
    const size_t n = desc.size() / 5;
    for (size_t j = 0; j < n; ++j) {
      // Column j starts at integer 5 * j, so the third column (j = 2) starts at index 10. The slot
      // gets the whole run of five back as its description of the column.
      const int32_t* it = &desc[5 * j];
      double number = 0;
      char text[320];
      slot<void(const int32_t&, const int32_t&, const int32_t*, double&, Fstr)>(20)(c, static_cast<int32_t>(j), it,
                                                                                      number, Fstr(text, sizeof text));
      // The third integer is the type, and 2 means that the value came back in the text field; for
      // other types it is in the number. A row with integer 1 and text n1 prints as "row 1|n1".
      line += (j ? "|" : "") + (it[2] == 2 ? trim(text, sizeof text) : num(number));
    }
    say(line);
  }
}

void readall(int32_t c) {
  const std::vector<int32_t>& desc = items["#" + std::to_string(c)];
  const size_t n = desc.size() / 5;
  long rows = 0;
  double sum = 0;
  char text[320];
  for (;;) {
    int32_t status = 0;
    slot<void(const int32_t&, int32_t&)>(19)(c, status);
    // The ending status is not printed here, so the row count is what shows how far the reading
    // went; fetchall prints the status.
    if (status != 0) break;
    ++rows;
    for (size_t j = 0; j < n; ++j) {
      double number = 0;
      slot<void(const int32_t&, const int32_t&, const int32_t*, double&, Fstr)>(20)(c, static_cast<int32_t>(j),
                                                                                      &desc[5 * j], number,
                                                                                      Fstr(text, sizeof text));
      // A text adds only the code of its first character, a number adds itself. Rows (1, n1) and
      // (2, n2) give 1 + 110 + 2 + 110 = 223. The cast keeps characters above 127 from counting as
      // negative.
      sum += desc[5 * j + 2] == 2 ? static_cast<unsigned char>(text[0]) : number;
    }
  }
  say("readall rows " + std::to_string(rows) + " sum " + num(sum));
}

// A QIRO table copied into the database through slots 22 to 30, as mofeat copies one.
void copy(const std::vector<std::string>& w) {
  const std::string& db = w[0];
  const std::string& dbtable = w[1];
  bool drop = false;
  std::string storage;
  // The options start after the four fixed words. The word storage takes the rest of the line, so
  // drop must come before it: in "storage x drop" the storage text is "x drop" and nothing is
  // dropped.
  for (size_t i = 4; i < w.size(); ++i) {
    if (w[i] == "drop") drop = true;
    if (w[i] == "storage") {
      storage = rest(w, i + 1);
      break;
    }
  }
  // The path comes back in the order directory, word, table, but VIVIRU below takes table,
  // directory, word.
  Ftext<128> dir, word, table;
  INFPTH(Fstr(w[2] + "/" + w[3]), dir, word, table);
  int32_t h = 0, nrec = 0, reclen = 0, status = 0;
  VIVIRU(table, dir, word, 1, h, nrec, reclen, status);
  if (status != 0) {
    say("copy cannot open " + w[3] + " " + std::to_string(status));
    return;
  }
  // The definition is built up over several calls: slot 22 gives the table name, slot 23 one
  // column at a time, slot 24 the storage text. Slot 25 gets only the database, so these calls
  // must all come before it and in the column order wanted.
  slot<void(Fstr)>(22)(Fstr(dbtable));
  std::vector<std::vector<int32_t>> descs;
  std::vector<int32_t> types;
  // Items count from 1, and the first nonzero status marks the end of them. That status is still
  // set after the loop, and the code relies on slot 25 to replace it before it is tested.
  for (int32_t n = 1;; ++n) {
    char name[16];
    int32_t def[mofeat::kItemDef] = {};
    INFITM(h, n, Fstr(name, sizeof name), def, status);
    if (status != 0) break;
    slot<void(Fstr, const int32_t&, const int32_t&, const int32_t&, Fstr, Fstr, Fstr)>(23)(
        Fstr(trim(name, sizeof name)), def[0], def[1], def[3], Fstr(""), Fstr(""), Fstr(""));
    int32_t desc[mofeat::kItemDesc] = {};
    int32_t found = 0;
    // The descriptions are kept in the order the columns were defined, so descs[j] belongs to
    // database column j + 1 when the rows are sent.
    INFEXI(h, Fstr(trim(name, sizeof name)), 16, desc, found);
    descs.push_back(std::vector<int32_t>(desc, desc + mofeat::kItemDesc));
    types.push_back(def[0]);
  }
  slot<void(Fstr)>(24)(Fstr(storage));
  // Slot 26 returns no status, so a drop that did not work can show only in the status of the
  // creation that follows.
  if (drop) slot<void(Fstr, Fstr)>(26)(Fstr(db), Fstr(dbtable));
  slot<void(Fstr, int32_t&)>(25)(Fstr(db), status);
  say("copy create " + std::to_string(status));
  int32_t cursor = 0;
  // After a failed creation nothing is prepared, and the line "copy prepare" repeats the
  // creation's status.
  if (status == 0) slot<void(int32_t&, Fstr, int32_t&)>(27)(cursor, Fstr(db), status);
  say("copy prepare " + std::to_string(status));
  int32_t failed = 0, sent = 0;
  if (status == 0) {
    // The record is held in 32-bit words. The division rounds down, and the two extra words cover
    // the remainder: a length of 18 gives 4 + 2 = 6 words, or 24 bytes.
    std::vector<int32_t> rec(static_cast<size_t>(reclen / 4 + 2));
    for (int32_t r = 1; r <= nrec; ++r) {
      INFGET(h, r, rec.data(), status);
      for (size_t j = 0; j < descs.size(); ++j) {
        double value = 0;
        char text[320];
        INFDEC(rec.data(), descs[j].data(), value, Fstr(text, sizeof text), status);
        // The item as a DbmsItem: column, width, QIRO type, decimals, output width.
        const int32_t item[5] = {static_cast<int32_t>(j + 1), descs[j][1], descs[j][2], descs[j][4], descs[j][3]};
        // The column number goes in twice, as an argument and as the first integer of the item,
        // both counted from 1. The item takes integer 4 of the QIRO description before integer 3,
        // so it is not a plain copy of that description.
        slot<void(const int32_t&, const int32_t&, const int32_t*, const double&, Fstr)>(28)(
            cursor, static_cast<int32_t>(j + 1), item, value, Fstr(text, sizeof text));
      }
      // The values bound above are sent as one row. The first failure stops the copy, and its
      // status is put aside because slot 30 overwrites the variable; if the third of five rows
      // fails, the end line says "rows 2 insert failed".
      slot<void(const int32_t&, int32_t&)>(29)(cursor, status);
      if (status != 0) {
        failed = status;
        break;
      }
      ++sent;
    }
    // This runs after a failed row as well, so a prepared cursor is always ended. The status on
    // the end line is then that of slot 30, not that of the failed row.
    slot<void(const int32_t&, int32_t&)>(30)(cursor, status);
  }
  INFCLS(h);
  say("copy end " + std::to_string(status) + " rows " + std::to_string(sent) + (failed ? " insert failed" : ""));
}

// A missing word and a word that is no number both give 0. Lines in the text form call this too,
// so their slot gets a number beside the text: "12ab" gives 12, "abc" gives 0.
double number_arg(const std::vector<std::string>& w, size_t i) { return i < w.size() ? std::strtod(w[i].c_str(), nullptr) : 0; }

}  // namespace

// The words in w no longer include the verb, so w[0] is the first argument. The signature written
// at each slot call must match the function behind that number, since the compiler cannot check
// one against the other; arguments go by reference, numbers included.
bool slot_step(const std::string& verb, const std::vector<std::string>& w, const std::string&) {
  using I = const int32_t&;
  if (verb == "execute" && w.size() >= 2) {
    execute(w);
  } else if (verb == "describe" && w.size() == 2) {
    describe(w);
  } else if (verb == "columns" && w.size() == 2) {
    columns(w);
  } else if (verb == "dbinfo" && w.size() == 1) {
    int32_t count = 0, status = 0;
    char text[400];
    slot<void(Fstr, int32_t&, Fstr, int32_t&)>(43)(Fstr(w[0]), count, Fstr(text, sizeof text), status);
    say("dbinfo " + std::to_string(status) + " " + std::to_string(count) + " " + trim(text, sizeof text));
  } else if (verb == "tables" && w.size() == 3) {
    // The field is exactly as wide as the script asks, so a script can look at what the slot
    // leaves in a narrow one.
    std::vector<char> text(static_cast<size_t>(std::atoi(w[2].c_str())), ' ');
    int32_t count = 0, status = 0;
    slot<void(Fstr, Fstr, Fstr, int32_t&, int32_t&)>(44)(Fstr(w[0]), Fstr(w[1]),
                                                         Fstr(text.data(), static_cast<int32_t>(text.size())), count, status);
    say("tables " + std::to_string(status) + " " + std::to_string(count) + " " + trim(text.data(), text.size()));
  } else if (verb == "drop" && w.size() == 2) {
    int32_t status = 0;
    slot<void(Fstr, Fstr, int32_t&)>(45)(Fstr(w[0]), Fstr(w[1]), status);
    say("drop " + std::to_string(status));
  } else if (verb == "wherecheck" && w.size() >= 4) {
    int32_t status = 0;
    slot<void(Fstr, Fstr, Fstr, Fstr, Fstr, int32_t&)>(31)(Fstr(w[0]), Fstr(w[1]), Fstr(w[2]), Fstr(w[3]),
                                                            Fstr(rest(w, 4)), status);
    say("wherecheck " + std::to_string(status));
  } else if (verb == "select" && w.size() >= 3) {
    // The cursor starts as -1, so if the slot leaves it untouched, the name leads to the same
    // number as an unknown name.
    int32_t c = -1, ncols = 0, status = 0;
    slot<void(int32_t&, Fstr, Fstr, int32_t&, int32_t&)>(16)(c, Fstr(w[1]), Fstr(rest(w, 2)), ncols, status);
    cursors[w[0]] = c;
    std::vector<int32_t>& desc = items["#" + std::to_string(c)];
    // The list is keyed by cursor number, and a number may come back for a new cursor, so the
    // columns of an earlier one must be cleared before these are added.
    desc.clear();
    for (int32_t j = 0; status == 0 && j < ncols; ++j) {
      char name[32];
      int32_t it[5] = {};
      slot<void(I, I, Fstr, int32_t*)>(17)(c, j, Fstr(name, sizeof name), it);
      desc.insert(desc.end(), it, it + 5);
    }
    say("select " + std::to_string(status) + " cols " + std::to_string(ncols));
  } else if (verb == "items" && w.size() == 1) {
    // Only the number of columns comes from the list that select kept; the facts are asked from
    // the slot again, so the output shows what it says now.
    const int32_t c = cur(w[0]);
    const std::vector<int32_t>& desc = items["#" + std::to_string(c)];
    for (size_t j = 0; j < desc.size() / 5; ++j) {
      char name[32];
      int32_t it[5] = {};
      slot<void(I, I, Fstr, int32_t*)>(17)(c, static_cast<int32_t>(j), Fstr(name, sizeof name), it);
      say("item " + trim(name, sizeof name) + " " + item_text(it));
    }
  } else if (verb == "blobloc" && w.size() >= 3) {
    int32_t status = 0;
    const int32_t col = std::atoi(w[1].c_str()), unused = 0;
    slot<void(I, I, I, Fstr, int32_t&)>(18)(cur(w[0]), col, unused, Fstr(rest(w, 2)), status);
    say("blobloc " + std::to_string(status));
  } else if (verb == "fetchall" && w.size() == 1) {
    fetchall(cur(w[0]));
  } else if (verb == "readall" && w.size() == 1) {
    readall(cur(w[0]));
  } else if (verb == "close" && w.size() == 1) {
    slot<void(I)>(21)(cur(w[0]));
  } else if (verb == "keyed" && w.size() >= 6) {
    int32_t c = -1, status = 0;
    const int32_t type = std::atoi(w[4].c_str()), access = std::atoi(w[5].c_str());
    slot<void(int32_t&, Fstr, Fstr, Fstr, I, I, Fstr, int32_t&)>(46)(c, Fstr(w[1]), Fstr(w[2]), Fstr(w[3]), type, access,
                                                                     Fstr(rest(w, 6)), status);
    cursors[w[0]] = c;
    // The key's item is looked up at once and kept as C.key, because a range line that names no
    // column takes its item from there.
    if (status == 0) {
      int32_t it[5] = {}, st = 0;
      slot<void(I, Fstr, int32_t*, int32_t&)>(47)(c, Fstr(w[3]), it, st);
      items[w[0] + ".key"].assign(it, it + 5);
    }
    say("keyed " + std::to_string(status));
  } else if (verb == "colindex" && w.size() == 2) {
    int32_t it[5] = {}, status = 0;
    slot<void(I, Fstr, int32_t*, int32_t&)>(47)(cur(w[0]), Fstr(w[1]), it, status);
    // The item is kept whatever the status. It starts as zeros, so what the slot does not fill in
    // stays zero.
    items[w[0] + "." + w[1]].assign(it, it + 5);
    say("colindex " + std::to_string(status) + " " + item_text(it));
  } else if (verb == "option" && w.size() == 2) {
    char text[16];
    int32_t status = 0;
    const int32_t option = std::atoi(w[1].c_str());
    slot<void(I, I, Fstr, int32_t&)>(48)(cur(w[0]), option, Fstr(text, sizeof text), status);
    say("option " + std::to_string(status) + " " + trim(text, sizeof text));
  } else if (verb == "plan" && w.size() == 4) {
    int32_t status = 0;
    const int32_t bytes = std::atoi(w[1].c_str()), count = std::atoi(w[2].c_str()), mode = std::atoi(w[3].c_str());
    slot<void(I, I, I, I, int32_t&)>(49)(cur(w[0]), bytes, count, mode, status);
    say("plan " + std::to_string(status));
  } else if (verb == "lookup" && w.size() >= 5) {
    // The number and the text are both input and output: they carry the key in, and what the slot
    // leaves in them is printed. In "lookup C 2 1 t Van Dam" the key text is "Van Dam" and the
    // number is 0.
    double number = number_arg(w, 4);
    char text[320];
    Fstr(text, sizeof text).set(w[3] == "t" ? rest(w, 4) : "");
    // Only the column number of the item is filled in; the other four integers stay zero.
    int32_t it[5] = {std::atoi(w[1].c_str()), 0, 0, 0, 0}, status = 0;
    const int32_t action = std::atoi(w[2].c_str());
    slot<void(I, double&, Fstr, const int32_t*, I, int32_t&)>(50)(cur(w[0]), number, Fstr(text, sizeof text), it, action,
                                                                 status);
    say("lookup " + std::to_string(status) + " " + num(number) + " " + trim(text, sizeof text));
  } else if (verb == "range" && (w.size() == 5 || w.size() == 6)) {
    int32_t c = cur(w[0]), status = 0;
    const int32_t action = std::atoi(w[1].c_str()), selection = 0;
    const bool text = w[2] == "t";
    // The high bound comes before the low one. Text bounds are single words, unlike the key of a
    // lookup, so a bound with blanks must be in quotes in the script.
    const double high = text ? 0 : number_arg(w, 3), low = text ? 0 : number_arg(w, 4);
    const std::vector<int32_t>& key = items[w[0] + (w.size() == 6 ? "." + w[5] : std::string(".key"))];
    int32_t it[5] = {};
    // A column that colindex has not looked up has an empty entry, and the item then stays all
    // zeros instead of being read past its end.
    for (size_t i = 0; i < 5 && i < key.size(); ++i) it[i] = key[i];
    slot<void(int32_t&, const double&, const double&, Fstr, Fstr, I, I, const int32_t*, int32_t&)>(51)(
        c, high, low, Fstr(text ? w[3] : ""), Fstr(text ? w[4] : ""), selection, action, it, status);
    // The slot takes the cursor by reference and may change it, so the name is pointed at whatever
    // number came back.
    cursors[w[0]] = c;
    say("range " + std::to_string(status));
  } else if (verb == "seek" && w.size() >= 3) {
    int32_t status = 0;
    char text[320];
    Fstr(text, sizeof text).set(w[1] == "t" ? rest(w, 2) : "");
    // The argument order differs between slots that look alike: here the number comes before the
    // cursor and the text last, while insert passes cursor, number, text and then status.
    slot<void(const double&, I, int32_t&, Fstr)>(52)(number_arg(w, 2), cur(w[0]), status, Fstr(text, sizeof text));
    say("seek " + std::to_string(status));
  } else if (verb == "next" && w.size() == 1) {
    int32_t status = 0;
    slot<void(I, int32_t&)>(53)(cur(w[0]), status);
    say("next " + std::to_string(status));
  } else if ((verb == "update" || verb == "delete") && w.size() == 1) {
    int32_t status = 0;
    // Both slots have the same signature, so one call serves both and only the number differs.
    slot<void(I, int32_t&)>(verb == "update" ? 54 : 55)(cur(w[0]), status);
    say(verb + " " + std::to_string(status));
  } else if (verb == "insert" && w.size() >= 3) {
    int32_t status = 0;
    char text[320];
    Fstr(text, sizeof text).set(w[1] == "t" ? rest(w, 2) : "");
    slot<void(I, const double&, Fstr, int32_t&)>(56)(cur(w[0]), number_arg(w, 2), Fstr(text, sizeof text), status);
    say("insert " + std::to_string(status));
  } else if (verb == "value" && w.size() == 2) {
    double number = 0;
    int32_t status = 0;
    char text[320];
    const int32_t col = std::atoi(w[1].c_str());
    slot<void(double&, I, I, int32_t&, Fstr)>(57)(number, cur(w[0]), col, status, Fstr(text, sizeof text));
    say("value " + std::to_string(status) + " " + num(number) + " " + trim(text, sizeof text));
  } else if (verb == "put" && w.size() >= 4) {
    int32_t status = 0;
    char text[320];
    Fstr(text, sizeof text).set(w[2] == "t" ? rest(w, 3) : "");
    const int32_t col = std::atoi(w[1].c_str());
    slot<void(const double&, I, I, int32_t&, Fstr)>(58)(number_arg(w, 3), cur(w[0]), col, status, Fstr(text, sizeof text));
    say("put " + std::to_string(status));
  } else if ((verb == "rclose" || verb == "cclose") && w.size() == 1) {
    // These two slots return no status, so the step prints nothing, as with close.
    slot<void(I)>(verb == "rclose" ? 59 : 60)(cur(w[0]));
  } else if (verb == "fetchrec" && w.size() == 1) {
    double number = 0;
    int32_t status = 0;
    char text[320];
    slot<void(double&, I, int32_t&, Fstr)>(61)(number, cur(w[0]), status, Fstr(text, sizeof text));
    say("fetchrec " + std::to_string(status) + " " + num(number) + " " + trim(text, sizeof text));
  } else if (verb == "whereopen" && w.size() >= 4) {
    int32_t c = -1, status = 0;
    const int32_t ignored = 0;
    slot<void(int32_t&, Fstr, Fstr, Fstr, I, Fstr, int32_t&)>(62)(c, Fstr(w[1]), Fstr(w[2]), Fstr(w[3]), ignored,
                                                                  Fstr(rest(w, 4)), status);
    // No column list is kept for this cursor, unlike after select, so its values are read with
    // value or fetchrec rather than with fetchall.
    cursors[w[0]] = c;
    say("whereopen " + std::to_string(status));
  } else if (verb == "copy" && w.size() >= 4) {
    copy(w);
  } else if (verb == "stmt" && w.size() == 1) {
    const int32_t c = cur(w[0]);
    // The text is read straight from the shared area, with the cursor number as the table
    // channel's index. The number is tested first, so a negative one never becomes an offset; a
    // dash stands for an unknown cursor or an area that cannot be viewed.
    say("stmt " + (c >= 0 && CsaEnsureView() ? CsaView().text(csa::table_channel(c) + csa::kTcText, csa::kStatementRoom)
                                              : std::string("-")));
  } else if (verb == "requests" && w.size() == 1) {
    say("requests " + server_answer(w[0], "[#requests]"));
  } else {
    // A known verb with the wrong number of words ends up here too, such as close without a name.
    // The caller then prints the line as bad and exits with code 4.
    return false;
  }
  return true;
}

}  // namespace dbprobe
