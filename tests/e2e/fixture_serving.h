#pragma once

// How the end-to-end checks' fixture servers run.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ambrook::testing {

// Binds `server` to a free port on 127.0.0.1, prints the port on one line and
// serves until the caller ends the process or for `lifetime` at most. Returns
// the process's exit status: 1 when no port could be bound.
inline int serve_on_free_port(httplib::Server& server, std::chrono::minutes lifetime) {
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("%d\n", port);
  std::fflush(stdout);
  std::thread stopper([&server, lifetime] {
    std::this_thread::sleep_for(lifetime);
    server.stop();
  });
  stopper.detach();
  server.listen_after_bind();
  return 0;
}

}  // namespace ambrook::testing
