// The Csa layer: the session's key and area, attaching to it, listing and describing servers,
// and the end of the session.
#include <unistd.h>

#include <csignal>

#include <cctype>
#include <cstdio>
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
  int shm = CsaShmOpen(b.key);
  if (shm < 0) return -1;
  uint8_t* view = CsaShmMap(shm);
  if (!view) {
    CsaShmClose(shm);
    fatalC(fatal, -1);
  }
  // The semaphores' names come from the area's head; none there yet: they are still being made.
  b.sem_tag = CsaArea(view, csa::kAreaSize).u64(csa::kSemaphoreTag);
  CsaSemaphores* sems = b.sem_tag != 0 ? CsaSemOpen(b.key, csa::kSemaphores) : nullptr;
  if (!sems) {
    CsaShmUnmap(view);
    CsaShmClose(shm);
    return -1;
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
  CsaArea a = CsaView();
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

CsaArea CsaView() {
  CsaBlock& b = state();
  return b.attached == csa::kInUse && b.view ? CsaArea(b.view, csa::kAreaSize) : CsaArea();
}

int32_t CsaSessionKey() { return state().key; }

uint32_t CsaServerBase(int32_t channel) {
  CsaArea a = CsaView();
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

namespace {

// The session key becomes the own process id, with fresh names for the session's objects.
void CsaSetKey() {
  CsaBlock& b = state();
  b.key = static_cast<int32_t>(::getpid());
  // Objects of this user under the own key, whatever their tags, can only be left over from an
  // earlier process of the same number (or an earlier opening in this one).
  char head[48];
  std::snprintf(head, sizeof head, "_%x_u%u_", static_cast<unsigned>(b.key), static_cast<unsigned>(::geteuid()));
  for (const std::string& n : os::shm_names(std::string("SHM") + head)) os::shm_remove(n.c_str());
  for (const std::string& n : os::shm_names(std::string("SEM") + head, true)) os::sem_remove(n.c_str());
  // The random part of the objects' names, for the processes the session starts.
  b.tag = csa::tag_text(random_tag());
  b.sem_tag = 0;
  ::setenv(csa::kTagSetting, b.tag.c_str(), 1);
}

}  // namespace

void CsaOpen() {
  CsaSetKey();
  CsaEventHandle(0, &CsaOnStartServer);
}

void CsaAttach(Fstr session) {
  const std::string text(session.trim());
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v <= 0 || v > 0x7fffffffL) return;
  if (CsaIsSession()) return;
  CsaBlock& b = state();
  const char* tag = std::getenv(csa::kTagSetting);
  if (!tag || !csa::valid_tag(tag)) return;  // no session's objects can be named
  b.tag = tag;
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
  if (b.tag.empty()) return csa_reply(-3, "Shared memory create failed in CsaConnect: the session's objects have no name");
  // The area first: it names the semaphores, which are made after it under a tag of their own
  // and announced in its head once they all exist.
  int shm = CsaShmCreate(b.key, csa::kAreaSize);
  if (shm < 0) return os_reply(-3, "Shared memory create failed in CsaConnect");
  uint8_t* view = CsaShmMap(shm);
  if (!view) {
    CsaReply r = os_reply(-4, "Shared memory attach failed in CsaConnect");
    CsaShmClose(shm);
    os::shm_remove(shm_name(b.key).c_str());
    return r;
  }
  CsaArea made(view, csa::kAreaSize);
  made.put_u64(csa::kSessionStart, os::process_start(static_cast<pid_t>(b.key)));
  CsaSemaphores* sems = CsaSemCreate(b.key, csa::kSemaphores);
  if (!sems) {
    // What this process has just made, and only that, is taken back.
    CsaReply r = os_reply(-2, "Semaphore create failed in CsaConnect");
    CsaShmUnmap(view);
    CsaShmClose(shm);
    os::shm_remove(shm_name(b.key).c_str());
    return r;
  }
  if (b.view) {
    const uint64_t tag = b.sem_tag;
    detach();
    b.sem_tag = tag;
  }
  b.sems = sems;
  b.shm = shm;
  b.view = view;
  b.attached = csa::kInUse;
  CsaArea a = CsaView();
  a.put_i32(csa::kCallbackState, csa::kFree);
  for (int c = 0; c < csa::kServerChannels; ++c) a.put_i32(csa::channel_record(c) + csa::kChannelState, csa::kFree);
  a.put_u64(csa::kSemaphoreTag, b.sem_tag);
  return csa_status(0);
}

int32_t CsaFindServer(char* name) {
  tbx_lower(name);
  if (!CsaEnsureView()) return -6;
  CsaArea a = CsaView();
  for (int c = 0; c < csa::kServerChannels; ++c) {
    const size_t rec = csa::channel_record(c);
    if (a.i32(rec + csa::kChannelState) != csa::kInUse) continue;
    if (a.text(rec + csa::kChannelRequest + csa::kRequestName, csa::kNameSize - 1) == name) return c;
  }
  return -10;
}

CsaReply CsaListServers() {
  if (!CsaEnsureView()) return csa_status(0);
  CsaArea a = CsaView();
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
  const CsaChannel r = csa::read_channel(CsaView(), channel);
  if (r.state != csa::kInUse) return csa_status(-1);
  return csa_reply(0, "%s,%s,%s", r.request.name.c_str(), r.request.path.c_str(),
                   csa::mask_passwords(r.request.text).c_str());
}

int32_t CsaRemoveStale() {
  const uint32_t uid = ::geteuid();
  int32_t removed = 0;
  // Areas: the key, the user and the tag are read back from the name.
  for (const std::string& name : os::shm_names("SHM_")) {
    unsigned key = 0, owner = 0;
    char tag[17] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), "/SHM_%x_u%u_%16[0-9a-f]%n", &key, &owner, tag, &end) != 3 ||
        static_cast<size_t>(end) != name.size() || owner != uid || !csa::valid_tag(tag) || key == 0 || key > 0x7fffffffu)
      continue;
    const int fd = os::shm_open_existing(name.c_str(), csa::kAreaSize);
    if (fd < 0) continue;  // not an area of ours (another size)
    uint64_t started = 0, sem_tag = 0;
    if (void* view = os::shm_map(fd, csa::kAreaSize)) {
      const CsaArea a(static_cast<uint8_t*>(view), csa::kAreaSize);
      started = a.u64(csa::kSessionStart);
      sem_tag = a.u64(csa::kSemaphoreTag);
      os::shm_unmap(view, csa::kAreaSize);
    }
    os::fd_close(fd);
    const uint64_t now = os::process_start(static_cast<pid_t>(key));
    // A session still running keeps its objects (an area still being made records no start).
    if (now != 0 && (started == 0 || started == now)) continue;
    if (os::shm_remove(name.c_str()) == 0) ++removed;
    if (sem_tag != 0)
      for (int i = 0; i < csa::kSemaphores; ++i)
        if (os::sem_remove(csa::semaphore_name(static_cast<int32_t>(key), uid, sem_tag, i).c_str()) == 0) ++removed;
  }
  // Semaphores left without their area: those of a process that no longer runs.
  for (const std::string& name : os::shm_names("SEM_", true)) {
    unsigned key = 0, owner = 0, index = 0;
    char tag[17] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), "/SEM_%x_u%u_%16[0-9a-f]_%x%n", &key, &owner, tag, &index, &end) != 4 ||
        static_cast<size_t>(end) != name.size() || owner != uid || key == 0 || key > 0x7fffffffu)
      continue;
    if (os::process_start(static_cast<pid_t>(key)) == 0 && os::sem_remove(name.c_str()) == 0) ++removed;
  }
  return removed;
}

void CsaClose() { CsaShutdown(); }

void CsaShutdown() {
  CsaBlock& b = state();
  if (b.key == 0 || !CsaIsSession()) return;
  CsaEnsureView();
  if (b.attached == csa::kInUse) {
    CsaArea a = CsaView();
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
