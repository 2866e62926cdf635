// The projection common and the call of the projection service.
#include <cstring>

#include "projectsys/prj.h"

ProjectionCommon prjcmn;

ProjectionCommon::ProjectionCommon() { std::memset(datum_name, ' ', sizeof datum_name); }

void PRJRDP(Fstr, const int32_t&, const int32_t&, int32_t&, double&, double&, int32_t&, int32_t& projection,
            int32_t&, int32_t&, double&, int32_t&, double&, Fstr, const int32_t&, int32_t&, double*, Fstr,
            const int32_t&, int32_t&, double&, int32_t&, double&, int32_t&, int32_t& status) {
  status = 0;
  projection = 45;
}
