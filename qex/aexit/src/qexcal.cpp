// The interpreter's call-back slots.
#include "driver/driver.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "projectsys/prjprs.h"
#include "qex/aenter.h"
#include "qex/hooks.h"
#include "qex/entry.h"
#include "qex/envfile.h"
#include "qex/evl.h"
#include "qex/iac.h"
#include "qex/kfile.h"
#include "qex/menusy.h"
#include "qex/prjrpt.h"
#include "qex/reserved.h"
#include "qex/smgsys.h"
#include "qex/services.h"
#include "qex/show.h"
#include "qex/describe.h"
#include "qex/directives.h"
#include "qex/dirsys.h"
#include "qex/dirthread.h"
#include "qex/srcsys.h"
#include "qex/strlist.h"
#include "qex/thrsys.h"

namespace {

// A routine of the exact signature that the slot's export calls it with.
template <typename F>
SlotRoutine typed(F* routine) {
  return slot_routine(routine);
}

// Slot 42 is called for its effect only: the base library's export takes no answer back.
void restore_screen() { qex::SMGRST(); }

struct QexSlot {
  int32_t slot;
  const char* name;
  SlotRoutine routine;  // null: the routine is not built yet and the slot stays empty
};

// The 53 routines of the interpreter's slots. Base slots 63, 67-72 and 76 receive no routine.
const QexSlot kQexSlots[] = {
    {16, "RDLINE", typed<RDLINE_fn>(&qex::RDLINE)},
    {17, "QEXPRM", typed<QEXPRM_fn>(&qex::QEXPRM)},
    {18, "QEXSTU", typed<QEXSTU_fn>(&qex::QEXSTU)},
    {19, "QEXLIN", typed<QEXLIN_fn>(&qex::QEXLIN)},
    {20, "QEXATL", typed<QEXATL_fn>(&qex::QEXATL)},
    {21, "QEXCHK", typed<QEXVOID_fn>(&qex::QEXCHK)},
    {22, "QEXTTD", typed<QEXVOID_fn>(&qex::QEXTTD)},
    {23, "QEXTTX", typed<QEXVOID_fn>(&qex::QEXTTX)},
    {24, "QEXNTT", typed<QEXVOID_fn>(&qex::QEXNTT)},
    {25, "QEXQIT", typed<QEXVOID_fn>(&qex::QEXQIT)},
    {26, "QEXINI", typed<QEXVOID_fn>(&qex::QEXINI)},
    {27, "QEXPRG", typed<QEXPRG_fn>(&qex::QEXPRG)},
    {28, "QEXGPR", typed<QEXGPR_fn>(&qex::QEXGPR)},
    {29, "QEXLAT", typed<QEXLAT_fn>(&qex::QEXLAT)},
    {30, "QEXSPR", typed<QEXSPR_fn>(&qex::QEXSPR)},
    {31, "QEXRPR", typed<QEXVOID_fn>(&qex::QEXRPR)},
    {32, "QEXEOF", typed<QEXEOF_fn>(&qex::QEXEOF)},
    {33, "SRCFNS", typed<SRCFNS_fn>(&qex::SRCFNS)},
    {34, "THRID", typed<THRID_fn>(&qex::THRID)},
    {35, "QEXCHS", typed<QEXCHS_fn>(&qex::QEXCHS)},
    {36, "QEXSND", typed<QEXSND_fn>(&qex::QEXSND)},
    {37, "QEXRCV", typed<QEXRCV_fn>(&qex::QEXRCV)},
    {38, "RPTPRS", typed<RPTPRJ_fn>(&qex::RPTPRS)},
    {39, "QEXRST", typed<QEXVOID_fn>(&qex::QEXRST)},
    {40, "QEXMON", typed<QEXVOID_fn>(&qex::QEXMON)},
    {41, "QEXMOF", typed<QEXMOF_fn>(&qex::QEXMOF)},
    {42, "SMGRST", typed<QEXVOID_fn>(&restore_screen)},
    {43, "SMGFIL", typed<SMGFIL_fn>(&qex::SMGFIL)},
    {44, "SMGTXT", typed<SMGTXT_fn>(&qex::SMGTXT)},
    {45, "SMGTXE", typed<QEXVOID_fn>(&qex::SMGTXE)},
    {46, "SMGWEE", typed<SMGWEE_fn>(&qex::SMGWEE)},
    {47, "SMGBIG", typed<SMGBIG_fn>(&qex::SMGBIG)},
    {48, "SMGTXI", typed<SMGTXI_fn>(&qex::SMGTXI)},
    {49, "VALSMG", typed<VALSMG_fn>(&qex::VALSMG)},
    {50, "SMGCHK", typed<SMGCHK_fn>(&qex::SMGCHK)},
    {51, "QEXEND", typed<QEXVOID_fn>(&qex::QEXEND)},
    {52, "QEXTTY", typed<QEXVOID_fn>(&qex::QEXTTY)},
    {53, "QEXINT", typed<QEXINT_fn>(&qex::QEXINT)},
    {54, "QEXLOG", typed<QEXLOG_fn>(&qex::QEXLOG)},
    {55, "FUNQRY", typed<FUNQRY_fn>(&qex::FUNQRY)},
    {56, "QEXDPR", typed<QEXVOID_fn>(&qex::QEXDPR)},
    {57, "SMGHIH", typed<QEXVOID_fn>(&qex::SMGHIH)},
    {58, "SMGLOW", typed<QEXVOID_fn>(&qex::SMGLOW)},
    {59, "QEXFIL", typed<QEXFIL_fn>(&qex::QEXFIL)},
    {60, "lstgetC", typed<lstgetC_fn>(&qex::lstgetC)},
    {61, "LSTCLR", typed<QEXVOID_fn>(&qex::LSTCLR)},
    {62, "qexwaitC", typed<qexwaitC_fn>(&qex::qexwaitC)},
    {64, "QEXWEC", typed<QEXWEC_fn>(&qex::QEXWEC)},
    {66, "PUMPTIMER_F", slot_routine(&PUMPTIMER_F)},
    {73, "QIACOPEN", slot_routine(&qex::QIACOPEN)},
    {74, "MOSRVR_DISCONNECT", slot_routine(&qex::MOSRVR_DISCONNECT)},
    {75, "GetXKeyStroke", slot_routine(&GetXKeyStroke)},
    {77, "RDLINE2", typed<RDLINE_fn>(&qex::RDLINE2)},
};
static_assert(sizeof kQexSlots / sizeof kQexSlots[0] == 53);

// Registers the interpreter routines of the table.
void qex_set_calls() {
  for (const QexSlot& s : kQexSlots)
    if (s.routine) CALL_SetCall(BASE_Call(s.slot, s.routine));
}

}  // namespace

void QEXCAL(int32_t& status) {
  qex_set_calls();
  // The display-class dispatchers that the interpreter core reaches through its hooks, and
  // the menu system behind them.
  qex::smg_register();
  qex::menu_register();
  // The SHOW words of projection definitions go to the program's [SHOW] answerer.
  prjhok.show = [](Fstr answer, Fstr question, int32_t& st) { qex::hooks.program_show(answer, question, st); };
  // The function evaluator: the line engine's function expansion and the delimiter hand-over.
  qex::evl_register();
  // &SHOW is the one directive whose handler the interpreter core holds itself.
  qex::set_directive_handler(50, qex::ADSHOW);
  // The handlers of the directive families (qex/qex/directives), and &DESCRIBE with the
  // description hooks.
  qex::dir_register();
  qex::describe_register();
  // &THREAD, &IACRETURN and &ENABLE.
  qex::dir_register_threads();
  status = 0;
}
