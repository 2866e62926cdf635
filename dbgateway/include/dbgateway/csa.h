// The Csa layer: a session's shared area and seven semaphores, and the DBMS server processes
// the session owns. The entries of feature slots 5 to 7 and base slot 78 are in client.h.
#pragma once
#include <semaphore.h>

#include <cstdint>

#include "dbgateway/area.h"

// A call-back event handler (event 0 starts a server).
using CsaHandler = CsaReply (*)();

// Starts the server of a connect request, or asks the session to: the server channel (0-4), or
// a negative status.
CsaReply CsaStartServer(const CsaConnectRequest& request);
// Marks the channel free and ends its server process.
CsaReply CsaStopServer(int32_t channel);
// One request to the server of a channel and its reply.
CsaReply CsaCall(int32_t channel, CsaRequestCode request);
// The channel (0-4) whose server carries the name (folded to lower case in place first); -6
// when the area does not exist, -10 when no channel in use carries it.
int32_t CsaFindServer(char* name);
// Status: the channels in use; message: their names joined by ",".
CsaReply CsaListServers();
// Message: name, server program and connect text (passwords masked) of a channel in use.
CsaReply CsaDescribeServer(int32_t channel);
// 0 while the channel's server runs, else how it ended (the channel is then free).
CsaReply CsaServerStatus(int32_t channel);
void CsaEventHandle(int32_t event, CsaHandler handler);
// 1 when this process is the session (its program name is "ZEM"); asked once.
int32_t CsaIsSession();
// Creates the semaphores and the area of the session's key.
CsaReply CsaConnect();
// The session's end: every server disconnected and stopped, the view released, the area and
// the semaphores of the key removed.
void CsaShutdown();
// Opens the seven semaphores and maps the existing area: 0, or -1.
int32_t CsaShmAttach();

// The operating-system primitives, on the names of the key and the tags (csa::area_name,
// csa::semaphore_name). CsaSemCreate draws the semaphores' tag, and draws again when a name is
// taken.
struct CsaSemaphores {
  int count = 0;
  sem_t* sem[csa::kSemaphores] = {};
};
CsaSemaphores* CsaSemCreate(int32_t key, int count);
CsaSemaphores* CsaSemOpen(int32_t key, int count);
void CsaSemClose(CsaSemaphores* set);
// 0 signalled, 100 timed out, -1 failed; seconds -1 waits without limit.
int32_t CsaSemWait(CsaSemaphores* set, int i, int32_t seconds);
// 0 (also when it was raised already), -1 failed.
int32_t CsaSemRelease(CsaSemaphores* set, int i);
int CsaShmCreate(int32_t key, size_t size);
int32_t CsaShmExists(int32_t key);
int CsaShmOpen(int32_t key);
uint8_t* CsaShmMap(int handle);
void CsaShmUnmap(uint8_t* base);
void CsaShmClose(int handle);

// What the rest of the gateway reads of the layer.
// The process's own view of the area (invalid while it has none).
CsaArea CsaView();
// The session key: the session's process id, 0 before there is one.
int32_t CsaSessionKey();
// The base the server of a channel mapped the area at (addresses it leaves are relative to it).
uint32_t CsaServerBase(int32_t channel);
// Attaches to the area when it exists and this process has no view yet: true with a view.
bool CsaEnsureView();

// The layer's process-wide state back to its start (the view released, nothing removed).
void CsaBD();
// For tests: the source of the random tags of the objects' names (null: the system's random
// numbers).
void CsaTagSource(uint64_t (*source)());
