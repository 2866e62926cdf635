// Scan cursors: row-at-a-time cursors over the server's batches, with held-back changes of the
// current row, blank rows for inserts, and the blob files of an empty row.
#include "dbgateway/cursor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "blob_impl.h"
#include "dbgateway/csa.h"
#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "mobase/mes.h"

namespace {

// One record per table channel, kept on the client's side. The default values describe a closed
// cursor, so assigning ScanCursor{} is how open, close and reset clear everything a former user of
// the channel left.
struct ScanCursor {
  int32_t state = kCursorClosed;
  int32_t modified = 0;
  int32_t fetch_status = kFetchNone;
  char database[csa::kNameSize] = {};
  // Set by tbx_empty_row and cleared when the whole record is reset; while it is 0,
  // tbx_discard_blobs returns without looking at the blob table.
  int32_t blob_row = 0;
  // The channel's column block as last checked, with the row count and current row; read
  // again after every request.
  csa::ColumnBlock block;
  // True while block, count and current match the area; sent() clears it, and the next tbx_columns
  // call reads them again.
  bool block_ok = false;
  int32_t count = 0, current = 0;
  uint8_t* base = nullptr;  // the view the block was checked in
  int64_t rows_before = 0;  // rows of the result in the batches before the buffer's (for messages)
};

struct ScanBlock {
  ScanCursor cursors[csa::kTableChannels];
};

ScanBlock& scan() {
  static ScanBlock b;
  return b;
}

bool in_range(int32_t t) { return t >= 0 && t < csa::kTableChannels; }

// No range check here: t indexes the array directly, so callers test in_range or tbx_validC first.
ScanCursor& rec(int32_t t) { return scan().cursors[t]; }

CsaReply invalid() { return csa_reply(-1, "Scan cursor is no longer valid."); }

size_t tc_of(int32_t t) { return csa::table_channel(t); }

// A request was sent on the channel: what the server left must be read again.
void sent(int32_t t) { rec(t).block_ok = false; }

// Reads the area itself, not the copy in ScanCursor, so it needs a view but no checked column
// block.
int32_t current(int32_t t) { return CsaView().i16(tc_of(t) + csa::kTcCurrentRow); }
// Writes the row to both the area and the cached copy. With one of them left out, tbx_current_row
// could answer from a stale copy while block_ok still holds.
void set_current(int32_t t, int32_t row) {
  CsaView().put_i16(tc_of(t) + csa::kTcCurrentRow, static_cast<int16_t>(row));
  rec(t).current = row;
}
int32_t row_count(int32_t t) { return CsaView().i16(tc_of(t) + csa::kTcRowCount); }

void say_server(const CsaReply& r) {
  if (r.message[0]) informC(r.message, -1);
}

// Writes the change of the current row (request 4) or of the inserted row (request 5).
CsaReply write_pending(int32_t t, bool insert) {
  // The request carries a first row and a count, so one row goes out as a range: current row 7 is
  // sent as first 7, count 1. The fields must be filled before the request is sent.
  CsaArea a = CsaView();
  const size_t tc = tc_of(t);
  const int16_t row = static_cast<int16_t>(current(t));
  a.put_i16(tc + (insert ? csa::kTcInsertFirst : csa::kTcUpdateFirst), row);
  a.put_i16(tc + (insert ? csa::kTcInsertCount : csa::kTcUpdateCount), 1);
  CsaReply r = insert ? tbx_srv_insert(t) : tbx_srv_update(t);
  sent(t);
  // Written or failed, the change is sent once: a failure is reported, never sent again behind
  // the caller's back (every later move would fail on it).
  rec(t).modified = 0;
  return r;
}

// Writes the pending change of the current row or of the inserted row (close and rewind): its
// failure, after the messages, or status 0.
CsaReply write_pending_change(int32_t t) {
  // A change counts as pending in the insert state or on a fetched row; in other states a set
  // modified flag sends nothing and the answer is 0.
  const ScanCursor& c = rec(t);
  const bool insert = c.state == kCursorInsert;
  if (!c.modified || (!insert && c.state != kCursorOnRow)) return csa_status(0);
  CsaReply r = write_pending(t, insert);
  if (r.status < 0) {
    nonftlC(insert ? "Pending Insert unsuccessful" : "Pending Update unsuccessful", -1);
    say_server(r);
  }
  return r.status < 0 ? r : csa_status(0);
}

// Whether a blob file may be removed: this client created it for this channel's column in
// this run, and it lies inside the directory of the column's locator.
bool own_blob_file(int32_t t, int32_t column, const std::string& path, const std::string& locator) {
  // Both tests must hold: the path equals the one recorded with place_file for this channel and
  // column, and it lies in the locator's directory. An empty path or a locator that cannot be
  // split answers false, so the file stays.
  std::string dir, prefix, ext;
  if (path.empty() || !blob_impl::locator_fields(locator.c_str(), dir, prefix, ext)) return false;
  return blob_impl::placed_file(t, column) == path && blob_impl::inside_dir(path, dir);
}

}  // namespace

// Clears the client's records alone: no pending change is written and no request is sent.
void tbx_cursors_reset() { scan() = ScanBlock{}; }

// Besides answering, this corrects the record: when the area no longer shows the channel in use,
// the state falls to closed. An out-of-range number answers 0 without touching a record.
int32_t tbx_validC(int32_t t) {
  if (!in_range(t)) return 0;
  if (CsaEnsureView() && CsaView().i32(tc_of(t) + csa::kTcState) == csa::kInUse) return 1;
  rec(t).state = kCursorClosed;
  return 0;
}

int32_t tbx_cursor_state(int32_t t) { return in_range(t) ? rec(t).state : kCursorClosed; }
int32_t tbx_fetch_status(int32_t t) { return in_range(t) ? rec(t).fetch_status : kFetchEnd; }
std::string tbx_cursor_database(int32_t t) { return in_range(t) ? rec(t).database : ""; }

// Returns the cached block, or reads and checks it after a request has been sent. The pointer
// leads into the cursor's own record, so a later reread changes what it points to. On failure the
// result is null, why holds the reason, and the next call tries again.
const csa::ColumnBlock* tbx_columns(int32_t t, std::string& why) {
  if (!in_range(t) || !CsaEnsureView()) {
    why = "Scan cursor is no longer valid.";
    return nullptr;
  }
  ScanCursor& c = rec(t);
  if (c.block_ok) return &c.block;
  CsaArea a = CsaView();
  const size_t tc = tc_of(t);
  int count = 0, cur = 0;
  if (csa::read_rows(a, t, count, cur, why) != 0) return nullptr;
  const uint32_t base = CsaServerBase(a.i32(tc + csa::kTcServer));
  // An empty batch is checked as if it had one row, because tbx_blank_row and the blob functions
  // still use row 0 when the count is 0.
  if (csa::read_column_block(a, t, base, a.u32(tc + csa::kTcColumns), count > 0 ? count : 1, c.block, why) != 0)
    return nullptr;
  c.block_ok = true;
  c.count = count;
  c.current = cur;
  c.base = a.base();
  return &c.block;
}

void tbx_set_current_row(int32_t t, int32_t row) {
  if (in_range(t) && CsaEnsureView()) set_current(t, row);
}

int32_t tbx_current_row(int32_t t) {
  std::string why;
  if (!tbx_columns(t, why)) return -1;
  const ScanCursor& c = rec(t);
  // The row must lie inside the batch, with one row allowed for an empty one: count 0 and current
  // 0 gives 0, while count 5 and current 5 gives -1.
  return (c.current >= 0 && c.current < (c.count > 0 ? c.count : 1)) ? c.current : -1;
}

bool tbx_cell(int32_t t, int32_t column, const csa::ColumnInfo*& col, int32_t& row) {
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  if (!b || column < 0 || column >= static_cast<int32_t>(b->cols.size())) return false;
  const ScanCursor& c = rec(t);
  col = &b->cols[static_cast<size_t>(column)];
  // When the row is outside the batch, col has already been set and row is -1; the false result
  // tells the caller not to read the value.
  row = (c.current >= 0 && c.current < (c.count > 0 ? c.count : 1)) ? c.current : -1;
  return row >= 0;
}

// Marks are one byte per row; an offset of 0 means the column has none, and its values count as
// carried.
bool tbx_value_marked(const csa::ColumnInfo& c, int32_t row) {
  return c.marks != 0 && CsaView().base()[c.marks + static_cast<size_t>(row)] != csa::kValueCarried;
}

// Reads the mark byte without testing c.marks, so call it for a value that tbx_value_marked has
// reported.
std::string tbx_marked_message(int32_t t, const csa::ColumnInfo& c, int32_t row) {
  // Numbers the row within the whole result, from 1: with 50 rows in earlier batches, row 2 of
  // this one is reported as 53.
  const int64_t number = (in_range(t) ? rec(t).rows_before : 0) + row + 1;
  return "The value of column " + c.name + " in row " + std::to_string(number) + " is not read: " +
         csa::value_mark_text(CsaView().base()[c.marks + static_cast<size_t>(row)]);
}

bool tbx_value_usable(int32_t t, const csa::ColumnInfo& c, int32_t row) {
  if (!tbx_value_marked(c, row)) return true;
  nonftlC(tbx_marked_message(t, c, row).c_str(), -1);
  return false;
}

namespace {

// A value put into a row is the caller's: a mark the server left on that element goes.
void unmark(const csa::ColumnInfo& c, int32_t row) {
  if (c.marks) CsaView().base()[c.marks + static_cast<size_t>(row)] = csa::kValueCarried;
}

}  // namespace

// Null indicators are two bytes per row and a negative one means null; a column without indicators
// is never null.
bool tbx_is_null(const csa::ColumnInfo& c, int32_t row) {
  return c.nullable() && CsaView().i16(c.nulls + 2 * static_cast<size_t>(row)) < 0;
}
double tbx_number_at(const csa::ColumnInfo& c, int32_t row) {
  double v = 0;
  // Copied bytewise, so the value need not be aligned in the area. Rows lie c.element bytes apart;
  // neither the row nor the column's type is checked here.
  std::memcpy(&v, CsaView().base() + c.data + c.element * static_cast<size_t>(row), 8);
  return v;
}
int32_t tbx_integer_at(const csa::ColumnInfo& c, int32_t row) {
  return CsaView().i32(c.data + c.element * static_cast<size_t>(row));
}
std::string tbx_text_at(const csa::ColumnInfo& c, int32_t row) {
  return CsaView().text(c.data + c.element * static_cast<size_t>(row), c.element);
}
void tbx_text_into(const csa::ColumnInfo& c, int32_t row, Fstr field) {
  const char* p = reinterpret_cast<const char*>(CsaView().base() + c.data + c.element * static_cast<size_t>(row));
  // The length is bounded by the element, since a text that fills it has no terminating zero.
  field.set(std::string_view(p, strnlen(p, c.element)));
}
void tbx_set_null(const csa::ColumnInfo& c, int32_t row, bool null) {
  unmark(c, row);
  // For a column that cannot be null the request has no effect beyond clearing the mark. The
  // stored value itself is left as it was.
  if (c.nullable()) CsaView().put_i16(c.nulls + 2 * static_cast<size_t>(row), null ? -1 : 0);
}
void tbx_put_number(const csa::ColumnInfo& c, int32_t row, double v) {
  unmark(c, row);
  std::memcpy(CsaView().base() + c.data + c.element * static_cast<size_t>(row), &v, 8);
}
void tbx_put_integer(const csa::ColumnInfo& c, int32_t row, int32_t v) {
  unmark(c, row);
  CsaView().put_i32(c.data + c.element * static_cast<size_t>(row), v);
}
void tbx_put_text(const csa::ColumnInfo& c, int32_t row, const std::string& s) {
  unmark(c, row);
  // One byte of the element is kept back: an element of 10 allows 9 bytes of text. The test for 0
  // keeps the unsigned subtraction from wrapping.
  const size_t n = c.element > 0 ? tbx_cut_length(s, c.element - 1) : 0;
  CsaView().put_text(c.data + c.element * static_cast<size_t>(row), c.element, std::string_view(s).substr(0, n));
}

// On success, at is the offset of the table's header in the area, which callers use to write its
// fields. False covers both a channel without a blob table and one whose table cannot be read, and
// callers treat the two alike.
bool tbx_blob_table(int32_t t, csa::BlobTable& out, size_t& at) {
  out = csa::BlobTable{};
  at = 0;
  if (!in_range(t) || !CsaEnsureView()) return false;
  CsaArea a = CsaView();
  const size_t tc = tc_of(t);
  const uint32_t address = a.u32(tc + csa::kTcBlobs);
  if (address == 0) return false;
  const uint32_t base = CsaServerBase(a.i32(tc + csa::kTcServer));
  std::string why;
  if (csa::read_blob_table(a, t, base, address, out, why) != 0) return false;
  return csa::translate(address, base, t, 6, at);
}

// On success the status is the new table channel, 0 or higher. It is -1 for an unknown database
// and -3 when the statement fails; a failure to get a channel is passed on as it came.
CsaReply tbx_openC(const char* database, const char* statement) {
  char name[csa::kNameSize] = {};
  std::snprintf(name, sizeof name, "%s", database ? database : "");
  // The length is tested on the caller's text, because snprintf would cut a longer name and the
  // cut form might match another server.
  const int32_t c = (database && std::strlen(database) <= kDatabaseNameChars) ? CsaFindServer(name) : -10;
  if (c < 0) return csa_reply(-1, "No such database name");
  CsaReply t = tbx_free_channel();
  if (t.status < 0) return t;
  ScanCursor& sc = rec(t.status);
  sc = ScanCursor{};
  CsaReply r = tbx_srv_execute(c, t.status, statement);
  if (r.status < 0) {
    // Gives the channel back, so failed statements do not use up the channels.
    tbx_release_channel(t.status);
    r.status = -3;
    return r;
  }
  sc.state = kCursorOpen;
  sc.fetch_status = kFetchNone;
  std::snprintf(sc.database, sizeof sc.database, "%s", name);
  return csa_status(t.status);
}

// Settles whatever the current row still owes, then steps within the batch or asks the server for
// the next one. Status 0 means a row is current, 100 the end of the result, and a negative value a
// failure.
CsaReply tbx_fetchC(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  ScanCursor& c = rec(t);
  std::string why;
  // The update must go out before the move, since it is sent for the current row. If it fails, the
  // cursor stays there with the change dropped, so the next fetch can move on.
  if (c.state == kCursorOnRow && c.modified) {
    CsaReply r = write_pending(t, false);
    if (r.status < 0) {
      nonftlC("Update unsuccessful - fetch aborted", -1);
      return r;
    }
  } else if (c.state == kCursorDeleted) {
    // After deleting the last row of the last batch, the position must end up beyond the rows. If
    // the delete left count 5 and current 4, this makes it 5; the step below goes to 6 and back to
    // 5, so tbx_row_defined answers 0. Without it the deleted row 4 would still count as current.
    if ((c.fetch_status == kFetchLast || c.fetch_status == kFetchEnd) && current(t) >= row_count(t) - 1)
      set_current(t, current(t) + 1);
  } else if (c.state == kCursorInsert) {
    if (c.modified) {
      CsaReply r = write_pending(t, true);
      if (r.status < 0) {
        nonftlC("Insert unsuccessful", -1);
        say_server(r);
        return r;
      }
    } else {
      nonftlC("Warning: An Insert must be followed by a modification of data", -1);
    }
  }
  // Must precede the step: the files to remove are named in the row being left.
  if (c.blob_row) tbx_discard_blobs(t);
  c.state = kCursorOnRow;
  c.modified = 0;
  if (c.fetch_status == kFetchEnd) {
    nonftlC("End of Selected set reached", -1);
    return csa_reply(100, "End of Selected set reached");
  }
  // The common case, the next row of the batch, without reading the area again.
  const CsaArea a = CsaView();
  const int32_t next = a.i16(tc_of(t) + csa::kTcCurrentRow) + 1;
  set_current(t, next);
  // kFetchNone forces a request whatever counts the area holds, as they do not belong to a fetched
  // batch yet.
  if (next >= a.i16(tc_of(t) + csa::kTcRowCount) || c.fetch_status == kFetchNone) {
    if (c.fetch_status == kFetchLast) {
      // Steps back so the last row stays current: with 5 rows, 4 becomes 5 and returns to 4. This
      // first arrival at the end is silent; later calls take the branch above that also gives a
      // message.
      set_current(t, current(t) - 1);
      c.fetch_status = kFetchEnd;
      return csa_reply(100, "End of Selected set reached");
    }
    const bool first = c.fetch_status == kFetchNone;
    // Adds the size of the batch being left, so it must be read before the request replaces it.
    // With batches of 50 the value runs 0, 50, 100.
    c.rows_before = first ? 0 : c.rows_before + a.i16(tc_of(t) + csa::kTcRowCount);
    CsaReply r = tbx_srv_fetch(t, first ? -1 : 0);
    sent(t);
    if (r.status == 100 || r.status == 101) {
      int count = 0, cur = 0;
      // The new batch is checked here, which also refreshes the cached block. An unusable answer
      // ends the cursor's fetching, so later calls do not ask again.
      if (csa::read_rows(CsaView(), t, count, cur, why) != 0 || !tbx_columns(t, why)) {
        c.fetch_status = kFetchEnd;
        return csa_reply(-1, "The server's answer is unusable: %s", why.c_str());
      }
      // Status 100 can still bring rows: with none the result is over, otherwise this is the last
      // batch and the end is reported after its rows. Status 101 means more batches may follow.
      if (r.status == 100 && count == 0) {
        c.fetch_status = kFetchEnd;
        return r;
      }
      c.fetch_status = r.status == 100 ? kFetchLast : kFetchMore;
    } else {
      c.fetch_status = kFetchEnd;
      return r;
    }
  }
  return csa_status(0);
}

CsaReply tbx_refetchC(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  // Makes tbx_fetchC request a first batch again. State and modified are untouched, so a pending
  // change is still written before that.
  rec(t).fetch_status = kFetchNone;
  return tbx_fetchC(t);
}

CsaReply tbx_deleteC(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  if (!tbx_updatable(t)) return csa_reply(-1, "Scan cursor is Read Only.  Delete not permitted.");
  ScanCursor& c = rec(t);
  // The range test relies on the numeric order of the state constants. The change is dropped
  // because its row is about to be deleted.
  if (c.state >= kCursorOpen && c.state <= kCursorDeleted && c.modified) {
    informC("Warning: Modified data will not be updated", -1);
    c.state = kCursorOnRow;
    c.modified = 0;
  }
  if (c.state == kCursorInsert) {
    informC("An Insert followed by a Delete is a Nil Operation", -1);
    // The inserted row was not sent yet, so leaving the insert state is enough. Clearing modified
    // as well keeps the fetch from writing it as an update.
    c.state = kCursorOnRow;
    c.modified = 0;
    return tbx_fetchC(t);
  }
  if (!tbx_row_defined(t)) return csa_reply(-1, "Current row is undefined.  No delete possible.");
  // Needs the row's values to find its files, so it comes before the delete request.
  tbx_discard_blobs(t);
  CsaArea a = CsaView();
  a.put_i16(tc_of(t) + csa::kTcDeleteFirst, static_cast<int16_t>(current(t)));
  a.put_i16(tc_of(t) + csa::kTcDeleteCount, 1);
  CsaReply r = tbx_srv_delete(t);
  sent(t);
  if (r.status < 0) {
    nonftlC("No delete of the current row occured", -1);
    return r;
  }
  // Set before the fetch, which uses this state to place the cursor. The result is the fetch's, so
  // deleting the last row successfully can return 100.
  c.state = kCursorDeleted;
  return tbx_fetchC(t);
}

// Turns the buffer's current row into a blank one in the insert state. Nothing is sent for the new
// row until it is modified and then written by a fetch, another insert, a close or a rewind.
CsaReply tbx_insertC(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  if (!tbx_updatable(t)) return csa_reply(-1, "Scan cursor is Read Only.  Insert not permitted.");
  ScanCursor& c = rec(t);
  if (c.state >= kCursorOpen && c.state <= kCursorDeleted && c.modified) {
    CsaReply r = write_pending(t, false);
    if (r.status < 0) {
      c.state = kCursorOnRow;
      informC("Update unsuccessful - insert aborted", -1);
      return r;
    }
  }
  if (c.state == kCursorInsert) {
    if (!c.modified) {
      nonftlC("Warning: An Insert must be followed by a modification of data", -1);
      // The untouched blank row stays current in the insert state, and the -1 carries no message
      // of its own.
      return csa_status(-1);
    }
    CsaReply r = write_pending(t, true);
    if (r.status < 0) {
      nonftlC("Pending Insertion failed", -1);
      say_server(r);
      return r;
    }
    c.state = kCursorOnRow;
    c.modified = 0;
  }
  CsaReply b = tbx_blank_row(t);
  if (b.status < 0) {
    c.state = kCursorOnRow;
    c.modified = 0;
    nonftlC("Error occured getting blank row.", -1);
    // Moves on to a row the caller can use; the fetch's own result is ignored and the blank row's
    // failure is returned.
    tbx_fetchC(t);
    return b.message[0] ? csa_reply(-1, "%s", b.message) : csa_status(-1);
  }
  c.state = kCursorInsert;
  c.modified = 0;
  return csa_status(0);
}

// Overwrites the current row in the shared buffer without sending a request, so its former values
// are lost to the client. A cursor that has not been fetched is refused.
CsaReply tbx_blank_row(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  ScanCursor& c = rec(t);
  if (c.state == kCursorOpen || c.state == kCursorClosed) return csa_reply(-1, "Cursor is not open");
  if (c.modified && c.state == kCursorOnRow) informC("Warning: Modifications to current row discarded.", -1);
  if (c.modified && c.state == kCursorInsert) informC("Warning: Modifications to inserted row discarded.", -1);
  tbx_discard_blobs(t);
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  if (!b) return csa_reply(-1, "The server's answer is unusable: %s", why.c_str());
  const int32_t row = tbx_current_row(t);
  if (row < 0) return csa_reply(-1, "The cursor has no row to make blank");
  for (const csa::ColumnInfo& col : b->cols) {
    // The sign is dropped, so types 5 and -5 are filled alike; nullable() decides separately about
    // the null indicator.
    const int code = col.type < 0 ? -col.type : col.type;
    switch (code) {
      case 1: case 2: case 3: case 4: case 5: case 6: tbx_put_number(col, row, 0.0); break;
      case 7: case 8: case 17: tbx_put_integer(col, row, 0); break;
      case 9: case 10: case 12: case 13: case 14: case 15: case 16: tbx_put_text(col, row, " "); break;
      // This continue belongs to the loop: a column of unknown type keeps its value and its null
      // indicator.
      default: informC("Bad data type", -1); continue;
    }
    if (col.nullable()) tbx_set_null(col, row, true);
  }
  // Leaves an ordinary unmodified row; tbx_insertC raises the state to insert afterwards.
  c.state = kCursorOnRow;
  c.modified = 0;
  return csa_status(0);
}

CsaReply tbx_closeC(int32_t t) {
  // A channel no longer in use has nothing to close, so the answer is 0 rather than an error.
  if (!tbx_validC(t)) return csa_status(0);
  ScanCursor& c = rec(t);
  if (c.state == kCursorInsert && !c.modified)
    nonftlC("Warning: An Insert must be followed by a modification of data", -1);
  // A failed write does not stop the close: the failure is kept and returned once the channel has
  // been released.
  CsaReply failed = write_pending_change(t);
  if (tbx_fetched(t)) tbx_srv_close(t);
  // The order matters: discarding reads the row and the record of placed files, so it comes before
  // the channel is released and before forget_channel drops that record.
  tbx_discard_blobs(t);
  tbx_release_channel(t);
  blob_impl::forget_channel(t);
  c = ScanCursor{};
  return failed;
}

// The statement stays open for use: the server's cursor is closed, the channel is kept, and
// kFetchNone makes the next fetch start from the first row. A cursor still in the open state needs
// nothing.
CsaReply tbx_rewindC(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  ScanCursor& c = rec(t);
  if (c.state == kCursorOpen) return csa_status(0);
  CsaReply failed = write_pending_change(t);
  if (tbx_fetched(t)) {
    tbx_srv_close(t);
    sent(t);
  }
  c.state = kCursorOpen;
  c.modified = 0;
  c.fetch_status = kFetchNone;
  return failed;
}

CsaReply tbx_flush_update(int32_t t) {
  if (!tbx_validC(t)) return invalid();
  if (!tbx_updatable(t)) return csa_status(0);
  ScanCursor& c = rec(t);
  // An inserted row is left pending and keeps its state.
  if (c.state == kCursorInsert) return csa_status(0);
  if (c.state >= kCursorOpen && c.state <= kCursorDeleted && c.modified) {
    CsaReply r = write_pending(t, false);
    if (r.status < 0) {
      c.state = kCursorOnRow;
      informC("Update unsuccessful - insert aborted", -1);
      return r;
    }
  }
  c.state = kCursorOnRow;
  c.modified = 0;
  return csa_status(0);
}

void tbx_modifiedC(int32_t t) {
  if (tbx_validC(t)) rec(t).modified = 1;
}

int32_t tbx_updatable(int32_t t) {
  return tbx_validC(t) && CsaView().i32(tc_of(t) + csa::kTcUpdatable) == 1 ? 1 : 0;
}

int32_t tbx_row_defined(int32_t t) {
  if (!in_range(t) || !CsaEnsureView()) return 0;
  // An inserted row is defined even when the batch is empty and the count is 0.
  if (rec(t).state == kCursorInsert) return 1;
  const int32_t count = row_count(t), cur = current(t);
  return count > 0 && cur >= 0 && cur < count ? 1 : 0;
}

int32_t tbx_row_available(int32_t t) {
  // At the end of the result no row is available, except one being inserted.
  return tbx_validC(t) && !(rec(t).fetch_status == kFetchEnd && rec(t).state != kCursorInsert) ? 1 : 0;
}

int32_t tbx_fetched(int32_t t) {
  return tbx_validC(t) && rec(t).state != kCursorOpen && rec(t).state != kCursorClosed ? 1 : 0;
}

CsaReply tbx_empty_row(int32_t t) {
  if (!in_range(t)) return invalid();
  // Set before any check, so a later discard will examine the table even if this call stops early.
  rec(t).blob_row = 1;
  if (!tbx_validC(t)) return invalid();
  if (rec(t).state == kCursorInsert) return csa_status(0);
  csa::BlobTable bt;
  size_t at = 0;
  if (!tbx_blob_table(t, bt, at)) return csa_status(0);
  // A row already prepared is not prepared again; otherwise a second call would request another
  // blank row over it.
  if (bt.has_blobs != 0 || bt.empty_row != 0) return csa_status(0);
  CsaReply r = tbx_srv_blank_row(t);
  sent(t);
  // Both 0 and 100 are accepted as success here.
  if (r.status != 0 && r.status != 100) return r;
  CsaArea a = CsaView();
  // Marks the row as prepared, which stops a repeat and tells tbx_discard_blobs to look for files.
  a.put_i16(at + 4, 1);
  // Each blob column with a locator that the server left without a value (a row it brought by
  // its identity has its blobs' files) gets a new empty file of this client's own in the empty
  // row, for the value to be written into; it goes again when the row is discarded.
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  const int32_t row = tbx_current_row(t);
  if (!b || row < 0) return csa_status(0);
  for (const csa::BlobEntry& e : bt.entries) {
    if (e.flag != 0 || e.column < 0 || e.column >= static_cast<int>(b->cols.size()) || e.locator.empty()) continue;
    // A column that already names a file keeps it.
    if (!tbx_is_null(b->cols[e.column], row) && !tbx_text_at(b->cols[e.column], row).empty()) continue;
    int32_t ch = -1, st = 0;
    char name[4096], message[kBlobMessage];
    tbx_blob_create(e.locator.c_str(), 0, 1, ch, name, b->cols[e.column].element, st, message);
    // A file that cannot be created is passed over without an error, and the column stays as the
    // server left it.
    if (st != 0) continue;
    tbx_blob_close(ch);
    // Records the name as this client's own; without it own_blob_file would refuse to remove the
    // file later.
    blob_impl::place_file(t, e.column, name);
    tbx_put_text(b->cols[e.column], row, name);
    tbx_set_null(b->cols[e.column], row, false);
  }
  return csa_status(0);
}

// Removes the files placed in an empty row and takes back the row's mark. Calling it without such
// a row changes nothing but that mark, so callers use it before any move.
CsaReply tbx_discard_blobs(int32_t t) {
  if (!in_range(t) || !rec(t).blob_row || !CsaEnsureView()) return csa_status(0);
  csa::BlobTable bt;
  size_t at = 0;
  if (!tbx_blob_table(t, bt, at) || bt.has_blobs != 0) return csa_status(0);
  if (bt.empty_row != 0) {
    std::string why;
    const csa::ColumnBlock* b = tbx_columns(t, why);
    const int32_t row = tbx_current_row(t);
    for (const csa::BlobEntry& e : bt.entries) {
      if (!b || row < 0 || e.flag != 0 || e.column < 0 || e.column >= static_cast<int>(b->cols.size())) continue;
      const csa::ColumnInfo& col = b->cols[e.column];
      if (tbx_is_null(col, row)) continue;
      const std::string path = tbx_text_at(col, row);
      int32_t exists = 0;
      tbx_file_exists(path.c_str(), exists);
      // The value here reports that the file exists as -1. A file the caller or the server named
      // fails the ownership test and stays.
      if (exists == -1 && own_blob_file(t, e.column, path, e.locator)) {
        int32_t st = 0;
        tbx_file_remove(path.c_str(), st);
        // An empty name ends the record, so a later file of the same path is not taken for the one
        // just removed.
        blob_impl::place_file(t, e.column, "");
      }
    }
  }
  CsaView().put_i16(at + 4, 0);
  return csa_status(0);
}

// Stores the caller's locator in the row, replacing the empty file prepared for it. A channel
// without a blob table, or a column that is not in it, answers 0 and changes no value.
CsaReply tbx_put_blob(int32_t t, int32_t column, int32_t row, const char* locator) {
  if (!tbx_validC(t)) return invalid();
  if (!locator) return csa_reply(-1, "Invalid blob data pointer.");
  csa::BlobTable bt;
  size_t at = 0;
  if (!tbx_blob_table(t, bt, at)) return csa_status(0);
  if (bt.empty_row == 0) {
    CsaReply r = tbx_empty_row(t);
    if (r.status != 0 && r.status != 100) return r;
  }
  size_t k = 0;
  while (k < bt.entries.size() && bt.entries[k].column != column) ++k;
  if (k == bt.entries.size()) return csa_status(0);
  std::string why;
  const csa::ColumnBlock* b = tbx_columns(t, why);
  // As elsewhere, an empty batch still has row 0; any other row is refused before the area is
  // touched.
  if (!b || column < 0 || column >= static_cast<int32_t>(b->cols.size()) || row < 0 ||
      row >= (row_count(t) > 0 ? row_count(t) : 1))
    return csa_reply(-1, "The blob column %d has no row %d", column, row);
  const csa::ColumnInfo& col = b->cols[column];
  // The header takes 6 bytes and each entry 136, so entry 2 starts at at + 6 + 272, that is at +
  // 278.
  const size_t entry = at + 6 + 136 * k;
  CsaArea a = CsaView();
  // The mark is read from the area, because bt was filled before tbx_empty_row may have changed
  // things. A mark other than 0 means a locator was put here earlier, and its file is left alone.
  if (a.i16(entry + 2) == 0 && !tbx_is_null(col, row)) {
    const std::string present = tbx_text_at(col, row);
    // The comparison with locator matters when the caller wrote into the prepared file and passes
    // its name back: removing it would lose the value.
    if (!present.empty() && present != locator && own_blob_file(t, column, present, bt.entries[k].locator)) {
      int32_t st = 0;
      tbx_file_remove(present.c_str(), st);
      blob_impl::place_file(t, column, "");
    }
  }
  tbx_put_text(col, row, locator);
  tbx_set_null(col, row, false);
  a.put_i16(at + 4, 2);
  // With this mark set, a later put for the same column replaces the text without removing the
  // file it names.
  a.put_i16(entry + 2, 2);
  return csa_status(0);
}
