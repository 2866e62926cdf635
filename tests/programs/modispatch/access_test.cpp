// The authorisation file and the peer user of a loopback connection.
#include "modispatch/access.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "iacfix.h"

namespace {

// Checks how read_auth_file turns a file of user names and numbers into a set of ids, and how
// peer_uid finds the owner of the other end of a TCP connection. The lookup is tried first on a
// fixed table text, then on a live loopback connection.
TEST(DispatcherAccess, AuthorisationFileLines) {
  iactest::TempDir dir("iacauth");
  struct Case {
    const char* text;
    bool ok;
    std::set<uid_t> users;
    const char* error;
  };
  const Case cases[] = {
      {"root\n65534\n", true, {0, 65534}, ""},
      {"  # comment\n\n  nobody  \r\n", true, {65534}, ""},
      {"", true, {}, ""},
      {"root\nno-such-user-here\n", false, {}, "line 2: no user no-such-user-here"},
      {"99999999999\n", false, {}, "line 1: 99999999999 is no user number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    iactest::spit(dir.path / "auth", c.text);
    std::set<uid_t> users;
    std::string error;
    EXPECT_EQ(modispatch::read_auth_file(dir.path / "auth", users, error), c.ok) << error;
    // The set is compared only after success; after a failure the message must contain the
    // expected part.
    if (c.ok) {
      EXPECT_EQ(users, c.users);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::set<uid_t> users;
  std::string error;
  iactest::spit(dir.path / "long", std::string(300, 'a') + "\n");
  EXPECT_FALSE(modispatch::read_auth_file(dir.path / "long", users, error));
  EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;
  EXPECT_FALSE(modispatch::read_auth_file(dir.path / "none", users, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(DispatcherAccess, PeerUserFromTheSocketTable) {
  // A row of the kernel's table: 127.0.0.1:40000 -> 127.0.0.1:8080, owned by 1234.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 11 1\n"
      "   1: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1234        0 12 1\n";
  sockaddr_in peer{}, local{};
  // The wanted row is the peer's own socket, so its local address is the peer. Ports are
  // hexadecimal: 9C40 is 40000 and 1F90 is 8080.
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  peer.sin_port = htons(40000);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(8080);
  uid_t uid = 0;
  ASSERT_TRUE(modispatch::peer_uid(table, peer, local, uid));
  EXPECT_EQ(uid, 1234u);
  // No row has this port, so the lookup fails even though the server's address still matches.
  peer.sin_port = htons(40001);
  EXPECT_FALSE(modispatch::peer_uid(table, peer, local, uid));

  // A real connection of this process: its user is ours.
  const int l = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(l, 1), 0);
  // Binding with port 0 lets the kernel choose; this call writes the chosen port into a for
  // connect and peer_uid.
  ASSERT_EQ(::getsockname(l, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const int c = ::socket(AF_INET, SOCK_STREAM, 0);
  // Completes before accept is called, because the kernel queues the connection on the listening
  // socket. One thread is therefore enough.
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  sockaddr_in from{};
  // accept reads the length as the buffer size, so it is set again.
  n = sizeof from;
  const int s = ::accept(l, reinterpret_cast<sockaddr*>(&from), &n);
  ASSERT_GE(s, 0);
  // c must still be open here, since its table row carries the user.
  ASSERT_TRUE(modispatch::peer_uid(from, a, uid));
  EXPECT_EQ(uid, ::getuid());
  ::close(s);
  ::close(c);
  ::close(l);
}

}  // namespace
