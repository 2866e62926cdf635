// The message switch and the locks on library layers and Kelvarn QIRO tables.
#include "wrksys/locks.h"

#include <string>

#include "kllib/klserver.h"
#include "kllib/lkm.h"
#include "mobase/mes.h"
#include "mobase/mesonf.h"
#include "mobase/watch.h"
#include "mofeat/qiro.h"

namespace {

// The message switch: on, or off with the settings it restores.
struct MessageSwitch {
  bool off = false;
  // MESSAG fills these from MESONG when it switches off and hands them back to MESONF when it
  // switches on, so they hold meaningful values only while off is true.
  int32_t inform = 1, again = 1, word = 0;  // MESONF's settings before the switch went off
  bool watching = false;                    // a watch file was open
  char watch[1024] = {};                    // its name
};
MessageSwitch mswcmn;

void fatal(const char* routine, const char* text) {
  MESRTN(Fstr(routine));
  FATAL(Fstr(text), -1);
}

void check_access(const char* routine, const int32_t& access) {
  if (access != 1 && access != 2) fatal(routine, "Invalid access code.");
}

// The channel handed to the caller for the lock manager's answer: its channel + 1; a lock not
// taken is status -2 with channel 0.
void lock_result(int32_t lkm_channel, int32_t& channel, int32_t& status) {
  // A lock manager channel of 4 goes out as 5, and unlock subtracts 1 to reach 4 again; the two
  // must change together.
  if (lkm_channel < 0) {
    channel = 0;
    status = -2;
    return;
  }
  channel = lkm_channel + 1;
  status = 0;
}

void unlock(const int32_t& channel) {
  if (channel <= 0) fatal("UNLOCK_LAYER", "Invalid channel number.");
  // Channel 1 is what LOCK_LAYER gives for a name that needs no lock, so there is nothing to
  // release.
  if (channel == 1) return;
  std::string database, place, name;
  // The query has to come before the release, because it supplies the database name that the
  // disconnect needs. When it fails, nothing is released or disconnected.
  if (lkm_lock_query(channel - 1, database, place, name) < 0) return;
  lkm_release(channel - 1);
  lkm_disconnect(database.c_str());
}

}  // namespace

void MESSAG(const int32_t& on) {
  MessageSwitch& m = mswcmn;
  // Only a change of state acts. A second call with 0 would otherwise save the silenced settings
  // over the real ones, and the next switch on would restore silence.
  if (on == 0 && !m.off) {
    MESONG(m.inform, m.again, m.word);
    m.watching = VALMES(9) != -1;
    // The name must be saved before the MESWAT call below, since switching on passes it back to
    // MESWAT.
    if (m.watching) VALMESCHR(1, Fstr(m.watch, sizeof m.watch));
    MESONF(0, 0, 0);
    int32_t st = 0;
    if (m.watching) MESWAT(1, Fstr("  "), st);
    m.off = true;
  } else if (on != 0 && m.off) {
    MESONF(m.inform, m.again, m.word);
    int32_t st = 0;
    if (m.watching) MESWAT(3, Fstr(m.watch, sizeof m.watch), st);
    m.off = false;
  }
}

void LOCK_LAYER(Fstr name, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  check_access("LOCK_LAYER", access);
  Ftext<32> database, library, layer;
  int32_t st = 0;
  const int32_t kind = 1;
  KL_LAYER_PARTS_F(name, database, library, layer, kind, st);
  if (st == 1) {  // no Kelvarn layer: no lock is needed
    channel = 1;
    status = 0;
    return;
  }
  // Failures from here on leave channel 0, which unlock rejects as invalid.
  channel = 0;
  if (st < 0) {
    status = -1;
    return;
  }
  std::string lock_name, library_path;
  lkm_layer_name(layer.str().c_str(), lock_name);
  // Database "DB" with library "LIB" gives the key "DB.LIB"; a blank database gives "LIB" alone.
  const std::string key = database.f().blank() ? library.str() : database.str() + "." + library.str();
  if (lkm_library_path(key.c_str(), library_path) < 0) {
    MESCHR(Fstr(key), static_cast<int32_t>(key.size()), -1);
    NONFTL(Fstr("Library %1% not found."), -1);
    status = -1;
    return;
  }
  // Connecting comes after the name and path lookups, so their error returns have no connection to
  // give back.
  if (lkm_connect(database.str().c_str()) < 0) {
    status = -2;
    return;
  }
  lock_result(lkm_lock(database.str().c_str(), kLkmLayer, library_path.c_str(), lock_name.c_str(), access),
              channel, status);
  // A lock that was taken keeps its connection until unlock disconnects it; a refused one must
  // drop it here.
  if (status != 0) lkm_disconnect(database.str().c_str());
}

void LOCK_QIRO(Fstr name, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  check_access("LOCK_QIRO", access);
  channel = 0;
  Ftext<256> path, table, subdir;
  Ftext<32> owner, database, library;
  int32_t st = 0;
  KL_INFPTH_F(name, path, owner, table, database, library, subdir, st);
  if (st < 0) {
    status = -1;
    return;
  }
  if (lkm_connect(database.str().c_str()) < 0) {
    status = -2;
    return;
  }
  // The table's lock is keyed by owner and table within its path, so owner "zem" and table "ROADS"
  // give "zem!ROADS".
  const std::string key = owner.str() + "!" + table.str();
  lock_result(lkm_lock(database.str().c_str(), kLkmTable, path.str().c_str(), key.c_str(), access), channel,
              status);
  if (status != 0) lkm_disconnect(database.str().c_str());
}

void UNLOCK_LAYER(const int32_t& channel) { unlock(channel); }
void UNLOCK_QIRO(const int32_t& channel) { unlock(channel); }
