// mofeat: QIRO tables: names, open and define, items, records, decoding, sort and search.
//
// Overview
// - Tables live in a QIRO directory, the "qiro" directory of a workspace, listed by its
//   directory file "zem.dir" (PRE-7.0 workspaces: "zemdr9"), one 380-byte record a table.
//   A table is named by three fields: its directory path (128), the directory word (8, the
//   owner; "ZEM") and the table name (32). Table names are case-insensitive and stored in
//   lower case; item names likewise, stored in upper case.
// - Names: INFPTH splits a table path "<workspace>/<table>" ("<table>" alone: the current
//   directory's workspace) into the three fields; INFFTI gives that path back for an open
//   table. INFARC gives a coverage's QIRO directory, word and table prefix (the coverage's
//   name); INFNAM and INFCOV name its attribute tables ("<prefix>.pat", ".aat", ...).
// - A handle (1 .. 100; 0 is none) comes from VIVIRU (open: access 1 read, 2 update) or
//   INFDEF (define a new table, empty or with the items of an open table; it is then open for
//   writing). Records are numbered from 1 and have a fixed length in bytes; the items lie in
//   it one after the other in their order. Records stay on disk: they are read through a few
//   bounded memory maps of the table file (reading every record, twice, or jumping between
//   two places costs no copy of the table) and written as they come through a bounded buffer,
//   into a hidden file that replaces the table file once complete, at INFCLS (an update works
//   on a hidden copy made at its first write). A table defined for a
//   coverage that is still being built appears in the directory only when the coverage is
//   completed (cover.h); tables named by INFTMP are erased when the process ends.
// - Item definition, kItemDef words: 1 type, 2 storage width in bytes, 3 output width,
//   4 decimals (-1 allowed), 5 .. 11 kept as given (callers pass 4, 0, -1, -1, -1, -1, 0).
//   Types and widths: 1 date (8 characters CCYYMMDD), 2 character (1 .. 320), 3 integer as
//   text (1 .. 16), 4 number as text (1 .. 32), 5 binary integer (1, 2 or 4 bytes),
//   6 binary float (4 or 8 bytes). Types 3 and above are numeric. Binary values are
//   little-endian (the host's order).
// - Item description (INFEXI/INFEX2), kItemDesc words: 1 start byte in the record (from 1;
//   positive for an item of the table itself), 2 storage width, 3 type, 4 output width,
//   5 decimals.
// - Status words: 0; -1 missing (no such table, item, directory) or a bad handle; -2 refused
//   (bad argument, read-only handle, a name that does not fit; INFGET/INFPUT: no such
//   record); -4 a corrupt file (a message names it); -5 a write failed.
// - Memory does not grow with a table: INFSRT sorts a big table with mobase's external sort.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kItemDate = 1;
constexpr int32_t kItemChar = 2;
constexpr int32_t kItemInt = 3;
constexpr int32_t kItemNum = 4;
constexpr int32_t kItemBinInt = 5;
constexpr int32_t kItemBinFloat = 6;
constexpr int32_t kItemDef = 11;   // words of an item definition
constexpr int32_t kItemDesc = 5;   // words of an item description
constexpr int32_t kItemName = 16;  // characters of an item name
constexpr int32_t kMaxHandles = 100;
// INFNAM kinds.
constexpr int32_t kTabPat = 1;
constexpr int32_t kTabAat = 2;
constexpr int32_t kTabNat = 3;
constexpr int32_t kTabBnd = 4;
constexpr int32_t kTabTic = 5;
constexpr int32_t kTabTurn = 10;  // the network turntable
constexpr int32_t kTabAddr = 11;  // the geocoded address table
// INFADI placement.
constexpr int32_t kAddLast = 0;
constexpr int32_t kAddFirst = 1;
}  // namespace mofeat

// ---- Names -------------------------------------------------------------------------------
// "<path>/<table>" gives directory "<path>/qiro", word "ZEM", table "<table>" (lower case);
// a name without "/" gives directory "qiro". A part that does not fit its field is blank.
MO_EXPORT void INFPTH(Fstr name, Fstr dir, Fstr word, Fstr table);
// A coverage "<path>/<cover>" gives directory "<path>/qiro", word "ZEM" and prefix "<cover>"
// (lower case). A part that does not fit is blank.
MO_EXPORT void INFARC(Fstr cover, Fstr dir, Fstr word, Fstr prefix);
// An attribute table's name from the prefix: kind kTabPat ".pat", kTabAat ".aat", kTabNat
// ".nat", kTabBnd ".bnd", kTabTic ".tic", kTabTurn ".trn", kTabAddr ".add". Status 0; -2 another kind or a name too long.
MO_EXPORT void INFNAM(Fstr prefix, const int32_t& kind, Fstr table, int32_t& status);
// A feature class's attribute table: class 1 polygons and 3 label points ".pat", 2 arcs
// ".aat", 4 nodes ".nat", 5 tics ".tic", 6 the BND ".bnd", 7 sections ".sec<sub>", 8 routes
// ".rat<sub>", 11 regions ".pat<sub>". Any other class, or a name that does not fit: blank.
MO_EXPORT void INFCOV(Fstr prefix, const int32_t& fclass, Fstr subclass, Fstr table);
// The standard item names of a coverage's feature table: kind 1 the number item "<COVER>#",
// kind 2 the identifier item "<COVER>-ID" (the name cut so that the suffix fits 16
// characters). Another kind: blank.
MO_EXPORT void FATITM(Fstr cover, const int32_t& kind, Fstr item);
// Makes a table name unique for a temporary table: the name (cut) followed by "$" and six
// random characters, not in use in the directory. The table is erased at the end of the
// process unless it was erased before. Status 0; -2 a blank name or no room.
MO_EXPORT void INFTMP(Fstr table, Fstr dir, Fstr word, int32_t& status);
// The path of an open table as INFPTH takes it. Status 0; -1 bad handle; -2 no room.
MO_EXPORT void INFFTI(const int32_t& handle, Fstr name, int32_t& status);
// Qualified table names (database@library@directory!owner!table, a table kept in a Kelvarn
// database): wherever a table is named (VIVIRU, INFDEF, INFEXF, INFERS, INFRNF, INFTMP), a name
// holding "@" is placed by feature slot 1, in place of the directory and word given; a name
// the slot refuses is no table. KL_INFPTH_F gives the slot's answer for a name: its QIRO
// directory path, owner, table, database, library and sub-directory. Status 0; -1 (every
// field blank) for a name without "@", an empty slot or a name the slot refuses.
MO_EXPORT void KL_INFPTH_F(Fstr name, Fstr path, Fstr owner, Fstr table, Fstr database, Fstr library,
                           Fstr subdir, int32_t& status);
// The cannot-open message of a table (kind 1, "Cannot open table <name>") or of another file
// (any other kind, "Cannot open <name>"), a non-fatal error.
MO_EXPORT void CANTMS(Fstr name, const int32_t& kind);

// ---- Tables ------------------------------------------------------------------------------
// Opens a table: access 1 read, 2 update. Gives its handle, record count and record length
// (bytes). Status 0; -1 no such table or directory, or no free handle; -2 bad access; -4 a
// corrupt directory or table file.
MO_EXPORT void VIVIRU(Fstr table, Fstr dir, Fstr word, const int32_t& access, int32_t& handle, int32_t& nrec,
                      int32_t& reclen, int32_t& status);
// Defines a new table, without items (tmpl 0) or with the items of the open table `tmpl`
// (no records), and opens it for writing. The QIRO directory is created when missing. An
// existing table of that name is replaced when the new one is closed. Status 0; -1 no free
// handle or the directory cannot be made; -2 a bad name or template.
MO_EXPORT void INFDEF(Fstr table, Fstr dir, Fstr word, const int32_t& tmpl, int32_t& handle, int32_t& status);
// Defines the table "<prefix>.<name>" of a coverage in its QIRO directory (INFARC) as INFDEF
// without template.
MO_EXPORT void INFCAT(Fstr cover, Fstr name, int32_t& handle, int32_t& status);
// Defines a scratch table of a coverage, "<prefix>.<name>$" and four random characters, as
// INFCAT does; it is erased at the end of the process unless INFRNF renamed it before.
MO_EXPORT void INFCST(Fstr cover, Fstr name, Fstr table, int32_t& handle, int32_t& status);
// Adds an item: its name, two alternate names (blank for none) and its definition, after the
// last item (kAddLast) or before the first (kAddFirst). Records already held grow by the new
// item's bytes (blanks for text types, zeros for binary ones; the records are rewritten into a
// new file). Status 0; -1 bad handle; -2 a read-only handle, a bad or duplicate name, a bad
// definition; -5 the records could not be rewritten.
MO_EXPORT void INFADI(const int32_t& handle, Fstr name, Fstr alt1, Fstr alt2, const int32_t* def,
                      const int32_t& where, int32_t& status);
// Copies the item definitions of one open table to another that has no items and no records.
// Status 0; -1 bad handle; -2 the target is read-only or not empty.
MO_EXPORT void INFHCP(const int32_t& from, const int32_t& to, int32_t& status);
// Item n (from 1) of a table: name and definition. Status 0; -1 bad handle or no such item.
MO_EXPORT void INFITM(const int32_t& handle, const int32_t& n, Fstr name, int32_t* def, int32_t& status);
// Closes a handle; a table written or changed is stored now (a failure is reported as a
// non-fatal error and the table keeps its previous state).
MO_EXPORT void INFCLS(const int32_t& handle);
// Erases a table: its directory record and its file (a table defined in this process but not
// yet stored is dropped). Status 0; -1 no such table.
MO_EXPORT void INFERS(Fstr table, Fstr dir, Fstr word, int32_t& status);
// Renames a table of a directory; a table of the new name is replaced in the same step. Open
// handles of the table keep it under its new name. Status 0; -1 no such table; -2 bad names.
MO_EXPORT void INFRNF(Fstr from, Fstr to, Fstr dir, Fstr word, int32_t& status);
// Table properties: code 1 item count, 2 record length, 6 record count, 16 held by a
// database server (always 0 here). -1 for a bad handle or another code.
MO_EXPORT void INFINF(const int32_t& handle, const int32_t& code, int32_t& value);
// Read-ahead request (option, code): tables are read through memory maps, so nothing to do.
MO_EXPORT void INFOPT(const int32_t& handle, const int32_t& option, const int32_t& code);

// ---- Records -----------------------------------------------------------------------------
// Record n into rec (record length bytes). Status 0; -1 bad handle; -2 no such record.
// Record 0 is the next record of the table's selection (from the first): the records that
// feature slot 4 selects for the table (its answer is asked once per open table), or every
// record when it selects none; status 1 when the selection holds no further record.
MO_EXPORT void INFGET(const int32_t& handle, const int32_t& recno, int32_t* rec, int32_t& status);
// Whether feature slot 4 selects some records of the open table: 1, else 0 (also for a bad
// handle).
MO_EXPORT void INFSEL(const int32_t& handle, int32_t& selected);
// Writes record n (a handle open for writing or update). n beyond the count extends the table;
// records in between are empty (blanks for text items, zeros for binary ones). Status 0; -1
// bad handle; -2 read-only, or n below 1; -5 a write failed.
MO_EXPORT void INFPUT(const int32_t& handle, const int32_t& recno, const int32_t* rec, int32_t& status);

// ---- Items -------------------------------------------------------------------------------
// Looks an item up by name (its first `length` characters; case-insensitive; an alternate
// name also matches). Found 1 with its description, else 0 (description zeros).
MO_EXPORT void INFEXI(const int32_t& handle, Fstr name, const int32_t& length, int32_t* desc, int32_t& found);
// As INFEXI; a related item "relate//item" is not found (no relates are defined).
MO_EXPORT void INFEX2(const int32_t& handle, Fstr name, const int32_t& length, int32_t* desc, int32_t& found);
// Decodes an item of a record as a double and as text (the text formatted by the item's
// output width and decimals for numeric types; as stored for characters and dates). A blank
// numeric or date item is 0. A character item gives its number when it reads as one, else 0.
// Status 0; -1 illegal type or width; -2 bad value (not a number, a float that is not finite).
MO_EXPORT void INFDEC(const int32_t* rec, const int32_t* desc, double& value, Fstr text, int32_t& status);

// ---- Sort and search ---------------------------------------------------------------------
// Sorts the records of table `in` into table `out` (open for writing, same record length;
// its records are replaced) on the keys, ascending: `keys` holds 16-character item names,
// ended by a blank one or by the end of the field. Numeric items compare by value, character
// and date items as text; records with equal keys keep their order. Status 0; -1 bad handle or
// unknown key; -2 out is read-only, the record lengths differ, no keys or more than 32 numeric
// ones; -5 the sorted records could not be written.
MO_EXPORT void INFSRT(const int32_t& in, const int32_t& out, Fstr keys, int32_t& status);
// Binary search of a table sorted ascending on the item `desc`, for `value`: found 1 with the
// first record that holds it; else found 0 and the record before which it would stand
// (count + 1 beyond the last). Keys that do not decode count as below every value.
MO_EXPORT void INFBIN(const int32_t& handle, const int32_t* desc, const double& value, int32_t& found,
                      int32_t& recno);
