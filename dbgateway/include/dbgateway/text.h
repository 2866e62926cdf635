// The gateway's common text routines: case folding that leaves quoted SQL literals alone,
// quoting, date texts, and the blob side (locators, blob file names, ten blob file channels).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fstr.h"

// Folding in place: tbx_lower folds letters outside '...' and "..." to lower case (a doubled
// quote inside a literal is passed over); tbx_upper folds every letter. In the double-byte code
// pages (classes 12, 13 and 22) the second byte of a double-byte character is never folded.
// The plain forms take the session's code-page class.
void tbx_lower(char* text);
void tbx_upper(char* text);
void tbx_lower_cp(char* text, int code_page);
void tbx_upper_cp(char* text, int code_page);
// The code-page class of the session (0: single-byte).
int tbx_code_page();

// The first character that is neither a blank nor a tab.
const char* tbx_skip_blanks(const char* text);
// Trailing blanks removed in place.
void tbx_trim(char* text);
// The length of the longest start of a text of at most `room` bytes that ends between two
// characters of UTF-8 (a text is never cut inside a character).
size_t tbx_cut_length(std::string_view text, size_t room);
// A text that begins with a blank or holds "'" becomes '...' with each "'" doubled; any other
// text stays. In place in a buffer of `cap` bytes: 0, or -1 when the quoted text does not fit
// (the text is then unchanged). The fixed-field form quotes the field's text within the field.
int32_t tbx_sql_quote(char* text, size_t cap);
void tbx_sql_quote_F(Fstr text, int32_t& status);

// Whether a name the client puts into a statement is an identifier: a letter or "_" first,
// then letters, digits, "_", "$" and "#" (at most 128 characters); a table name may be
// owner.name. Anything else (blanks, quotes, parentheses, ";") could change what the statement
// does, so such a name is refused where it would be built into one.
bool tbx_identifier(const char* name, bool owner_allowed = true);

// Date numbers are year x 10000 + month x 100 + day. The text is "DD-MON-YY" with the year less
// 1900 (2005 gives 105). tbx_date_text: 0, or -1 for a number that is no date (the text is then
// empty); `text` must hold 16 bytes. tbx_date_number: 0, or -1 with the number 0.
int32_t tbx_date_text(double number, char* text);
int32_t tbx_date_number(const char* text, double& number);
// Dates in the session's default date format (mobase): the text of a date number (empty after
// the non-fatal "Date conversion error"), at most 129 characters; the number of a text (0 after
// that message).
std::string tbx_date_format(double number);
double tbx_date_parse(const char* text);

// A path a user gave: environment references substituted, then made a full name. 0, or -1 when
// the result does not fit `cap` bytes (`out` empty).
int32_t tbx_user_path(const char* path, char* out, size_t cap);
// A user's path made full and split: its directory, its entry name without the extension, and
// the extension with its point (each empty when there is none). Each out holds `cap` bytes.
void tbx_split_path(const char* path, char* dir, char* name, char* ext, size_t cap);

// Blob locators: "directory\nprefix\nextension\n". Kind 0 a text blob ("txb"), 1 a byte blob
// ("byb"), 2 the value's own extension. 0, or -1 when the locator does not fit `cap` bytes.
int32_t tbx_blob_locator(char* locator, size_t cap, const char* value, int kind);
// The file name of a locator: with `numbered` other than 1 the first of prefix0, prefix1, ...
// that names no file; with 1 the prefix alone. Empty for a text that is no locator. 0, or -1
// when the name does not fit `cap` bytes.
int32_t tbx_blob_file_name(const char* locator, char* name, size_t cap, int numbered);

// Blob file channels 0-9. Messages are written into `message` (kBlobMessage bytes). Paths are
// used as given (made full); a path from a user goes through tbx_user_path first.
constexpr size_t kBlobMessage = 1024;
// Creates a new file (never one that exists) on a free channel: status 0, -1 no free channel,
// -2 not created.
void blobcrC(int32_t& channel, const char* path, int binary, int32_t& status, char* message);
// Creates the file of a locator on a free channel, exclusively: a numbered name that another
// process takes first moves on to the next number. The name made goes to `name` (`cap` bytes).
void tbx_blob_create(const char* locator, int numbered, int binary, int32_t& channel, char* name, size_t cap,
                     int32_t& status, char* message);
// Opens an existing file: access 1 read only, other values read and write. 0, -1 no free
// channel, -3 not opened.
void blobopC(int32_t& channel, const char* path, int access, int binary, int32_t& status, char* message);
// Action 1 writes `length` bytes, 2 reads up to `length` bytes; an offset above 0 positions
// from the start first. `count` gets the bytes moved. 0; -1 a short read (the end of the file);
// -2 bad channel, -3 not open, -4 write to a read-only blob, -5 positioning, -6 short write,
// -7 bad action.
void blobxfC(int32_t channel, int64_t offset, int action, void* buffer, int64_t length, int64_t& count,
             int32_t& status, char* message);
// The file's length; the file is positioned at its start again. 0, or -1.
void bloblnC(int32_t channel, int64_t& length, int32_t& status, char* message);
void tbx_blob_close(int32_t channel);
// 0 when no file of the name exists, -1 when one does.
void tbx_file_exists(const char* path, int32_t& status);
// Deletes the file: 0, or -1.
void tbx_file_remove(const char* path, int32_t& status);
// Every blob channel closed (the block back to its start).
void tbx_blob_reset();
