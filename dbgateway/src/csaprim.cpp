// The Csa layer's operating-system primitives: named semaphores and the named mapping.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "csa_state.h"
#include "os/sem.h"
#include "os/shm.h"

namespace csa_impl {

// The one block of the process, built on the first call. Every object name below is derived from
// the tags it holds, so a tag must be in place before a name is asked for, and changing it changes
// which objects the later calls reach.
CsaBlock& state() {
  static CsaBlock block;
  return block;
}

void os_failed(const char* call, const std::string& object) {
  state().os_error = std::string(call) + " " + object + ": " + std::strerror(errno);
}

// With no recorded cause the message goes out alone, without a dangling colon.
CsaReply os_reply(int32_t status, const char* message) {
  const std::string& why = state().os_error;
  return why.empty() ? csa_reply(status, "%s", message) : csa_reply(status, "%s: %s", message, why.c_str());
}

namespace {

uint64_t (*g_tag_source)() = nullptr;

}  // namespace

std::string shm_name(int32_t key) { return csa::area_name(key, ::geteuid(), state().tag); }

std::string sem_name(int32_t key, int i) { return csa::semaphore_name(key, ::geteuid(), state().sem_tag, i); }

// An unset tag means no object was named under it, so that part is skipped.
void remove_objects(int32_t key) {
  if (!state().tag.empty()) os::shm_remove(shm_name(key).c_str());
  if (state().sem_tag != 0)
    for (int i = 0; i < csa::kSemaphores; ++i) os::sem_remove(sem_name(key, i).c_str());
}

uint64_t random_tag() {
  for (;;) {
    uint64_t v = 0;
    if (g_tag_source) {
      v = g_tag_source();
    } else if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      // Without the system's random numbers: the clock and the process, never a constant.
      struct timespec t {};
      ::clock_gettime(CLOCK_REALTIME, &t);
      // The shift binds before the first XOR: seconds fill the upper 32 bits and nanoseconds,
      // below 2^30, the lower, so neither overwrites the other. Multiplying by an odd constant
      // modulo 2^64 keeps different times different.
      v = (static_cast<uint64_t>(t.tv_sec) << 32 ^ static_cast<uint64_t>(t.tv_nsec)) * 0x9e3779b97f4a7c15ull ^
          static_cast<uint64_t>(::getpid());
    }
    if (v != 0) return v;
  }
}

}  // namespace csa_impl

using namespace csa_impl;

// The source has to yield a nonzero value sooner or later, since random_tag draws again on 0.
void CsaTagSource(uint64_t (*source)()) { g_tag_source = source; }

CsaSemaphores* CsaSemCreate(int32_t key, int count) {
  state().os_error.clear();
  // A name that exists already (another user's object, whatever it is) is never used: the
  // set is made again under another tag.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Set before the first sem_name call, which reads it. On success it stays in the block for
    // CsaConnect to announce in the area.
    state().sem_tag = random_tag();
    auto* set = new CsaSemaphores;
    bool taken = false;
    for (int i = 0; i < count && i < csa::kSemaphores; ++i) {
      const std::string name = sem_name(key, i);
      set->sem[i] = os::sem_create(name.c_str());
      if (!set->sem[i]) {
        // Read before os_failed and the clean-up, whose calls may change errno.
        taken = errno == EEXIST;
        os_failed("sem_open", name);
        // What was made of the set is taken back.
        for (int k = 0; k < i; ++k) {
          os::sem_close_handle(set->sem[k]);
          os::sem_remove(sem_name(key, k).c_str());
        }
        break;
      }
      set->count = i + 1;
    }
    // The count grows only after a semaphore is made, so equality means a full set. The text of an
    // earlier collision is cleared with it.
    if (set->count == count || count <= 0) {
      state().os_error.clear();
      return set;
    }
    delete set;
    // Only a name collision can be cured by another tag; other failures end the attempts.
    if (!taken) break;
  }
  state().sem_tag = 0;
  return nullptr;
}

CsaSemaphores* CsaSemOpen(int32_t key, int count) {
  state().os_error.clear();
  auto* set = new CsaSemaphores;
  for (int i = 0; i < count && i < csa::kSemaphores; ++i) {
    const std::string name = sem_name(key, i);
    set->sem[i] = os::sem_open_existing(name.c_str());
    if (!set->sem[i]) {
      os_failed("sem_open", name);
      // The count covers just the semaphores opened before this one, so exactly those are closed.
      CsaSemClose(set);
      return nullptr;
    }
    set->count = i + 1;
  }
  return set;
}

// Closes the handles and frees the set; the names stay until remove_objects.
void CsaSemClose(CsaSemaphores* set) {
  if (!set) return;
  for (int i = 0; i < set->count; ++i)
    if (set->sem[i]) os::sem_close_handle(set->sem[i]);
  delete set;
}

int32_t CsaSemWait(CsaSemaphores* set, int i, int32_t seconds) {
  if (!set || i < 0 || i >= set->count) return -1;
  // The cap keeps the product within an int: 3000000 seconds would be 3000000000 ms, above
  // 2147483647, and becomes 2000000000.
  const int ms = seconds < 0 ? -1 : (seconds > 2000000 ? 2000000000 : seconds * 1000);
  int r = os::sem_wait_ms(set->sem[i], ms);
  if (r == os::kWaitFailed) os_failed("sem_clockwait", sem_name(state().key, i));
  return r == os::kSignalled ? 0 : r == os::kTimedOut ? 100 : -1;
}

int32_t CsaSemRelease(CsaSemaphores* set, int i) {
  if (!set || i < 0 || i >= set->count) return -1;
  if (os::sem_raise(set->sem[i]) != 0) {
    os_failed("sem_post", sem_name(state().key, i));
    return -1;
  }
  return 0;
}

int CsaShmCreate(int32_t key, size_t size) {
  const std::string name = shm_name(key);
  int fd = os::shm_create(name.c_str(), size);
  if (fd < 0) os_failed("shm_open", name);
  return fd;
}

// An area of another size or one that cannot be opened also counts as absent, and no error is
// recorded.
int32_t CsaShmExists(int32_t key) {
  int fd = os::shm_open_existing(shm_name(key).c_str(), csa::kAreaSize);
  if (fd < 0) return 0;
  os::fd_close(fd);
  return 1;
}

int CsaShmOpen(int32_t key) {
  const std::string name = shm_name(key);
  int fd = os::shm_open_existing(name.c_str(), csa::kAreaSize);
  if (fd < 0) os_failed("shm_open", name);
  return fd;
}

// On failure the handle stays open and is the caller's to close.
uint8_t* CsaShmMap(int handle) {
  void* p = os::shm_map(handle, csa::kAreaSize);
  if (!p) os_failed("mmap", shm_name(state().key));
  return static_cast<uint8_t*>(p);
}

void CsaShmUnmap(uint8_t* base) {
  if (base) os::shm_unmap(base, csa::kAreaSize);
}

// Accepts the -1 of a block that has no mapping.
void CsaShmClose(int handle) {
  if (handle >= 0) os::fd_close(handle);
}
