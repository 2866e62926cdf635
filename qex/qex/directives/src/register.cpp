// The directive handlers of this library, installed in the dispatcher's table by code.
#include "qex/dirsys.h"
#include "qex/hooks.h"
#include "qex/directives.h"

namespace qex {

namespace {

struct Entry {
  int32_t code;
  DirectiveHandler handler;
};

// One row per directive code; a family adds its rows here (codes as the directive table of
// the names library gives them; &LISTVAR's family shares one handler, which the dispatcher
// hands the listing kind).
constexpr Entry kHandlers[] = {
    // Blocks.
    {12, ADIF},
    {7, ADELSE},
    {5, ADDO},
    {8, ADEND},
    {23, ADSELE},
    {35, ADWHEN},
    {36, ADOTHE},
    // Variables and arguments.
    {25, ADSET},
    {58, ADDELV},
    {14, ADLSTV},
    {15, ADLSTV},
    {16, ADLSTV},
    {60, ADLSTV},
    {2, ADARGS},
    {45, ADSETC},
    {49, ADLSTC},
    {1, ADABBR},
    // Jumps, routines and condition actions.
    {10, ADGOTO},
    {13, ADLABE},
    {3, ADCALL},
    {20, ADROUT},
    {18, ADRETU},
    {27, ADSTOP},
    {43, ADSEVE},
    // Sources and files.
    {21, ADRUN},
    {22, ADRUNW},
    {30, ADTTY},
    {31, ADWATC},
    {32, ADCWTQ},
    {37, ADDATA},
    {28, ADSYST},
    {9, ADPAUS},
    {4, ADTEST},
    {34, ADPATH},
    {46, ADPATH},
    {54, ADPATH},
    {26, ADWORK},
    {62, ADENCO},
    {29, ADTB},
    // Messages and listings.
    {33, ADTYPE},
    {6, ADECHO},
    {17, ADMESS},
    {51, ADFMT},
    {57, ADDFMT},
    {63, ADTRAN},
    {66, ADSETCPG},
    {55, ADUSAG},
    {56, ADCOMM},
    {44, ADLSTF},
    // Point input and the terminal.
    {41, ADGETP},
    {42, ADPUSH},
    {53, ADFLUS},
    {24, ADGETL},
    {39, ADTERM},
    {52, ADSTAT},
    {48, ADFULL},
    {47, ADDALI},
    {59, ADPOPU},
    {19, ADPT},
};

}  // namespace

void dir_register() {
  for (const Entry& e : kHandlers) set_directive_handler(e.code, e.handler);
  hooks.kset = KSET;
}

}  // namespace qex
