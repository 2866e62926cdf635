// GET channels: values of a record as a double (GETVAL) or as text (GETSTR).
#include <cstring>
#include <string>

#include "ctxsys/ctxsys.h"
#include "getsys/getsys.h"
#include "internal.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mofeat/qiro.h"

using namespace getsys_impl;

namespace {

const int32_t kCode = -1;

// Makes the record cache hold record r of the channel's table. A record number of 0 or less
// keeps the record read last, provided it belongs to this table. 0, -3 or -10.
int32_t load_record(GetChannel& ch, int32_t r) {
  if (r <= 0) return getsys.rec_table == ch.table && getsys.rec_no > 0 ? 0 : -3;
  if (getsys.rec_table == ch.table && getsys.rec_no == r) return 0;
  if (ch.table < kGetHandles && !getsys.readahead[ch.table]) {
    const int32_t option = 0, code = 3;
    INFOPT(ch.table, option, code);
    getsys.readahead[ch.table] = true;
  }
  getsys.rec.assign(static_cast<size_t>(ch.reclen / 4 + 1), 0);
  int32_t st = 0;
  INFGET(ch.table, r, getsys.rec.data(), st);
  if (st != 0) {
    getsys.rec_no = getsys.rec_table = 0;
    return st == -2 ? -10 : -3;
  }
  getsys.rec_no = r;
  getsys.rec_table = ch.table;
  return 0;
}

// Decodes an item; a failure is reported (but for -3) and gives -2.
int32_t decode(const int32_t* rec, const int32_t* desc, double& value, Fstr text, bool kinds) {
  int32_t st = 0;
  INFDEC(rec, desc, value, text, st);
  if (st == 0) return 0;
  value = 0;
  if (kinds && st == -1)
    NONFTL("Illegal item type.", kCode);
  else if (kinds && st == -2)
    NONFTL("Bad numeric value.", kCode);
  else if (st != -3)
    NONFTL("Cannot decode QIRO item", kCode);
  return -2;
}

// Translates a value through the lookup table: the value of the lookup item in the record
// whose key holds the value, or the record before which it would stand (the last record
// when the value exceeds every key). 0 or -2.
int32_t translate(GetChannel& ch, double& value, Fstr text, bool kinds) {
  int32_t found = 0, lr = 0;
  INFBIN(ch.lookup, ch.keydesc, value, found, lr);
  if (!found && lr > ch.lnrec) {
    // The number is where the search placed the value: one beyond the table's last record.
    MESINT(lr);
    MESINT(ch.lnrec);
    WARN("Attribute value for record %1% exceeds lookup table/&Last record (# %2%) in lookup table will be used",
         kCode);
    lr = ch.lnrec;
  }
  getsys.lrec.assign(static_cast<size_t>(ch.lreclen / 4 + 1), 0);
  int32_t st = 0;
  INFGET(ch.lookup, lr, getsys.lrec.data(), st);
  if (st != 0) {
    MESINT(lr);
    NONFTL("Error reading record #%1% from lookup table", kCode);
    value = 0;
    return -2;
  }
  return decode(getsys.lrec.data(), ch.valdesc, value, text, kinds);
}

// A numeric value as text: by the item's own definition, or by the context's number format
// for floating items while that format is not the full form.
void number_text(double value, const int32_t* desc, Fstr out) {
  const int32_t type = desc[2];
  const int32_t item = 15;
  if (VALCTX(item) == 99.0 || type == mofeat::kItemInt || type == mofeat::kItemBinInt) {
    int32_t decimals = (type == mofeat::kItemInt || type == mofeat::kItemBinInt || desc[4] < 0) ? 0 : desc[4];
    int32_t length = 0;
    CHRNUM(value, decimals, out, length);
  } else {
    CTXNUM(value, out);
  }
}

// The text of one decoded item: numbers formatted, dates and characters as decoded.
void item_text(double value, const int32_t* desc, Fstr decoded, Fstr out) {
  if (desc[2] >= mofeat::kItemInt)
    number_text(value, desc, out);
  else
    out.set(decoded.trim());
}

bool check_open(const GetChannel* ch, const char* who) {
  if (ch && ch->table != 0) return true;
  MESRTN(Fstr(who));
  NONFTL("Channel not open", kCode);
  return false;
}

void check_id(const GetChannel& ch, int32_t r, const char* message) {
  if (ch.table != kGetConstant && ch.desc[0][0] > 0 && r == 0) FATAL(Fstr(message), kCode);
}

}  // namespace

void GETVAL(const int32_t& channel, const int32_t& record, double& value, int32_t& status) {
  value = 0;
  GetChannel* ch = channel_of(channel);
  if (!check_open(ch, "GETVAL")) {
    status = -1;
    return;
  }
  check_id(*ch, record, "NO ID FOR NON-RELATED ITEM (GETVAL)");
  if (ch->table == kGetConstant) {
    value = ch->constant;
    status = 0;
    return;
  }
  const int32_t type = ch->lookup > 0 ? ch->valdesc[2] : ch->desc[0][2];
  if (type < mofeat::kItemInt) {
    NONFTL("The QIRO item is not numeric.", kCode);
    status = -2;
    return;
  }
  if ((status = load_record(*ch, record)) != 0) return;
  char decoded[kGetItemText];
  Fstr text(decoded);
  double v = 0;
  if ((status = decode(getsys.rec.data(), ch->desc[0], v, text, true)) != 0) return;
  if (ch->lookup > 0 && (status = translate(*ch, v, text, true)) != 0) return;
  value = v;
  status = 0;
}

void GETSTR(const int32_t& channel, const int32_t& record, Fstr text, int32_t& length,
            int32_t& status) {
  length = 0;
  text.clear();
  GetChannel* ch = channel_of(channel);
  if (!check_open(ch, "GETSTR")) {
    status = -1;
    return;
  }
  check_id(*ch, record, "NO ID FOR NON-RELATED ITEM (GETSTR)");
  if (ch->table == kGetConstant) {
    text.set(Fstr(ch->item, kGetItemText).trim());
    length = text.lenchr();
    status = 0;
    return;
  }
  if ((status = load_record(*ch, record)) != 0) return;
  char decodedb[kGetItemText], valueb[kGetItemText];
  Fstr decoded(decodedb), one(valueb);
  double v = 0;

  if (ch->nstack > 1) {
    // Values joined in order: directly after a "|", after a "\" character after a "\". An
    // empty value still takes one position. The text is cut at the field's length.
    std::string joined;
    for (int32_t i = 0; i < ch->nstack; ++i) {
      if ((status = decode(getsys.rec.data(), ch->desc[i], v, decoded, false)) != 0) {
        text.clear();
        return;
      }
      item_text(v, ch->desc[i], decoded, one);
      if (i > 0 && ch->sep[i] == '\\') joined += '\\';
      std::string_view s = one.trim();
      joined += s.empty() ? std::string_view(" ") : s;
    }
    text.set(joined);
    length = static_cast<int32_t>(joined.size()) < text.len() ? static_cast<int32_t>(joined.size()) : text.len();
    status = 0;
    return;
  }

  if ((status = decode(getsys.rec.data(), ch->desc[0], v, decoded, false)) != 0) {
    text.clear();
    return;
  }
  const int32_t* desc = ch->desc[0];
  if (ch->lookup > 0) {
    if ((status = translate(*ch, v, decoded, false)) != 0) {
      text.clear();
      return;
    }
    desc = ch->valdesc;
  }
  item_text(v, desc, decoded, text);
  length = text.lenchr();
  status = 0;
}
