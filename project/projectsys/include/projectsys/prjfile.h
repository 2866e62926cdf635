// Projection definitions as values: read from text and files through the parser, written as
// definition files.
#pragma once
#include <cstdint>
#include <string>

#include "base/fstr.h"
#include "projectsys/prj.h"

// The fields of one projection definition, in the parser's order.
struct ProjectionDefinition {
  int32_t flip = 2;
  double xshift = 0, yshift = 0;
  int32_t quadrant = 1;
  int32_t projection = 45;
  int32_t zone = 0;
  int32_t units = 2;
  double units_factor = 0;
  int32_t zunits = 0;
  double zunits_factor = 0;
  Ftext<40> zunits_name;
  int32_t spheroid = 0;
  double p[kPrjParameters] = {};
  Ftext<80> format;
  int32_t densify_flag = 0;
  double densify = 0;
  int32_t generalize_flag = 0;
  double generalize = 0;
  int32_t datum = 0;
  // The datum block the parser filled for it: the datum file's name and spheroid axes, the
  // shifts of a named or USER_DEFINED datum.
  Ftext<16> datum_name;
  double axes[2] = {};
  double shifts[7] = {};
};

// Runs the parser on a definition as its input lines. The token parser's lines, the
// vocabulary, the prompt and the projection common are as they were afterwards. Status that of
// PRJPRS.
void prj_parse_text(const std::string& text, ProjectionDefinition& d, int32_t& status);
// The same for the definition file at a path; -1 when it cannot be read (a message names it).
void prj_parse_file(const std::string& path, ProjectionDefinition& d, int32_t& status);
// A definition as the text of a definition file: its keyword lines, PARAMETERS and the
// parameter lines of PRJPAR. Status 0, -1 when the parameter lines cannot be made.
void prj_definition_text(const ProjectionDefinition& d, std::string& text, int32_t& status);
// Writes a definition file: its keyword lines, PARAMETERS and the parameter lines of PRJPAR,
// under a temporary name beside the path, moved into place when complete. Status 0, -1 when
// it cannot be written (a message names the file).
void prj_write_definition(const ProjectionDefinition& d, const std::string& path, int32_t& status);

// The text of a file of at most 1 MB; false (a message names the file and the cause) when it
// cannot be read.
bool prj_read_text(const std::string& path, std::string& text);
// A file written under a temporary name beside the path and moved into place once complete,
// with the mode of a new file; false (a message names the file and the cause) when it cannot.
bool prj_write_text(const std::string& path, const std::string& text);

// The projection service of the commands (base library service 0, the routine PRJRDP calls):
// the definition in the dataset's projection file (PRJPTH), read by the parser, with the
// datum block of side 1 of the common as it leaves it. A dataset without a projection file is
// of projection 45 with status 0; a file that cannot be read or parsed gives projection 45 and
// status -1 (a message names the file).
PrjServiceFn PRJSRV;
// Registers PRJSRV as projection service 0.
void prj_register_service();
