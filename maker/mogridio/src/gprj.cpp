// The projection file of a grid being written, and its coordinate system as GeoTIFF keys.
#include "gprj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <geotiff.h>
#include <geokeys.h>
#include <geovalues.h>

#include "internal.h"
#include "mobase/fault.h"

namespace mogridio_impl {

namespace {

constexpr int64_t kMaxProjectionFile = 1 << 20;
// GeoTIFF readers take a user-defined system from a citation that holds its WKT, in a buffer of
// 2400 characters.
constexpr const char* kWktCitation = "ESRI PE String = ";

}  // namespace

bool put_projection_file(const std::string& dir, const char* text, int64_t length) {
  if (!text || length < 0 || length > kMaxProjectionFile) return false;
  const std::string path = dir + "/" + kProjectionFile;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666 & ~mask);
  if (fd < 0) return false;
  bool ok = true;
  for (int64_t done = 0; ok && done < length;) {
    ssize_t n = fault_write(fd, text + done, static_cast<size_t>(length - done));
    if (n <= 0) ok = false;
    else done += n;
  }
  return ::close(fd) == 0 && ok;
}

bool finish_projection(TIFF* tif, const GridCrs& crs, const std::string& dir) {
  const std::string path = dir + "/" + kProjectionFile;
  if (::access(path.c_str(), F_OK) == 0 && !sync_file(path)) return false;
  if (crs.model == 0) return true;
  GTIF* gt = GTIFNew(tif);
  if (!gt) return false;
  const bool projected = crs.model == 1;
  bool ok = true;
  if (crs.epsg > 0 && crs.epsg < KvUserDefined) {
    ok = GTIFKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, projected ? ModelTypeProjected : ModelTypeGeographic) != 0;
    ok = ok && GTIFKeySet(gt, projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1, crs.epsg) != 0;
  } else {
    // A system without a code: a user-defined model whose citation holds the WKT.
    const std::string citation = kWktCitation + crs.wkt;
    ok = GTIFKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, KvUserDefined) != 0;
    ok = ok && GTIFKeySet(gt, PCSCitationGeoKey, TYPE_ASCII, 0, citation.c_str()) != 0;
  }
  ok = ok && GTIFWriteKeys(gt) != 0;
  GTIFFree(gt);
  return ok;
}

}  // namespace mogridio_impl
