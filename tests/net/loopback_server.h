#pragma once

// Loopback HTTP servers for the client tests: they bind 127.0.0.1 on a free
// port and stop when the test's server object goes.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace ambrook::testing {

class LoopbackServer {
 public:
  // An HTTP server, or the given one (e.g. an httplib::SSLServer, then with "https").
  explicit LoopbackServer(
      std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
      std::string scheme = "http")
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~LoopbackServer() {
    server_->stop();
    thread_.join();
  }
  httplib::Server& routes() { return *server_; }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
};

// The accepted connection of a ScriptedServer, as its script sees it.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(int connection) : connection_(connection) {}

  // Sends all bytes; false once the caller has gone.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t put = ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (put <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }
  // Waits, sending nothing, until the caller hangs up or the time has passed;
  // false once the caller has gone.
  bool pause(std::chrono::milliseconds time) {
    pollfd waiting{connection_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(time.count())) == 0) return true;
    char byte;
    return ::recv(connection_, &byte, 1, MSG_DONTWAIT) > 0;
  }

 private:
  int connection_;
};

// A server that misbehaves on purpose: it takes one connection, reads the
// request's head and then runs a script against the caller (send bytes, pause,
// stall), so that tests can reach cut-off, slow and endless responses.
class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedPeer&)>;

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve_one(); });
  }
  ~ScriptedServer() {
    thread_.join();
    ::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Gives up after a few seconds without a caller.
  void serve_one() {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 10'000) != 1) return;
    int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    ScriptedPeer peer(connection);
    script_(peer);
    ::close(connection);
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Answers one connection with fixed bytes and closes it, e.g. a body cut off
// after the headers.
class RawResponseServer {
 public:
  explicit RawResponseServer(std::string response)
      : server_([response = std::move(response)](ScriptedPeer& peer) { peer.send(response); }) {}
  std::string url(const std::string& path) const { return server_.url(path); }

 private:
  ScriptedServer server_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then released).
inline int unused_port() {
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

}  // namespace ambrook::testing
