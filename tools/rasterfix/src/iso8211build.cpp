// ISO 8211 records byte by byte (leader, directory, field area), and the ADRG description
// files built from them with their fields at the positions the readers look for.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "rasterfix/rasterfix.h"

namespace rasterfix {

namespace {

constexpr char kFieldEnd = '\x1e';

std::string digits(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}

// A record whose field area holds the values at their positions (blanks elsewhere), cut into
// fields that end at the given positions (the last byte of each is its terminator), with
// further fields after them.
std::string positioned(const std::vector<std::pair<size_t, std::string>>& values,
                       const std::vector<std::pair<std::string, size_t>>& ends, std::vector<Iso8211Field> more = {}) {
  std::string area(ends.back().second, ' ');
  for (const auto& [at, text] : values) area.replace(at, text.size(), text);
  std::vector<Iso8211Field> fields;
  size_t from = 0;
  for (const auto& [tag, end] : ends) {
    std::string bytes = area.substr(from, end - from);
    bytes.back() = kFieldEnd;
    fields.push_back({tag, bytes});
    from = end;
  }
  fields.insert(fields.end(), more.begin(), more.end());
  return iso8211_record(fields);
}

std::vector<Iso8211Field> tile_map_field(const std::vector<int32_t>& map) {
  if (map.empty()) return {};
  std::string s;
  for (int32_t v : map) s += digits(v, 5);
  return {{"TIM", s + kFieldEnd}};
}

std::string pixel_counts_and_origin(const AdrgGeoRecord& r) {
  return digits(std::lround(r.ew), 8) + digits(std::lround(r.ns), 8) + adrg_packed(r.lon, 11) +
         adrg_packed(r.lat, 10);
}

}  // namespace

std::string iso8211_record(const std::vector<Iso8211Field>& fields, char leader_id) {
  std::string directory, area;
  for (const Iso8211Field& f : fields) {
    directory += f.tag.substr(0, 3) + digits(static_cast<long long>(f.bytes.size()), 9) +
                 digits(static_cast<long long>(area.size()), 9);
    area += f.bytes;
  }
  directory += kFieldEnd;
  const size_t base = 24 + directory.size();
  return digits(static_cast<long long>(base + area.size()), 5) + " " + leader_id + "     " +
         digits(static_cast<long long>(base), 5) + "   9903" + directory + area;
}

std::string iso8211_descriptive(const std::string& title) {
  return iso8211_record({{"000", "      " + title + kFieldEnd}}, 'L');
}

std::string adrg_packed(double degrees, int width) {
  const double a = std::fabs(degrees);
  double d = std::floor(a), m = std::floor((a - d) * 60);
  double s = ((a - d) * 60 - m) * 60;
  if (s > 59.995) s = 0, m += 1;
  if (m >= 60) m = 0, d += 1;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%+0*.2f", width, (degrees < 0 ? -1 : 1) * (d * 10000 + m * 100 + s));
  return buf;
}

std::string adrg_gen_file(const AdrgGeoRecord& overview, const std::vector<AdrgGeoRecord>& images, int count) {
  const int n = count >= 0 ? count : static_cast<int>(images.size());
  std::string out = iso8211_descriptive("GENERAL_INFORMATION_FILE");
  // The data set record: the number of image records at 10.
  out += iso8211_record({{"001", std::string("DSS01") + kFieldEnd}, {"DRF", "0101" + digits(n, 2) + "01" + kFieldEnd}});
  // The overview record: name at 10, pixel counts at 20 and 28, origin at 36 and 47, tiles at
  // 82 and 85, the tile-map flag at 117, the map at 165.
  out += positioned({{0, "OVV01"},
                     {6, "ADRG" + overview.name},
                     {19, "3" + pixel_counts_and_origin(overview)},
                     {82, digits(overview.rows, 3) + digits(overview.cols, 3)},
                     {117, std::string(1, overview.flag)}},
                    {{"001", 6}, {"DSI", 19}, {"OVI", 58}, {"SPR", 119}, {"BDF", 165}},
                    tile_map_field(overview.tile_map));
  // Each image record: name at 10, zone at 128, pixel counts at 136 and 144, origin at 152 and
  // 163, tiles at 262 and 265, the tile-map flag at 297, the map at 345.
  for (const AdrgGeoRecord& r : images)
    out += positioned({{0, "GIN01"},
                       {6, "ADRG" + r.name},
                       {19, "3"},
                       {128, digits(r.zone, 2)},
                       {136, pixel_counts_and_origin(r)},
                       {262, digits(r.rows, 3) + digits(r.cols, 3)},
                       {297, std::string(1, r.flag)}},
                      {{"001", 6}, {"DSI", 19}, {"GEN", 238}, {"SPR", 299}, {"BDF", 345}}, tile_map_field(r.tile_map));
  return out;
}

std::string adrg_sou_file(const std::vector<AdrgLegendRecord>& legends, const std::vector<std::pair<double, double>>& ring) {
  std::string out = iso8211_descriptive("SOURCE_GRAPHIC_FILE");
  // The data set record: the legend count at 10, an unused value at 12, the coordinate list
  // from 402 closed by its first pair again.
  std::string list;
  for (const auto& [lon, lat] : ring) list += adrg_packed(lon, 11) + adrg_packed(lat, 10);
  if (!ring.empty()) list += adrg_packed(ring[0].first, 11) + adrg_packed(ring[0].second, 10);
  out += positioned({{0, "QSR01"}, {10, digits(static_cast<long long>(legends.size()), 2) + "01"}},
                    {{"001", 6}, {"QSR", 402}}, {{"COR", list + kFieldEnd}});
  // Each legend record: tiles at 40 and 43, the legend's name at 63, the tile-map flag at 75,
  // the map at 123.
  for (const AdrgLegendRecord& l : legends)
    out += positioned({{0, "LEG01"}, {40, digits(l.rows, 3) + digits(l.cols, 3)}, {63, l.name},
                       {75, std::string(1, l.flag)}},
                      {{"001", 6}, {"SPR", 123}}, tile_map_field(l.tile_map));
  return out;
}

std::string adrg_thf_file(int32_t rows, int32_t cols) {
  std::string out = iso8211_descriptive("TRANSMITTAL_HEADER_FILE");
  out += positioned({{0, "VTH01"}}, {{"001", 6}, {"VDR", 240}});
  out += positioned({{0, "LCF01"}}, {{"001", 6}, {"QSR", 222}});
  // The fourth record: the tiles of the .CPH file at 726 and 729.
  out += positioned({{0, "TPA01"}, {726, digits(rows, 3) + digits(cols, 3)}}, {{"001", 6}, {"SPR", 736}});
  return out;
}

}  // namespace rasterfix

namespace rasterfix {

namespace {

bool save_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

AdrgGeoRecord geo(const std::string& name, int32_t zone, double lon, double lat, int32_t rows, int32_t cols) {
  AdrgGeoRecord r;
  r.name = name;
  r.zone = zone;
  r.lon = lon;
  r.lat = lat;
  r.rows = rows;
  r.cols = cols;
  for (int32_t k = 1; k <= rows * cols; ++k) r.tile_map.push_back(k);
  return r;
}

}  // namespace

bool write_adrg_fixtures(const std::string& dir) {
  bool ok = true;
  for (const char* d : {"image", "polar", "across", "legend", "legend/ABCDEF01", "cph"})
    ok = ok && (::mkdir((dir + "/" + d).c_str(), 0777) == 0 || errno == EEXIST);
  // Two images of 10 x 12 tiles (the second named by the file), zone 11.
  ok = ok && save_file(dir + "/image/ABCDEF01.GEN",
                       adrg_gen_file(geo("ABCDEF01", 0, 10, 46, 2, 3),
                                     {geo("OTHER001", 5, 20, 40, 1, 1), geo("ABCDEF01", 11, 10, 46, 10, 12)}));
  ok = ok && save_file(dir + "/image/ABCDEF01.IMG", "");
  // A north polar overview (zone 9) beside an image of the south polar zone.
  AdrgGeoRecord overview = geo("ABCDEF01", 0, 30, 85, 2, 2);
  overview.ns = 20000;
  ok = ok && save_file(dir + "/polar/ABCDEF01.GEN", adrg_gen_file(overview, {geo("ABCDEF01", 18, -40, -85, 1, 1)}));
  ok = ok && save_file(dir + "/polar/ABCDEF01.OVR", "");
  // An image whose far corner lies east of the 180th meridian.
  ok = ok && save_file(dir + "/across/ABCDEF01.GEN",
                       adrg_gen_file(geo("ABCDEF01", 0, 179.5, 10, 1, 1), {geo("ABCDEF01", 1, 179.5, 10, 2, 4)}));
  ok = ok && save_file(dir + "/across/ABCDEF01.IMG", "");
  // A legend with its source graphic file, and a .CPH file with its transmittal header.
  const std::vector<AdrgLegendRecord> legends = {{"ABCDEF01.L02", 1, 1, 'N', {7}},
                                                 {"ABCDEF01.L01", 2, 3, 'Y', {9, 8, 7, 6, 5, 4}}};
  const std::vector<std::pair<double, double>> ring = {{10, 46}, {11, 46}, {11, 45}, {10, 45}};
  ok = ok && save_file(dir + "/legend/ABCDEF01/ABCDEF01.SOU", adrg_sou_file(legends, ring));
  ok = ok && save_file(dir + "/legend/ABCDEF01/ABCDEF01.L01", "");
  ok = ok && save_file(dir + "/cph/TRANSH01.THF", adrg_thf_file(4, 5));
  ok = ok && save_file(dir + "/cph/TESTPA01.CPH", "");
  return ok;
}

}  // namespace rasterfix
