// Initial states of the macro interpreter's process-wide blocks. The interpreter's own blocks
// (main block, QEX file units, input sources, the screen-menu block) live in its core
// (qex/core.h), the windowed menu manager's and the key menus' in their libraries
// (qex/sm2sys.h, qex/kymenu.h); the blocks of the form menus, the terminal push and the user
// files are kept here until their owners hold them.
#pragma once
#include <cstdint>

struct FormMenuBlock {
  int32_t state[4];  // all 0: no form menu stored
};

struct TerminalPushBlock {
  int32_t own_push;      // logical
  int32_t saved_depth;   // saved source-stack depth
};

struct UserFileBlock {
  static constexpr int kUnits = 20;
  struct Unit {
    int32_t access;  // 0: closed
    int32_t channel;
    int32_t records;
    char name[128];
  } unit[kUnits];
};

extern FormMenuBlock fmcmn;
extern TerminalPushBlock pgtcmn;
extern UserFileBlock uflcmn;

void SMGBD();
void SM2BD();
void FMBD();
// The interpreter's main block: prompts, program name, terminal-level words, end-of-input line.
void QEXBD();
void KYBD();
// The QEX file units and the line cache: every unit closed, the cache empty, caching on.
void KFILBD();
void PGTBD();
// The input-source block: no menu file, no menu position, terminal input allowed.
void SRCBD();
void UFLBD();
