// modispatch: who may use the dispatcher: the user who started it and the users of its
// authorisation file, each connection's peer found through the kernel's socket table.
#pragma once
#include <netinet/in.h>
#include <sys/types.h>

#include <set>
#include <string>

namespace modispatch {

// The authorisation file: one user name or numeric uid a line; blanks around it, empty lines
// and lines beginning with "#" are passed over. At most 64 KiB, lines of at most 255
// characters. False with the reason (the line named) when a line names no user.
bool read_auth_file(const std::string& path, std::set<uid_t>& users, std::string& error);

// The user owning the other end of a loopback TCP connection of this machine: the socket whose
// local address is `peer` and whose remote address is `local`, from the kernel's socket table
// (`table`: the text of /proc/net/tcp). False when there is no such socket.
bool peer_uid(const std::string& table, const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid);
// The same with the table read now.
bool peer_uid(const sockaddr_in& peer, const sockaddr_in& local, uid_t& uid);

// The process holding the other end of a loopback TCP connection (the socket found as for
// peer_uid, then the process among this user's that has it open); 0 when it cannot be told.
pid_t peer_process(const sockaddr_in& peer, const sockaddr_in& local);
// The parent of a process; 0 when it cannot be read.
pid_t parent_process(pid_t pid);

}  // namespace modispatch
