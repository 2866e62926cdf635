// The value-list builders of the choice functions and the library-name resolvers.
#include "qex/funbuild.h"

namespace qex {

void FUNLFL(Fstr, const int32_t&, const int32_t&, const int32_t&, int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
}
void FUNLLB(Fstr, const int32_t&, int32_t& count, int32_t& width, int32_t& status) { count = width = status = 0; }
void FUNLLY(Fstr, Fstr, const int32_t&, const int32_t&, int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
}
void FUNLAL(Fstr, Fstr, const int32_t&, const int32_t&, int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
}
void FUNLDB(Fstr, Fstr, const int32_t&, const int32_t&, int32_t& count, int32_t& width, int32_t& status) {
  count = width = status = 0;
}
void FUNLIT(Fstr, Fstr, const int32_t&, const int32_t&, const int32_t&, const int32_t&, int32_t& count,
            int32_t& ordinary, int32_t& width, int32_t& status) {
  count = ordinary = width = status = 0;
}
void FUNLSY(const int32_t&, Fstr, int32_t& count, int32_t& width, int32_t& status) { count = width = status = 0; }
void FUNVLC(Fstr, int32_t& count, int32_t& width) { count = width = 0; }
void FUNVLY(Fstr, Fstr, int32_t& count, int32_t& width) { count = width = 0; }
void FUNVDL(Fstr, int32_t& count, int32_t& width) { count = width = 0; }
int32_t FUNFLY(Fstr, Fstr, Fstr) { return -1; }
void FUNRLY() {}
void FUNSR2(int32_t*, int32_t& end) { end = 1; }
int32_t FUNSC2(const int32_t*, const int32_t*) { return 0; }
void FUNSW2(const int32_t*) {}
void FUNLNM(Fstr, Fstr, const int32_t&, Fstr, int32_t& status) { status = -1; }
void FUNLNX(Fstr, const int32_t&, Fstr, int32_t& status) { status = -1; }

}  // namespace qex
