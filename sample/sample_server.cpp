// ambrook-sample-server: a sample of the maker's file server over HTTPS on
// 127.0.0.1, for running and testing the program where the real one cannot be
// reached. Prints the port on one line once it listens; logs each request on
// standard error; ends on SIGTERM or SIGINT, when its parent ends, or after
// --stop-after seconds.
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sample_site.h"

namespace {

constexpr std::string_view kUsage =
    "usage: ambrook-sample-server [--port N] [--stop-after SECONDS] CERTIFICATE_FILE KEY_FILE\n"
    "Serves the sample file server on 127.0.0.1 (port 443 unless given; 0 takes a free one).\n";

struct Options {
  int port = 443;
  std::optional<int> stop_after;  // seconds
  std::string certificate;
  std::string key;
};

std::optional<int> number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--port" || arg == "--stop-after") && i + 1 < argc) {
      auto value = number(argv[++i]);
      if (!value) return std::nullopt;
      if (arg == "--port") {
        options.port = *value;
      } else {
        options.stop_after = *value;
      }
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 2 || options.port > 65535) return std::nullopt;
  options.certificate = files[0];
  options.key = files[1];
  return options;
}

// Waits on the thread that calls it for a stop signal or the end of the
// lifetime, then stops the server.
void stop_on_signal(httplib::Server& server, sigset_t signals, std::optional<int> stop_after) {
  if (stop_after) {
    const timespec lifetime{*stop_after, 0};
    sigtimedwait(&signals, nullptr, &lifetime);
  } else {
    int signal = 0;
    sigwait(&signals, &signal);
  }
  server.stop();
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  // The server belongs to whoever started it: it ends with its parent.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked before any thread starts, so that only the stopper takes them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto site = ambrook::sample::make_sample_site();
  if (!site) {
    std::fprintf(stderr, "ambrook-sample-server: cannot make the sample archives: %s\n",
                 site.error().c_str());
    return 1;
  }
  httplib::SSLServer server(options->certificate.c_str(), options->key.c_str());
  if (!server.is_valid()) {
    std::fprintf(stderr, "ambrook-sample-server: cannot use the certificate %s with the key %s\n",
                 options->certificate.c_str(), options->key.c_str());
    return 1;
  }
  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    auto file = site->find(request.path);
    if (file == site->end()) {
      response.status = 404;
      response.set_content("<html><body>Not found</body></html>\n", "text/html");
      return;
    }
    response.set_content(file->second.body, file->second.content_type);
  });
  server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    std::fprintf(stderr, "ambrook-sample-server: %s %s %d\n", request.method.c_str(),
                 request.path.c_str(), response.status);
  });

  int port = options->port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "ambrook-sample-server: cannot listen on 127.0.0.1:%d\n", options->port);
    return 1;
  }
  std::printf("%d\n", port);
  std::fflush(stdout);

  std::thread stopper(stop_on_signal, std::ref(server), signals, options->stop_after);
  server.listen_after_bind();
  // Wakes the stopper should the server have ended by itself.
  kill(getpid(), SIGTERM);
  stopper.join();
  return 0;
}
