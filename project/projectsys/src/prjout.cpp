// The projection file a command's output gets from its input.
#include <string>

#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/prjsvc.h"
#include "mofeat/cover.h"
#include "mogridio/gwrite.h"
#include "projectsys/prjcrs.h"

namespace {

// The arguments are queued before WARN runs and fill the template's markers in the order given:
// `a` is %1%, `b` is %2% and `c` is %3%. An empty `c` is not queued.
void warn(const char* tmpl, std::string_view a, std::string_view b, std::string_view c = {}) {
  MESCHR(Fstr(a), 0, 0);
  MESCHR(Fstr(b), 0, 0);
  if (!c.empty()) MESCHR(Fstr(c), 0, 0);
  WARN(Fstr(tmpl), -1);
}

// The projection file of the coverage being built: beside its other files, named in its
// convention.
bool coverage_projection_file(Fstr cover, std::string& path) {
  PathText file;
  int32_t st = 0;
  const int32_t member = mofeat::kMemPrj;
  CFNAME(cover, member, Fstr(" "), file, st);
  if (st != 0) return false;
  path = file.trim();
  return true;
}

}  // namespace

void PRJOUT(Fstr input, Fstr output, const int32_t& grid_handle, int32_t& status) {
  status = 0;
  PathText from;
  int32_t st = 0, exists = -1;
  const int32_t selector = 0;
  PRJPTH(input, from, selector, st);
  if (st == 0) AEXIST(from, exists);
  // Having no projection file is not an error: `exists` stays -1 when PRJPTH fails, so a missing
  // path and a missing file both return with status 0 and nothing written.
  if (exists != 0) return;
  std::string text;
  if (!prj_read_text(std::string(from.trim()), text)) {
    status = -1;
    return;
  }
  if (grid_handle <= 0) {
    std::string to;
    if (!coverage_projection_file(output, to) || !prj_write_text(to, text)) {
      // `to` is filled only once a name was formed, so it tells a naming failure, reported here,
      // from a failed write, which this function passes on by status alone.
      if (to.empty()) {
        MESCHR(output, 0, 0);
        NONFTL("Cannot place the projection file of %1%.", -1);
      }
      status = -1;
    }
    return;
  }
  prj_grid_definition(grid_handle, text, std::string(from.trim()), output, status);
}

void prj_grid_definition(int32_t grid_handle, const std::string& text, const std::string& from, Fstr output,
                         int32_t& status) {
  status = 0;
  // A grid also carries its coordinate system in its cells, for GIS tools.
  ProjectionDefinition d;
  int32_t st = 0;
  prj_parse_text(text, d, st);
  PrjCrs crs;
  std::string why;
  int32_t model = 0, epsg = 0;
  const char* wkt = nullptr;
  const char* untold =
      "The projection of %1% cannot be told to GIS tools (%2%): %3% is written without a coordinate system.";
  if (st != 0) {
    warn("The projection file %1% cannot be read as a definition: %2% is written without a coordinate system.",
         from, output.trim());
  } else if (!prj_crs_of(d, crs, why)) {
    warn(untold, from, why, output.trim());
  } else {
    model = crs.geographic ? 2 : 1;
    epsg = crs.epsg;
    // Points into `crs`, which is declared outside the branches so that the string outlives the
    // ggrprjC call.
    wkt = crs.wkt.c_str();
  }
  // The text is handed over even when no coordinate system was derived; model and epsg are then 0
  // and wkt is null.
  if (ggrprjC(grid_handle, text.data(), static_cast<int64_t>(text.size()), model, epsg, wkt) != 0) {
    MESCHR(output, 0, 0);
    NONFTL("Cannot write the projection file of grid %1%.", -1);
    status = -1;
  }
}
