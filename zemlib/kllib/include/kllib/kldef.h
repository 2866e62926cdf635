// Kelvarn database definitions: the definition files under $ZEMHOME/kelvarn, and the paths of
// libraries (database.library) and layers (database.library.layer) they resolve.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/fstr.h"

// A database definition: one process-wide record that every read overwrites (a caller copies
// what it needs before the next read). Every text is NUL-terminated.
struct KlDbRec {
  char name[17];       // the first 16 characters of the name asked for
  char location[256];  // LOCATION, the database's directory
  char node[66];       // NODE, the Kelvarn server's host
  uint16_t number;     // DATABASE#
  int32_t charset;     // CHARACTER-SET: 1 EXTENDED, 2 POSIX
  int32_t timeout;     // TIMEOUT
};
constexpr int32_t kKlExtended = 1, kKlPosix = 2;
// The definition file: text lines (a line that begins with "#" or "/*", an empty line and a
// line of blanks are skipped), each a keyword and its value separated by blanks (docs/formats.md).
constexpr int32_t kKlLine = 1023;  // characters of a keyword line

// Reads the definition of a database from <home>/kelvarn/<name> (home: the directory given,
// else $ZEMHOME; neither gives no definition). The name is taken as it is given (callers
// lower-case it); a name that is empty, longer than 255 characters or holds "/", "\", "..", a
// NUL or a control character has no definition. The record, or null when the file cannot be
// opened or the definition is invalid. No message is issued.
const KlDbRec* kl_read_dbdef(const char* name, const char* home);
// kl_read_dbdef with no home.
const KlDbRec* kl_get_dbdef(const char* name);
// The keyword a token stands for: a token not longer than a keyword that equals its first
// characters (ignoring case), the first of LOCATION, NODE, DATABASE#, CHARACTER-SET, TIMEOUT,
// EXTENDED, POSIX, USER in that order: 0 to 7, or -1.
int32_t kl_dbdef_keyword(const char* token);
constexpr int32_t kKlLocation = 0, kKlNode = 1, kKlNumber = 2, kKlCharset = 3, kKlTimeout = 4,
                  kKlWordExtended = 5, kKlWordPosix = 6, kKlUser = 7;

// A part of a Kelvarn name (a database, library, layer, directory, owner or table) that names
// no place outside the directory it is joined to: no "/", "\", "..", NUL or control character.
// An empty part is safe.
bool kl_safe_part(std::string_view part);

// The directory of a library "database.library" (one leading "." dropped; database and
// library lower-cased): the database's LOCATION joined with the library. 0; -1 no "." or an
// unsafe part; -2 no definition for the database.
int32_t kl_library_path(const char* name, std::string& path);
// The coverage of a layer "database.library.layer": LOCATION/library/layer. 0; -1 fewer than
// two dots or an unsafe part; -2 no definition for the database.
int32_t kl_layer_path(const char* name, std::string& path);

// Fixed-field entries. KL_DBDEF_F: result = the database number of a valid definition, with
// its location and node; -999 when there is none, or when its location or node does not fit
// the caller's field (location and node blank). KL_LIBPTH_F and
// KL_LAYPTH_F: the status of the path routine, or -3 for a path longer than the field; the
// path field is written only on 0.
void KL_DBDEF_F(Fstr name, Fstr location, Fstr node, int32_t& result);
void KL_LIBPTH_F(Fstr name, Fstr path, int32_t& status);
void KL_LAYPTH_F(Fstr name, Fstr path, int32_t& status);
