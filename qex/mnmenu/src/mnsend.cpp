// The menu stores in the screen-menu part of the environment file.
#include <vector>

#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/envio.h"
#include "qex/mnstore.h"

namespace qex {

namespace {

void send_set(int32_t set) {
  if (set != 0) {
    BITSND(set);
  } else {
    env_write(-1);
  }
}

void send(int32_t store) {
  KindStore& k = menu_stores().kind[static_cast<size_t>(store)];
  MNSND(record_length(store), k.store);
}

void receive(int32_t store) {
  KindStore& k = menu_stores().kind[static_cast<size_t>(store)];
  MNRCV(record_length(store), k.store, k.hooks.valid);
}

}  // namespace

void MNSND(const int32_t& length, MenuStore& s) {
  if (s.channel != 0) {
    MEMSND(s.channel, s.high, length);
  } else {
    env_write(0);
    env_write(length);
  }
  send_set(s.occupied);
  send_set(s.in_use);
  s.current = 0;
}

void MNRCV(const int32_t& length, MenuStore& s, bool (*valid)(const int32_t* record)) {
  if (s.channel == 0) MNINI(length, s);
  int32_t n = 0;
  MEMRCV(s.channel, n, length, kStoreRecordMax);
  s.high = n;
  BITRCV(s.occupied, n);
  BITRCV(s.in_use, n);
  s.current = 0;
  if (valid == nullptr) return;
  // A record that holds a menu must hold one the kind's routines can use.
  std::vector<int32_t> record(static_cast<size_t>(length));
  for (int32_t r = 1; r <= n; ++r) {
    if (BITTST(s.occupied, r) == 0) continue;
    int32_t st = 0;
    MEMGET(s.channel, r, record.data(), st);
    if (st != 0 || !valid(record.data())) fatalC("End of SFILE (MEMRCV)", -1);
  }
}

void PDSND() { send(kStorePulldown); }
void MXSND() { send(kStoreMatrix); }
void KYSND() { send(kStoreKey); }
void FMSND() { send(kStoreForm); }
void PDRCV() { receive(kStorePulldown); }
void MXRCV() { receive(kStoreMatrix); }
void KYRCV() { receive(kStoreKey); }
void FMRCV() { receive(kStoreForm); }

// In the windowed class the windowed manager's part follows the stores; the window layer
// writes and reads it.
void send_menu_stores(const int32_t&) {
  PDSND();
  MXSND();
  KYSND();
  FMSND();
}

void receive_menu_stores(const int32_t&) {
  // Received stores hold nothing loaded.
  for (int32_t store : {kStorePulldown, kStoreForm}) note_loaded(store, 0);
  PDRCV();
  MXRCV();
  KYRCV();
  FMRCV();
}

}  // namespace qex
