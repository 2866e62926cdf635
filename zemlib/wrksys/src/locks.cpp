// The message switch and the data locks of the workspace subsystem.
#include "wrksys/locks.h"

#include "mobase/mes.h"

namespace {

struct LockBlock {
  bool silenced = false;  // MESSAG(0) has switched messages off
};
LockBlock lckcmn;

void check_access(const int32_t& access) {
  if (access != 1 && access != 2) {
    int32_t code = -1;
    FATAL(Fstr("Invalid access code."), code);
  }
}

void check_channel(const int32_t& channel) {
  if (channel <= 0) {
    int32_t code = -1;
    FATAL(Fstr("Invalid channel number."), code);
  }
}

}  // namespace

void MESSAG(const int32_t& on) {
  if (on == 0 && !lckcmn.silenced) {
    lckcmn.silenced = true;
    int32_t flag = 1;
    MESOFF(flag);
  } else if (on != 0 && lckcmn.silenced) {
    lckcmn.silenced = false;
    MESON();
  }
}

void LOCK_LAYER(Fstr, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  check_access(access);
  channel = 0;
  status = -1;
}

void LOCK_QIRO(Fstr, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  check_access(access);
  channel = 1;
  status = 0;
}

void UNLOCK_LAYER(const int32_t& channel) { check_channel(channel); }
void UNLOCK_QIRO(const int32_t& channel) { check_channel(channel); }
