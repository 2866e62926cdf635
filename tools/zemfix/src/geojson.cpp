// zemfix: coverages from GeoJSON features and back.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "internal.h"
#include "json.h"
#include "mobase/wsnames.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Keeps a reference to the file name, so it must not outlive that string. Since fail() does not
// return, code after a failed check can use the checked pointers.
struct Source {
  const std::string& file;
  [[noreturn]] void fail(const Json& at, const std::string& msg) const { throw Error(where(file, at.line) + msg); }
};

// Appends x and y to the list; a third number is accepted but not kept.
void position(const Source& src, const Json& p, std::vector<double>& xy) {
  if (p.type != Json::kArray || p.items.size() < 2 || p.items[0].type != Json::kNumber ||
      p.items[1].type != Json::kNumber)
    src.fail(p, "a position is an array of two or three numbers");
  xy.push_back(p.items[0].number);
  xy.push_back(p.items[1].number);
}

std::vector<double> positions(const Source& src, const Json& a, size_t least) {
  if (a.type != Json::kArray) src.fail(a, "expected an array of positions");
  std::vector<double> xy;
  for (auto& p : a.items) position(src, p, xy);
  // Checked after the positions are read, so a malformed position is reported at its own line
  // first. The minimum counts positions, not numbers.
  if (a.items.size() < least) src.fail(a, "expected at least " + std::to_string(least) + " positions");
  return xy;
}

Polygon polygon(const Source& src, const Json& rings) {
  if (rings.type != Json::kArray || rings.items.empty()) src.fail(rings, "a polygon is an array of rings");
  Polygon p;
  p.line = rings.line;
  for (size_t i = 0; i < rings.items.size(); ++i) {
    Ring r;
    r.line = rings.items[i].line;
    // The first ring is the outer one and the rest are holes. Four positions are the least because
    // a triangle repeats its first point at the end.
    r.hole = i > 0;
    r.xy = positions(src, rings.items[i], 4);
    p.rings.push_back(std::move(r));
  }
  return p;
}

// The coverage kind of a geometry type, "" when it has none.
std::string kind_of(const std::string& type) {
  // Multi types share the kind of their single form because from_geojson() splits them into parts.
  // Other types, such as GeometryCollection, give "" and are refused there.
  if (type == "Point" || type == "MultiPoint") return "point";
  if (type == "LineString" || type == "MultiLineString") return "line";
  if (type == "Polygon" || type == "MultiPolygon") return "polygon";
  return "";
}

// One property over all features. The flags only ever turn on, and text outranks real, which
// outranks integer. Width starts at 1 so that a column of nulls still has a valid size.
struct Column {
  std::string key, name;
  bool text = false, real = false;
  size_t width = 1;
};

}  // namespace

// Works in two stages: the features are read into geometry and pointers to their property values
// while the column types widen, then the cells are written once the types are final. The pointers
// lead into the parsed tree, so root must live until the table is filled.
Coverage from_geojson(const std::string& text, const std::string& file, const std::string& cover,
                      const std::string& kind_in) {
  Source src{file};
  Json root = parse_json(text, file);
  std::vector<const Json*> features;
  const Json* type = root.type == Json::kObject ? root.member("type") : nullptr;
  if (!type || type->type != Json::kString) src.fail(root, "expected a GeoJSON object with a \"type\"");
  if (type->text == "FeatureCollection") {
    const Json* fs = root.member("features");
    if (!fs || fs->type != Json::kArray) src.fail(root, "a FeatureCollection needs a \"features\" array");
    for (auto& f : fs->items) features.push_back(&f);
  } else if (type->text == "Feature") {
    features.push_back(&root);
  } else {
    src.fail(root, "expected a FeatureCollection or a Feature, not " + type->text);
  }

  std::string kind = kind_in;
  if (!kind.empty() && kind != "point" && kind != "line" && kind != "polygon")
    throw Error("the kind is point, line or polygon, not " + kind);
  Coverage c;
  const std::string why = wsn_name_problem(cover);
  if (!why.empty()) throw Error(why);
  c.name = lower(cover);
  if (c.name.size() > 28) throw Error("bad coverage name \"" + cover + "\" (at most 28 characters)");
  c.precision = 2;
  c.source = file;

  // Properties: one item each, typed over all features.
  std::vector<Column> cols;
  std::map<std::string, size_t> by_key;
  std::vector<std::vector<const Json*>> values;  // per feature part, by column
  std::vector<int> lines;

  for (size_t f = 0; f < features.size(); ++f) {
    const Json& feat = *features[f];
    const std::string which = "feature " + std::to_string(f + 1);
    const Json* ft = feat.type == Json::kObject ? feat.member("type") : nullptr;
    if (!ft || ft->type != Json::kString || ft->text != "Feature") src.fail(feat, which + " is not a Feature");
    const Json* geom = feat.member("geometry");
    if (!geom || geom->type != Json::kObject) src.fail(feat, which + " has no geometry");
    const Json* gt = geom->member("type");
    const Json* coords = geom->member("coordinates");
    if (!gt || gt->type != Json::kString || !coords) src.fail(*geom, which + ": a geometry needs a type and coordinates");
    std::string k = kind_of(gt->text);
    if (k.empty()) src.fail(*geom, which + ": geometry type " + gt->text + " is not a point, line or polygon");
    // Without a requested kind the first feature decides, and a later feature of another kind is
    // refused.
    if (kind.empty()) kind = k;
    if (k != kind) src.fail(*geom, which + " is a " + gt->text + " in a " + kind + " coverage");

    // Sized for the columns known so far. Later features may add columns, so earlier rows can stay
    // shorter than the final table.
    std::vector<const Json*> row(cols.size(), nullptr);
    const Json* props = feat.member("properties");
    if (props && props->type == Json::kObject) {
      for (auto& [key, v] : props->members) {
        if (v.type == Json::kArray || v.type == Json::kObject)
          src.fail(v, which + ": property \"" + key + "\" is not a number, text, true/false or null");
        auto it = by_key.find(key);
        size_t col;
        // Keys are matched exactly but item names are upper case, so "Name" and "name" are two
        // keys for one item and are refused below.
        if (it == by_key.end()) {
          Column cl;
          cl.key = key;
          cl.name = upper(key);
          if (cl.name.empty() || cl.name.size() > 16 ||
              !std::all_of(cl.name.begin(), cl.name.end(), [](char ch) { return ch > 32 && ch < 127; }))
            src.fail(v, which + ": property \"" + key + "\" cannot be an item name (1 to 16 characters, no blanks)");
          for (auto& o : cols)
            if (o.name == cl.name) src.fail(v, which + ": properties \"" + o.key + "\" and \"" + key + "\" are one item");
          // The new index is the old column count; row grows together with cols, so row[col] is
          // valid in both branches.
          col = cols.size();
          by_key[key] = col;
          cols.push_back(cl);
          row.push_back(nullptr);
        } else {
          col = it->second;
        }
        row[col] = &v;
        // Taken only after the possible push_back, which may move the columns and would leave an
        // earlier reference dangling.
        Column& cl = cols[col];
        if (v.type == Json::kString) {
          for (char ch : v.text)
            if (static_cast<unsigned char>(ch) < 0x20)
              src.fail(v, which + ": property \"" + key + "\" holds a control character");
          cl.text = true;
          cl.width = std::max(cl.width, v.text.size());
        } else if (v.type == Json::kNumber) {
          // A number's written length counts too, because a string in another feature can still
          // turn the column into text, and cell() then stores the number as written.
          cl.width = std::max(cl.width, v.text.size());
          // A fraction or a size beyond 2147483647 does not fit the 4-byte integer item: 2.5 and
          // 3000000000 both make the column real.
          if (v.number != std::trunc(v.number) || std::fabs(v.number) > 2147483647.0) cl.real = true;
        } else if (v.type == Json::kBool) {
          // Room for "false", the longer of the two words stored if the column becomes text.
          cl.width = std::max<size_t>(cl.width, 5);
        }
        if (cl.width > 320) src.fail(v, which + ": property \"" + key + "\" is longer than 320 characters");
      }
    } else if (props && props->type != Json::kNull) {
      src.fail(*props, which + ": properties must be an object or null");
    }

    // The feature's parts: each becomes one label, arc or polygon with the same attributes.
    const std::string& g = gt->text;
    // Called once after each part is stored, which keeps values in step with the labels, arcs or
    // polygons. A MultiPoint of three positions adds three labels and three equal rows.
    auto add = [&]() {
      values.push_back(row);
      lines.push_back(feat.line);
    };
    if (g == "Point") {
      std::vector<double> xy;
      position(src, *coords, xy);
      Label l;
      // The size before the push, plus one, so numbers run from 1 and match the table's records.
      l.number = l.id = static_cast<int32_t>(c.labels.size()) + 1;
      l.r[0] = xy[0];
      l.r[1] = xy[1];
      c.labels.push_back(l);
      add();
    } else if (g == "MultiPoint") {
      std::vector<double> xy = positions(src, *coords, 1);
      for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        Label l;
        l.number = l.id = static_cast<int32_t>(c.labels.size()) + 1;
        l.r[0] = xy[i];
        l.r[1] = xy[i + 1];
        c.labels.push_back(l);
        add();
      }
    } else if (g == "LineString" || g == "MultiLineString") {
      // A single line is handled as a list of one part, so both types share the loop. An empty
      // MultiLineString adds neither arcs nor rows.
      std::vector<const Json*> parts;
      if (g == "LineString") {
        parts.push_back(coords);
      } else {
        if (coords->type != Json::kArray) src.fail(*coords, which + ": expected an array of lines");
        for (auto& p : coords->items) parts.push_back(&p);
      }
      for (auto* p : parts) {
        Arc a;
        a.number = a.id = static_cast<int32_t>(c.arcs.size()) + 1;
        a.xy = positions(src, *p, 2);
        a.line = p->line;
        c.arcs.push_back(std::move(a));
        add();
      }
    } else {
      std::vector<const Json*> parts;
      if (g == "Polygon") {
        parts.push_back(coords);
      } else {
        if (coords->type != Json::kArray) src.fail(*coords, which + ": expected an array of polygons");
        for (auto& p : coords->items) parts.push_back(&p);
      }
      for (auto* p : parts) {
        // Only the rings are kept here; arcs and PAL are left to build_topology().
        c.polygons.push_back(polygon(src, *p));
        add();
      }
    }
  }
  // Reached with no features and no requested kind. With a kind given, an empty collection yields
  // an empty coverage instead.
  if (kind.empty()) throw Error(file + ": no features");

  Table t;
  t.name = kind == "line" ? "aat" : "pat";
  for (auto& cl : cols) {
    Item it;
    it.name = cl.name;
    // Text is tested first because a column may carry both flags. A text column whose longest
    // value has 12 bytes gets storage and output width 12; a column holding only nulls or booleans
    // becomes an integer.
    if (cl.text)
      it.def = {2, static_cast<int32_t>(cl.width), static_cast<int32_t>(cl.width), 0, 4, 0, -1, -1, -1, -1, 0};
    else if (cl.real)
      it.def = {6, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};
    else
      it.def = {5, 4, 10, 0, 4, 0, -1, -1, -1, -1, 0};
    t.items.push_back(it);
  }
  // Writes a value in the column's final type, not its own: true is "true" in a text column and
  // "1" in a numeric one, and null is "" or "0". The integer cast cannot overflow, since larger
  // numbers have made the column real.
  auto cell = [&](const Column& cl, const Json* v) -> std::string {
    if (!v || v->type == Json::kNull) return cl.text ? "" : "0";
    if (v->type == Json::kBool) return cl.text ? (v->boolean ? "true" : "false") : (v->boolean ? "1" : "0");
    if (v->type == Json::kString) return v->text;
    if (cl.text) return v->text;
    return cl.real ? num(v->number) : std::to_string(static_cast<int64_t>(v->number));
  };
  if (!cols.empty()) {
    // The universe polygon comes first in the PAL, so it needs a record of its own. The first
    // polygon of the file thus gets the second row; without this row the attributes would shift by
    // one polygon.
    if (kind == "polygon") {
      std::vector<std::string> universe;
      for (auto& cl : cols) universe.push_back(cell(cl, nullptr));
      t.rows.push_back(universe);
      t.row_lines.push_back(0);
    }
    for (size_t r = 0; r < values.size(); ++r) {
      std::vector<std::string> row;
      // A row made before a column appeared is short, and the missing value is treated as null.
      for (size_t k = 0; k < cols.size(); ++k) row.push_back(cell(cols[k], k < values[r].size() ? values[r][k] : nullptr));
      t.rows.push_back(std::move(row));
      t.row_lines.push_back(lines[r]);
    }
    c.tables.push_back(std::move(t));
  }
  return c;
}

namespace {

std::string position_text(double x, double y) { return "[" + num(x) + ", " + num(y) + "]"; }

// Signed area by the shoelace sum, positive for anticlockwise rings. The last point is joined to
// the first, so the ring need not repeat it: 0 0, 1 0, 1 1, 0 1 sums to 2 and gives 1.
double area_of(const std::vector<double>& xy) {
  double a = 0;
  const size_t n = xy.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    a += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
  }
  return a / 2;
}

}  // namespace

std::string to_geojson(const Coverage& c, const std::string& kind_in, const std::string& crs) {
  std::string kind = kind_in;
  // One PAL alone is just the universe polygon, so polygons are chosen only from two upwards; then
  // arcs, then points.
  if (kind.empty()) kind = c.pals.size() > 1 ? "polygon" : !c.arcs.empty() ? "line" : "point";
  if (kind != "point" && kind != "line" && kind != "polygon")
    throw Error("the kind is point, line or polygon, not " + kind);
  const Table* table = nullptr;
  for (auto& t : c.tables)
    if (t.name == (kind == "line" ? "aat" : "pat")) table = &t;
  // Records count from 1. A number outside the table, or a missing table, gives empty properties
  // rather than an error.
  auto props = [&](int32_t record) {
    std::string s = "{";
    if (table && record >= 1 && static_cast<size_t>(record) <= table->rows.size()) {
      const auto& row = table->rows[static_cast<size_t>(record) - 1];
      for (size_t i = 0; i < table->items.size(); ++i) {
        const int32_t type = table->items[i].def[0];
        if (i) s += ", ";
        s += json_quote(table->items[i].name) + ": ";
        // Item types 1 and 2 are written as quoted text. Other values are read and printed again
        // by num(), so the stored spelling does not reach the JSON; blank or unreadable ones
        // become null.
        if (type <= 2)
          s += json_quote(row[i]);
        else if (row[i].empty())
          s += "null";
        else {
          double v = 0;
          s += read_real(row[i], v) ? num(v) : "null";
        }
      }
    }
    return s + "}";
  };
  std::ostringstream o;
  o << "{\"type\": \"FeatureCollection\", ";
  if (!crs.empty()) o << "\"crs\": {\"type\": \"name\", \"properties\": {\"name\": " << json_quote(crs) << "}}, ";
  o << "\"features\": [\n";
  bool first = true;
  auto feature = [&](const std::string& geometry, int32_t record) {
    // The separator goes before each feature except the first, so no comma trails the last one.
    o << (first ? "" : ",\n") << "{\"type\": \"Feature\", \"properties\": " << props(record)
      << ", \"geometry\": " << geometry << "}";
    first = false;
  };
  if (kind == "point") {
    for (auto& l : c.labels)
      feature("{\"type\": \"Point\", \"coordinates\": " + position_text(l.r[0], l.r[1]) + "}", l.number);
  } else if (kind == "line") {
    for (auto& a : c.arcs) {
      std::string g = "{\"type\": \"LineString\", \"coordinates\": [";
      for (size_t i = 0; i + 1 < a.xy.size(); i += 2) g += (i ? ", " : "") + position_text(a.xy[i], a.xy[i + 1]);
      feature(g + "]}", a.number);
    }
  } else {
    for (auto& p : c.pals) {
      // Polygon 1 is the universe, the outside of the coverage, and is no feature.
      if (p.number == 1) continue;
      // Rings from the signed arcs, split at entries of arc 0.
      std::vector<std::vector<double>> rings(1);
      for (auto& e : p.entries) {
        if (e.arc == 0) {
          // An empty last ring is reused, so leading or repeated zero entries create no empty
          // rings.
          if (!rings.back().empty()) rings.emplace_back();
          continue;
        }
        size_t a = static_cast<size_t>(std::abs(e.arc));
        // The arc number is used as a position in c.arcs, so the arcs must be stored in number
        // order from 1.
        if (a < 1 || a > c.arcs.size()) throw Error("polygon " + std::to_string(p.number) + " names a missing arc");
        const auto& xy = c.arcs[a - 1].xy;
        const size_t n = xy.size() / 2;
        for (size_t k = 0; k < n; ++k) {
          // A negative arc is walked backwards: with three points the order is 2, 1, 0.
          size_t v = e.arc > 0 ? k : n - 1 - k;
          auto& r = rings.back();
          // Neighbouring arcs share a node, and this keeps that point from appearing twice. It
          // compares exactly, so the shared coordinates must be identical.
          if (r.size() >= 2 && r[r.size() - 2] == xy[2 * v] && r.back() == xy[2 * v + 1]) continue;
          r.push_back(xy[2 * v]);
          r.push_back(xy[2 * v + 1]);
        }
      }
      // The list starts with one empty ring, and a closing zero entry also leaves one; it must go
      // before rings[k] is measured or written.
      if (rings.back().empty()) rings.pop_back();
      // Drops the repeated end point, so that closed and open rings look alike; the output adds it
      // back.
      for (auto& r : rings)
        if (r.size() >= 4 && r[0] == r[r.size() - 2] && r[1] == r.back()) r.resize(r.size() - 2);
      if (rings.empty()) continue;
      // The ring with the largest absolute area is taken as the outer one and moved to the front,
      // where GeoJSON expects it. On a tie the earlier ring stays.
      size_t outer = 0;
      for (size_t k = 1; k < rings.size(); ++k)
        if (std::fabs(area_of(rings[k])) > std::fabs(area_of(rings[outer]))) outer = k;
      std::swap(rings[0], rings[outer]);
      std::string g = "{\"type\": \"Polygon\", \"coordinates\": [";
      for (size_t k = 0; k < rings.size(); ++k) {
        auto r = rings[k];
        // Outer rings anticlockwise, holes clockwise.
        if ((area_of(r) < 0) == (k == 0)) {
          // Reached by an outer ring of negative area or a hole whose area is not negative.
          std::vector<double> rev;
          // Steps back by whole points, keeping x before y. The test against 2 ends the loop
          // before the unsigned index could wrap.
          for (size_t i = r.size(); i >= 2; i -= 2) {
            rev.push_back(r[i - 2]);
            rev.push_back(r[i - 1]);
          }
          r = rev;
        }
        g += k ? ", [" : "[";
        // Each point is followed by a comma because the first point is written once more to close
        // the ring.
        for (size_t i = 0; i + 1 < r.size(); i += 2) g += position_text(r[i], r[i + 1]) + ", ";
        g += position_text(r[0], r[1]) + "]";
      }
      feature(g + "]}", p.number);
    }
  }
  o << "\n]}\n";
  return o.str();
}

}  // namespace zemfix
