// Server requests: the wrappers of requests 0 to 8 and the table channels.
#include <cstring>

#include "dbgateway/csa.h"
#include "dbgateway/tbx.h"
#include "mobase/mes.h"

namespace {

bool valid_table(int32_t t) { return t >= 0 && t < csa::kTableChannels; }

// After a failed call: when the server of channel c has ended (its channel freed, or its
// process found ended), every table channel it held is free too, so its cursors are found no
// longer valid at their next use rather than looking like results that ended.
void free_tables_of_ended(const CsaArea& a, int32_t c) {
  if (c < 0 || c >= csa::kServerChannels) return;
  if (a.i32(csa::channel_record(c) + csa::kChannelState) == csa::kInUse && CsaServerStatus(c).status == 0) return;
  for (int t = 0; t < csa::kTableChannels; ++t) {
    const size_t o = csa::table_channel(t);
    if (a.i32(o + csa::kTcServer) == c && a.i32(o + csa::kTcState) == csa::kInUse) a.put_i32(o + csa::kTcState, csa::kFree);
  }
}

// A request on table channel t to the server channel that owns it.
CsaReply table_request(int32_t t, CsaRequestCode request) {
  if (!valid_table(t) || !CsaEnsureView()) return csa_reply(-1, "Table channel %d is not active", t);
  CsaArea a = CsaView();
  a.put_i32(csa::kTableIndex, t);
  const int32_t c = a.i32(csa::table_channel(t) + csa::kTcServer);
  CsaReply r = CsaCall(c, request);
  if (r.status < 0) free_tables_of_ended(a, c);
  return r;
}

// What a server left in table channel t after request 2 that the client reads later: the
// column block of a statement with rows, the parameter block of a select with parameters and
// the insert parameter block of an insert (for its batch capacity) must lie inside the channel.
CsaReply check_answer(const CsaArea& a, int32_t c, int32_t t) {
  const size_t tc = csa::table_channel(t);
  const csa::DbmsResultKind kind = a.i32(tc + csa::kTcKind);
  const uint32_t base = CsaServerBase(c);
  csa::ColumnBlock block;
  std::string why;
  const bool rows = kind == csa::kKindRows || kind == 501;
  if (rows && csa::read_column_block(a, t, base, a.u32(tc + csa::kTcColumns), 0, block, why) != 0)
    return csa_reply(-1, "The server's answer is unusable: %s", why.c_str());
  if (kind == 501 && csa::read_column_block(a, t, base, a.u32(tc + csa::kTcParams), 1, block, why) != 0)
    return csa_reply(-1, "The server's answer is unusable: %s", why.c_str());
  if (kind == 511 && csa::read_column_block(a, t, base, a.u32(tc + csa::kTcInsertParams),
                                            a.i16(tc + csa::kTcInsertCapacity), block, why) != 0)
    return csa_reply(-1, "The server's answer is unusable: %s", why.c_str());
  return csa_status(0);
}

}  // namespace

CsaReply tbx_srv_connect(const CsaConnectRequest& request) {
  CsaReply r = CsaStartServer(request);
  if (r.status < 0) return r;
  const int32_t c = r.status;
  if (CsaListServers().status == 1) {
    // The first server of the session: every table channel is free, whatever it held.
    CsaArea a = CsaView();
    for (int t = 0; t < csa::kTableChannels; ++t) a.put_i32(csa::table_channel(t) + csa::kTcState, csa::kFree);
  }
  r = CsaCall(c, kRequestConnect);
  if (r.status < 0) {
    CsaReply stop = CsaStopServer(c);
    if (stop.status < 0) informC(stop.message, -1);
    return r;
  }
  return csa_status(c);
}

CsaReply tbx_srv_disconnect(int32_t channel) {
  CsaReply r = CsaCall(channel, kRequestDisconnect);
  if (r.status < 0) informC(r.message, -1);
  return CsaStopServer(channel);
}

CsaReply tbx_srv_execute(int32_t channel, int32_t table, const char* statement) {
  if (!valid_table(table)) return csa_reply(-1, "Table channel %d is not active", table);
  const size_t n = statement ? std::strlen(statement) : 0;
  if (n >= csa::kStatementRoom)
    return csa_reply(-1, "Statement of %zu characters refused: table channel %d holds %zu", n, table,
                     csa::kStatementRoom - 1);
  if (!CsaEnsureView()) return csa_reply(-1, "Server channel %d is not active", channel);
  CsaArea a = CsaView();
  const size_t tc = csa::table_channel(table);
  a.put_i32(csa::kTableIndex, table);
  a.put_text(tc + csa::kTcText, csa::kStatementRoom, std::string_view(statement ? statement : "", n));
  a.put_i32(tc + csa::kTcState, csa::kInUse);
  a.put_i32(tc + csa::kTcServer, channel);
  CsaReply r = CsaCall(channel, kRequestExecute);
  if (r.status != kStatusChannelsFreed) {
    if (r.status < 0) {
      free_tables_of_ended(a, channel);
      return r;
    }
    CsaReply checked = check_answer(a, channel, table);
    return checked.status < 0 ? checked : r;
  }
  int freed = 0;
  for (int t = 0; t < csa::kTableChannels; ++t) {
    const size_t o = csa::table_channel(t);
    if (a.i32(o + csa::kTcServer) == channel && a.i32(o + csa::kTcState) == csa::kInUse) {
      a.put_i32(o + csa::kTcState, csa::kFree);
      ++freed;
    }
  }
  if (freed > 1) nonftlC(r.message, -1);
  r.status = 0;
  return r;
}

CsaReply tbx_free_channel() {
  if (CsaEnsureView()) {
    CsaArea a = CsaView();
    for (int t = 0; t < csa::kTableChannels; ++t)
      if (a.i32(csa::table_channel(t) + csa::kTcState) == csa::kFree) return csa_status(t);
  }
  return csa_reply(-1, "There are no table channels available");
}

void tbx_release_channel(int32_t table) {
  if (!valid_table(table) || !CsaEnsureView()) return;
  CsaView().put_i32(csa::table_channel(table) + csa::kTcState, csa::kFree);
}

CsaReply tbx_srv_fetch(int32_t table, int32_t argument) {
  if (valid_table(table) && CsaEnsureView()) CsaView().put_i32(csa::table_channel(table) + csa::kTcFetch, argument);
  return table_request(table, kRequestFetch);
}
CsaReply tbx_srv_update(int32_t table) { return table_request(table, kRequestUpdate); }
CsaReply tbx_srv_insert(int32_t table) { return table_request(table, kRequestInsert); }
CsaReply tbx_srv_delete(int32_t table) { return table_request(table, kRequestDelete); }
CsaReply tbx_srv_close(int32_t table) { return table_request(table, kRequestClose); }
CsaReply tbx_srv_blank_row(int32_t table) { return table_request(table, kRequestBlankRow); }
