// The projection file of a grid being written, and its coordinate system as GeoTIFF keys.
#include "gprj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <geokeys.h>
#include <geovalues.h>

#include "internal.h"
#include "mobase/fault.h"

namespace mogridio_impl {

namespace {

constexpr int64_t kMaxProjectionFile = 1 << 20;

// Writes a whole file, created with the mode of a new file; false when it cannot.
bool put_file(const std::string& path, const char* text, size_t length) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666 & ~mask);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < length;) {
    ssize_t n = fault_write(fd, text + done, length - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && fault_fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

std::string xml_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

bool put_projection_file(const std::string& dir, const std::string& final_path, const char* text, int64_t length) {
  if (!text || length < 0 || length > kMaxProjectionFile) return false;
  return put_file(dir + "/" + new_projection_name(final_path), text, static_cast<size_t>(length));
}

bool coded_crs(int32_t epsg) { return epsg > 0 && epsg < 65535 && epsg != KvUserDefined; }

bool finish_projection(TIFF* tif, const GridCrs& crs, const std::string& dir) {
  if (crs.model == 0) return true;
  if (!coded_crs(crs.epsg)) {
    // Without a code the system's WKT goes into the auxiliary file that GDAL, and the tools
    // built on it, read beside a GeoTIFF whose keys give no system.
    const std::string aux = "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"1,2\">" + xml_text(crs.wkt) +
                            "</SRS>\n</PAMDataset>\n";
    return put_file(dir + "/" + kCellsFile + ".aux.xml", aux.data(), aux.size());
  }
  const bool projected = crs.model == 1;
  return set_geo_keys(tif, {{GTModelTypeGeoKey, static_cast<uint16_t>(projected ? ModelTypeProjected : ModelTypeGeographic)},
                            {static_cast<uint16_t>(projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey),
                             static_cast<uint16_t>(crs.epsg)}});
}

}  // namespace mogridio_impl
