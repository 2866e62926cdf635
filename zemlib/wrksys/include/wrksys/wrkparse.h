// Qualified QIRO table names: database@library@directory!owner!table, a table kept in a
// Kelvarn database, and the registered (database, library) pairs that complete a name.
//
// The rest after the last "@" is a table alone or directory!owner!table (":" also separates
// when the rest holds no "!"). A name is read from the left: database@library@rest (either may
// be empty: an empty library is the database level, an empty database comes from the
// registered list), library@rest, @rest; a name without "@" or with three is invalid. The
// tables of a library live in <LOCATION>/<library>/qirotabs/<sub-directory>/<directory>, those
// of the database level in <LOCATION>/kelvarn/qirotabs/..., LOCATION from the database's
// definition (kllib/kldef.h); library and directory names are lower-cased there, as dataset
// names are. A part holding "/", "\", "..", a NUL or a control character is refused.
//
// Each routine exists on the NUL-terminated side (wrk_...) and as a thin fixed-field wrapper
// (..._F) whose last argument is the routine's result; a result that does not fit the caller's
// field is a failure (-1, every result blank). No routine issues a message.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"

// The parts of a qualified table name.
struct WrkTable {
  std::string dir;       // the QIRO directory: its path (parsing) or its name (splitting)
  std::string owner, table, database, library;
  std::string subdir;    // the sub-directory of the tables directory holding it (parsing)
};

// Places a qualified name: the QIRO directory holding the table (the first sub-directory, in
// byte order of their names, whose QIRO directory has it; else sub-directory "1"), made an
// absolute path with its case kept; owner as given (default "zem"); table, database, library
// and sub-directory upper-cased. 0; -1 an invalid name, a database without definition, a
// missing tables directory. On -1 every part is empty.
int32_t wrk_parse_table(const char* name, WrkTable& out);
// Splits a qualified name without looking anything up: database, library, directory (default
// "qiro"), owner (default "zem") and table, all but the owner upper-cased. 0; -1 invalid.
int32_t wrk_split_table(const char* name, WrkTable& out);
// Builds a qualified name "DATABASE@LIBRARY@directory!owner!TABLE": the directory is the last
// name of the QIRO directory path ("QIRO" for an empty path), the owner "zem" when empty, an
// empty database comes from the registered list (by the library, else its only entry, which
// then gives the library too). 0; -1 a null argument, an empty table, no database.
int32_t wrk_qualify_table(const char* database, const char* library, const char* dir, const char* owner,
                          const char* table, std::string& name);

// The registered list: (database, library) pairs stored upper-cased, newest first, no two
// equal ignoring case. Add: 0 (also when already there); -1 a null argument; -2 no memory.
// Remove: every matching entry (both empty: all; one empty: every entry of the other); 0, -1 a
// null argument. Find (both results empty first): type 0 the only entry; type 1 the newest
// entry of the library `name`; type 2 the entry of the database `name` (two entries: -1).
// 0, or -1 (no such entry, an empty list, another type, an empty name for types 1 and 2).
int32_t wrk_add_library(const char* database, const char* library);
int32_t wrk_remove_library(const char* database, const char* library);
int32_t wrk_find_library(int32_t type, const char* name, std::string& database, std::string& library);

// Fixed-field wrappers. WRKPARSE_F is feature slot 1: name in; QIRO directory path, owner,
// table, database, library and sub-directory out. Names given to WRKADDLIB_F, WRKREMLIB_F and
// WRKFINDLIB_F are taken to 31 characters.
void WRKPARSE_F(Fstr name, Fstr directory, Fstr owner, Fstr table, Fstr database, Fstr library, Fstr subdir,
                int32_t& status);
void WRKSPLIT_F(Fstr name, Fstr database, Fstr library, Fstr directory, Fstr owner, Fstr table, int32_t& status);
void WRKQTN_F(Fstr database, Fstr library, Fstr directory, Fstr owner, Fstr table, Fstr name, int32_t& status);
void WRKADDLIB_F(Fstr database, Fstr library, int32_t& status);
void WRKREMLIB_F(Fstr database, Fstr library, int32_t& status);
void WRKFINDLIB_F(const int32_t& type, Fstr name, Fstr database, Fstr library, int32_t& status);
