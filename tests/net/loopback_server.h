#pragma once

// Loopback HTTP servers for the client tests: they bind 127.0.0.1 on a free
// port and stop when the test's server object goes.

// On Windows httplib.h brings Winsock and starts it for the process.
#include <httplib.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace ambrook::testing {

// The few socket calls of the servers below, on Winsock or on POSIX sockets.
namespace sockets {
#ifdef _WIN32
// Not inherited, so that a program a test starts holds no server's socket.
inline socket_t open_tcp() {
  return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
inline void close(socket_t handle) { ::closesocket(handle); }
inline int wait(socket_t handle, std::chrono::milliseconds time) {
  WSAPOLLFD waiting{handle, POLLIN, 0};
  return ::WSAPoll(&waiting, 1, static_cast<int>(time.count()));
}
inline long long send(socket_t handle, std::string_view bytes) {
  int length = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
  return ::send(handle, bytes.data(), length, 0);
}
// Winsock has no MSG_DONTWAIT: callers wait() first, so that the call finds bytes or the end.
inline long long receive(socket_t handle, char* buffer, std::size_t size) {
  return ::recv(handle, buffer, static_cast<int>(size), 0);
}
#else
inline socket_t open_tcp() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline void close(socket_t handle) { ::close(handle); }
inline int wait(socket_t handle, std::chrono::milliseconds time) {
  pollfd waiting{handle, POLLIN, 0};
  return ::poll(&waiting, 1, static_cast<int>(time.count()));
}
inline long long send(socket_t handle, std::string_view bytes) {
  return ::send(handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}
inline long long receive(socket_t handle, char* buffer, std::size_t size) {
  return ::recv(handle, buffer, size, MSG_DONTWAIT);
}
#endif

// A socket bound to a free port of 127.0.0.1; the port through `port`.
inline socket_t bind_loopback(int& port) {
  socket_t handle = open_tcp();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return handle;
}
}  // namespace sockets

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
  explicit ScriptedPeer(socket_t connection) : connection_(connection) {}

  // Sends all bytes; false once the caller has gone.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      long long put = sockets::send(connection_, bytes);
      if (put <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }
  // Waits, sending nothing, until the caller hangs up or the time has passed;
  // false once the caller has gone.
  bool pause(std::chrono::milliseconds time) {
    if (sockets::wait(connection_, time) == 0) return true;
    char byte;
    return sockets::receive(connection_, &byte, 1) > 0;
  }

 private:
  socket_t connection_;
};

// A server that misbehaves on purpose: it takes one connection, reads the
// request's head and then runs a script against the caller (send bytes, pause,
// stall), so that tests can reach cut-off, slow and endless responses.
class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedPeer&)>;

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = sockets::bind_loopback(port_);
    ::listen(listener_, 1);
    thread_ = std::thread([this] { serve_one(); });
  }
  ~ScriptedServer() {
    thread_.join();
    sockets::close(listener_);
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Gives up after a few seconds without a caller.
  void serve_one() {
    if (sockets::wait(listener_, std::chrono::seconds(10)) != 1) return;
    socket_t connection = ::accept(listener_, nullptr, nullptr);
    if (connection == INVALID_SOCKET) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos &&
           sockets::wait(connection, std::chrono::seconds(10)) == 1) {
      long long got = sockets::receive(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    ScriptedPeer peer(connection);
    script_(peer);
    sockets::close(connection);
  }

  Script script_;
  socket_t listener_ = INVALID_SOCKET;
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
  int port = 0;
  sockets::close(sockets::bind_loopback(port));
  return port;
}

}  // namespace ambrook::testing
