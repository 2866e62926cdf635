// The tablet and digitizer menu reader: the grid's size and the cell records.
#include <memory>
#include <string>
#include <vector>

#include "dgsys/dgsys.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/tok.h"
#include "qex/mnfile.h"
#include "qex/tablet.h"

namespace qex {

namespace {

constexpr int32_t kNumberWidth = 10;  // numbers are read from their first 10 characters

void fail(const char* tmpl) { NONFTL(Fstr(tmpl), -1); }

void fail_at(const char* tmpl, int32_t record) {
  MESINT(record);
  fail(tmpl);
}

bool integer(const std::string& field, int32_t& value) {
  const std::string head = field.substr(0, kNumberWidth);
  int32_t st = 0;
  DECINT(Fstr(head), static_cast<int32_t>(head.size()), value, st);
  return st == 0;
}

// A number of the record that must lie in lo..hi.
bool within(const std::string& field, int32_t lo, int32_t hi, int32_t& value) {
  return integer(field, value) && value >= lo && value <= hi;
}

// The grid's size from line 2; status 0 or the failure's after its message.
int32_t read_size(const int32_t& handle, int32_t& counter, TabletCommon& m) {
  Ftext<kTabletLineWidth> line;
  int32_t error = 0, end = 0;
  MNREAD(handle, counter, error, end, line);
  if (error != 0 || end != 0) {
    fail("Cannot read menu header");
    return -3;
  }
  std::vector<std::string> w;
  if (menu_words(line, 2, w) != 0) {
    fail_at("Not enough fields, record %1%", counter);
    return -6;
  }
  int32_t columns = 0, rows = 0;
  // A grid holds at least one cell: a size below 1 is no size.
  if (w.size() != 2 || !integer(w[0], columns) || !integer(w[1], rows) || columns < 1 || rows < 1) {
    fail("Cannot read menu header");
    return -3;
  }
  if (static_cast<int64_t>(columns) * rows > kTabletCells) {
    fail("Menu size too large (over 1600 cells)");
    return -2;
  }
  m.columns = columns;
  m.rows = rows;
  return 0;
}

// One cell record: column row [end-column end-row] [code] text. Status 0 or the failure's.
int32_t read_record(const std::vector<std::string>& w, int32_t record, TabletCommon& m) {
  const size_t fields = w.size();
  if (fields < 3) return 0;
  int32_t column = 0, row = 0;
  if (!within(w[0], 1, m.columns, column)) {
    fail_at("Invalid column, record %1%", record);
    return -7;
  }
  if (!within(w[1], 1, m.rows, row)) {
    fail_at("Invalid row, record %1%", record);
    return -8;
  }
  int32_t last_column = column, last_row = row, code = 3;
  if (fields >= 5) {
    if (!within(w[2], column, m.columns, last_column)) {
      fail_at("Invalid end column, record %1%", record);
      return -10;
    }
    if (!within(w[3], row, m.rows, last_row)) {
      fail_at("Invalid end row, record %1%", record);
      return -11;
    }
  }
  if (fields == 4 || fields == 6) {
    if (!within(w[fields - 2], 0, kCodeMax, code)) {
      fail_at("Invalid code, record %1%", record);
      return -9;
    }
  }
  Ftext<kTabletLineWidth> text(w[fields - 1]);
  CHRUNQ(text);
  for (int32_t r = row; r <= last_row; ++r) {
    for (int32_t c = column; c <= last_column; ++c) {
      const size_t cell = static_cast<size_t>((r - 1) * m.columns + c - 1);
      m.code[cell] = code;
      m.text[cell].f().set(text.trim());
    }
  }
  return 0;
}

void read_cells(Fstr file, int32_t mode, int32_t handle, bool close_given, int32_t& status) {
  // A digitizer menu needs the digitizer's type.
  if (mode == kModeDigitizer && VALDG(1) == 0) {
    fail("Digitizer type has not been specified");
    if (handle != 0 && close_given) MNCLOS(handle);
    status = -99;
    return;
  }
  int32_t h = handle;
  if (h == 0) {
    MNOPEN(file, h, status);
    if (status != 0) {
      status = -1;
      return;
    }
    const int32_t kind = 7 - mode;
    MNVLID(h, file, kind, status);
    if (status != 0) return;  // the check has closed the file
  }
  const bool ours = handle == 0 || close_given;
  // The menu is read aside: it replaces the menu in the common only when it is read whole, so
  // a file that fails leaves the menu read before as it was.
  auto next = std::make_unique<TabletCommon>();
  TabletCommon& m = *next;
  m.mode = mode;
  int32_t counter = 1;
  status = read_size(h, counter, m);
  Ftext<kTabletLineWidth> line;
  std::vector<std::string> w;
  while (status == 0) {
    int32_t error = 0, end = 0;
    MNREAD(h, counter, error, end, line);
    if (error != 0) {
      fail_at("Error while reading record %1% from menu file", counter);
      status = -4;
      break;
    }
    if (end != 0) break;
    if (menu_words(line, 6, w) != 0) {
      fail_at("Not enough fields, record %1%", counter);
      status = -6;
      break;
    }
    status = read_record(w, counter, m);
  }
  if (ours) MNCLOS(h);
  if (status == 0) mencmn() = m;
}

}  // namespace

TabletCommon& mencmn() {
  static TabletCommon block;
  return block;
}

void MENURD(Fstr file, const int32_t& mode, const int32_t& handle, int32_t& status) {
  read_cells(file, mode, handle, true, status);
}

void menu_read(Fstr file, const int32_t& mode, const int32_t& handle, int32_t& status) {
  read_cells(file, mode, handle, false, status);
}

}  // namespace qex
