// The users a dispatcher serves and the peer user of a loopback connection.
#include "modispatch/access.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/text.h"

namespace modispatch {

namespace {

// Reads the permitted users into a set of uids, and finds out who holds the other end of a
// loopback connection from what the kernel shows under /proc. socket_row picks the peer's row in
// the socket table; peer_uid uses the owner from it, while peer_process takes the inode and looks
// for a process with that socket open. parent_process steps from a process to its parent. Nothing
// is cached, so answers hold for the moment of reading.
constexpr size_t kAuthFileMax = 64 * 1024, kAuthLineMax = 255;

std::string trimmed(const std::string& s) { return std::string(base::trim(s, base::kWhiteSpace)); }

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "0100007F:1F90": the address as the kernel prints its 32-bit word, the port in hexadecimal.
bool parse_endpoint(const std::string& text, uint32_t& address, uint16_t& port) {
  const size_t colon = text.find(':');
  // Eight digits, the colon and four digits make 13 characters; the longer addresses of IPv6 rows
  // fail here.
  if (colon != 8 || text.size() != 13) return false;
  const std::string address_text = text.substr(0, 8), port_text = text.substr(9);
  if (address_text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
      port_text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  // The kernel prints the address word as it lies in memory, so the value compares directly with
  // s_addr, without ntohl. The port is printed in host order, which is why socket_row applies
  // ntohs to the ports it compares.
  const unsigned long a = std::strtoul(address_text.c_str(), nullptr, 16);
  const unsigned long p = std::strtoul(port_text.c_str(), nullptr, 16);
  if (p > 0xffff) return false;
  address = static_cast<uint32_t>(a);
  port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace

// Users are added to the set without clearing it, and those from lines before a bad one stay in it
// when the result is false.
bool read_auth_file(const std::string& path, std::set<uid_t>& users, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the authorisation file " + path;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > kAuthFileMax) {
    error = "the authorisation file " + path + " is larger than 64 KiB";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = path + ", line " + std::to_string(number);
    // The limit applies to the raw line, blanks and comments included.
    if (line.size() > kAuthLineMax) {
      error = where + ": longer than 255 characters";
      return false;
    }
    const std::string word = trimmed(line);
    if (word.empty() || word[0] == '#') continue;
    // Digits are tested before the name lookup, so a user name made of digits alone is read as a
    // uid.
    if (all_digits(word)) {
      errno = 0;
      const unsigned long uid = std::strtoul(word.c_str(), nullptr, 10);
      // strtoul reports overflow through errno alone, hence the reset above. 0xffffffff is
      // excluded because it is (uid_t)-1, which system calls take as "no user".
      if (errno != 0 || uid > 0xfffffffeUL) {
        error = where + ": " + word + " is no user number";
        return false;
      }
      users.insert(static_cast<uid_t>(uid));
      continue;
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // An unknown name is not an error to getpwnam_r: it returns 0 and leaves found null, so both
    // are tested.
    if (::getpwnam_r(word.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
      error = where + ": no user " + word;
      return false;
    }
    users.insert(found->pw_uid);
  }
  return true;
}

namespace {

// The row of /proc/net/tcp of the socket whose local address is `peer` and whose remote
// address is `local`: its owner and inode. False when there is none.
bool socket_row(const std::string& table, const sockaddr_in& peer, const sockaddr_in& local, std::string& owner,
                std::string& inode) {
  std::istringstream rows(table);
  std::string row;
  std::getline(rows, row);  // the heading
  while (std::getline(rows, row)) {
    std::istringstream f(row);
    std::string slot, from, to, state, queues, timer, retransmits, timeout;
    // The queue pair and the timer pair are each joined by a colon and read as one word, which
    // makes the owner the eighth field and the inode the tenth.
    if (!(f >> slot >> from >> to >> state >> queues >> timer >> retransmits >> owner >> timeout >> inode)) continue;
    uint32_t fa = 0, ta = 0;
    uint16_t fp = 0, tp = 0;
    if (!parse_endpoint(from, fa, fp) || !parse_endpoint(to, ta, tp)) continue;
    // The peer's row names the ends from its side. For a client on port 40000 connected to our
    // port 5000, its row has local port 9C40 and remote port 1388; our own socket's row has them
    // reversed and does not match.
    if (fa != peer.sin_addr.s_addr || fp != ntohs(peer.sin_port) || ta != local.sin_addr.s_addr ||
        tp != ntohs(local.sin_port))
      continue;
    return true;
  }
  // By now owner and inode may hold values of a row that did not match, so callers use them after
  // true alone.
  return false;
}

// A file that cannot be opened gives an empty text, which the callers treat as nothing found.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

pid_t peer_process(const sockaddr_in& peer, const sockaddr_in& local) {
  std::string owner, inode;
  // Inode 0 marks a socket no longer attached to an open file, so no process could be found for
  // it.
  if (!socket_row(slurp("/proc/net/tcp"), peer, local, owner, inode) || !all_digits(inode) || inode == "0") return 0;
  const std::string link = "socket:[" + inode + "]";
  DIR* procs = ::opendir("/proc");
  if (!procs) return 0;
  pid_t found = 0;
  while (const dirent* p = ::readdir(procs)) {
    if (!all_digits(p->d_name)) continue;
    const std::string fds = std::string("/proc/") + p->d_name + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) continue;  // another user's process, or one that ended
    while (const dirent* e = ::readdir(d)) {
      char target[64];
      // readlinkat writes no terminator, so the comparison below goes by the returned length.
      const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target - 1);
      if (n > 0 && link.compare(0, link.size(), target, static_cast<size_t>(n)) == 0 && link.size() == static_cast<size_t>(n)) {
        // When several processes share the socket, for instance after a fork, the first one listed
        // is returned.
        found = static_cast<pid_t>(std::atol(p->d_name));
        break;
      }
    }
    ::closedir(d);
    if (found) break;
  }
  ::closedir(procs);
  return found;
}

pid_t parent_process(pid_t pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself contain blanks and ")", so fields are
  // counted from the last one: "42 (a) b) S 7" gives parent 7.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int parent = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent < 0) return 0;
  return static_cast<pid_t>(parent);
}

bool peer_uid(const std::string& table, const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid) {
  std::string owner, inode;
  if (!socket_row(table, peer, local, owner, inode) || !all_digits(owner)) return false;
  uid = static_cast<uid_t>(std::strtoul(owner.c_str(), nullptr, 10));
  return true;
}

bool peer_uid(const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid) {
  std::ifstream in("/proc/net/tcp", std::ios::binary);
  if (!in) return false;
  std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return peer_uid(table, peer, local, uid);
}

}  // namespace modispatch
