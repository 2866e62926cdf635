// dbgateway internals: the Csa layer's process-wide block.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbgateway/csa.h"

namespace csa_impl {

struct CsaBlock {
  int32_t key = 0;                  // the session key
  std::string tag;                  // the random part of the area's name (empty: none known)
  uint64_t sem_tag = 0;             // the random part of the semaphores' names (0: none yet)
  int32_t attached = csa::kFree;    // kInUse while the process has a view
  CsaSemaphores* sems = nullptr;
  int shm = -1;                     // the mapping's handle
  uint8_t* view = nullptr;          // the own view's base
  pid_t child[csa::kServerChannels] = {};  // the session: the server started on each channel
  std::vector<pid_t> unreaped;      // the session: servers still to be reaped whose channel was taken over
  CsaHandler handlers[csa::kEvents] = {};
  int32_t session = -1;             // CsaIsSession's answer; -1 until asked
  int session_handle = -1;          // a command: a handle on the session's process
  uint32_t serial = 0;              // the serial of the last request this process wrote
  std::string os_error;             // the failed system call, its object and the system's text
};

CsaBlock& state();

// Records a failed system call of the primitives (errno is read here).
void os_failed(const char* call, const std::string& object);
// The Part's message with the cause of the last system failure after it.
CsaReply os_reply(int32_t status, const char* message);

// The names of the area and the semaphores of the key, with the tags of the block.
std::string shm_name(int32_t key);
std::string sem_name(int32_t key, int i);
// Removes the area and the semaphores of the key (the tags of the block) that exist.
void remove_objects(int32_t key);
// A random tag, never 0 (the source CsaTagSource set, else the system's random numbers).
uint64_t random_tag();

// A new request serial (never 0), written at the request serial bytes.
uint32_t next_serial(const CsaArea& a);
// The session's reaping of its servers: a server that has ended frees its channel.
void reap_servers();
// Whether the session (as a command sees it) has ended.
bool session_ended();

}  // namespace csa_impl
