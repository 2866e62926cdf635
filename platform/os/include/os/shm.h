// Named shared memory: objects of this user only, created exclusively, mapped whole.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace os {

// Creates the object `name` ("/NAME") exclusively, mode 0600, holding `size` zero bytes. The
// descriptor, or -1 with errno (EEXIST when the name is taken); a half-made object is removed.
int shm_create(const char* name, size_t size);
// Opens an existing object for reading and writing when this user owns it and it holds exactly
// `size` bytes. -1 with errno: ENOENT none, EPERM another owner, EINVAL another size.
int shm_open_existing(const char* name, size_t size);
// Maps the whole object shared, read-write; null with errno.
void* shm_map(int fd, size_t size);
int shm_unmap(void* base, size_t size);
// Closes a descriptor (not retried: the descriptor is gone either way).
int fd_close(int fd);
// Removes the name; -1 with errno (ENOENT when there is none).
int shm_remove(const char* name);
// The names ("/NAME") of this user's shared-memory objects whose NAME begins with `prefix`;
// with `semaphores`, of this user's named semaphores instead. Symbolic links and objects of
// other users are never listed.
std::vector<std::string> shm_names(const std::string& prefix, bool semaphores = false);

}  // namespace os
