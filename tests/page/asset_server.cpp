// ambrook-asset-server PORT [--quit-on-eof]
//
// Answers every GET on 127.0.0.1:PORT from the embedded page files with the program's own
// serving function, its policy and the origin "http://127.0.0.1:PORT", so that the page runs in a
// browser with its real headers. PORT 0 takes a free port. The chosen port is printed on stdout
// as one line. With --quit-on-eof the server stops when its standard input closes, so it never
// outlives the test that started it.
#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_context.h"
#include "shell/assets/serve_page_file.h"

namespace {

int usage() {
  std::cerr << "usage: ambrook-asset-server PORT [--quit-on-eof]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  const std::string_view port_text = argv[1];
  int port = -1;
  auto [end, error] = std::from_chars(port_text.begin(), port_text.end(), port);
  if (error != std::errc{} || end != port_text.end() || port < 0 || port > 65535) return usage();
  const bool quit_on_eof = argc == 3 && std::string_view(argv[2]) == "--quit-on-eof";
  if (argc == 3 && !quit_on_eof) return usage();

  const ambrook::AppContext context = ambrook::build_app_context();
  const ambrook::AssetTable& table = *context.page_files;
  const std::string policy = context.settings.security.content_security_policy;

  httplib::Server server;
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::cerr << "ambrook-asset-server: cannot listen on 127.0.0.1:" << port << '\n';
    return 1;
  }
  const std::string origin = "http://127.0.0.1:" + std::to_string(bound);

  server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    ambrook::PageResponse page =
        ambrook::serve_page_file(table, origin, policy, origin + request.target);
    response.status = page.status;
    for (const auto& [name, value] : page.headers) response.set_header(name, value);
    response.body.assign(page.body.begin(), page.body.end());
  });

  std::cout << bound << std::endl;

  if (quit_on_eof) {
    std::thread([&server] {
      while (std::getchar() != EOF) {
      }
      server.stop();
    }).detach();
  }
  return server.listen_after_bind() ? 0 : 1;
}
