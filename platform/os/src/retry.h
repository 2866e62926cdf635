// platform/os internals: a call repeated while it is interrupted.
#pragma once
#include <cerrno>

namespace os {

template <typename F>
auto retry(F call) {
  for (;;) {
    auto r = call();
    if (!(r == -1 && errno == EINTR)) return r;
  }
}

}  // namespace os
