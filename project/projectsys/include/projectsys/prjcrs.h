// Projection definitions as the coordinate systems of GIS tools (through the PROJ library),
// and the projection file a command's output gets from its input.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "projectsys/prjfile.h"

// A coordinate system as GIS tools read it.
struct PrjCrs {
  bool geographic = false;
  int32_t epsg = 0;   // the EPSG code of an equivalent coordinate system, 0 when none
  std::string proj;   // the PROJ definition it was made from
  std::string wkt;    // WKT2 (2019)
};

// The coordinate system of a definition. False, with what PROJ cannot say, when there is
// none: a projection without a PROJ equivalent, flipped or shifted coordinates, a quadrant
// other than NE, packed or unknown units.
bool prj_crs_of(const ProjectionDefinition& d, PrjCrs& crs, std::string& why);

// The definition of a coordinate system named as GIS tools name it: "EPSG:32633",
// "urn:ogc:def:crs:EPSG::32633", "urn:ogc:def:crs:OGC:1.3:CRS84", WKT or a PROJ string. False,
// with the reason, for one that no definition says. A definition's longitudes are Greenwich's:
// a projected system's prime meridian is folded into its central meridian; a geographic
// system's can only be folded into the coordinates, so it is refused unless `longitude_shift`
// is given, which then gets what to add to the system's longitudes (in its units; 0 for
// Greenwich and for projected systems).
bool prj_definition_of(const std::string& name, ProjectionDefinition& d, std::string& why,
                       double* longitude_shift = nullptr);

// Gives a dataset being written its input's projection file: with a grid handle above 0 the
// grid being written on it (the file goes into the grid and its coordinate system into its
// cells for GIS tools), else the coverage `output` being built. An input without one gives
// nothing. A definition that cannot be read or expressed is still copied, with a warning
// naming it. Status 0; -1 when the file cannot be read or written (a message names it).
void PRJOUT(Fstr input, Fstr output, const int32_t& grid_handle, int32_t& status);
// The same for a definition text at hand (`from` names where it came from in warnings): the
// grid being written on the handle gets it as its projection file and in its cells.
void prj_grid_definition(int32_t grid_handle, const std::string& text, const std::string& from, Fstr output,
                         int32_t& status);
