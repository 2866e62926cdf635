// The pulldown menu file reader: the indented layout, and the &BEGIN_MENU layout through its
// scanner.
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/pdmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

void fail(const char* tmpl) { NONFTL(Fstr(tmpl), -1); }

void fail_at(const char* tmpl, int32_t line) {
  MESINT(line);
  fail(tmpl);
}

bool block_layout(int32_t kind) { return kind == kMenuPulldownBlock || kind == kMenuSidebarBlock; }

// The menu of the block layout. Line numbers name the line that failed: the one just read,
// or for an end of the file the line that was not there.
int32_t read_blocks(const int32_t& handle, int32_t& counter) {
  Ftext<kMenuWideWidth> buffer;
  int32_t error = 0, end = 0, length = 0, result = 0;
  const int32_t pulldown = 1;
  mwMenuDefScan(handle, counter, pulldown, error, end, buffer, length, result);
  switch (result) {
    case 0: return 0;
    case -1: fail_at("Error reading menu file at line %1%", end != 0 ? counter + 1 : counter); return -2;
    case -2: fail("No &BEGIN_MENU statement."); return -2;
    case -4: fail("At least one &BEGIN_BLOCK statement required"); return -2;
    case -6: fail_at("Error: No quoted string at line %1%", counter); return -2;
    case -9: fail_at("Error: No reference found at line %1%", counter); return -2;
    default: return -3;
  }
}

// The indented layout: a line whose first word starts in column 1 is a header, any other line
// a choice of the header above it.
int32_t read_indented(const int32_t& handle, int32_t& counter) {
  Ftext<kMenuWideWidth> line;
  std::vector<std::string> w;
  int32_t first = 0;
  for (;;) {
    int32_t error = 0, end = 0, status = 0;
    MNREAD(handle, counter, error, end, line);
    if (error != 0) {
      fail_at("Error reading menu file at line %1%", counter);
      return -2;
    }
    if (end != 0) return 0;
    if (menu_words(line, 2, w) == -1 && w.size() < 2) {
      fail_at("Invalid menu line at line %1%", counter);
      return -3;
    }
    if (w.empty()) continue;
    const std::string none;
    const std::string& response = w.size() > 1 ? w[1] : none;
    if (line.c[0] != ' ' && line.c[0] != '\t') {
      const int32_t header = 0;
      PDRHDR(Fstr(w[0]), Fstr(none), header, first, status);
      if (status != 0) return status;
      MenuBar bar = pulldown_bar();
      if (!response.empty()) bar.header_response(bar.headers()) = strmak(Fstr(response), static_cast<int32_t>(response.size()));
    } else {
      const int32_t item = kEntryItem;
      PDRCHO(Fstr(w[0]), Fstr(none), Fstr(response), item, first, status);
      if (status != 0) return status;
    }
  }
}

}  // namespace

void pd_read(const int32_t& kind, const int32_t& handle, int32_t& status) {
  kind_clear(kStorePulldown);
  menu_stores().kind[kStorePulldown].store.current = 0;  // the area holds no stored record now
  MenuBar bar = pulldown_bar();
  bar_reset(bar);
  int32_t counter = 1;
  status = block_layout(kind) ? read_blocks(handle, counter) : read_indented(handle, counter);
  if (status == 0 && bar.headers() == 0) {
    fail("No valid menu bar headers in menu file");
    status = -3;
  }
  if (status != 0) {
    // What was read is given back; the working area holds no menu.
    bar_release(bar);
    bar_reset(bar);
    return;
  }
  menu_stores().kind[kStorePulldown].store.area[kPulldownTypeWord - 1] = kind;
}

void PDREAD(const int32_t& handle, const int32_t& kind, int32_t& status) {
  pd_read(kind, handle, status);
  MNCLOS(handle);
}

}  // namespace qex
