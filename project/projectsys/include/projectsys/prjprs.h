// Projection definitions: the parameter prompts of every projection, the definition parser
// and the report of a dataset's coordinate system.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "projectsys/prj.h"

// Runs the parameter prompts of a projection in a parameter-line mode (prj.h): 1 prompt for
// and read each parameter from a line of its own, 2 report lines, 3 definition lines on the
// unit. STEREOGRAPHIC read with type 2 becomes projection 32 (and type 1 10). Status 0 or -1
// (a read that failed, an answer refused, a line that could not be written, or a projection
// without parameter prompts such as 21).
void PRJPAR(int32_t& projection, double* parameters, const int32_t& zone, const int32_t& mode,
            const int32_t& unit, int32_t& status);

// Reads one projection definition from the command input: keyword lines up to PARAMETERS,
// then the projection's parameter lines. Mode 2 continues from the fields passed in, any other
// starts afresh; mode 1 also stops at the first bad line. Status 0; -1 when any line failed,
// when the input ended first, or for an undefined projection.
void PRJPRS(int32_t& flip, double& xshift, double& yshift, int32_t& quadrant, int32_t& projection, int32_t& zone,
            int32_t& units, double& units_factor, int32_t& zunits, double& zunits_factor, Fstr zunits_name,
            int32_t& spheroid, double* parameters, Fstr format, int32_t& densify_flag, double& densify,
            int32_t& generalize_flag, double& generalize, const int32_t& mode, int32_t& datum, int32_t& status);

// The answerer of SHOW words other than PARAMETERS: the program's [SHOW] answerer where the
// macro interpreter sets it; status 0 with an answer, 1 for a word it does not know. Without
// one every word is unknown.
struct ProjectionHooks {
  void (*show)(Fstr answer, Fstr question, int32_t& status) = nullptr;
};
extern ProjectionHooks prjhok;

// Describes the coordinate system of a dataset: its definition from the projection service,
// recorded for the report variables, and with the print flag the report lines. Side 1 of the
// common is the same afterwards. Status 0; the service's status when the definition cannot be
// read; -2 a code without keyword or failing parameter lines; 1 a report line not written.
void PRJDSC(Fstr name, const int32_t& selector, const int32_t& print, int32_t& status);
