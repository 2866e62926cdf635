// GET channels: initialiser, opening, information, read-ahead and closing.
#include <cmath>
#include <cstring>
#include <string>

#include "ctxsys/ctxsys.h"
#include "getsys/getsys.h"
#include "internal.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"

// Opens an item of a table, or a numeric constant, as a numbered channel and later gives it back.
// All state sits in one global block: channels, table slots shared by the channels that name the
// same table, a cache of the last record read, and a read-ahead flag for each handle. GETINT must
// run first; GETOPE then resolves names, takes a slot, and looks up item descriptions that GETINF
// reports and the value routines decode with. GETCLS drops the channel's use of its slot, and the
// table closes when no user is left.
GetBlock getsys;

namespace getsys_impl {

GetChannel* channel_of(int32_t c) {
  if (c < 1 || c > kGetChannels) return nullptr;
  return &getsys.chan[c];
}

// The cache is keyed by handle and record number. If a closed handle were given to another table,
// a stale entry would pass for that table's record.
void forget_table(int32_t handle) {
  if (getsys.rec_table == handle) {
    getsys.rec_table = 0;
    getsys.rec_no = 0;
  }
}

void release_slot(GetChannel& ch) {
  if (ch.slot < 1 || ch.slot > kGetSlots) return;
  GetSlot& s = getsys.slot[ch.slot];
  // Cleared before the count drops, so a second call for this channel returns early and cannot
  // take away another channel's use.
  ch.slot = 0;
  if (s.users > 0) --s.users;
  if (s.users == 0 && s.handle != 0) {
    INFCLS(s.handle);
    forget_table(s.handle);
    s = GetSlot{};
    std::memset(s.table, ' ', sizeof s.table);
    std::memset(s.dir, ' ', sizeof s.dir);
    std::memset(s.word, ' ', sizeof s.word);
  }
}

}  // namespace getsys_impl

using namespace getsys_impl;

namespace {

const int32_t kCode = -1;

void clear_channel(GetChannel& ch) {
  ch = GetChannel{};
  std::memset(ch.item, ' ', sizeof ch.item);
}

void clear_slot(GetSlot& s) {
  s = GetSlot{};
  std::memset(s.table, ' ', sizeof s.table);
  std::memset(s.dir, ' ', sizeof s.dir);
  std::memset(s.word, ' ', sizeof s.word);
}

void no_free_channel() {
  MESRTN("GETOPN");
  NONFTL("No free channels", kCode);
}

void queue(Fstr text) {
  const int32_t zero = 0;
  MESCHR(text, LENCHR(text), zero);
}

// Looks an item up by name (leading blanks skipped); found 1 or 0.
int32_t find_item(int32_t handle, Fstr name, int32_t* desc) {
  int32_t from = 0;
  while (from < name.len() && name[from] == ' ') ++from;
  Fstr n = name.sub(from, name.len() - from);
  int32_t found = 0;
  INFEX2(handle, n, LENCHR(n), desc, found);
  return found;
}

// The item is queued before the table because the message fills %1% and %2% in that order.
void not_within(Fstr item, Fstr table) {
  queue(item);
  queue(table);
  NONFTL("%1% does not exist within %2%", kCode);
}

bool is_stacked(Fstr item) {
  for (int32_t i = 0; i < item.len(); ++i)
    if (item[i] == '|' || item[i] == '\\') return true;
  return false;
}

// The part of the item text after its last "//" (the item without its relate's prefix).
Fstr key_part(Fstr item) {
  int32_t n = LENCHR(item);
  for (int32_t i = n - 2; i >= 0; --i)
    if (item[i] == '/' && item[i + 1] == '/') return item.sub(i + 2, n - i - 2);
  return item.sub(0, n);
}

}  // namespace

// No table is closed here: handles held by open channels or slots are simply forgotten, so this
// belongs before the first open.
void GETINT() {
  for (int32_t c = 0; c <= kGetChannels; ++c) clear_channel(getsys.chan[c]);
  for (int32_t s = 0; s <= kGetSlots; ++s) clear_slot(getsys.slot[s]);
  getsys.rec.clear();
  getsys.lrec.clear();
  getsys.rec_no = getsys.rec_table = 0;
  std::memset(getsys.readahead, 0, sizeof getsys.readahead);
  const int32_t preset = 99;
  CTXPRE(preset);
}

void GETOPN(int32_t& channel, Fstr cover, const int32_t& fclass, Fstr item, Fstr lookup,
            Fstr lookup_item, int32_t& status) {
  GETOPE(channel, cover, fclass, " ", item, lookup, lookup_item, status);
}

// Every failure leaves channel 0. Status is -1 for no free channel or slot or a bad class, and -2
// when a table cannot be opened or an item does not fit.
void GETOPE(int32_t& channel, Fstr cover, const int32_t& fclass, Fstr subclass, Fstr item,
            Fstr lookup, Fstr lookup_item, int32_t& status) {
  channel = 0;
  // A channel is free while its table is 0. Failures that come before the table is set therefore
  // need no release.
  int32_t c = 1;
  while (c <= kGetChannels && getsys.chan[c].table != 0) ++c;
  if (c > kGetChannels) {
    no_free_channel();
    status = -1;
    return;
  }
  GetChannel& ch = getsys.chan[c];
  clear_channel(ch);
  if (fclass >= 100) {
    NONFTL("Invalid coverage type (GETOPE) ", kCode);
    status = -1;
    return;
  }
  Fstr text(ch.item, kGetItemText);
  text.set(item.trim());

  // A number is a constant.
  double value = 0;
  int32_t st = 0;
  DECSTR(text, kGetItemText, value, st);
  if (st == 0) {
    bool dot = text.trim().find('.') != std::string_view::npos;
    // Whole numbers strictly inside the limits become integers: "12" is kept as an integer, while
    // "12.0" and "2147483647" are kept as floating.
    if (dot || value <= -2147483647.0 || value >= 2147483647.0) {
      ch.desc[0][2] = mofeat::kItemBinFloat;
    } else {
      value = std::trunc(value >= 0 ? value + 0.5 : value - 0.5);
      ch.desc[0][2] = mofeat::kItemBinInt;
    }
    ch.constant = value;
    // The nonzero marker keeps the channel taken and tells the value routines to answer without
    // reading a table. No slot is used.
    ch.table = kGetConstant;
    ch.nstack = 1;
    channel = c;
    status = 0;
    return;
  }
  const bool stacked = is_stacked(text);

  // Table names.
  char tdir[128], tword[8], ttable[32];
  Fstr dir(tdir), word(tword), table(ttable);
  dir.clear();
  word.clear();
  table.clear();
  // With class 0 the cover text is itself the path of a table; otherwise the table name is built
  // from the cover's prefix, the class and the subclass.
  if (fclass == 0) {
    INFPTH(cover, dir, word, table);
  } else {
    char prefix[32];
    INFARC(cover, dir, word, Fstr(prefix));
    INFCOV(Fstr(prefix), fclass, subclass, table);
  }
  char ldirb[128], lwordb[8], ltableb[32];
  Fstr ldir(ldirb), lword(lwordb), ltable(ltableb);
  ldir.clear();
  lword.clear();
  ltable.clear();
  // A stacked item ignores the lookup names without a message.
  const bool use_lookup = !lookup.blank() && !stacked;
  if (use_lookup) INFPTH(lookup, ldir, lword, ltable);

  // Table slot: shared by name, else the lowest free one.
  int32_t s = 0;
  for (int32_t i = 1; i <= kGetSlots && s == 0; ++i) {
    GetSlot& g = getsys.slot[i];
    // Table, directory and word must all agree, so tables of the same name in different
    // directories get separate slots.
    if (g.users > 0 && Fstr(g.table) == table && Fstr(g.dir) == dir && Fstr(g.word) == word) s = i;
  }
  if (s == 0) {
    for (int32_t i = 1; i <= kGetSlots && s == 0; ++i)
      if (getsys.slot[i].users == 0) s = i;
    if (s == 0) {
      no_free_channel();
      status = -1;
      return;
    }
    GetSlot& g = getsys.slot[s];
    int32_t handle = 0, nrec = 0, reclen = 0;
    const int32_t read = 1;
    VIVIRU(table, dir, word, read, handle, nrec, reclen, st);
    if (st != 0 || handle <= 0) {
      queue(table);
      NONFTL("Cannot open QIRO file %1%", kCode);
      status = -2;
      return;
    }
    // The slot is filled only after the open succeeds; a failed open leaves it free with no users.
    clear_slot(g);
    Fstr(g.table).set(table.trim());
    Fstr(g.dir).set(dir.trim());
    Fstr(g.word).set(word.trim());
    g.handle = handle;
    g.nrec = nrec;
    g.reclen = reclen;
  }
  GetSlot& g = getsys.slot[s];
  ch.table = g.handle;
  ch.nrec = g.nrec;
  ch.reclen = g.reclen;
  ch.slot = s;
  // Counted before the items are looked up, so that fail can undo it through release_slot like any
  // other use.
  ++g.users;

  // Undoes a partly built channel. The lookup handle belongs to this channel alone and is closed
  // directly, while the main table may still serve others and goes through its slot. Clearing
  // comes last because it wipes both handles.
  auto fail = [&]() {
    if (ch.lookup > 0) INFCLS(ch.lookup);
    release_slot(ch);
    clear_channel(ch);
    status = -2;
  };

  if (use_lookup) {
    int32_t handle = 0, nrec = 0, reclen = 0;
    const int32_t read = 1;
    VIVIRU(ltable, ldir, lword, read, handle, nrec, reclen, st);
    if (st != 0 || handle <= 0) {
      queue(lookup);
      NONFTL("Cannot open QIRO file %1%", kCode);
      return fail();
    }
    ch.lookup = handle;
    ch.lnrec = nrec;
    ch.lreclen = reclen;
  }

  if (!stacked) {
    ch.nstack = 1;
    if (!find_item(ch.table, text, ch.desc[0])) {
      not_within(text, table);
      return fail();
    }
  } else {
    // Every "|" or "\" ends one item name and is kept as the mark before the next.
    int32_t n = LENCHR(text), marks = 0;
    for (int32_t i = 0; i < n; ++i)
      if (text[i] == '|' || text[i] == '\\') ++marks;
    // One mark separates two names, so the names number marks + 1. Checking before the loop keeps
    // desc and sep within their bounds.
    if (marks + 1 > kGetStacked) {
      const int32_t limit = kGetStacked;
      MESINT(limit);
      NONFTL("Maximum number of stacked items exceeds limit of %1%", kCode);
      return fail();
    }
    int32_t start = 0;
    ch.nstack = 0;
    // Running to i == n lets the end of the text close the last name. "A|B\C" gives three
    // descriptions, with sep[1] the "|" and sep[2] the "\"; sep[0] is not set, since nothing
    // stands before the first name.
    for (int32_t i = 0; i <= n; ++i) {
      if (i < n && text[i] != '|' && text[i] != '\\') continue;
      Fstr name = text.sub(start, i - start);
      if (!find_item(ch.table, name, ch.desc[ch.nstack])) {
        not_within(name, table);
        return fail();
      }
      ++ch.nstack;
      if (i < n) ch.sep[ch.nstack] = text[i];
      start = i + 1;
    }
  }

  if (use_lookup) {
    Fstr key = key_part(text);
    if (!find_item(ch.lookup, key, ch.keydesc)) {
      not_within(key, lookup);
      return fail();
    }
    // Only character against numeric is refused; an integer item may be matched with a floating
    // key.
    if ((ch.desc[0][2] == mofeat::kItemChar) != (ch.keydesc[2] == mofeat::kItemChar)) {
      queue(text);
      NONFTL("%1% is character in one file and numeric in the other", kCode);
      return fail();
    }
    if (!find_item(ch.lookup, lookup_item, ch.valdesc)) {
      not_within(lookup_item, lookup);
      return fail();
    }
  }

  // Makes the next GETOPT or record read set the option again for this handle, even when the table
  // was already open for another channel.
  if (ch.table > 0 && ch.table < kGetHandles) getsys.readahead[ch.table] = false;
  channel = c;
  status = 0;
}

// Codes not listed, 1 among them, give the record count. An illegal channel number gives 0 after
// the message, which a caller cannot tell from a real 0.
int32_t GETINF(const int32_t& channel, const int32_t& code) {
  const GetChannel* ch = channel_of(channel);
  if (!ch) {
    MESRTN("GETINF");
    NONFTL("Illegal GETSYS channel number", kCode);
    return 0;
  }
  switch (code) {
    case 0:
    case 11: return 0;
    case 2: return ch->reclen;
    case 3: return ch->desc[0][2];
    case 4: return ch->desc[0][3];
    case 5: return ch->keydesc[2];
    case 6: return ch->lnrec;
    case 7: return ch->lreclen;
    case 8: return ch->valdesc[2];
    case 9: return ch->table;
    case 10: return ch->desc[0][0];
    default: return ch->nrec;
  }
}

void GETOPT(const int32_t& channel) {
  const GetChannel* ch = channel_of(channel);
  // The range test must precede the array access, since the handle is the index. A channel that is
  // illegal, closed or already set is passed over silently.
  if (!ch || ch->table <= 0 || ch->table >= kGetHandles || getsys.readahead[ch->table]) return;
  const int32_t option = 0, code = 3;
  INFOPT(ch->table, option, code);
  getsys.readahead[ch->table] = true;
}

// Closing an illegal or already closed channel does nothing. The lookup table is closed first, as
// clear_channel wipes its handle.
void GETCLS(const int32_t& channel) {
  GetChannel* ch = channel_of(channel);
  if (!ch || ch->table == 0) return;
  if (ch->lookup > 0) INFCLS(ch->lookup);
  release_slot(*ch);
  clear_channel(*ch);
}
