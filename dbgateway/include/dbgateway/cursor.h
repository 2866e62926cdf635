// Scan cursors: a statement executed on a table channel, stepped through row by row over the
// server's batches, with the current row's changes held back until the cursor moves on or is
// closed; and the values of the current row as the other entries read and write them.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "dbgateway/area.h"

// Cursor states.
constexpr int32_t kCursorOpen = 1001, kCursorOnRow = 1002, kCursorDeleted = 1003, kCursorInsert = 1004,
                  kCursorClosed = 1005;
// Fetch status values.
constexpr int32_t kFetchNone = -100, kFetchMore = 101, kFetchLast = 100, kFetchEnd = -101;

// Opens a statement on a free table channel of the database's server: status = the cursor (the
// table channel), -1 no such database or no free channel, -3 the server refused it.
CsaReply tbx_openC(const char* database, const char* statement);
// Writes what is pending (its failure is returned: the cursor is closed all the same, after
// the messages), ends the server's cursor and frees the channel.
CsaReply tbx_closeC(int32_t cursor);
// The next row: 0 on a row, 100 at the end of the set, negative on failure. A pending change of
// the row left is written first; when that fails, the cursor stays on its row, the change is
// dropped (it is never sent again), and the failure is returned.
CsaReply tbx_fetchC(int32_t cursor);
CsaReply tbx_refetchC(int32_t cursor);
CsaReply tbx_deleteC(int32_t cursor);
CsaReply tbx_insertC(int32_t cursor);
CsaReply tbx_rewindC(int32_t cursor);
CsaReply tbx_flush_update(int32_t cursor);
void tbx_modifiedC(int32_t cursor);
int32_t tbx_validC(int32_t cursor);
int32_t tbx_updatable(int32_t cursor);
int32_t tbx_row_defined(int32_t cursor);
int32_t tbx_row_available(int32_t cursor);
int32_t tbx_fetched(int32_t cursor);
CsaReply tbx_blank_row(int32_t cursor);
CsaReply tbx_empty_row(int32_t cursor);
CsaReply tbx_discard_blobs(int32_t cursor);
CsaReply tbx_put_blob(int32_t cursor, int32_t column, int32_t row, const char* locator);

// What the gateway's other entries read of a cursor.
int32_t tbx_cursor_state(int32_t cursor);
int32_t tbx_fetch_status(int32_t cursor);
std::string tbx_cursor_database(int32_t cursor);

// The column block of a cursor's channel, checked for the rows the buffer holds (and the
// current row); null with the reason when the server's block cannot be used.
const csa::ColumnBlock* tbx_columns(int32_t cursor, std::string& why);
// The current row of a cursor's buffer (checked against the block), -1 when there is none;
// the current row set.
int32_t tbx_current_row(int32_t cursor);
void tbx_set_current_row(int32_t cursor, int32_t row);
// Column j of a cursor's result and the current row: false when there is no such column or row.
bool tbx_cell(int32_t cursor, int32_t column, const csa::ColumnInfo*& col, int32_t& row);

// Values the server could not carry as they are (marked, their elements empty): whether a value
// is one, the message that names its column, its row of the result and why, and for the
// readers of values: true for a value that may be read, else false after that message
// (non-fatal).
bool tbx_value_marked(const csa::ColumnInfo& c, int32_t row);
std::string tbx_marked_message(int32_t cursor, const csa::ColumnInfo& c, int32_t row);
bool tbx_value_usable(int32_t cursor, const csa::ColumnInfo& c, int32_t row);

// One element of column j (0-based) in row r of a checked block (r below the rows checked);
// a value put clears the element's mark.
bool tbx_is_null(const csa::ColumnInfo& c, int32_t row);
double tbx_number_at(const csa::ColumnInfo& c, int32_t row);   // codes 1-6: the 8 bytes
int32_t tbx_integer_at(const csa::ColumnInfo& c, int32_t row); // codes 7, 8, 17
std::string tbx_text_at(const csa::ColumnInfo& c, int32_t row); // the text codes, up to the NUL
void tbx_text_into(const csa::ColumnInfo& c, int32_t row, Fstr field);  // the same into a field
void tbx_set_null(const csa::ColumnInfo& c, int32_t row, bool null);
void tbx_put_number(const csa::ColumnInfo& c, int32_t row, double v);
void tbx_put_integer(const csa::ColumnInfo& c, int32_t row, int32_t v);
void tbx_put_text(const csa::ColumnInfo& c, int32_t row, const std::string& s);  // cut to the element between characters

// The blob table of a cursor's channel (checked), false when it has none.
bool tbx_blob_table(int32_t cursor, csa::BlobTable& out, size_t& at);

// Every scan cursor record back to its start.
void tbx_cursors_reset();
