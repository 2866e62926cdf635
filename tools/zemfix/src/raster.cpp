// zemfix: a raster that GDAL reads, made into a grid: its cells, NoData, size, transform and
// coordinate system.
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/mes.h"
#include "mogridio/grid.h"
#include "mogridio/gwrite.h"
#include "mobase/wsnames.h"
#include "projectsys/prjcrs.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// GDAL's own word on the last failure, for messages.
std::string gdal_said() {
  const char* m = CPLGetLastErrorMsg();
  return m && *m ? std::string(" (GDAL: ") + m + ")" : std::string();
}

// A dataset opened read-only, closed on every way out.
struct Opened {
  GDALDatasetH ds = nullptr;
  ~Opened() {
    if (ds) GDALClose(ds);
  }
};

// A grid being written, discarded on every way out but its completion: closed before its
// bottom row, it is removed.
struct Writing {
  int32_t handle = 0;
  ~Writing() {
    if (handle > 0) gclsvtC(handle, 0);
  }
};

bool integer_cells(GDALDataType t) {
  switch (t) {
    case GDT_Byte:
    case GDT_UInt16:
    case GDT_Int16:
    case GDT_UInt32:
    case GDT_Int32:
#if GDAL_VERSION_NUM >= 3050000
    case GDT_UInt64:
    case GDT_Int64:
#endif
#if GDAL_VERSION_NUM >= 3070000
    case GDT_Int8:
#endif
      return true;
    default:
      return false;
  }
}

// A cell value for messages: whole numbers in full, others as their shortest text.
std::string value_text(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e18) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  return num(v);
}

std::string where(int64_t row, int64_t col) {
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1);
}

// The coordinate system as the projection definitions name it: "EPSG:n" when it has a code,
// else its WKT; empty when the raster has none.
std::string raster_crs(GDALDatasetH ds) {
  const char* wkt = GDALGetProjectionRef(ds);
  if (!wkt || !*wkt) return {};
  OGRSpatialReferenceH srs = OSRNewSpatialReference(wkt);
  if (!srs) return wkt;
  std::string name = wkt;
  OSRAutoIdentifyEPSG(srs);
  const char* auth = OSRGetAuthorityName(srs, nullptr);
  const char* code = OSRGetAuthorityCode(srs, nullptr);
  if (auth && code && std::string(auth) == "EPSG") name = std::string("EPSG:") + code;
  OSRDestroySpatialReference(srs);
  return name;
}

}  // namespace

void import_raster(const std::string& file, const std::string& workspace, const std::string& grid, int band_no) {
  if (const std::string why = wsn_name_problem(grid); !why.empty()) throw Error(why);
  const std::string name = lower(grid);
  GDALAllRegister();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  Opened in;
  in.ds = GDALOpen(file.c_str(), GA_ReadOnly);
  if (!in.ds) throw Error(file + ": not a raster that GDAL reads" + gdal_said());
  const int bands = GDALGetRasterCount(in.ds);
  if (bands < 1) throw Error(file + ": holds no raster band");
  if (band_no < 1 || band_no > bands)
    throw Error(file + ": has " + std::to_string(bands) + " band" + (bands == 1 ? "" : "s") + ", not a band " +
                std::to_string(band_no));
  GDALRasterBandH band = GDALGetRasterBand(in.ds, band_no);
  const int64_t ncols = GDALGetRasterXSize(in.ds), nrows = GDALGetRasterYSize(in.ds);
  if (ncols < 1 || nrows < 1) throw Error(file + ": the raster has no cells");
  if (ncols > std::numeric_limits<int32_t>::max() || nrows > std::numeric_limits<int32_t>::max())
    throw Error(file + ": " + std::to_string(ncols) + " x " + std::to_string(nrows) + " cells are more than a grid holds");

  // The transform: a grid's cells are rectangles along the axes.
  double gt[6];
  if (GDALGetGeoTransform(in.ds, gt) != CE_None)
    throw Error(file + ": the raster has no georeference (no geotransform): a grid needs the place of its cells");
  if (gt[2] != 0.0 || gt[4] != 0.0)
    throw Error(file + ": the raster is rotated or sheared (its geotransform turns the axes): a grid's rows and "
                       "columns run along x and y");
  const double width = gt[1], height = std::fabs(gt[5]);
  if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height) || gt[5] == 0.0)
    throw Error(file + ": the raster's cells have no positive size, or its columns run from east to west");
  const bool north_up = gt[5] < 0.0;
  const double x0 = gt[0];
  const double y0 = north_up ? gt[3] - height * static_cast<double>(nrows) : gt[3];

  // The cells: integers into an integer grid, reals into a float grid; complex cells do not fit.
  const GDALDataType type = GDALGetRasterDataType(band);
  if (GDALDataTypeIsComplex(type)) throw Error(file + ": complex cells (" + GDALGetDataTypeName(type) + ") do not fit a grid");
  const bool integer = integer_cells(type);
  if (!integer && type != GDT_Float32 && type != GDT_Float64)
    throw Error(file + ": cells of type " + std::string(GDALGetDataTypeName(type)) + " do not fit a grid");
  if (type == GDT_Float64)
    std::fprintf(stderr, "zemfix: note: %s: its 64-bit reals are kept in single precision\n", file.c_str());

  // NoData: the band's value, else its mask (a mask of the dataset or of the band).
  int has_nodata = 0;
  const double nodata = GDALGetRasterNoDataValue(band, &has_nodata);
  const int mask_flags = GDALGetMaskFlags(band);
  const bool use_mask = !has_nodata && !(mask_flags & GMF_ALL_VALID);
  GDALRasterBandH mask = use_mask ? GDALGetMaskBand(band) : nullptr;

  // The workspace is made when it is missing, as for the other datasets zemfix writes.
  std::error_code ec;
  std::filesystem::create_directories(workspace, ec);
  if (ec || !std::filesystem::is_directory(workspace))
    throw Error("cannot make the workspace " + workspace + ": " + ec.message());
  const std::string path = workspace + "/" + name;
  ginitC();
  if (gexistC(path.c_str()) > 0) throw Error(path + ": a grid of that name exists");
  // The coordinate system as a projection definition, with the shift that puts the longitudes
  // of a system on another prime meridian on Greenwich's.
  const std::string crs = raster_crs(in.ds);
  std::string definition;
  double shift = 0;
  if (!crs.empty()) {
    try {
      definition = projection_text(crs, shift);
    } catch (const Error& e) {
      std::fprintf(stderr, "zemfix: warning: %s: %s; %s has no projection file\n", file.c_str(), e.what(), name.c_str());
      shift = 0;
    }
  }
  double box[4] = {x0 + shift, y0, x0 + shift + width * static_cast<double>(ncols), y0 + height * static_cast<double>(nrows)};
  Writing out;
  const int32_t grid_type = integer ? 1 : 2;
  if (ggrcrtC(&out.handle, path.c_str(), grid_type, box, width, height) != 0) {
    out.handle = 0;
    throw Error(path + ": the grid cannot be made: " + mescauseGet());
  }
  // Every value is taken as it stands: only this reader's own empty cells are NODATA.
  ggrexaC(out.handle);
  // The grid's projection file and, for GIS tools, its cells' coordinate system (given before
  // the rows, so that any failure leaves the grid unfinished, and so discarded).
  if (!definition.empty()) {
    int32_t st = 0;
    prj_grid_definition(out.handle, definition, file, Fstr(path), st);
    if (st != 0) throw Error(path + ": cannot write its projection file");
  }

  std::vector<double> cells(static_cast<size_t>(ncols));
  std::vector<uint8_t> valid(static_cast<size_t>(ncols), 255);
  std::vector<int32_t> ints(static_cast<size_t>(ncols));
  std::vector<float> reals(static_cast<size_t>(ncols));
  for (int64_t r = 0; r < nrows; ++r) {
    // Grids are written from the top row down.
    const int64_t src = north_up ? r : nrows - 1 - r;
    if (GDALRasterIO(band, GF_Read, 0, static_cast<int>(src), static_cast<int>(ncols), 1, cells.data(),
                     static_cast<int>(ncols), 1, GDT_Float64, 0, 0) != CE_None)
      throw Error(file + ": cannot read " + where(src, 0) + gdal_said());
    if (mask && GDALRasterIO(mask, GF_Read, 0, static_cast<int>(src), static_cast<int>(ncols), 1, valid.data(),
                             static_cast<int>(ncols), 1, GDT_Byte, 0, 0) != CE_None)
      throw Error(file + ": cannot read the mask of " + where(src, 0) + gdal_said());
    for (int64_t c = 0; c < ncols; ++c) {
      const double v = cells[static_cast<size_t>(c)];
      const bool empty = (has_nodata && (v == nodata || (std::isnan(v) && std::isnan(nodata)))) ||
                         (mask && valid[static_cast<size_t>(c)] == 0) || std::isnan(v);
      if (integer) {
        if (empty) {
          ints[static_cast<size_t>(c)] = kGridNodataInt;
          continue;
        }
        if (v < -2147483646.0 || v > 2147483646.0)
          throw Error(file + ": the value " + value_text(v) + " at " + where(src, c) +
                      " does not fit an integer grid (from -2147483646 to 2147483646)");
        ints[static_cast<size_t>(c)] = static_cast<int32_t>(v);
      } else {
        if (empty) {
          reals[static_cast<size_t>(c)] = MISSINGFLOAT;
          continue;
        }
        const float f = static_cast<float>(v);
        if (!std::isfinite(f) || f == MISSINGFLOAT)
          throw Error(file + ": the value " + value_text(v) + " at " + where(src, c) +
                      " does not fit a float grid (beyond single precision, or its NODATA mark)");
        reals[static_cast<size_t>(c)] = f;
      }
    }
    const void* row = integer ? static_cast<const void*>(ints.data()) : static_cast<const void*>(reals.data());
    if (ggrwrtC(out.handle, grid_type, static_cast<int32_t>(ncols), row, static_cast<int32_t>(r + 1)) != 0)
      throw Error(path + ": cannot write " + where(r, 0) + ": " + mescauseGet());
  }

  const int32_t handle = out.handle;
  out.handle = 0;
  if (gclsvtC(handle, 0) != 0) throw Error(path + ": the grid cannot be completed: " + mescauseGet());
}

}  // namespace zemfix
