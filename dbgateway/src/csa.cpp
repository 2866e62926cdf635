// The Csa layer: the session's key and area, attaching to it, listing and describing servers,
// and the end of the session.
#include <unistd.h>

#include <csignal>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "csa_state.h"
#include "dbgateway/client.h"
#include "dbgateway/text.h"
#include "mobase/mes.h"
#include "os/process.h"
#include "os/sem.h"
#include "os/shm.h"

using namespace csa_impl;

namespace {

CsaReply CsaOnStartServer();

// Opens the semaphores and maps the area of the key: 0, -1 when they cannot be opened; a view
// that cannot be mapped ends the command with `fatal`.
int32_t attach(const char* fatal) {
  CsaBlock& b = state();
  CsaSemaphores* sems = CsaSemOpen(b.key, csa::kSemaphores);
  if (!sems) return -1;
  int shm = CsaShmOpen(b.key);
  if (shm < 0) {
    CsaSemClose(sems);
    return -1;
  }
  uint8_t* view = CsaShmMap(shm);
  if (!view) {
    CsaShmClose(shm);
    CsaSemClose(sems);
    fatalC(fatal, -1);
  }
  b.sems = sems;
  b.shm = shm;
  b.view = view;
  b.attached = csa::kInUse;
  return 0;
}

// Releases the own view, the mapping and the semaphores.
void detach() {
  CsaBlock& b = state();
  CsaShmUnmap(b.view);
  CsaShmClose(b.shm);
  CsaSemClose(b.sems);
  b.view = nullptr;
  b.shm = -1;
  b.sems = nullptr;
  b.attached = csa::kFree;
}

// The event-0 handler: starts the server of the request a command left in the area.
CsaReply CsaOnStartServer() {
  csa::Area a = CsaView();
  if (!a.valid()) return csa_reply(-1, "Shared memory attach failed in CsaConnect");
  return CsaStartServer(csa::read_connect_request(a, csa::kCallbackRequest));
}

}  // namespace

void CsaBD() {
  CsaBlock& b = state();
  if (b.view) detach();
  if (b.session_handle >= 0) ::close(b.session_handle);
  b = CsaBlock{};
}

csa::Area CsaView() {
  CsaBlock& b = state();
  return b.attached == csa::kInUse && b.view ? csa::Area(b.view, csa::kAreaSize) : csa::Area();
}

int32_t CsaSessionKey() { return state().key; }

uint32_t CsaServerBase(int32_t channel) {
  csa::Area a = CsaView();
  if (!a.valid() || channel < 0 || channel >= csa::kServerChannels) return 0;
  return a.u32(csa::channel_record(channel) + csa::kChannelBase);
}

bool CsaEnsureView() {
  CsaBlock& b = state();
  if (b.attached == csa::kInUse) return true;
  if (b.key == 0 || !CsaShmExists(b.key)) return false;
  return CsaShmAttach() == 0;
}

int32_t CsaIsSession() {
  CsaBlock& b = state();
  if (b.session < 0) {
    char name[33];
    Fstr field(name, 32);
    int32_t length = 0;
    MESWHO(field, length);
    b.session = field.trim() == "ZEM" ? 1 : 0;
  }
  return b.session;
}

void CsaEventHandle(int32_t event, CsaHandler handler) {
  if (event < 0 || event >= csa::kEvents) fatalC("Invalid event in CsaEventHandle", -1);
  state().handlers[event] = handler;
}

void CsaOpen() {
  CsaBlock& b = state();
  b.key = static_cast<int32_t>(::getpid());
  // Objects under the own key can only be left over from an earlier process of the same number.
  remove_objects(b.key);
  CsaEventHandle(0, &CsaOnStartServer);
}

void CsaAttach(Fstr session) {
  const std::string text(session.trim());
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v <= 0 || v > 0x7fffffffL) return;
  if (CsaIsSession()) return;
  CsaBlock& b = state();
  if (b.key != static_cast<int32_t>(v)) {
    if (b.session_handle >= 0) ::close(b.session_handle);
    b.key = static_cast<int32_t>(v);
    b.session_handle = os::process_handle(static_cast<pid_t>(v));
  }
  if (b.attached != csa::kInUse && CsaShmExists(b.key)) attach("Shared memory segment failed to attach.");
}

int32_t CsaShmAttach() { return attach("Shared memory attach failed in CsaShmAttach"); }

CsaReply CsaConnect() {
  CsaBlock& b = state();
  CsaSemaphores* sems = CsaSemCreate(b.key, csa::kSemaphores);
  if (!sems) return os_reply(-2, "Semaphore create failed in CsaConnect");
  auto undo = [&] {
    // What this process has just made, and only that, is taken back.
    CsaSemClose(sems);
    for (int i = 0; i < csa::kSemaphores; ++i) os::sem_remove(sem_name(b.key, i).c_str());
  };
  int shm = CsaShmCreate(b.key, csa::kAreaSize);
  if (shm < 0) {
    CsaReply r = os_reply(-3, "Shared memory create failed in CsaConnect");
    undo();
    return r;
  }
  uint8_t* view = CsaShmMap(shm);
  if (!view) {
    CsaReply r = os_reply(-4, "Shared memory attach failed in CsaConnect");
    CsaShmClose(shm);
    os::shm_remove(shm_name(b.key).c_str());
    undo();
    return r;
  }
  if (b.view) detach();
  b.sems = sems;
  b.shm = shm;
  b.view = view;
  b.attached = csa::kInUse;
  csa::Area a = CsaView();
  a.put_i32(csa::kCallbackState, csa::kFree);
  for (int c = 0; c < csa::kServerChannels; ++c) a.put_i32(csa::channel_record(c) + csa::kChannelState, csa::kFree);
  return csa_status(0);
}

int32_t CsaFindServer(char* name) {
  tbx_lower(name);
  if (!CsaEnsureView()) return -6;
  csa::Area a = CsaView();
  for (int c = 0; c < csa::kServerChannels; ++c) {
    const size_t rec = csa::channel_record(c);
    if (a.i32(rec + csa::kChannelState) != csa::kInUse) continue;
    if (a.text(rec + csa::kChannelRequest + csa::kRequestName, csa::kNameSize - 1) == name) return c;
  }
  return -10;
}

CsaReply CsaListServers() {
  if (!CsaEnsureView()) return csa_status(0);
  csa::Area a = CsaView();
  std::string names;
  int32_t n = 0;
  for (int c = 0; c < csa::kServerChannels; ++c) {
    const size_t rec = csa::channel_record(c);
    if (a.i32(rec + csa::kChannelState) != csa::kInUse) continue;
    if (n++ > 0) names += ",";
    names += a.text(rec + csa::kChannelRequest + csa::kRequestName, csa::kNameSize - 1);
  }
  return csa_reply(n, "%s", names.c_str());
}

CsaReply CsaDescribeServer(int32_t channel) {
  if (channel < 0 || channel >= csa::kServerChannels) return csa_status(-2);
  CsaBlock& b = state();
  if (b.attached != csa::kInUse) return csa_status(b.key != 0 && CsaShmExists(b.key) ? -4 : -3);
  const csa::ChannelRecord r = csa::read_channel(CsaView(), channel);
  if (r.state != csa::kInUse) return csa_status(-1);
  return csa_reply(0, "%s,%s,%s", r.request.name.c_str(), r.request.path.c_str(),
                   csa::mask_passwords(r.request.text).c_str());
}

void CsaClose() { CsaShutdown(); }

void CsaShutdown() {
  CsaBlock& b = state();
  if (b.key == 0 || !CsaIsSession()) return;
  CsaEnsureView();
  if (b.attached == csa::kInUse) {
    csa::Area a = CsaView();
    for (int c = 0; c < csa::kServerChannels; ++c) {
      if (a.i32(csa::channel_record(c) + csa::kChannelState) != csa::kInUse) continue;
      CsaCall(c, 1);
      CsaStopServer(c);
    }
    detach();
  }
  // Servers whose channels were freed by a command but that have not been reaped yet.
  for (int c = 0; c < csa::kServerChannels; ++c) {
    if (b.child[c] > 0) {
      os::Ending e;
      if (os::child_wait(b.child[c], 5000, e) == os::kRunning) {
        os::process_kill(b.child[c], SIGKILL);
        os::child_wait(b.child[c], 5000, e);
      }
      b.child[c] = 0;
    }
  }
  reap_servers();
  remove_objects(b.key);
}
