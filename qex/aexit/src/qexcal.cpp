// The interpreter's call-back slots.
#include "driver/driver.h"
#include "mobase/slots.h"
#include "qex/aenter.h"
#include "qex/iac.h"

namespace {

struct QexSlot {
  int32_t slot;
  const char* name;
  SlotRoutine routine;  // null: the routine is not built yet and the slot stays empty
};

// The 53 routines of the interpreter's slots. Rows without a routine are still to come (the
// line engine and its services); until then their exports do nothing, and RDLINE/RDLINE2
// read standard input. Base slots 63, 67-72 and 76 receive no routine.
const QexSlot kQexSlots[] = {
    {16, "RDLINE", nullptr},
    {17, "QEXPRM", nullptr},
    {18, "QEXSTU", nullptr},
    {19, "QEXLIN", nullptr},
    {20, "QEXATL", nullptr},
    {21, "QEXCHK", nullptr},
    {22, "QEXTTD", nullptr},
    {23, "QEXTTX", nullptr},
    {24, "QEXNTT", nullptr},
    {25, "QEXQIT", nullptr},
    {26, "QEXINI", nullptr},
    {27, "QEXPRG", nullptr},
    {28, "QEXGPR", nullptr},
    {29, "QEXLAT", nullptr},
    {30, "QEXSPR", nullptr},
    {31, "QEXRPR", nullptr},
    {32, "QEXEOF", nullptr},
    {33, "SRCFNS", nullptr},
    {34, "THRID", nullptr},
    {35, "QEXCHS", nullptr},
    {36, "QEXSND", nullptr},
    {37, "QEXRCV", nullptr},
    {38, "RPTPRS", nullptr},
    {39, "QEXRST", nullptr},
    {40, "QEXMON", nullptr},
    {41, "QEXMOF", nullptr},
    {42, "SMGRST", nullptr},
    {43, "SMGFIL", nullptr},
    {44, "SMGTXT", nullptr},
    {45, "SMGTXE", nullptr},
    {46, "SMGWEE", nullptr},
    {47, "SMGBIG", nullptr},
    {48, "SMGTXI", nullptr},
    {49, "VALSMG", nullptr},
    {50, "SMGCHK", nullptr},
    {51, "QEXEND", nullptr},
    {52, "QEXTTY", nullptr},
    {53, "QEXINT", nullptr},
    {54, "QEXLOG", nullptr},
    {55, "FUNQRY", nullptr},
    {56, "QEXDPR", nullptr},
    {57, "SMGHIH", nullptr},
    {58, "SMGLOW", nullptr},
    {59, "QEXFIL", nullptr},
    {60, "lstgetC", nullptr},
    {61, "LSTCLR", nullptr},
    {62, "qexwaitC", nullptr},
    {64, "QEXWEC", nullptr},
    {66, "PUMPTIMER_F", slot_routine(&PUMPTIMER_F)},
    {73, "QIACOPEN", slot_routine(&qex::QIACOPEN)},
    {74, "MOSRVR_DISCONNECT", slot_routine(&qex::MOSRVR_DISCONNECT)},
    {75, "GetXKeyStroke", slot_routine(&GetXKeyStroke)},
    {77, "RDLINE2", nullptr},
};
static_assert(sizeof kQexSlots / sizeof kQexSlots[0] == 53);

}  // namespace

void QEXCAL(int32_t& status) {
  for (const QexSlot& s : kQexSlots)
    if (s.routine) CALL_SetCall(BASE_Call(s.slot, s.routine));
  status = 0;
}
