// mobase: the message settings of the macro language's directives: popup output, decimals of
// reals, macro-language information lines, the date-format string, the message catalogue,
// the code page, the pager's mode, listings in columns and the graphics device type.
#pragma once
#include <cstdint>
#include <string>
#include "base/fstr.h"
#include "mobase/export.h"

// Popup message output: on 1 with its placement (first line, first column, lines, columns),
// 0 off. Status 0; -1 (nothing changes) when switching on while no terminal type is set.
// Messages still go to standard output: there is no window to pop them up in.
MO_EXPORT void MESPOP(const int32_t& on, const int32_t* placement, int32_t& status);
// 1 while popup output is on.
MO_EXPORT int32_t MESPOG();
// Decimals of reals in messages (&FORMAT); negative: the shortest exact form.
MO_EXPORT void MESNDC(const int32_t& decimals);
MO_EXPORT int32_t MESNDG();
// An information line of the macro language (&TYPE): the text as it stands, never a template.
MO_EXPORT void INFQEX(Fstr text);

// The date-format string of &DATE_FORMAT (docs/formats.md, "Date-format strings"). DTECHK:
// 0, -2 too long, -3 an invalid order, year or month code, -4 an invalid military code.
// DTEUPD writes the string's choices into a 6-character date format (the positions the
// string leaves out keep their value) and records the military code. DTESTR gives the
// string last applied ("YMD-4N" by default).
MO_EXPORT void DTECHK(Fstr text, int32_t& status);
MO_EXPORT void DTEUPD(Fstr text, Fstr format);
MO_EXPORT std::string DTESTR();

// The message catalogue: the C library's message catalogues (gettext). A message domain is
// the name of a catalogue; I18NBIND binds it to the directory of its catalogues, laid out as
// <dir>/<language>/LC_MESSAGES/<domain>.mo, and I18NSET makes it the current domain (kind 2
// in every call; names are lower case). While a domain is current, a message whose text has a
// translation in it is shown translated, its %n% values filled in after the translation; the
// language is the locale's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; the C locale translates
// nothing). A current domain that is not bound is looked for in the C library's own
// directory. I18NZEM / I18NQEX: 0 translates the product's / the macro language's messages,
// 1 does not. Dropping the current domain leaves no domain current.
MO_EXPORT void I18NZEM(const int32_t& off);
MO_EXPORT void I18NQEX(const int32_t& off);
MO_EXPORT void I18NSET(Fstr domain, const int32_t& kind);
MO_EXPORT void I18NBIND(Fstr domain, Fstr path, const int32_t& kind);
MO_EXPORT void I18NDROP(Fstr domain, const int32_t& kind);
// The two switches (1 off) and the count n of domain entries: entry 1 is the default entry
// (no domain), entries 2 .. n the bound domains in the order they were bound (a domain bound
// again moves to the end).
MO_EXPORT void I18NVAL(int32_t& zem_off, int32_t& qex_off, int32_t& count);
// Code 2: the current domain (blank for none); other codes blank.
MO_EXPORT void I18NGET(const int32_t& code, Fstr name);
// Entry i: its domain and directory (blank for entry 1); status 0, -1 for no such entry.
MO_EXPORT void I18NSTAT(const int32_t& entry, Fstr name, Fstr path, int32_t& status);
// Whose the next message issued at a level (INFORM ... FATAL) is: 1 the product's (the
// default), 2 the macro language's, 0 a text to be shown as it stands. Back to 1 once issued.
MO_EXPORT void I18NNXT(const int32_t& kind);
// The directory a domain is bound to (blank when none).
MO_EXPORT std::string I18NPATH(const std::string& domain);

// The code page (&CODEPAGE, 15 characters): its name is recorded and its class goes to
// ceucset (mobase/text.h): "EUC-JP" 11, "EUC-TW" 12, "EUC-KR" 13, "SJIS" 22, any other 0.
MO_EXPORT void SETCPG(Fstr name);
MO_EXPORT std::string CPGNAM();

// The pager's mode (0 off, 1 full screen, 2 popup, 3 no paging): status 0, -1 for another
// mode. The popup's placement (first line, first column, lines, columns): status 0, -1 for a
// negative value. Listings are written to standard output in every mode.
MO_EXPORT void P23MOD(const int32_t& mode, int32_t& status);
MO_EXPORT int32_t P23MDG();
MO_EXPORT void P23PPS(const int32_t* placement, int32_t& status);
// Lists `count` names of `width` characters in columns through the pager: as many columns of
// the longest name plus two blanks as fit in `layout` + 59 characters (layout 20: 79).
// Status non-zero when the pager was stopped.
MO_EXPORT void DSPLST(const char* names, const int32_t& width, const int32_t& count, const int32_t& layout,
                      int32_t& status);

// The graphics device type by item (item 1; other items 0): 9999 once the windowed device is
// selected, 0 before. VALOFS records it (the terminal selection).
MO_EXPORT int32_t VALOF(const int32_t& item);
MO_EXPORT void VALOFS(const int32_t& item, const int32_t& value);
