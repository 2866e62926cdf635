// The usage texts of the directives (codes 1..67); those of the [functions] (function code + 100)
// are the function library's.
#include "qex/usage.h"

#include "mobase/mes.h"
#include "qex/evl.h"
#include "qex/usagelines.h"

namespace qex {

namespace {

// One call of the usage printer: N names the command (MESCMD), U prints a first usage line
// (USAGE), C a further line of the same usage (USAGEC). A row is the calls of one code, in
// order; a text of one blank stands for a command without arguments.
struct Call {
  // Repeated on each call, because QEXUSG picks calls by comparing this field and not by their
  // place in the table. An entry with another directive's code would print under that directive,
  // wherever it stands.
  int32_t code;
  // A code with several separate usages has an 'N' before each 'U', so the command name is given
  // again for each one. A 'C' has meaning only after the 'U' it continues.
  char op;
  // Points to a string literal, so the table owns no memory and the pointer stays valid for the
  // whole run. Leading blanks are part of the layout: they indent a continuation under the line it
  // belongs to.
  const char* text;
};

// The &IF, &SELECT and &DATA blocks, printed under several codes.
#define QEX_IF_ROW(c)                                                                              \
  {c, 'N', "&IF"}, {c, 'U', "<logical_expression> &THEN <statement | directive>"},                 \
      {c, 'C', "    {&ELSE <statement | directive>}"}, {c, 'C', " "}, {c, 'C', "&IF <logical_expression> &THEN"}, \
      {c, 'C', "    <statement | directive>"}, {c, 'C', "{&ELSE"}, {c, 'C', "    <statement | directive>}"}
// Expands to nine calls that all carry the code c, so one match on the code prints the whole
// block. Like the other row macros it ends without a comma; the place of use in the table supplies
// it.
#define QEX_SELECT_ROW(c)                                                                          \
  {c, 'N', "&SELECT"}, {c, 'U', "<expression>"}, {c, 'C', "  {&WHEN <value...value>"},             \
      {c, 'C', "   <statement>..."}, {c, 'C', "  &WHEN <value...value>"}, {c, 'C', "   <statement>}"}, \
      {c, 'C', "  {&OTHERWISE"}, {c, 'C', "   <statement>}"}, {c, 'C', "&END"}
// The argument last is the line of names, which closes the row because the names follow the
// options. The options stand in the order ADLSTV accepts them: after "&FORMAT f", a later "&FILE
// x" has a lower key, ends the option loop, and both words are then listed as names.
#define QEX_LIST_ROW(c, name, last)                                                                \
  {c, 'N', name}, {c, 'U', "{&FILE <file_name>} {&FORMAT <string>} {&APPEND}"}, {c, 'C', last}
// Gives the 'N' and the first 'U' only. A longer usage goes on with plain 'C' entries written
// directly after it, and each must repeat the same code by hand.
#define QEX_ONE(c, name, text) {c, 'N', name}, {c, 'U', text}

// A flat list in which several entries share a code. The order inside one code is the order of
// printing, while the order between codes has no effect, since the whole table is searched. Code
// 31 holds N, U, N, U: two usages of one directive. The texts are separate from the parsers, so a
// change to the syntax a handler such as ADTHRD accepts needs the matching change here.
const Call kCalls[] = {
    // Directives.
    QEX_ONE(1, "&ABBREVIATIONS", "<&OFF | &ON>"),
    QEX_ONE(2, "&ARGS", "<variable...variable>{:REST}"),
    QEX_ONE(3, "&CALL", "<routine>"),
    QEX_ONE(4, "&TEST", "<&OFF | &ON>"),
    QEX_ONE(5, "&DO", "- use HELP for more information"),
    QEX_ONE(6, "&ECHO", "<&OFF | &ON | &BRIEF> {prior_value_variable}"),
    QEX_IF_ROW(7),
    QEX_ONE(8, "&END", "- use HELP for more information"),
    QEX_ONE(9, "&PAUSE", "{prompt_string} {&SECONDS <integer>}"),
    QEX_ONE(10, "&GOTO", "<label>"),
    QEX_ONE(11, "&HELP", "&HELP not available anymore - use HELP instead"),
    QEX_IF_ROW(12),
    QEX_ONE(13, "&LABEL", "<label>"),
    QEX_LIST_ROW(14, "&LISTVAR", "{variable...variable}"),
    QEX_LIST_ROW(15, "&LISTLOCAL", "{local_variable...local_variable}"),
    QEX_LIST_ROW(16, "&LISTGLOBAL", "{global_variable...global_variable}"),
    QEX_ONE(17, "&MESSAGES", "<&ON | &OFF {&INFO | &ALL} |"), {17, 'C', " &POPUP>"},
    QEX_ONE(18, "&RETURN", "{&INFORM | &WARNING | &ERROR} {message}"),
    QEX_ONE(19, "&PT", "{&SINGLE | &ON | &OFF}"),
    QEX_ONE(20, "&ROUTINE", "<routine>"),
    QEX_ONE(21, "&RUN", "<QEX_file> {argument...argument}"),
    QEX_ONE(22, "&RUNWATCH", "<watch_file>"),
    QEX_SELECT_ROW(23),
    QEX_ONE(24, "&GETLASTPOINT", " "),
    QEX_ONE(25, "&SETVAR", "<variable> {{:}=} {value}"),
    QEX_ONE(26, "&WORKSPACE", "<workspace>"),
    QEX_ONE(27, "&STOP", "{message}"),
    QEX_ONE(28, "&SYSTEM", "{operating_system_command}"),
    QEX_ONE(29, "&TB", " "),
    QEX_ONE(30, "&TTY", "{command}"),
    QEX_ONE(31, "&WATCH", "<watch_file> {&APPEND} {&COMMANDS} {&COORDINATES}"),
    QEX_ONE(31, "&WATCH", "<&OFF | &DISPLAY>"),
    QEX_ONE(32, "&CONV_WATCH_TO_QEX", "<watch_file> <QEX_file> {&COORDINATES}"),
    QEX_ONE(33, "&TYPE", "{message}"),
    QEX_ONE(34, "&QEXPATH", "<path...path>"),
    QEX_SELECT_ROW(35),
    QEX_SELECT_ROW(36),
    QEX_ONE(37, "&DATA", "<operating_system_command>"), {37, 'C', "{statement}"}, {37, 'C', "{...}"},
    {37, 'C', "{statement}"}, {37, 'C', "&END"},
    QEX_ONE(38, "&MENU", "<menu_file> {&PULLDOWN | &SIDEBAR | &MATRIX | &FORM}"), {38, 'C', "{&TOP}"},
    {38, 'C', "{&FORCE}"}, {38, 'C', "{&PINACTION <QEX_command>}"}, {38, 'C', "{&POSITION <&MENUTYPE | &STAGGERED>}"},
    {38, 'C', "{&POSITION"}, {38, 'C', "    <xy | &UL | &UC | &UR | &CL | &CC | &CR | &LL | &LC | &LR>"},
    {38, 'C', "    {&SCREEN | &DISPLAY | &WINDOW <window> | &THREAD <thread>}"},
    {38, 'C', "    {xy | &UL | &UC | &UR | &CL | &CC | &CR | &LL | &LC | &LR}}"}, {38, 'C', "{&POSITION"},
    {38, 'C', "    <&ABOVE | &BELOW | &LEFT | &RIGHT | &CENTER>"},
    {38, 'C', "    {&SCREEN | &DISPLAY | &WINDOW <window> | &THREAD <thread>}}"},
    {38, 'C', "{&SIZE {&FRAME | &CANVAS} <width> <height>}"}, {38, 'C', "{&STRIPE <window_stripe_text>}"},
    QEX_ONE(38, "&MENU", "<menu_file> {&TOP} {&KEY} {&FORCE}"),
    QEX_ONE(38, "&MENU", "<menu_file> {&DIGITIZER | &TABLET} {x1 y1 x2 y2} {&FORCE}"),
    QEX_ONE(39, "&TERMINAL", "<device> {&CURSOR | &TABLET | &MOUSE | &KEYPAD}"),
    QEX_ONE(40, "&DESCRIBE", "<geo_dataset>"),
    QEX_ONE(41, "&GETPOINT", "{&CURRENT | &MAP | &PAGE} {&PUSH}"),
    {41, 'C', "{&CURRENT | &CURSOR | &DIGITIZER | &TABLET | &MOUSE}"},
    QEX_ONE(42, "&PUSHPOINT", "{key x y}"),
    QEX_ONE(43, "&SEVERITY", "<&WARNING | &ERROR> <&IGNORE | &ROUTINE <routine> | &FAIL>"),
    QEX_ONE(44, "&LISTFILES", " "),
    QEX_ONE(45, "&SETCHAR", "<&FUNCTION <fun_begin_str> <fun_end_str> |"),
    {45, 'C', " &EXPANSION <exp_begin_str> <exp_end_str> |"}, {45, 'C', " &REPETITION <rep_begin_str> <rep_end_str> |"},
    {45, 'C', " &SUPPRESSION <sup_str> |"}, {45, 'C', " &CONTINUATION <con_str> |"}, {45, 'C', " &SEPARATOR <sep_str> |"},
    {45, 'C', " &SUBSTITUTION <sub_str>>"},
    QEX_ONE(45, "&SETCHAR", "<&ALL <fun_begin_str> <fun_end_str>"), {45, 'C', "      <exp_begin_str> <exp_end_str>"},
    {45, 'C', "      <rep_begin_str> <rep_end_str>"}, {45, 'C', "      <sup_str> <con_str> <sep_str> <sub_str>>"},
    QEX_ONE(45, "&SETCHAR", "<&STANDARD | &IBM>"),
    QEX_ONE(46, "&MENUPATH", "<path...path>"),
    QEX_ONE(47, "&DALINES", "<number_of_lines | 0>"),
    QEX_ONE(48, "&FULLSCREEN", "<&ON | &OFF | &NOPAGING |"), {48, 'C', " &POPUP>"},
    QEX_ONE(49, "&LISTCHAR", " "),
    QEX_ONE(50, "&SHOW", "<parameter> {argument...argument}"),
    QEX_ONE(51, "&FORMAT", "<number_of_decimal_places>"),
    QEX_ONE(52, "&STATION", "<name> {argument...argument}"),
    QEX_ONE(53, "&FLUSHPOINTS", " "),
    QEX_ONE(54, "&ATOOL", "<path...path>"),
    QEX_ONE(55, "&USAGE", "<directive | function>"),
    QEX_ONE(56, "&COMMANDS", "{directive | function}"),
    QEX_ONE(57, "&DATE_FORMAT", "<format_string>"),
    QEX_ONE(58, "&DELVAR", "<variable...variable>"),
    QEX_ONE(59, "&POPUP", "<file>"),
    QEX_LIST_ROW(60, "&LISTPROGRAM", "{program_variable...program_variable}"),
    QEX_ONE(61, "&THREAD", "&CREATE {thread} {&MODAL} <&RUN <args> | &MENU <args> | &TTY {args}>"),
    QEX_ONE(61, "&THREAD", "&DELETE <thread | &SELF | &ALL | &OTHERS>"),
    QEX_ONE(61, "&THREAD", "&FOCUS <&ON | &OFF> <thread | &SELF | &ALL | &OTHERS>"),
    QEX_ONE(61, "&THREAD", "&SYNCHRONIZE <thread | &SELF | &ALL | &OTHERS>"),
    QEX_ONE(62, "&ENCODE", "&ENCRYPT <QEX_file | menu_file> {header}"),
    QEX_ONE(62, "&ENCODE", "&LISTHEADER <encoded_file>"),
    QEX_ONE(63, "&TRANSLATE", "&ZEM <&ON | &OFF>"),
    QEX_ONE(63, "&TRANSLATE", "&QEX <&ON | &OFF>"),
    QEX_ONE(63, "&TRANSLATE", "&DOMAIN <domain_name>"),
    QEX_ONE(63, "&TRANSLATE", "&BINDDOMAIN <domain_name> <domain_path>"),
    QEX_ONE(63, "&TRANSLATE", "&DROPDOMAIN <domain_name>"),
    QEX_ONE(64, "&IACRETURN", "<value>"),
    // 65 (&OS) prints nothing.
    QEX_ONE(66, "&CODEPAGE", "<code_page>"),
    QEX_ONE(67, "&ENABLE", "<&ON | &OFF> <thread name> <control>"),

};

#undef QEX_IF_ROW
#undef QEX_SELECT_ROW
#undef QEX_LIST_ROW
#undef QEX_ONE

}  // namespace

// Prints only and gives no status back: a caller that must report failure sets its own, as ADTHRD
// does with -1 after the call.
void QEXUSG(const int32_t& code) {
  // Accepts 1 to 67 and 101 to 200; 0, 68, 100 and 201 all end in the fatal message. A directive
  // with code 68 would need this bound raised as well as its row in the table.
  if (code < 1 || (code > 67 && code < 101) || code > 200) fatalC("Invalid CODE (QEXUSG)", -1);
  // Function codes are shifted by 100 to keep them apart from directive codes, so 101 asks
  // evl_Usage for function 1 and 200 for function 100.
  if (code > 100) {
    evl_Usage(code - 100);
    return;
  }
  // The search does not stop at the first match, because one usage is several calls: code 17
  // matches three, N, U and C. A valid code without entries, such as 65, falls through and prints
  // nothing.
  for (const Call& c : kCalls)
    if (c.code == code) print_usage_line(c.op, c.text);
}

// Takes the code by value and passes it on, so the same range check and the same split between
// directives and functions apply.
void qexusgC(int32_t code) { QEXUSG(code); }

}  // namespace qex
