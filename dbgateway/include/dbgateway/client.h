// The database client entries behind feature slots 5-62 and the shared-area poll of base
// slot 78: the Csa layer (5-7), connections (8-15), select cursors (16-21), table copies
// (22-30), statements and listings (31-45) and relates (46-62). Texts out are cut to the
// caller's field.
#pragma once
#include <cstdint>
#include "base/fstr.h"

// An item description exchanged with the feature library: five integers (column number,
// width, QIRO item type, decimals, output width).
using DbmsItem = int32_t[5];

// Takes no argument and returns no status, so a caller of the poll learns nothing from it directly
// about what was handled.
void CsaCheckForCallback();
// The shell's clean-up at its start: the areas and semaphores of this user that a session
// ended without removing (killed) are removed: those whose session process has ended, or
// whose number a later process took. The number of objects removed.
int32_t CsaRemoveStale();

// The number at the end of a declaration is its feature slot. From here on the entries return void
// and scalars go by reference: a const reference is input, a plain one carries a result back. An
// Fstr goes by value in both directions, so its type does not show whether the text is read or
// filled.
void CsaOpen();                                                                  // 5
void CsaAttach(Fstr session);                                                    // 6
void CsaClose();                                                                 // 7
// The fields hold, in order, the database name, the server program and the connect arguments, so a
// count of 4 leaves two arguments. The name is folded to lower case and holds at most 31
// characters.
void tbx_connect(Fstr fields, const int32_t& count, int32_t& status);            // 8
// Whether open work is committed or rolled back here follows from control verb 1: option 0 commits
// at disconnect, option 1 rolls back.
void tbx_disconnect(Fstr database);                                              // 9
// Has no status argument, unlike the form for one database, so a failed commit cannot be returned
// to the caller.
void tbx_commit_all();                                                           // 10
void tbx_rollback_all();                                                         // 11
// Rollback comes before commit in this pair, the reverse of slots 10 and 11, so the two are easy
// to swap when slots are wired. Status is 0, -1 for an unknown database, or the failing status.
void tbx_rollback(Fstr database, int32_t& status);                               // 12
void tbx_commit(Fstr database, int32_t& status);                                 // 13
void tbx_idbsca(const int32_t& verb, const int32_t& option, int32_t& status);    // 14
// Verb 1 takes option 0 or 1; verbs 2 and 3 are accepted and do nothing. Status is -1 for an
// invalid verb or option and -3 for a failure.
void tbx_idbsct(Fstr database, const int32_t& verb, const int32_t& option,
                int32_t& status);                                                // 15
// The cursor returned here is the handle for slots 17 to 21: describe the ncols columns, then
// fetch a row before getting its values, and close at the end.
void tbx_select(int32_t& cursor, Fstr database, Fstr statement, int32_t& ncols,
                int32_t& status);                                                // 16
// The first integer of the item repeats the column asked for, so describing column 3 gives an item
// that starts with 3.
void tbx_describe(const int32_t& cursor, const int32_t& column, Fstr name,
                  DbmsItem& item);                                               // 17
void tbx_blob_option(const int32_t& cursor, const int32_t& column, const int32_t& unused,
                     Fstr option, int32_t& status);                              // 18
void tbx_fetch(const int32_t& cursor, int32_t& status);                          // 19
// Date and number types come out in number, text types in text. NULL gives 0 and an empty text, so
// it looks the same as a real zero or blank. An ISO date read into a date item becomes year x
// 10000 + month x 100 + day: 2005-03-09 gives 20050309.
void tbx_get(const int32_t& cursor, const int32_t& column, const DbmsItem& item,
             double& number, Fstr text);                                         // 20
void tbx_close(const int32_t& cursor);                                           // 21
// No handle is passed until tbx_copy_prepare returns a cursor. The create and insert texts are
// built in one shared place, so the definitions of two copies must not be interleaved.
void tbx_copy_begin(Fstr table);                                                 // 22
// Item names that differ only in replaced characters collide: A-B and A.B both become column A_B.
void tbx_copy_column(Fstr item, const int32_t& type, const int32_t& width,
                     const int32_t& decimals, Fstr column, Fstr dbms_type,
                     Fstr type_option);                                          // 23
void tbx_copy_text(Fstr storage);                                                // 24
void tbx_copy_create(Fstr database, int32_t& status);                            // 25
void tbx_copy_drop(Fstr database, Fstr table);                                   // 26
void tbx_copy_prepare(int32_t& cursor, Fstr database, int32_t& status);          // 27
// Columns count from 1. The value is only encoded into the row being collected; tbx_copy_insert
// takes the row from there.
void tbx_copy_value(const int32_t& cursor, const int32_t& column, const DbmsItem& item,
                    const double& value, Fstr text);                             // 28
void tbx_copy_insert(const int32_t& cursor, int32_t& status);                    // 29
void tbx_copy_end(const int32_t& cursor, int32_t& status);                       // 30
void tbx_where_check(Fstr database, Fstr table, Fstr columns, Fstr access, Fstr where,
                     int32_t& status);                                           // 31
// There is no status argument; the outcome has to be read from cursor, ncols and kind.
void DBMSEXECUTE(int32_t& cursor, Fstr database, Fstr statement, int32_t& ncols,
                 int32_t& kind);                                                 // 32
void tbx_list_fetch(const int32_t& cursor, int32_t& status);                     // 33
void tbx_list_row(const int32_t& cursor, const int32_t& column, const int32_t& value_only,
                  Fstr text);                                                    // 34
void tbx_list_close(const int32_t& cursor);                                      // 35
void tbx_describe_open(int32_t& cursor, Fstr database, Fstr table, int32_t& ncols,
                       int32_t& status);                                         // 36
void tbx_describe_lines(const int32_t& cursor, const int32_t& column, Fstr text);  // 37
void tbx_describe_close(const int32_t& cursor);                                  // 38
void tbx_column_values(const int32_t& cursor, const int32_t& column, Fstr name,
                       int32_t& name_length, int32_t& type, int32_t& width,
                       int32_t& decimals, int32_t& display_width, int32_t& status);  // 39
void tbx_columns_open(int32_t& cursor, Fstr database, Fstr table, int32_t& ncols,
                      int32_t& status);                                          // 40
void tbx_column_name(const int32_t& cursor, const int32_t& column, Fstr name);   // 41
void tbx_columns_close(const int32_t& cursor);                                   // 42
void tbx_database_info(Fstr database, int32_t& count, Fstr text, int32_t& status);  // 43
void tbx_list_tables(Fstr database, Fstr table, Fstr text, int32_t& count,
                     int32_t& status);                                           // 44
// A table name built into a statement must be an identifier, optionally as owner.name; one with
// blanks, quotes or a semicolon is refused.
void tbx_drop_table(Fstr database, Fstr table, int32_t& status);                 // 45
void tbx_keyed_open(int32_t& cursor, Fstr database, Fstr table, Fstr key_column,
                    const int32_t& key_type, const int32_t& access, Fstr where,
                    int32_t& status);                                            // 46
void tbx_column_index(const int32_t& cursor, Fstr column, DbmsItem& item,
                      int32_t& status);                                          // 47
void tbx_option(const int32_t& cursor, const int32_t& option, Fstr text, int32_t& status);  // 48
void tbx_cache_plan(const int32_t& cursor, const int32_t& bytes, const int32_t& count,
                    const int32_t& mode, int32_t& status);                       // 49
// The key comes in through number (a numeric key) or text (a text key); the column of the
// record found goes out through the same two.
void tbx_cache_lookup(const int32_t& cursor, double& number, Fstr text, const DbmsItem& item,
                      const int32_t& action, int32_t& status);                   // 50
// The high bound comes before the low one. Numeric bounds are widened by 1, so 10 to 20 selects
// from 9 to 21 and the range can hold keys outside the bounds. A where clause of the cursor's own
// replaces the bounds, and a numeric bound that is not finite is refused.
void tbx_range_open(int32_t& cursor, const double& high, const double& low, Fstr high_text,
                    Fstr low_text, const int32_t& selection, const int32_t& action,
                    const DbmsItem& key_item, int32_t& status);                  // 51
// The key value comes before the cursor in the argument list, unlike in tbx_key_next.
void tbx_key_seek(const double& number, const int32_t& cursor, int32_t& status, Fstr text);  // 52
void tbx_key_next(const int32_t& cursor, int32_t& status);                       // 53
void tbx_relate_update(const int32_t& cursor, int32_t& status);                  // 54
void tbx_relate_delete(const int32_t& cursor, int32_t& status);                  // 55
void tbx_relate_insert(const int32_t& cursor, const double& number, Fstr text,
                       int32_t& status);                                         // 56
void tbx_relate_value(double& number, const int32_t& cursor, const int32_t& column,
                      int32_t& status, Fstr text);                               // 57
void tbx_relate_put_value(const double& number, const int32_t& cursor, const int32_t& column,
                          int32_t& status, Fstr text);                           // 58
void tbx_range_close(const int32_t& cursor);                                     // 59
// A scan cursor writes its pending row change when it closes, and closes even if that write fails.
// With no status argument here, such a failure cannot be returned to the caller.
void tbx_cursor_close(const int32_t& cursor);                                    // 60
void tbx_fetch_record(double& number, const int32_t& cursor, int32_t& status, Fstr text);  // 61
void tbx_where_open(int32_t& cursor, Fstr database, Fstr table, Fstr columns,
                    const int32_t& ignored, Fstr where, int32_t& status);        // 62
