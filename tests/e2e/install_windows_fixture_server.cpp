// install-windows-fixture-server: what the Windows end-to-end check needs beside
// the sample server, over HTTP on 127.0.0.1 at a free port. Prints the port on
// one line, then serves until its parent ends, or for ten minutes at most.
//   /DCTL/         an index page that links three DCTL files and two other links
//   /DCTL/NAME     the DCTL file NAME, for any NAME: "// NAME\n" then kDctlTail
//   /Win/NAME.zip  archives with an entry that leads outside the install folder
#include <httplib.h>
#include <sys/prctl.h>

#include <csignal>
#include <map>
#include <string>

#include "fixture_serving.h"
#include "zip_writer.h"

namespace {

using ambrook::testing::make_zip;

// Line ends of both kinds, an end-of-file mark, a NUL and a byte that is no UTF-8: a file
// written as text, or cut at the first NUL, differs from it.
constexpr char kDctlTail[] =
    "__DEVICE__ float3 transform(int p_Width, int p_Height, int p_X, int p_Y, float p_R, "
    "float p_G, float p_B)\r\n{\r\n    return make_float3(p_R, p_G, p_B);\r\n}\n\x1a\0\xff\n";

constexpr char kDctlIndex[] =
    "<html><body><h1>Index of /DCTL/</h1>\n"
    "<a href=\"Film%20Look.dctl\">Film Look.dctl</a>\n"
    "<a href=\"Grade.dctle\">Grade.dctle</a>\n"
    "<a href=\"Fil%C3%A9.dctl\">Fil\xc3\xa9.dctl</a>\n"
    "<a href=\"../escaped.dctl\">up</a>\n"
    "<a href=\"readme.txt\">readme.txt</a>\n"
    "</body></html>\n";

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A whole bundle, then `hostile`: an install that wrote entries as it read them would have
// written the bundle's files before reaching it.
std::string archive_ending_with(const std::string& hostile) {
  return as_text(make_zip({
      {"Vornix.ofx.bundle/Contents/Info.plist", "<plist><string>9.9.9</string></plist>"},
      {"Vornix.ofx.bundle/Contents/Win64/Vornix.ofx", "hostile"},
      {hostile, "escaped"},
  }));
}

std::map<std::string, std::string> archives() {
  return {
      {"escape.zip", archive_ending_with("../escaped")},
      {"deep-escape.zip", archive_ending_with("Vornix.ofx.bundle/../../escaped")},
      {"backslash-escape.zip", archive_ending_with("Vornix.ofx.bundle\\..\\..\\escaped")},
      {"drive.zip", archive_ending_with("C:/escaped")},
      {"drive-relative.zip", archive_ending_with("C:escaped")},
  };
}

}  // namespace

int main() {
  // The server belongs to whoever started it: it ends with its parent.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const auto files = archives();
  httplib::Server server;
  server.Get("/DCTL/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kDctlIndex, "text/html; charset=utf-8");
  });
  server.Get(R"(/DCTL/(.+))", [](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    response.set_content("// " + name + "\n" + std::string(kDctlTail, sizeof kDctlTail - 1),
                         "application/octet-stream");
  });
  server.Get(R"(/Win/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
    auto file = files.find(request.matches[1]);
    if (file == files.end()) {
      response.status = 404;
      return;
    }
    response.set_content(file->second, "application/zip");
  });
  return ambrook::testing::serve_on_free_port(server, std::chrono::minutes(10));
}
