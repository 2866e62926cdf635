// Initial states of the macro interpreter's process-wide blocks (screen menus, windowed and
// form menus, the main interpreter block, key menus, QEX file units, terminal push, input
// sources, user files).
#pragma once
#include <cstdint>

struct ScreenMenuBlock {
  char name[128];  // screen-menu and terminal name
};
struct WindowedMenuBlock {
  int32_t state[7];
};
struct FormMenuBlock {
  int32_t state[4];  // all 0: no form menu stored
};
struct KeyMenuBlock {
  int32_t state[4];  // all 0: no key menu stored
};

struct InterpreterBlock {
  char prompt[128];
  int32_t prompt_length;
  char saved_prompt[128];
  int32_t saved_prompt_length;
  char program[32];
  char text[128];
  int32_t point_input;     // logical
  int32_t ttd_level;       // terminal levels of QEXTTD and QEXTTX
  int32_t ttx_level;
  int32_t env_received;    // the environment has been received
  int32_t menu_shown;      // a menu is shown by the [MENU] function
  char eof_line[128];      // returned when terminal input ends
  int32_t eof_length;
};

// QEX file units and the shared line cache.
struct QexFileBlock {
  static constexpr int kUnits = 24;
  int32_t next_line[kUnits];  // 0: the unit is closed
  struct CachedFile {
    char name[128];
    int32_t first_block;
    int32_t lines;
    int32_t users;
  } cached[kUnits];
  int32_t block_map[128];  // 4096 cache blocks, a set bit is a block in use
  int32_t caching_off;     // 0: caching on
};

struct TerminalPushBlock {
  int32_t own_push;      // logical
  int32_t saved_depth;   // saved source-stack depth
};

struct InputSourceBlock {
  char menu_file[128];   // tablet or digitizer menu currently loaded
  float menu_position[4];
  int32_t no_terminal;
  char type_name[31][14];  // traceback name of each source type 0-30; blank: no name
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

extern ScreenMenuBlock smgcmn;
extern WindowedMenuBlock sm2cmn;
extern FormMenuBlock fmcmn;
extern InterpreterBlock qexcmn;
extern KeyMenuBlock kycmn;
extern QexFileBlock kficmn;
extern TerminalPushBlock pgtcmn;
extern InputSourceBlock srccmn;
extern UserFileBlock uflcmn;

void SMGBD();
void SM2BD();
void FMBD();
void QEXBD();
void KYBD();
void KFILBD();
void PGTBD();
void SRCBD();
void UFLBD();
