// The help of one command (zemexec --help COMMAND, "help COMMAND" typed in the shell), and the
// meaning of the shell's exit values.
#include <string>

#include "zemexec/table.h"

namespace zemexec {

namespace {

// A command line for each command, on the names of the bundled sample data.
const char* example(const std::string& name) {
  // The match is exact and case-sensitive, which works because command_help passes the name from
  // the table, held in upper case, not the word as typed. Words follow the command-line order,
  // with # holding the place of a defaulted argument: here three # stand between CLASS and
  // roadgrid.
  if (name == "TOVRAN") return "TOVRAN roads CLASS # # # roadgrid 10 ZERO";
  if (name == "MESKIL") return "MESKIL parcels ZONE # # # zonegrid 50";
  if (name == "PUNDRA") return "PUNDRA wells DEPTH # # # depthgrid 100 NODATA";
  if (name == "KORVEL") return "KORVEL roadgrid roadlines roadlines.par POSITIVE THIN NOFILTER 0 CLASS";
  if (name == "SALVIN") return "SALVIN zonegrid zonepts ZONE";
  if (name == "BRENIK") return "BRENIK streets.etk streets marks";
  // A command with no line above still gets its help, only without the Example section.
  return nullptr;
}

// What an argument takes when it is omitted or given as #.
std::string default_of(const ArgSpec& a) {
  // Tested first, so the fallback of a required argument is never read.
  if (a.required) return "required";
  // The conversion to std::string compares the characters; two const char* would compare
  // addresses.
  if (std::string(a.name) == "cell_size") return "default: SETCELL";
  switch (a.kind) {
    case ArgKind::Text: return "default: none";
    // The fallback of an optional Choice, Double or Int must not be null, since it is appended as
    // a C string.
    case ArgKind::Choice: return std::string("default: ") + a.fallback;
    case ArgKind::Double:
    case ArgKind::Int: return std::string("default: ") + a.fallback;
  }
  return "";
}

// Pads on the right and never cuts: a longer text keeps its full length and pushes the later
// columns along.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

}  // namespace

std::string command_names() {
  std::string names;
  for (const auto& c : command_table()) names += (names.empty() ? "" : " ") + std::string(c.name);
  return names;
}

std::string command_help(const CommandSpec& c) {
  std::string h = "Usage: " + usage_line(c) + "\n";
  h += "  " + std::string(c.purpose) + "\n\nArguments (# or an omitted trailing argument takes the default):\n";
  for (const auto& a : c.args) {
    // "default: SETCELL" is exactly 16 characters and gets no padding, so the separate blank keeps
    // it apart from the meaning.
    h += "  " + padded(a.name, 16) + " " + padded(default_of(a), 16) + " " + a.meaning + "\n";
  }
  if (c.gridding) {
    h += "\nWithout cell_size (or with #) the command takes the session cell size set by SETCELL,\n";
    h += "with the session window (SETWINDOW), and asks nothing. When no SETCELL size is set and\n";
    h += "cell_size is omitted, in a QEX macro or in typed lines the command asks for the cell size\n";
    h += "(width, height), whether the grid covers the entire coverage (or its origin and size) and\n";
    h += "the background; the following lines answer. SQUARE in place of cell_size asks for one\n";
    h += "size, of a square cell. A script (FILE) or -c never asks: there a command without any\n";
    h += "cell size ends \"Cell Size is 0.0\".\n";
  }
  if (const char* e = example(c.name)) {
    // The quotes pass the line to -c as one argument and stop the calling shell from reading # as
    // the start of a comment.
    h += "\nExample:\n  zemexec -c \"" + std::string(e) + "\"\n";
  }
  return h;
}

std::string exit_values_text() {
  std::string h;
  // A refused line (1) and a FATAL command (2) give 2. These numbers repeat ExitValue in shell.h
  // by hand, so change both together.
  h += "Exit values (when several apply, the largest):\n";
  h += "  0    every command ended AOK and no macro stopped on an error\n";
  h += "  1    a command ended ERROR, or a line was refused (unknown command, wrong arguments)\n";
  h += "  2    a command ended FATAL, or could not be run\n";
  h += "  3    a QEX macro ended on an error (\"Stopping execution of QEX file ...\", &RETURN &ERROR);\n";
  h += "       a command that ends ERROR or FATAL raises the error condition in its macro\n";
  h += "  4    zemexec was called wrongly, or its script or macro cannot be read\n";
  h += "  130  SIGINT (Ctrl-C), SIGTERM or SIGHUP stopped the script, the macro or the piped input\n";
  return h;
}

}  // namespace zemexec
