// Named binary semaphores of this user: created exclusively, waited on the monotonic clock.
#pragma once
#include <semaphore.h>

namespace os {

// Creates the semaphore `name` ("/NAME") exclusively, mode 0600, count 0; null with errno.
sem_t* sem_create(const char* name);
// Opens an existing semaphore that this user owns; null with errno (ENOENT none, EPERM
// another owner).
sem_t* sem_open_existing(const char* name);

constexpr int kSignalled = 0, kTimedOut = 100, kWaitFailed = -1;
// Waits: `ms` < 0 without limit, 0 only tests, else up to `ms` milliseconds on the monotonic
// clock. An interrupted wait goes on for the time left. kSignalled, kTimedOut or kWaitFailed
// (errno set).
int sem_wait_ms(sem_t* s, int ms);
// Raises a binary semaphore: posts only when its count is 0, so that it never counts above 1.
// 0, also when it was raised already; -1 with errno.
int sem_raise(sem_t* s);
// Takes every pending raise; the number taken.
int sem_drain(sem_t* s);
int sem_close_handle(sem_t* s);
// Removes the name; -1 with errno (ENOENT when there is none).
int sem_remove(const char* name);

}  // namespace os
