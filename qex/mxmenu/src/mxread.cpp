// The matrix menu file reader: the layout and side line, the title line and the item lines.
#include <algorithm>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// Reads a matrix menu from an opened file straight into the matrix store's working area: the
// layout and side, then the title, then item lines until the file ends. Title and labels go to the
// text block of mxcmn, while responses become string pool handles kept in the area's words, which
// are numbered from 1. An error among the item lines also gives those handles back. MXREAD wraps
// mx_read and closes the file.
int32_t& word(int32_t n) { return menu_stores().kind[kStoreMatrix].store.area[static_cast<size_t>(n - 1)]; }

void fail(const char* tmpl) { NONFTL(Fstr(tmpl), -1); }

// The number goes to the message system before the message that shows it as %1%.
void fail_at(const char* tmpl, int32_t line) {
  MESINT(line);
  fail(tmpl);
}

bool integer(const std::string& text, int32_t& value) {
  int32_t st = 0;
  DECINT(Fstr(text), static_cast<int32_t>(text.size()), value, st);
  return st == 0;
}

// Gives back the responses of the items read so far; the working area then holds no menu.
void drop_items() {
  // Every slot is visited, whatever the count word says, and zeroed after its release, so a second
  // call finds nothing to give back.
  for (int32_t i = 1; i <= kMatrixItems; ++i) {
    int32_t& h = word(kMxHandleWord + i - 1);
    if (h > 0) strrel(h);
    h = 0;
  }
  word(kMxCountWord) = 0;
}

// Line 2: the layout and the terminal side; status 0, -2 or -3 after the message.
int32_t read_layout(const int32_t& handle, int32_t& counter) {
  Ftext<kMenuWideWidth> line;
  int32_t error = 0, end = 0;
  MNREAD(handle, counter, error, end, line);
  if (error != 0 || end != 0) {
    fail("Error reading header record (record 1)");
    return -3;
  }
  std::vector<std::string> w;
  // A line without exactly two words, such as a lone "1", gives -2; a layout or side of 2 gives
  // -3.
  if (menu_words(line, 2, w) != 0 || w.size() != 2) {
    fail_at("Error reading menu file at line %1%", counter);
    return -2;
  }
  int32_t layout = 0, side = 0;
  if (!integer(w[0], layout) || !integer(w[1], side)) {
    fail("Error reading header record (record 1)");
    return -3;
  }
  if (layout != 0 && layout != 1) {
    fail("Invalid layout value (record 2), must be/&   0 (single column) or/&   1 (multicolumn)");
    return -3;
  }
  if (side < -1 || side > 1) {
    fail("Invalid terminal side value, must be/&  -1 (left),/&   0 (centered), or/&   1 (right)");
    return -3;
  }
  // Both words are stored only after both values pass, so a bad side leaves the layout word
  // untouched too.
  word(kMxLayoutWord) = layout;
  word(kMxSideWord) = side;
  return 0;
}

}  // namespace

void mx_read(const int32_t&, const int32_t& handle, int32_t& status) {
  kind_clear(kStoreMatrix);
  menu_stores().kind[kStoreMatrix].store.current = 0;  // the area holds no stored record now
  mxcmn().texts.f().clear();
  int32_t counter = 1;
  status = read_layout(handle, counter);
  if (status != 0) return;

  int32_t error = 0, end = 0;
  // This is a view into the text block: reading the line fills the title in place, which is why a
  // failed read clears it.
  Fstr title = mx_title();
  MNREAD(handle, counter, error, end, title);
  if (error != 0 || end != 0) {
    title.clear();
    fail("Unable to read menu title (record 3)");
    status = -3;
    return;
  }
  word(kMxTitleLengthWord) = std::min(title.lenchr(), kMatrixTitleLengthMax);

  int32_t items = 0, widest = 0;
  Ftext<kMenuWideWidth> line;
  std::vector<std::string> w;
  for (;;) {
    MNREAD(handle, counter, error, end, line);
    if (error != 0) {
      fail_at("Error reading menu file at line %1%", counter);
      drop_items();
      status = -2;
      return;
    }
    // The end of the file is the normal finish; with no item lines the menu has count 0 and status
    // 0.
    if (end != 0) break;
    if (menu_words(line, 2, w) == -1 && w.size() < 2) {
      fail_at("Invalid menu line at line %1%", counter);
      drop_items();
      status = -3;
      return;
    }
    if (w.empty()) continue;
    // Tested after blank lines are skipped, so blank lines behind a full menu do no harm, and
    // before the count grows, so no slot beyond the last is written.
    if (items == kMatrixItems) {
      MESINT(kMatrixItems);
      fail("Too many menu items, must be <= %1%");
      drop_items();
      status = -3;
      return;
    }
    ++items;
    // The label's text keeps 32 characters; an item of one word answers with its whole label.
    const std::string label = menu_label(w[0]);
    mx_item(items).set(label);
    // A label of 40 characters counts as 32 here, yet a response taken from it keeps all 40.
    widest = std::max(widest, std::min(static_cast<int32_t>(label.size()), kItemWidth));
    const std::string& response = w.size() > 1 ? w[1] : label;
    word(kMxHandleWord + items - 1) = strmak(Fstr(response), static_cast<int32_t>(response.size()));
    word(kMxCountWord) = items;
  }
  word(kMxCountWord) = items;
  word(kMxWidestWord) = widest;
  status = 0;
}

void MXREAD(const int32_t& handle, int32_t& status) {
  // mx_read leaves the file open on each of its returns, so the close here serves success and
  // failure alike.
  mx_read(kMenuMatrix, handle, status);
  MNCLOS(handle);
}

}  // namespace qex
