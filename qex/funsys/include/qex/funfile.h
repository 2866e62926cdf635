// qex: the file, directory and name functions: [DIR], [ENTRYNAME], [PATHNAME], [JOINFILE],
// [COPY], [RENAME], [SCRATCHNAME] and [TASK].
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Each body takes its argument fields (the options optional, with the count of arguments
// given), the result field (its length the capacity), the result's length out and the
// status: 0; k argument k invalid; -2 wrong count; -1 the result does not fit.
void FUNDIR(Fstr file, Fstr result, int32_t& length, int32_t& status);
void FUNENT(Fstr file, Fstr option1, Fstr option2, const int32_t& count, Fstr result, int32_t& length,
            int32_t& status);
void FUNPTH(Fstr file, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status);
void FUNJOIN(Fstr object1, Fstr object2, Fstr option, const int32_t& count, Fstr result, int32_t& length,
             int32_t& status);
// [COPY] and [RENAME]: the result "0" done, "101" failed, "102" the target exists ([COPY]).
void FUNCOP(Fstr from, Fstr to, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status);
void FUNREN(Fstr from, Fstr to, Fstr option, const int32_t& count, Fstr result, int32_t& length, int32_t& status);
// [SCRATCHNAME]: the arguments are `count` fields of `width` characters one after the other
// (upper-cased in place as they are read). A name not in use, from the numbers 00000 to
// 99999; status 98 when every one is taken.
void FUNSCR(char* arguments, const int32_t& width, const int32_t& count, Fstr result, int32_t& length,
            int32_t& status);
// [TASK]: runs the program on the argument text (never through a command processor) and
// gives the first line of its answer. Status 1 the run or its answer failed, 2 no such
// program.
void FUNTSK(Fstr program, Fstr arguments, Fstr result, int32_t& length, int32_t& status);

}  // namespace qex
