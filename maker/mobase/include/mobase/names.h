// mobase: file-name services: parts of names, the installation directories, file dates.
#pragma once
#include <cstdint>
#include <string>
#include "base/fstr.h"
#include "mobase/export.h"

// The installation directories lie under $ZEMHOME (made absolute); without ZEMHOME, under the
// tree "zemhome" installed beside the programs' directory ($ZEMBIN, else the program's own).
// ANAME gives them for these kinds, each joined with the name when the name is not blank; the
// result is blank when there is no such tree or the result does not fit the field:
//   -13  station files               $ZEMHOME/qex/station
//   -16  QEX tools                   $ZEMHOME/qex/atool
//   -32  QEX tools of one program    $ZEMHOME/qex/atool/@PROG@  (the marker of ESUB)
//   -22  start-up macros             $ZEMHOME/qex/startup
//   -33  site start-up macros        $ZEMHOME/qex/startup/site
//   -7   template tables             $ZEMHOME/etc/templates     (tables in its "qiro")
//   -36  system parameter files      $ZEMHOME/etc               ("datums", EEXTND adds "par")
//   -18  colour and symbol files     $ZEMHOME/etc/symbols       ("colorfile")
// Kind -26 gives the programs' directory ($ZEMBIN, else the running program's), joined with
// the name likewise.
constexpr int32_t kNamePrograms = -26;
constexpr int32_t kNameStation = -13, kNameTools = -16, kNameProgramTools = -32, kNameStartup = -22,
                  kNameSiteStartup = -33, kNameTemplates = -7, kNameParameters = -36,
                  kNameSymbols = -18;

// Replaces every "@PROG@" of the text by the program name in lower case. Status 0, -1 when
// the result does not fit the output field (then blank).
MO_EXPORT void ESUB(Fstr text, Fstr program, Fstr out, int32_t& status);
// The directory part of a name ("a/b/c" gives "a/b", "/c" gives "/"), blank when none.
MO_EXPORT void EDIR(Fstr name, Fstr dir);
// The entry name without its directory.
MO_EXPORT void EFILE(Fstr name, Fstr entry);
// The same two parts of a path as text: its directory ("." when it has none) and its entry.
MO_EXPORT std::string edir_of(const std::string& path);
MO_EXPORT std::string efile_of(const std::string& path);
// The extension of the entry name with its dot (".qex"), blank when none; a leading dot alone
// (".profile") is no extension.
MO_EXPORT void EEXTSN(Fstr name, Fstr ext);
// Adds the extension (given without its dot) to a name whose entry has none. Status 0, -1
// when the result does not fit the field (then the name is left as it was).
MO_EXPORT void EEXTND(Fstr name, Fstr extension, int32_t& status);
// The directory joined with the name by one "/"; a blank directory or an absolute name gives
// the name itself. Status 0, -1 when the result does not fit (then blank).
MO_EXPORT void EJOIN(Fstr dir, Fstr name, Fstr out, int32_t& status);
// EJOIN for NUL-terminated text, into `out` (capacity cap): 0, or -1 when the result does not
// fit (then empty).
MO_EXPORT int32_t ejoinC(const char* dir, const char* name, char* out, int32_t cap);
// Folds a name for the file system in place: names are used as given on this system.
MO_EXPORT void CHRFLW(Fstr name);
// The file's date word: a 32-bit value that changes whenever the file is rewritten, also
// within one second or within one tick of the file-system clock. Status 0, -1 when the file
// cannot be examined.
MO_EXPORT void STATF(Fstr name, int32_t& date, int32_t& status);
// The entry name without its directory and without its extension (as EEXTSN finds it).
MO_EXPORT void ENAME(Fstr name, Fstr entry);
// The name with an extension added: "." and the extension (its own leading "." kept as the
// one dot); a blank extension gives the name. Status 0, -1 when it does not fit (then blank).
MO_EXPORT void EEXTND(Fstr name, Fstr ext, Fstr out, int32_t& status);
// The current directory; blank when it does not fit the field.
MO_EXPORT void ECWD(Fstr dir);
