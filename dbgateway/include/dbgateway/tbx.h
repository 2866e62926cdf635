// Server requests on the table channels, and connections and transactions of databases.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dbgateway/area.h"

// Request codes (area word 0).
constexpr CsaRequestCode kRequestConnect = 0, kRequestDisconnect = 1, kRequestExecute = 2, kRequestFetch = 3,
                         kRequestUpdate = 4, kRequestInsert = 5, kRequestDelete = 6, kRequestClose = 7,
                         kRequestBlankRow = 8;
// A server's answer to request 2 that frees every table channel of that server.
constexpr int32_t kStatusChannelsFreed = 999;

// Database names are held as at most 31 characters wherever they are given.
constexpr size_t kDatabaseNameChars = 31;

// Starts the server and connects it: status the server channel, or the failure.
CsaReply tbx_srv_connect(const CsaConnectRequest& request);
// Disconnects the server and stops its process.
CsaReply tbx_srv_disconnect(int32_t channel);
// Runs the statement on table channel t for server channel c (request 2). A statement longer
// than the channel holds is refused.
CsaReply tbx_srv_execute(int32_t channel, int32_t table, const char* statement);
// Status: the first free table channel, or -1 when none is free.
CsaReply tbx_free_channel();
void tbx_release_channel(int32_t table);
// Requests 3 to 8 on table channel t, to the server that owns it.
CsaReply tbx_srv_fetch(int32_t table, int32_t argument);
CsaReply tbx_srv_update(int32_t table);
CsaReply tbx_srv_insert(int32_t table);
CsaReply tbx_srv_delete(int32_t table);
CsaReply tbx_srv_close(int32_t table);
CsaReply tbx_srv_blank_row(int32_t table);

// The connect request of connect fields (name, server program, connect arguments): the name
// folded to lower case, the arguments joined into the connect text, each with its newline. 0, or
// -1 with the reason when a field does not fit.
int32_t tbx_connect_request(const std::vector<std::string>& fields, CsaConnectRequest& request, std::string& why);

// Commit and rollback of one database: 0, -1 no such database, else the failing status.
int32_t tbx_commitC(const char* database);
int32_t tbx_rollbackC(const char* database);
// Control verb 1 (option 0: commit at disconnect, 1: roll back), 2 and 3 (accepted, nothing
// done): 0, -1 invalid verb or option, -3 failure.
int32_t tbx_idbsctC(const char* database, int32_t verb, int32_t option);
