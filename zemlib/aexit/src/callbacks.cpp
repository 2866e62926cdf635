// The call-back slots every command fills: the exit routine, the last usage text, the
// feature library's name parser, selection queries and database client, and the projection
// service that reads a dataset's projection file.
#include "aexit/aexit.h"
#include "aexit/startup.h"
#include "clisys/clisys.h"
#include "dbgateway/client.h"
#include "mobase/slots.h"
#include "mofeat/feat.h"
#include "projectsys/prjfile.h"
#include "selsys/selsys.h"
#include "wrksys/wrksys.h"

namespace {

// Hands the program's own routines to the base and feature libraries by slot number, so that code
// in those libraries can call them. BASECB and FEATCB are the two entry points; neither calls the
// other, so the full set is in place only after both have run. Both go through set_base or
// set_feat, which wrap a slot and routine with BASE_Call or FEAT_Call and pass the result to
// CALL_SetCall. Routines with different parameter lists share the one SlotRoutine type, so the
// table does not show which signature a slot expects.
struct SlotPair {
  int32_t slot;
  SlotRoutine routine;
};

void set_base(int32_t slot, SlotRoutine routine) { CALL_SetCall(BASE_Call(slot, routine)); }
void set_feat(int32_t slot, SlotRoutine routine) { CALL_SetCall(FEAT_Call(slot, routine)); }

// Feature slots 5 to 64.
const SlotPair kDatabaseSlots[] = {
    {5, slot_routine(&CsaOpen)},
    {6, slot_routine(&CsaAttach)},
    {7, slot_routine(&CsaClose)},
    {8, slot_routine(&tbx_connect)},
    {9, slot_routine(&tbx_disconnect)},
    {10, slot_routine(&tbx_commit_all)},
    {11, slot_routine(&tbx_rollback_all)},
    {12, slot_routine(&tbx_rollback)},
    {13, slot_routine(&tbx_commit)},
    {14, slot_routine(&tbx_idbsca)},
    {15, slot_routine(&tbx_idbsct)},
    {16, slot_routine(&tbx_select)},
    {17, slot_routine(&tbx_describe)},
    {18, slot_routine(&tbx_blob_option)},
    {19, slot_routine(&tbx_fetch)},
    {20, slot_routine(&tbx_get)},
    {21, slot_routine(&tbx_close)},
    {22, slot_routine(&tbx_copy_begin)},
    {23, slot_routine(&tbx_copy_column)},
    {24, slot_routine(&tbx_copy_text)},
    {25, slot_routine(&tbx_copy_create)},
    {26, slot_routine(&tbx_copy_drop)},
    {27, slot_routine(&tbx_copy_prepare)},
    {28, slot_routine(&tbx_copy_value)},
    {29, slot_routine(&tbx_copy_insert)},
    {30, slot_routine(&tbx_copy_end)},
    {31, slot_routine(&tbx_where_check)},
    {32, slot_routine(&DBMSEXECUTE)},
    {33, slot_routine(&tbx_list_fetch)},
    {34, slot_routine(&tbx_list_row)},
    {35, slot_routine(&tbx_list_close)},
    {36, slot_routine(&tbx_describe_open)},
    {37, slot_routine(&tbx_describe_lines)},
    {38, slot_routine(&tbx_describe_close)},
    {39, slot_routine(&tbx_column_values)},
    {40, slot_routine(&tbx_columns_open)},
    {41, slot_routine(&tbx_column_name)},
    {42, slot_routine(&tbx_columns_close)},
    {43, slot_routine(&tbx_database_info)},
    {44, slot_routine(&tbx_list_tables)},
    {45, slot_routine(&tbx_drop_table)},
    {46, slot_routine(&tbx_keyed_open)},
    {47, slot_routine(&tbx_column_index)},
    {48, slot_routine(&tbx_option)},
    {49, slot_routine(&tbx_cache_plan)},
    {50, slot_routine(&tbx_cache_lookup)},
    {51, slot_routine(&tbx_range_open)},
    {52, slot_routine(&tbx_key_seek)},
    {53, slot_routine(&tbx_key_next)},
    {54, slot_routine(&tbx_relate_update)},
    {55, slot_routine(&tbx_relate_delete)},
    {56, slot_routine(&tbx_relate_insert)},
    {57, slot_routine(&tbx_relate_value)},
    {58, slot_routine(&tbx_relate_put_value)},
    {59, slot_routine(&tbx_range_close)},
    {60, slot_routine(&tbx_cursor_close)},
    {61, slot_routine(&tbx_fetch_record)},
    {62, slot_routine(&tbx_where_open)},
    {63, slot_routine(&FTSTB1)},
    {64, slot_routine(&FTSTB2)},
};
// Slots 5 to 64 inclusive make 64 - 5 + 1 = 60 rows. The check counts rows only: a slot number
// entered twice in place of another would still compile, so compare the numbers when editing the
// table.
static_assert(sizeof kDatabaseSlots / sizeof kDatabaseSlots[0] == 60);

// Base slots 65 and 79 and feature slots 1 to 4.
void set_base_calls() {
  // AEXIT itself handles being entered again while it runs, which matters because library code can
  // reach it through this slot at any point.
  set_base(65, slot_routine(&AEXIT));
  set_base(79, slot_routine(&CLILST));
  set_feat(1, slot_routine(&WRKPARSE_F));
  set_feat(2, slot_routine(&VALSEL));
  set_feat(3, slot_routine(&SELSTS));
  set_feat(4, slot_routine(&SELGBF));
}

// Feature slots 5 to 64 and base slot 78.
void set_feat_calls() {
  // Each row carries its own slot number, so the order of the rows does not affect where a routine
  // lands.
  for (const SlotPair& p : kDatabaseSlots) set_feat(p.slot, p.routine);
  // This is a base slot although it is filled with the feature slots, so BASECB alone leaves it
  // unset.
  set_base(78, slot_routine(&CsaCheckForCallback));
}

}  // namespace

// The caller's status is overwritten with 0 on the single path through here, so it tells nothing
// about the individual registrations.
void BASECB(int32_t& status) {
  set_base_calls();
  prj_register_service();
  status = 0;
}

void FEATCB() { set_feat_calls(); }
