// mobase: messages (templates, the value queue, five levels) and the program's message name.
#pragma once
#include <cstdint>
#include <string>
#include "base/fstr.h"
#include "mobase/export.h"

// Templates hold placeholders "%n%" or "%n,w%" (w > 0 right-justified in w columns, w < 0
// left-justified), filled in order from the value queue; "/&" starts a new line, and a "~"
// that begins a template reads "Unable to".
// Levels: INFORM and WARN report; NONFTL reports a non-fatal error and returns; ERROR reports
// and ends the command through base slot 65 with kind 2; FATAL ends it with kind 3.
// The third argument is the message code (-1 in every call of the system).
MO_EXPORT void INFORM(Fstr tmpl, const int32_t& code);
MO_EXPORT void WARN(Fstr tmpl, const int32_t& code);
MO_EXPORT void NONFTL(Fstr tmpl, const int32_t& code);
MO_EXPORT void ERROR(Fstr tmpl, const int32_t& code);
[[noreturn]] MO_EXPORT void FATAL(Fstr tmpl, const int32_t& code);

MO_EXPORT void MESINT(const int32_t& v);
MO_EXPORT void MESRL(const float& v);
// A double with `decimals` places; decimals < 0 gives the shortest exact form.
MO_EXPORT void MESDBL(const double& v, const int32_t& decimals);
MO_EXPORT void MESCHR(Fstr text, const int32_t& len, const int32_t& code);

// NUL-terminated forms.
MO_EXPORT int32_t informC(const char* text, int32_t code);
MO_EXPORT void warnC(const char* text, int32_t code);
MO_EXPORT void nonftlC(const char* text, int32_t code);
MO_EXPORT void errorC(const char* text, int32_t code);
[[noreturn]] MO_EXPORT void fatalC(const char* text, int32_t code);
MO_EXPORT void meschrC(const char* text, int32_t code);

// The cause of a failure that the next error-level message (NONFTL, ERROR, FATAL) reports:
// which file and why ("ws/dem/cells.tif: No such file or directory"). That message shows it on
// a line of its own after its own text. A message of any level takes the cause away; an empty
// text removes it. Set by the libraries where an open, a read or a write fails.
MO_EXPORT void mescauseC(const char* text);
// The cause waiting for the next error-level message ("" when none).
MO_EXPORT std::string mescauseGet();

// The program's message name ("TOVRAN", ...); blank until set. MESWHO gives it back with its length.
MO_EXPORT void MESIAM(Fstr name);
MO_EXPORT void MESWHO(Fstr name, int32_t& length);
// The same name NUL-terminated into a buffer of `capacity` bytes (cut to fit); length 0 or less
// means no name is set.
MO_EXPORT void meswhoC(char* buffer, int32_t capacity, int32_t& length);
// Names the routine of the next message.
MO_EXPORT void MESRTN(Fstr name);
// Fills a template with the queued values into a text without issuing it (512 characters).
MO_EXPORT void MESSUB(Fstr tmpl, Fstr out, int32_t& length);
// Writes a text line / a text without ending the line. MESSTR writes the first `count`
// characters of the text as they stand, trailing blanks included; a count of 0 or less writes
// the text up to its last non-blank character.
MO_EXPORT void MESLIN(Fstr line, const int32_t& code);
MO_EXPORT void MESSTR(Fstr text, const int32_t& count);
// Highest level issued since the last MESSET(0): 0 none, 1 warning, 2 error.
MO_EXPORT int32_t MESSEV();
MO_EXPORT void MESSET(const int32_t& level);
// Message output off / on (messages are still counted for MESSEV).
MO_EXPORT void MESOFF(const int32_t& flag);
MO_EXPORT void MESON();
// Text of the last message issued.
MO_EXPORT void MESLST(Fstr text, int32_t& length);
// Message settings by item: 3 1 when messages are shown in a window (never here, 0); 4 the
// message output setting: 0 shown, 1 off (MESOFF), 2 off while a macro-language text is
// being formatted (mesoffC(2)); 9 -1 when no watch file is open (mobase/watch.h), else 1.
// Other items 0. mesoffC(0) switches the output on, any other
// setting off.
MO_EXPORT int32_t VALMES(const int32_t& item);
MO_EXPORT int32_t valmesC(int32_t item);
MO_EXPORT void mesoffC(int32_t setting);
// Queue a whole number, or a double in the messages' real format (&FORMAT decimals).
MO_EXPORT void mesintC(int32_t value);
MO_EXPORT void mesdblC(double value);
// The macro-language formatter: the format with "%1%" to "%10%" (also "%n,w%", w > 0
// right-justified and w < 0 left-justified in |w| columns) filled from the queued values,
// which it consumes; any other text, "%" included, as written. At most `capacity` characters
// and a NUL go into the result (it holds capacity + 1 bytes). Returns the length.
MO_EXPORT int32_t mesqexC(const char* format, char* result, int32_t capacity);

// Message hold: while held, issued messages are kept instead of shown; MESHLD(1) starts
// holding (clearing what was held), MESHLD(0) stops; MESHGT/MESHPT save and restore the held
// list; MESHSH shows the held messages.
MO_EXPORT void MESHLD(const int32_t& on);
MO_EXPORT std::string MESHGT();
MO_EXPORT void MESHPT(const std::string& held);
MO_EXPORT void MESHSH();
// Writes out the message output that is still buffered. Messages go out as they are issued;
// the macro interpreter calls this where its line reader flushes pending messages.
MO_EXPORT void MESFSH();

// The usage printer: MESCMD names the command, USAGE prints its first usage line
// ("Usage: NAME text"; a blank text gives the name alone), USAGEC each further line, indented
// under the first line's text (a blank text gives an empty line).
MO_EXPORT void MESCMD(Fstr name);
MO_EXPORT void USAGE(Fstr text);
MO_EXPORT void USAGEC(Fstr text);
