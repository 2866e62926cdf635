// The dispatcher's calls without sockets: encoded calls in, encoded replies out, by connection.
#include "modispatch/dispatcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using modispatch::Dispatcher;

constexpr uint32_t kProgram = 0x40001234;

bool_t xdr_any(XDR* x, char** s) { return xdr_string(x, s, 1u << 20); }
bool_t xdr_nothing(XDR*, void*) { return TRUE; }

// A call record; `arg` null for no argument.
std::string call_record(uint32_t xid, uint32_t proc, const char* arg, uint32_t program = kProgram, uint32_t vers = 1) {
  std::vector<char> buf(16384);
  XDR x;
  xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
  rpc_msg m{};
  m.rm_xid = xid;
  m.rm_direction = CALL;
  m.rm_call.cb_rpcvers = 2;
  m.rm_call.cb_prog = program;
  m.rm_call.cb_vers = vers;
  m.rm_call.cb_proc = proc;
  m.rm_call.cb_cred = _null_auth;
  m.rm_call.cb_verf = _null_auth;
  EXPECT_TRUE(xdr_callmsg(&x, &m));
  if (arg) {
    char* a = const_cast<char*>(arg);
    EXPECT_TRUE(xdr_any(&x, &a));
  }
  std::string r(buf.data(), xdr_getpos(&x));
  xdr_destroy(&x);
  return r;
}

// A call whose argument is one unsigned word.
std::string call_record_word(uint32_t xid, uint32_t proc, uint32_t word) {
  std::string r = call_record(xid, proc, nullptr);
  const uint32_t w = htonl(word);
  return r + std::string(reinterpret_cast<const char*>(&w), 4);
}

// The same call of another RPC version (the encoder writes only version 2).
std::string rpc_version(std::string record, uint32_t version) {
  const uint32_t v = htonl(version);
  record.replace(8, 4, reinterpret_cast<const char*>(&v), 4);
  return record;
}

// A decoded reply: its xid, the accept status (or -1 when denied), the string result if any.
struct Reply {
  uint32_t xid = 0;
  int status = -2;
  std::string text;
  bool has_text = false;
};

// The framed replies of an output, decoded; `with_text`: whether results are strings.
std::vector<Reply> replies(const std::string& out, bool with_text) {
  std::vector<Reply> list;
  size_t pos = 0;
  while (pos + 4 <= out.size()) {
    uint32_t mark = 0;
    std::memcpy(&mark, out.data() + pos, 4);
    const size_t n = ntohl(mark) & 0x7fffffffu;
    std::string rec = out.substr(pos + 4, n);
    pos += 4 + n;
    XDR x;
    xdrmem_create(&x, rec.data(), static_cast<u_int>(rec.size()), XDR_DECODE);
    rpc_msg m{};
    char* s = nullptr;
    m.acpted_rply.ar_verf = _null_auth;
    m.acpted_rply.ar_results.where = reinterpret_cast<caddr_t>(&s);
    m.acpted_rply.ar_results.proc = with_text ? reinterpret_cast<xdrproc_t>(xdr_any) : reinterpret_cast<xdrproc_t>(xdr_nothing);
    Reply r;
    if (xdr_replymsg(&x, &m)) {
      r.xid = m.rm_xid;
      r.status = m.rm_reply.rp_stat == MSG_ACCEPTED ? static_cast<int>(m.acpted_rply.ar_stat) : -1;
      if (s) {
        r.text = s;
        r.has_text = true;
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_any), reinterpret_cast<char*>(&s));
      }
    }
    xdr_destroy(&x);
    list.push_back(r);
  }
  return list;
}

struct Desk {
  Dispatcher d{kProgram};
  uint32_t xid = 1;
  // A call and the replies it produced for `to` (default: the caller).
  std::vector<Reply> run(uint64_t from, uint32_t proc, const char* arg, bool text_result, uint64_t to = 0) {
    EXPECT_TRUE(d.call(from, call_record(xid++, proc, arg)));
    auto out = d.take_outputs();
    return replies(out[to == 0 ? from : to], text_result);
  }
  std::map<uint64_t, std::string> request(uint64_t from, const char* line) {
    EXPECT_TRUE(d.call(from, call_record(xid++, 5, line)));
    return d.take_outputs();
  }
};

constexpr uint64_t kServed = 1;

TEST(DispatcherCalls, RequestCheckReplyAnswersTheClient) {
  Desk k;
  k.run(kServed, modispatch::kRegister, "vm", false);
  auto check = k.run(kServed, modispatch::kCheck, nullptr, true);
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0].text, " ");
  EXPECT_TRUE(k.request(2, "&IACRETURN [CALC 2 + 3]").empty()) << "the client's answer waits";
  check = k.run(kServed, modispatch::kCheck, nullptr, true);
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0].text, "r1 &IACRETURN [CALC 2 + 3]");
  // Handed out once only.
  EXPECT_EQ(k.run(kServed, modispatch::kCheck, nullptr, true)[0].text, " ");
  EXPECT_EQ(k.d.call(kServed, call_record(50, modispatch::kReply, "r1 5")), true);
  auto out = k.d.take_outputs();
  auto to_client = replies(out[2], true);
  ASSERT_EQ(to_client.size(), 1u);
  EXPECT_EQ(to_client[0].status, SUCCESS);
  EXPECT_EQ(to_client[0].text, "5");
  EXPECT_EQ(to_client[0].xid, 3u) << "the reply carries the client's call";
  EXPECT_EQ(replies(out[kServed], false).size(), 1u);
  EXPECT_EQ(k.d.pending(), 0u);
}

TEST(DispatcherCalls, RefusalsOfTheServedSideAndOfTheDisconnect) {
  Desk k;
  k.run(kServed, modispatch::kRegister, "vm", false);
  k.request(2, "one");
  k.run(kServed, modispatch::kCheck, nullptr, true);
  // The identifier alone refuses the request; an unknown identifier changes nothing.
  k.d.call(kServed, call_record(60, modispatch::kReply, "r1"));
  auto out = k.d.take_outputs();
  ASSERT_EQ(replies(out[2], true).size(), 1u);
  EXPECT_EQ(replies(out[2], true)[0].status, SYSTEM_ERR);
  k.d.call(kServed, call_record(61, modispatch::kReply, "r77 late"));
  out = k.d.take_outputs();
  EXPECT_EQ(out.count(2), 0u);
  // Two requests wait; the last served command goes: both are refused, and so is the next.
  k.request(3, "a");
  k.request(4, "b");
  k.d.call(kServed, call_record(62, modispatch::kDisconnect, nullptr));
  out = k.d.take_outputs();
  EXPECT_EQ(replies(out[3], true)[0].status, SYSTEM_ERR);
  EXPECT_EQ(replies(out[4], true)[0].status, SYSTEM_ERR);
  EXPECT_TRUE(k.d.finished());
  out = k.request(5, "c");
  EXPECT_EQ(replies(out[5], true)[0].status, SYSTEM_ERR);
}

TEST(DispatcherCalls, TwoServedCommandsEndWithTheLast) {
  Desk k;
  EXPECT_FALSE(k.d.finished()) << "nobody registered yet";
  k.run(kServed, modispatch::kRegister, "vm", false);
  k.run(7, modispatch::kRegister, "vm", false);
  k.request(2, "waits");
  k.run(kServed, modispatch::kDisconnect, nullptr, false);
  EXPECT_FALSE(k.d.finished());
  EXPECT_EQ(k.run(7, modispatch::kCheck, nullptr, true)[0].text, "r1 waits");
  k.run(7, modispatch::kDisconnect, nullptr, false);
  EXPECT_TRUE(k.d.finished());
}

TEST(DispatcherCalls, AtMostOneHundredRequestsWait) {
  Desk k;
  k.run(kServed, modispatch::kRegister, "vm", false);
  for (uint64_t c = 10; c < 110; ++c) EXPECT_TRUE(k.request(c, "x").empty());
  auto out = k.request(200, "one too many");
  ASSERT_EQ(replies(out[200], true).size(), 1u);
  EXPECT_EQ(replies(out[200], true)[0].status, SYSTEM_ERR);
  EXPECT_EQ(k.d.pending(), 100u);
}

// The calls of one connection are served in the order they came, each answered once: those
// beyond the pending limit refused at once, the others when served. A closed connection's
// waiting requests go; one already handed out is answered nowhere.
TEST(DispatcherCalls, PipelinedCallsAreServedInOrderOrRefusedNeverDropped) {
  Desk k;
  k.run(kServed, modispatch::kRegister, "vm", false);
  std::string refused;
  for (uint32_t n = 0; n < 1000; ++n) {
    ASSERT_TRUE(k.d.call(2, call_record(1000 + n, 5, ("line " + std::to_string(n)).c_str())));
    refused += k.d.take_outputs()[2];
  }
  std::vector<Reply> answers = replies(refused, true);
  ASSERT_EQ(answers.size(), 900u) << "the calls beyond the 100 waiting are refused at once";
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].xid, 1100u + i);
    EXPECT_EQ(answers[i].status, SYSTEM_ERR);
  }
  for (int n = 0; n < 100; ++n) {
    const auto check = k.run(kServed, modispatch::kCheck, nullptr, true);
    ASSERT_EQ(check.size(), 1u);
    const std::string id = "r" + std::to_string(n + 1);
    ASSERT_EQ(check[0].text, id + " line " + std::to_string(n)) << "in the order they came";
    ASSERT_TRUE(k.d.call(kServed, call_record(5000 + n, modispatch::kReply, (id + " done " + std::to_string(n)).c_str())));
    const auto out = replies(k.d.take_outputs()[2], true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].xid, 1000u + n);
    EXPECT_EQ(out[0].text, "done " + std::to_string(n));
  }
  EXPECT_EQ(k.d.pending(), 0u);
  k.request(3, "third");
  k.request(3, "fourth");
  k.d.closed(3);
  EXPECT_EQ(k.run(kServed, modispatch::kCheck, nullptr, true)[0].text, " ");
  k.request(4, "fifth");
  // (Identifiers count every request, the refused ones too.)
  EXPECT_EQ(k.run(kServed, modispatch::kCheck, nullptr, true)[0].text, "r1003 fifth");
  k.d.closed(4);
  k.d.call(kServed, call_record(70, modispatch::kReply, "r1003 late"));
  auto out = k.d.take_outputs();
  EXPECT_EQ(out.count(4), 0u);
  EXPECT_EQ(k.d.pending(), 0u);
}

// Procedures 100, 101 and 103 are the served command's: another connection of a permitted user
// is refused them (it can neither take a request, answer one nor end the dispatcher), unless
// its process is the served command's or one that command started.
TEST(DispatcherCalls, ServedProceduresOnlyForTheServedCommand) {
  // Connection 1 is process 400 (the served shell), 20 its child 500, 21 an unrelated 600.
  const std::map<uint64_t, pid_t> peers{{1, 400}, {20, 500}, {21, 600}, {22, 0}};
  const std::map<pid_t, pid_t> parents{{500, 400}, {400, 1}, {600, 1}};
  Dispatcher d(kProgram, {[&](uint64_t c) { return peers.count(c) ? peers.at(c) : 0; },
                          [&](pid_t p) { return parents.count(p) ? parents.at(p) : 0; }});
  auto call = [&](uint64_t from, uint32_t xid, uint32_t proc, const char* arg) {
    EXPECT_TRUE(d.call(from, call_record(xid, proc, arg)));
    return d.take_outputs();
  };
  call(kServed, 1, modispatch::kRegister, "vm");
  call(30, 2, 5, "the client's line");
  struct Case {
    uint64_t from;
    uint32_t proc;
    const char* arg;
    bool allowed;
  } cases[] = {
      {21, modispatch::kCheck, nullptr, false},      {21, modispatch::kReply, "r1 forged", false},
      {21, modispatch::kDisconnect, nullptr, false}, {22, modispatch::kCheck, nullptr, false},
      {20, modispatch::kCheck, nullptr, true},
  };
  uint32_t xid = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " calls " + std::to_string(c.proc));
    auto out = call(c.from, xid, c.proc, c.arg);
    const auto r = replies(out[c.from], c.proc == modispatch::kCheck);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].xid, xid);
    EXPECT_EQ(r[0].status, c.allowed ? SUCCESS : -1);
    if (c.allowed) {
      EXPECT_EQ(r[0].text, "r1 the client's line") << "the child of the served command takes it";
    }
    EXPECT_EQ(out.count(30), 0u) << "the client is not answered by a refused call";
    EXPECT_FALSE(d.finished());
    ++xid;
  }
  auto out = call(kServed, 40, modispatch::kReply, "r1 answered");
  EXPECT_EQ(replies(out[30], true)[0].text, "answered");
}

// A check whose argument is the word 1 waits: answered with a single blank when a request
// comes (which a plain check then takes), when another call comes on its connection (first),
// or after 5 seconds.
TEST(DispatcherCalls, AWaitingCheckIsAnsweredWhenARequestComes) {
  int64_t clock = 0;
  Dispatcher d(kProgram, {}, [&] { return clock; });
  EXPECT_TRUE(d.call(kServed, call_record(1, modispatch::kRegister, "vm")));
  d.take_outputs();
  EXPECT_TRUE(d.call(kServed, call_record_word(2, modispatch::kCheck, 1)));
  EXPECT_TRUE(d.take_outputs().empty()) << "no request yet: no answer";
  EXPECT_TRUE(d.call(9, call_record(3, 5, "A1 line")));
  auto out = d.take_outputs();
  auto r = replies(out[kServed], true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].xid, 2u);
  EXPECT_EQ(r[0].text, " ") << "the wait ends; the request is still to be taken";
  EXPECT_EQ(d.pending(), 1u);
  EXPECT_TRUE(d.call(kServed, call_record_word(4, modispatch::kCheck, 1)));
  r = replies(d.take_outputs()[kServed], true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, " ") << "a waiting check with a request there is answered at once, handing nothing";
  EXPECT_EQ(d.pending(), 1u);
  EXPECT_TRUE(d.call(kServed, call_record(41, modispatch::kCheck, nullptr)));
  r = replies(d.take_outputs()[kServed], true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "r1 A1 line") << "the plain check takes it";
  // Waiting again; a reply on the same connection answers the wait first.
  EXPECT_TRUE(d.call(kServed, call_record_word(5, modispatch::kCheck, 1)));
  EXPECT_TRUE(d.call(kServed, call_record(6, modispatch::kReply, "r1 done")));
  out = d.take_outputs();
  r = replies(out[kServed], false);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].xid, 5u);
  EXPECT_EQ(r[1].xid, 6u);
  EXPECT_EQ(replies(out[9], true)[0].text, "done");
  EXPECT_TRUE(d.call(kServed, call_record_word(7, modispatch::kCheck, 1)));
  clock += Dispatcher::kWaitMs - 1;
  d.expire_waits();
  EXPECT_TRUE(d.take_outputs().empty());
  clock += 1;
  d.expire_waits();
  r = replies(d.take_outputs()[kServed], true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].xid, 7u);
}

TEST(DispatcherCalls, BadCallsAreAnsweredOrEndTheConnection) {
  Desk k;
  k.run(kServed, modispatch::kRegister, "vm", false);
  struct Case {
    const char* what;
    std::string record;
    int status;
    uint64_t from = 9;
  };
  const std::string five_thousand(5000, 'a');
  const std::string fits(1023 - 3, 'b'), too_long(1023 - 2, 'b');
  const Case cases[] = {
      {"5,000 characters", call_record(1, 5, five_thousand.c_str()), GARBAGE_ARGS},
      {"a line with a newline", call_record(2, 5, "a\nb"), GARBAGE_ARGS},
      {"a line whose check answer would not fit", call_record(3, 5, too_long.c_str()), GARBAGE_ARGS},
      {"another program", call_record(4, 5, "x", kProgram + 1), PROG_UNAVAIL},
      {"version 2", call_record(5, 5, "x", kProgram, 2), PROG_MISMATCH},
      {"RPC version 3", rpc_version(call_record(6, 5, "x"), 3), -1},
      {"a reply of 5,000 characters", call_record(7, modispatch::kReply, five_thousand.c_str()), GARBAGE_ARGS, kServed},
      {"a reply from a connection that did not register", call_record(7, modispatch::kReply, "r1 x"), -1},
      {"the null procedure", call_record(8, 0, nullptr), SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(k.d.call(c.from, c.record));
    auto out = k.d.take_outputs();
    auto r = replies(out[c.from], false);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, c.status);
  }
  EXPECT_EQ(k.d.pending(), 0u);
  // The longest line that fits waits for a served command.
  EXPECT_TRUE(k.request(9, fits.c_str()).empty());
  EXPECT_EQ(k.d.pending(), 1u);
  // A reply record is no call: the connection ends.
  std::string not_a_call = call_record(9, 5, "x");
  not_a_call[7] = 1;
  EXPECT_FALSE(k.d.call(9, not_a_call));
  EXPECT_FALSE(k.d.call(9, std::string("\x00\x00", 2)));
}

TEST(DispatcherRecords, FragmentsAreJoinedAndOverLongRecordsRefused) {
  modispatch::RecordReader r;
  auto fragment = [](const std::string& data, bool last) {
    const uint32_t mark = htonl((last ? 0x80000000u : 0u) | static_cast<uint32_t>(data.size()));
    return std::string(reinterpret_cast<const char*>(&mark), 4) + data;
  };
  const std::string bytes = fragment("ab", false) + fragment("cd", true) + fragment("e", true);
  std::string rec;
  // Byte by byte.
  std::vector<std::string> got;
  for (char c : bytes) {
    r.feed(&c, 1);
    while (r.next(rec)) got.push_back(rec);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"abcd", "e"}));
  EXPECT_EQ(modispatch::framed("xyz"), fragment("xyz", true));
  modispatch::RecordReader big;
  const std::string huge = fragment(std::string(40000, 'a'), false) + fragment(std::string(40000, 'b'), true);
  big.feed(huge.data(), huge.size());
  EXPECT_FALSE(big.next(rec));
  EXPECT_TRUE(big.bad());
}

}  // namespace
