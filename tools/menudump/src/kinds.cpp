// The dumps by kind: key, matrix, pulldown and sidebar of both layouts, tablet and digitizer,
// and forms as read and as laid out for each display class.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "menudump/menudump.h"
#include "qex/fmmenu.h"
#include "qex/kymenu.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"
#include "qex/tablet.h"

namespace menudump {

namespace {

// A text in double quotes; a quote or a backslash inside gets a backslash before it.
std::string quoted(std::string_view text) {
  // The text a"b comes out as "a\"b", so a quote inside can't be taken for the closing one.
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q.push_back('\\');
    q.push_back(c);
  }
  return q + "\"";
}

// Handles of 0 or less stand for no string and print without quotes, which keeps them apart from a
// string whose text is (none).
std::string string_of(int32_t handle) { return handle > 0 ? quoted(qex::strview(handle)) : "(none)"; }

// ---- key menus ---------------------------------------------------------------------------------

void read_key(const std::string&, int32_t, int32_t handle, int32_t& status) { qex::KYREAD(handle, status); }

void print_key(std::ostream& out, int32_t) {
  const int32_t length = qex::key_help_length();
  out << "key menu\n";
  // The help text is cut to its recorded length, so whatever the buffer holds beyond that stays
  // out of the dump.
  out << "help " << quoted(qex::kycmn().help.f().sub(0, length).all()) << " (length " << length << ")\n";
  for (int32_t code = 1; code <= qex::kKeyCodes; ++code) {
    const int32_t h = qex::key_handle(code);
    if (h == 0) continue;
    out << "key ";
    // Codes 33 to 126 are the visible ASCII characters: 65 prints as 'A', while 13, the space (32)
    // and 127 print as numbers.
    if (code > 32 && code < 127) {
      out << "'" << static_cast<char>(code) << "'";
    } else {
      out << code;
    }
    out << " -> " << string_of(h) << "\n";
  }
}

// ---- matrix menus ------------------------------------------------------------------------------

void read_matrix(const std::string&, int32_t, int32_t handle, int32_t& status) { qex::MXREAD(handle, status); }

void print_matrix(std::ostream& out, int32_t) {
  const int32_t layout = qex::mx_word(qex::kMxLayoutWord), side = qex::mx_word(qex::kMxSideWord);
  const int32_t items = qex::mx_word(qex::kMxCountWord);
  out << "matrix menu\n";
  out << "layout " << layout << (layout == 0 ? " (single column)" : " (multicolumn)") << "\n";
  out << "side " << side << (side < 0 ? " (left)" : side == 0 ? " (centered)" : " (right)") << "\n";
  // The title is printed trimmed but the length as stored, so the two may differ when the title
  // ends in blanks.
  out << "title " << quoted(qex::mx_title().trim()) << " (length " << qex::mx_word(qex::kMxTitleLengthWord) << ")\n";
  out << "items " << items << ", widest " << qex::mx_word(qex::kMxWidestWord) << "\n";
  // Items count from 1 and their handles lie in consecutive words, so item 1 uses kMxHandleWord
  // itself and item 3 the word two further on.
  for (int32_t i = 1; i <= items; ++i)
    out << "item " << i << " " << quoted(qex::mx_item(i).trim()) << " -> "
        << string_of(qex::mx_word(qex::kMxHandleWord + i - 1)) << "\n";
}

// ---- pulldown and sidebar menus ----------------------------------------------------------------

void read_pulldown(const std::string&, int32_t kind, int32_t handle, int32_t& status) {
  qex::PDREAD(handle, kind, status);
}

std::string ref_of(int32_t handle) { return handle > 0 ? " ref " + std::string(qex::strview(handle)) : std::string(); }

// Prints one choice and moves depth for the next one. The caller keeps depth across the choices of
// a header, so they must be passed in list order.
void print_choice(std::ostream& out, const qex::MenuBar& bar, int32_t c, int32_t& depth) {
  const int32_t response = bar.choice_response(c);
  // The indent uses the depth before this choice changes it: at depth 0 a cascade stands 2 spaces
  // in and its choices 4. The end entry still stands with the choices it closes, and the one after
  // it is back at 2.
  out << std::string(static_cast<size_t>(2 * (depth + 1)), ' ') << "choice " << c;
  switch (response) {
    case qex::kEntryCascade: out << " cascade " << string_of(bar.choice_label(c)); break;
    case qex::kEntrySeparator: out << " separator"; break;
    case qex::kEntryBlockEnd: out << " end"; break;
    default: out << " item " << string_of(bar.choice_label(c)); break;
  }
  out << ref_of(bar.choice_ref(c)) << " width " << bar.choice_width(c);
  // A response of 0 still gets its arrow and prints as (none); negative ones print no response
  // text.
  if (response >= 0) out << " -> " << string_of(response);
  if (bar.choice_enabled(c) != 1) out << " disabled";
  out << "\n";
  // A cascade's choices stand one step in, down to the end of its list.
  if (response == qex::kEntryCascade) ++depth;
  if (response == qex::kEntryBlockEnd) --depth;
}

// The headers of a menu bar, each with its choices.
void print_bar(std::ostream& out, const qex::MenuBar& bar) {
  out << "headers " << bar.headers() << ", choices " << bar.choices() << "\n";
  for (int32_t h = 1; h <= bar.headers(); ++h) {
    out << "header " << h;
    // An end marker has no label text to look up, so the rest of the line and the choices are
    // passed over.
    if (bar.header_label(h) == qex::kEntryEndMarker) {
      out << " end marker\n";
      continue;
    }
    out << " " << string_of(bar.header_label(h)) << ref_of(bar.header_ref(h)) << " width " << bar.header_width(h);
    // The response is shown only where it differs from the label; a header without an arrow
    // responds with its own label.
    if (bar.header_response(h) != bar.header_label(h)) out << " -> " << string_of(bar.header_response(h));
    if (bar.header_enabled(h) != 1) out << " disabled";
    out << "\n";
    // Choices are numbered through the whole bar, not per header: a first of 4 and a count of 3
    // print as choices 4 to 6.
    const int32_t count = bar.header_choices(h), first = bar.header_first(h);
    if (count == 0) {
      out << "  no choices\n";
      continue;
    }
    out << "  choices " << first << " to " << first + count - 1 << ", widest " << bar.header_widest(h) << "\n";
    // Starts again at 0 for each header, so the nesting of one list does not shift the next.
    int32_t depth = 0;
    for (int32_t c = first; c < first + count; ++c) print_choice(out, bar, c, depth);
  }
}

void print_pulldown(std::ostream& out, int32_t) {
  // The type comes from the word the reader stored, not from the kind passed in. The word numbers
  // count from 1 and the area from 0, hence the - 1.
  const int32_t type = qex::menu_stores().kind[qex::kStorePulldown].store.area[qex::kPulldownTypeWord - 1];
  const bool blocks = type == qex::kMenuPulldownBlock || type == qex::kMenuSidebarBlock;
  out << (type == qex::kMenuSidebar || type == qex::kMenuSidebarBlock ? "sidebar" : "pulldown") << " menu (type "
      << type << (blocks ? ", block layout)" : ", indented layout)") << "\n";
  print_bar(out, qex::pulldown_bar());
}

// ---- tablet and digitizer menus ----------------------------------------------------------------

// Read in the tablet mode, which needs no device: the cells are the same in either mode.
void read_tablet(const std::string& file, int32_t, int32_t handle, int32_t& status) {
  const int32_t mode = qex::kModeTablet;
  qex::MENURD(Fstr(file), mode, handle, status);
}

void print_tablet(std::ostream& out, int32_t kind) {
  const qex::TabletCommon& m = qex::mencmn();
  out << (kind == qex::kMenuTablet ? "tablet" : "digitizer") << " menu\n";
  out << "grid " << m.columns << " columns, " << m.rows << " rows\n";
  for (int32_t row = 1; row <= m.rows; ++row) {
    for (int32_t column = 1; column <= m.columns; ++column) {
      // Cells lie row by row, with rows and columns counted from 1: in a grid of 10 columns,
      // column 3 of row 2 is cell 10 + 3 - 1 = 12.
      const size_t cell = static_cast<size_t>((row - 1) * m.columns + column - 1);
      // A cell is left out only when it has neither code nor text; one with a code alone prints
      // with empty quotes.
      if (m.code[cell] == 0 && m.text[cell].trim().empty()) continue;
      out << "cell " << column << " " << row << " code " << m.code[cell] << " " << quoted(m.text[cell].trim()) << "\n";
    }
  }
}


// ---- form menus --------------------------------------------------------------------------------

std::string form_file;

void read_form(const std::string& file, int32_t, int32_t handle, int32_t& status) {
  // Kept because FMREAD gets only the handle, while print_form opens the same file again by name
  // for each display class.
  form_file = file;
  qex::FMREAD(handle, status);
}

std::string kind_name(int32_t kind) {
  switch (kind) {
    case qex::kFieldInput: return "INPUT";
    case qex::kFieldDisplay: return "DISPLAY";
    case qex::kFieldText: return "TEXT";
    case qex::kFieldButton: return "BUTTON";
    case qex::kFieldSetButton: return "SETBUTTON";
    case qex::kFieldSlider: return "SLIDER";
    case qex::kFieldChoice: return "CHOICE";
    case qex::kFieldCheckbox: return "CHECKBOX";
    default: return std::to_string(kind);
  }
}

// Prints whatever the shared form area holds at the time, so print_form can use it both for the
// form as read and for each layout. Most parts are printed only when set, which makes a missing
// word in the dump mean an unset or default value.
void print_fields(std::ostream& out) {
  const qex::FormCommon& f = qex::form();
  out << "fields " << f.nfield << ", nlines " << f.nlines << ", ncols " << f.ncols << ", choices " << f.nchoice;
  if (f.start > 0) out << ", start " << f.field[static_cast<size_t>(f.start)].name;
  out << "\n";
  // Fields count from 1, and the loop leaves element 0 of the array out.
  for (int32_t i = 1; i <= f.nfield; ++i) {
    const qex::FormField& r = f.field[static_cast<size_t>(i)];
    out << "field " << i << " " << kind_name(r.kind);
    if (!r.name.empty()) out << " " << r.name;
    out << " line " << r.line << " column " << r.column << " width " << r.width;
    if (!r.var.empty()) out << " var " << r.var;
    // Flags are looked up only when the word is above 0, here and in the range and step tests
    // below.
    if (r.flags > 0) {
      out << " flags";
      for (int32_t b = 1; b <= 19; ++b)
        if (qex::FLDQFL(b, r.flags)) out << " " << b;
    }
    // The meaning of type depends on the kind: icon or symbol for a display field, nothing printed
    // for a text field, a value type for the others. The range belongs to that last group, while a
    // step is printed for any kind that has the flag.
    if (r.kind == qex::kFieldDisplay) {
      if (r.type != 0) out << (r.type == 1 ? " shows icon" : " shows symbol");
    } else if (r.kind != qex::kFieldText) {
      const std::string type = qex::value_type_name(r.type);
      if (!type.empty()) out << " type " << type;
      if (r.flags > 0 && qex::FLDQFL(qex::kFlagRange, r.flags)) out << " range " << r.low << " " << r.high;
    }
    if (r.flags > 0 && qex::FLDQFL(qex::kFlagStep, r.flags)) out << " step " << r.step;
    if (r.size != qex::kFormSizeDefault) out << " size " << r.size;
    if (r.rows > 1) out << " rows " << r.rows;
    if (!r.var2.empty()) out << " var2 " << r.var2;
    if (!r.next.empty()) out << " next " << r.next;
    if (r.value > 0) out << " text " << string_of(r.value);
    if (r.initial > 0) out << " value " << string_of(r.initial);
    if (r.source > 0) out << " source " << string_of(r.source);
    // The pairs fix the order of these words in the line, so dumps of two files can be compared
    // line by line.
    for (const auto& [name, h] : {std::pair<const char*, int32_t>{"query", r.query}, {"help", r.help},
                                  {"return", r.ret}, {"error", r.error}, {"icon", r.icon}})
      if (h > 0) out << " " << name << " " << string_of(h);
    out << "\n";
    // Only choice fields enter the loop. Their choices are a run in the form's shared array: with
    // first_choice 5, the third one is element 7 and prints as choice 3.
    for (int32_t c = 0; r.kind == qex::kFieldChoice && c < r.choices; ++c) {
      const qex::FormChoice& ch = f.choice[static_cast<size_t>(r.first_choice + c)];
      out << "  choice " << c + 1 << " " << string_of(ch.label) << " -> " << string_of(ch.value) << "\n";
    }
  }
}

void print_form(std::ostream& out, int32_t) {
  out << "form menu\n";
  const qex::FormCommon& f = qex::form();
  if (!f.msgvar.empty()) out << "message variable " << f.msgvar << "\n";
  if (f.init > 0) out << "init " << string_of(f.init) << "\n";
  print_fields(out);
  const qex::MenuBar bar = qex::form_bar();
  if (bar.headers() > 0) {
    out << "menu bar: ";
    print_bar(out, bar);
  }
  // Each display class lays out the form as read; what is printed has been through the form
  // store, as the menus show it.
  for (int32_t dclass : {1, 2}) {
    // Handle and status start afresh for each class, so a failure in class 1 is reported and class
    // 2 is still tried.
    int32_t handle = 0, st = 0;
    // The file is read again for each class, so that the second layout starts from the form as
    // read and not from the first layout. Each step runs only while the status is 0, and the first
    // failure is the one printed.
    qex::MNOPEN(Fstr(form_file), handle, st);
    const int32_t kind = qex::kMenuForm;
    if (st == 0) qex::MNVLID(handle, Fstr(form_file), kind, st);
    if (st == 0) qex::FMREAD(handle, st);
    if (st == 0) qex::FMCOMP(dclass, st);
    out << "laid out for class " << dclass;
    if (st != 0) {
      out << ": status " << st << "\n";
      continue;
    }
    out << "\n";
    int32_t id = 0;
    qex::FMSTOR(Fstr(form_file), Fstr("menudump"), id);
    // Stands between storing and loading, so that the fields printed below come from the stored
    // form and not from what FMCOMP left behind.
    qex::FLDCLR(1, 1, qex::kFormFields + 1);
    qex::FMLOAD(id);
    print_fields(out);
    if (bar.headers() > 0) out << "menu bar: headers " << bar.headers() << ", choices " << bar.choices() << "\n";
    // The form is loaded by its full id but freed by the last six digits: 3000012 gives 12.
    // Freeing it here means that the stored forms do not pile up over the classes.
    qex::FMFREE(id % 1000000);
  }
}

// Kinds may share functions: the tablet printer tells its two kinds apart by the kind passed in,
// the pulldown printer by the stored type. A kind should stand here once, since the search stops
// at the first match.
const KindDump kKinds[] = {
    {qex::kMenuPulldown, read_pulldown, print_pulldown},
    {qex::kMenuSidebar, read_pulldown, print_pulldown},
    {qex::kMenuMatrix, read_matrix, print_matrix},
    {qex::kMenuKey, read_key, print_key},
    {qex::kMenuTablet, read_tablet, print_tablet},
    {qex::kMenuDigitizer, read_tablet, print_tablet},
    {qex::kMenuPulldownBlock, read_pulldown, print_pulldown},
    {qex::kMenuForm, read_form, print_form},
};

}  // namespace

// The entry belongs to the static table and must not be freed. For a null result, dump closes the
// menu file itself, as no reader runs to do it.
const KindDump* find_kind(int32_t kind) {
  for (const KindDump& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace menudump
