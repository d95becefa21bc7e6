// install-fixture-server: serves the plug-in archives of the install end-to-end
// check on 127.0.0.1 at a free port, below "/Win/". Prints the port on one
// line, then serves until it is ended, or for two minutes at most.
#include <httplib.h>

#include <map>
#include <string>

#include "fixture_serving.h"
#include "zip_writer.h"

namespace {

using ambrook::testing::link_entry;
using ambrook::testing::make_zip;
using ambrook::testing::ZipEntry;
using ambrook::testing::ZipMethod;

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string plist(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
         "<key>CFBundleShortVersionString</key>\n<string>" +
         version + "</string>\n</dict></plist>\n";
}

// A bundle whose every entry uses `method`.
std::string bundle(const std::string& version, ZipMethod method) {
  std::string binary(20000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7 % 251);
  return as_text(make_zip({
      {"Vornix.ofx.bundle/", "", ZipMethod::kStored},
      {"Vornix.ofx.bundle/Contents/", "", ZipMethod::kStored},
      {"Vornix.ofx.bundle/Contents/Info.plist", plist(version), method},
      {"Vornix.ofx.bundle/Contents/Linux-x86-64/Vornix.ofx", binary, method},
      {"Vornix.ofx.bundle/Contents/" + version + ".txt", version, method},
  }));
}

// A bundle whose shared library and a file beside it are stored as links.
std::string bundle_with_links() {
  return as_text(make_zip({
      {"Vornix.ofx.bundle/Contents/Info.plist", plist("3.1.0"), ZipMethod::kDeflate},
      link_entry("Vornix.ofx.bundle/Contents/Linux-x86-64/libvornix.so", "libvornix.so.3"),
      {"Vornix.ofx.bundle/Contents/Linux-x86-64/libvornix.so.3", "library", ZipMethod::kDeflate},
      link_entry("Vornix.ofx.bundle/Contents/Resources/passwd", "../../../../../../etc/passwd",
                 ZipMethod::kDeflate),
  }));
}

std::map<std::string, std::string> archives() {
  return {
      {"Vornix_v1.0.0_Win.zip", bundle("1.0.0", ZipMethod::kDeflate)},
      {"Vornix_v2.0.0_Win.zip", bundle("2.0.0", ZipMethod::kBzip2)},
      {"Vornix_v3.0.0 beta_Win.zip", bundle("3.0.0", ZipMethod::kZstd)},
      {"Vornix_v3.1.0_Win.zip", bundle_with_links()},
      {"escape.zip", as_text(make_zip({{"Vornix.ofx.bundle/a", "a"}, {"../escaped", "x"}}))},
      {"deep-escape.zip", as_text(make_zip({{"Vornix.ofx.bundle/../../escaped", "x"}}))},
      {"drive.zip", as_text(make_zip({{"C:/escaped", "x"}}))},
      {"no-bundle.zip", as_text(make_zip({{"Other.ofx.bundle/Contents/version.txt", "9"}}))},
      {"encrypted.zip",
       as_text(make_zip({{"Vornix.ofx.bundle/a", "a", ZipMethod::kStored, 1u << 0}}))},
      {"bad-crc.zip",
       as_text(make_zip({{"Vornix.ofx.bundle/a", "a", ZipMethod::kDeflate, 0, 0x1234}}))},
      {"not-a-zip.zip", std::string(64, 'x')},
      // Cut short within its end record: the entries before it are whole.
      {"cut.zip",
       [] {
         std::string zip = bundle("4.0.0", ZipMethod::kDeflate);
         zip.resize(zip.size() - 10);
         return zip;
       }()},
  };
}

}  // namespace

int main() {
  const auto files = archives();
  httplib::Server server;
  server.Get(R"(/Win/(.*))", [&](const httplib::Request& request, httplib::Response& response) {
    const std::string name = request.matches[1];
    if (name == "empty.zip") {
      response.status = 204;
      return;
    }
    auto file = files.find(name);
    if (file == files.end()) {
      response.status = 404;
      response.set_content("<html>not here</html>", "text/html");
      return;
    }
    response.set_content(file->second, "application/zip");
  });
  return ambrook::testing::serve_on_free_port(server, std::chrono::minutes(2));
}
