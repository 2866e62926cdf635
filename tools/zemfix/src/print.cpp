// zemfix: datasets written as a description, in one fixed layout.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "internal.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Turns a list of datasets into text that depends only on their contents. print writes them in
// order into one string stream, which the writers for tables, coverages, grids and workspace parts
// all append to. A coverage writes its own tables through print_table, indented one step, so a
// table looks the same alone or nested. Rows of cells are first gathered as strings and then laid
// out by aligned, because column widths are known only once the last row is seen.
std::string quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    // Quotes and backslashes get a backslash before them, so a"b becomes "a\"b" and the closing
    // quote stays unambiguous. Other characters, line breaks included, pass unchanged.
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Rows of cells as lines with aligned columns: numbers to the right, texts to the left.
void aligned(std::ostringstream& o, const std::string& indent, const std::vector<std::vector<std::string>>& rows,
             const std::vector<bool>& left) {
  // Widths are taken over all rows before a line is written, so the padding subtraction below
  // cannot go under zero. Rows may differ in length. Widths count bytes, not characters, so
  // multibyte text can look out of line.
  std::vector<size_t> w;
  for (auto& r : rows)
    for (size_t i = 0; i < r.size(); ++i) {
      if (w.size() <= i) w.push_back(0);
      w[i] = std::max(w[i], r[i].size());
    }
  for (auto& r : rows) {
    std::string line = indent;
    for (size_t i = 0; i < r.size(); ++i) {
      std::string pad(w[i] - r[i].size(), ' ');
      // Columns past the end of left go to the right, so an empty vector aligns every column as
      // numbers.
      bool l = i < left.size() && left[i];
      std::string cell = l ? r[i] + pad : pad + r[i];
      line += (i ? "  " : "") + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Trailing blanks are already cut here, which covers both the padding of a last left column
    // and blanks ending an unquoted last cell.
    o << line << "\n";
  }
}

void print_table(std::ostringstream& o, const Table& t, const std::string& indent) {
  o << indent << "table " << t.name << "\n";
  static const char kTypes[] = "?DCINBF";
  std::vector<std::vector<std::string>> items;
  for (auto& it : t.items) {
    // def[0] picks the type letter and is printed after def[1] and def[2]: a def starting 2, 16,
    // 16, 0 gives "16 16 C 0". A type outside 1 to 6 prints as "?".
    std::vector<std::string> r = {"item", it.name, std::to_string(it.def[1]), std::to_string(it.def[2]),
                                  std::string(1, kTypes[it.def[0] >= 1 && it.def[0] <= 6 ? it.def[0] : 0]),
                                  std::to_string(it.def[3])};
    static const int32_t kDefault[7] = {4, 0, -1, -1, -1, -1, 0};
    // The seven values from def[4] on are written all together or not at all: one that differs
    // from its default brings out all seven, so their positions stay readable.
    if (!std::equal(it.def.begin() + 4, it.def.end(), kDefault)) {
      r.push_back("extra");
      for (int k = 4; k < 11; ++k) r.push_back(std::to_string(it.def[k]));
    }
    items.push_back(std::move(r));
  }
  aligned(o, indent + "  ", items, {true, true, false, false, true, false});
  if (!t.files.empty()) {
    o << indent << "  files";
    for (auto& f : t.files) o << " " << f;
    o << "\n";
  }
  // The long mark appears only with a positive part count; without one, long_parts leaves no trace
  // in the text.
  if (t.parts > 0) o << indent << "  parts " << t.parts << (t.long_parts ? " long" : "") << "\n";
  if (!t.external.empty()) o << indent << "  external " << quote(t.external) << "\n";
  o << indent << "  rows\n";
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> left;
  // One flag per item, in item order, because cell i of a row belongs to item i.
  for (auto& it : t.items) left.push_back(it.def[0] == 2);
  for (auto& r : t.rows) {
    std::vector<std::string> cells;
    // Cells beyond the last item are dropped, since no item gives their type.
    for (size_t i = 0; i < r.size() && i < t.items.size(); ++i) {
      int32_t type = t.items[i].def[0];
      // Type 2 is quoted, so an empty text shows as "" and its blanks survive the trimming in
      // aligned. An empty cell of type 1, 3 or 4 becomes "-", which keeps the columns after it
      // countable.
      if (type == 2)
        cells.push_back(quote(r[i]));
      else if ((type == 1 || type == 3 || type == 4) && r[i].empty())
        cells.push_back("-");
      else
        cells.push_back(r[i]);
    }
    rows.push_back(std::move(cells));
  }
  aligned(o, indent + "    ", rows, left);
  o << indent << "end\n";
}

void print_coverage(std::ostringstream& o, const Coverage& c) {
  // Coordinates follow the coverage's precision; tolerances further down use num whatever the
  // precision.
  auto n = [&](double v) { return c.precision == 2 ? num(v) : num_single(v); };
  o << "coverage " << c.name << (c.precision == 2 ? " double" : " single") << "\n";
  for (auto& a : c.arcs) {
    o << "  arc " << a.number << " id " << a.id << " from " << a.from << " to " << a.to << " left " << a.left
      << " right " << a.right;
    if (a.reserved) o << " reserved " << a.reserved;
    o << "\n";
    // xy holds x and y in turn; a last value without a partner is not written.
    for (size_t i = 0; i + 1 < a.xy.size(); i += 2) o << "    " << n(a.xy[i]) << " " << n(a.xy[i + 1]) << "\n";
  }
  for (auto& p : c.polygons) {
    o << "  polygon\n";
    for (auto& r : p.rings) {
      o << "    " << (r.hole ? "hole" : "ring") << "\n";
      for (size_t i = 0; i + 1 < r.xy.size(); i += 2) o << "      " << n(r.xy[i]) << " " << n(r.xy[i + 1]) << "\n";
    }
  }
  for (auto& p : c.pals) {
    o << "  pal " << p.number << " box " << n(p.box[0]) << " " << n(p.box[1]) << " " << n(p.box[2]) << " "
      << n(p.box[3]) << "\n";
    std::vector<std::vector<std::string>> rows;
    for (auto& e : p.entries) rows.push_back({std::to_string(e.arc), std::to_string(e.node), std::to_string(e.poly)});
    aligned(o, "    ", rows, {});
  }
  for (auto& l : c.labels) {
    o << "  label " << l.number << " id " << l.id << " at " << n(l.r[0]) << " " << n(l.r[1]);
    // Negative zero equals 0 in a comparison, so the sign bit is tested too: a pair of 0 and -0.0
    // is still written, and only two plain zeros are left out.
    if (l.r[2] != 0 || l.r[3] != 0 || std::signbit(l.r[2]) || std::signbit(l.r[3]))
      o << " values " << n(l.r[2]) << " " << n(l.r[3]);
    o << "\n";
  }
  for (auto& t : c.tics) o << "  tic " << t.id << " " << n(t.x) << " " << n(t.y) << "\n";
  if (c.bnd) {
    auto& b = *c.bnd;
    o << "  bnd " << n(b[0]) << " " << n(b[1]) << " " << n(b[2]) << " " << n(b[3]) << "\n";
  }
  for (auto& t : c.tolerances) o << "  tolerance " << t.first << " " << num(t.second) << "\n";
  // The nested table closes with its own indented "end", apart from the coverage's "end" at the
  // margin.
  for (auto& t : c.tables) print_table(o, t, "  ");
  o << "end\n";
}

void print_grid(std::ostringstream& o, const Grid& g) {
  o << "grid " << g.name << (g.type == 1 ? " int" : " float") << "\n";
  o << "  origin " << num(g.x0) << " " << num(g.y0) << "\n";
  o << "  cell " << num(g.width);
  // A single number after "cell" means square cells; the height follows only when it differs from
  // the width.
  if (g.height != g.width) o << " " << num(g.height);
  o << "\n  rows\n";
  std::vector<std::vector<std::string>> rows;
  for (auto& r : g.rows) {
    std::vector<std::string> cells;
    // A cell without a value becomes "*", so it cannot be taken for a number. In an int grid the
    // cast drops any fraction, 3.7 becoming 3.
    for (auto& v : r) {
      if (!v)
        cells.push_back("*");
      else if (g.type == 1)
        cells.push_back(std::to_string(static_cast<int64_t>(*v)));
      else
        cells.push_back(num_single(*v));
    }
    rows.push_back(std::move(cells));
  }
  aligned(o, "    ", rows, {});
  o << "end\n";
}

// These entries take one line each and, unlike tables, coverages and grids, have no closing "end".
void print_part(std::ostringstream& o, const WorkspacePart& p) {
  switch (p.what) {
    case WorkspacePart::kConvention:
      o << "workspace " << (p.pre70 ? "pre70" : "new") << "\n";
      break;
    case WorkspacePart::kTin:
      o << "tin " << p.name << (p.tin60 ? " 6.0" : "") << "\n";
      break;
    case WorkspacePart::kMapComp:
      o << "mapcomp " << p.name << "\n";
      break;
    case WorkspacePart::kImage:
      o << "image " << p.name;
      if (p.world) {
        o << " world";
        for (double v : *p.world) o << " " << num(v);
      }
      o << "\n";
      break;
    case WorkspacePart::kErase:
      o << "erase " << p.name << "\n";
      break;
    case WorkspacePart::kStack:
      o << "stack " << p.name;
      for (const auto& l : p.layers) o << " " << l;
      o << "\n";
      break;
  }
}

}  // namespace

std::string print(const Description& d) {
  std::ostringstream o;
  for (size_t i = 0; i < d.size(); ++i) {
    // The blank line goes between datasets only, so the text neither starts nor ends with one, and
    // an empty description gives an empty string.
    if (i) o << "\n";
    if (d[i].kind == Dataset::kCoverage)
      print_coverage(o, d[i].cover);
    else if (d[i].kind == Dataset::kTable)
      print_table(o, d[i].table, "");
    else if (d[i].kind == Dataset::kGrid)
      print_grid(o, d[i].grid);
    else
      print_part(o, d[i].part);
  }
  return o.str();
}

}  // namespace zemfix
