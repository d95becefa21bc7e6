// fetch_ofx_versions through the real command handler (the ambrook-invoke
// probe), against a loopback HTTP server that serves manifests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../net/loopback_server.h"
#include "program_run.h"

namespace {

using nlohmann::json;

// The reply for one path, JSON with status 200 unless set otherwise.
struct Served {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
};

// authorization stays empty when the request had no Authorization header, so a test can tell no
// header from an empty one.
struct SeenRequest {
  std::string path;
  std::optional<std::string> authorization;
};

// Serves the given bodies by path on a loopback server; 404 with an HTML page
// for other paths. Records each request.
class ManifestServer {
 public:
  // server_ is declared after the mutex and maps, so they exist before the server starts taking
  // requests that use them.
  ManifestServer() : server_(routes()) {}

  std::string base() const { return server_.url(""); }
  void serve(const std::string& path, Served served) {
    std::lock_guard lock(mutex_);
    served_[path] = std::move(served);
  }
  // Hands back the requests since the last call and clears the list, so each check counts only its
  // own fetch.
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 private:
  std::unique_ptr<httplib::Server> routes() {
    auto server = std::make_unique<httplib::Server>();
    // The handler takes every GET path and runs on the server's threads, so it holds the same lock
    // as serve and seen; lookup is by exact path, and any unserved path gets the HTML 404 page.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      SeenRequest seen{request.path, std::nullopt};
      if (request.has_header("Authorization")) {
        seen.authorization = request.get_header_value("Authorization");
      }
      seen_.push_back(std::move(seen));
      auto it = served_.find(request.path);
      if (it == served_.end()) {
        response.status = 404;
        response.set_content("<html><body>404 Not Found</body></html>", "text/html");
        return;
      }
      response.status = it->second.status;
      response.set_content(it->second.body, it->second.content_type);
    });
    return server;
  }

  std::mutex mutex_;
  std::map<std::string, Served> served_;
  std::vector<SeenRequest> seen_;
  ambrook::testing::LoopbackServer server_;  // last: stops before the state above goes
};

// Runs ambrook-invoke COMMAND ARGS and gives the one JSON line it prints.
json invoke(const std::string& command, const json& args) {
  // A probe that fails to start or exits non-zero becomes a {"probe": ...} object, which never
  // equals an expected reply, so the comparison fails and prints the reason.
  auto run =
      ambrook::testing::run_program(ambrook::testing::invoke_probe(), {command, args.dump()});
  if (!run) return {{"probe", "not started: " + run.error()}};
  if (run->exit_code != 0) return {{"probe", run->output}};
  // Parsing with exceptions off turns non-JSON output into a discarded value instead of throwing.
  return json::parse(run->output, nullptr, false);
}

json record(const std::string& changelog, const std::string& filename, const std::string& version) {
  return {{"changelog", changelog}, {"filename", filename}, {"version", version}};
}

// The manifest sits one folder above the platform folder that most cases pass.
const std::string kManifestPath = "/OFX/Vornix/OFX-versions.json";

const std::string kNewForm = R"({"versions": [
  {"version": "1.2.0", "win": "Vornix_v1.2.0_Win.zip", "mac": "Vornix_v1.2.0_Mac.zip",
   "changelog": "Faster render\nFixes"},
  {"version": "v1.1.0", "mac": "Vornix_v1.1.0_Mac.zip", "changelog": null}]})";

class FetchOfxVersions : public testing::Test {
 protected:
  // extra is merged into the arguments, which is how the credential cases add their keys.
  json fetch(const std::string& folder, const std::string& platform, json extra = json::object()) {
    json args = {{"serverUrl", server_.base() + folder}, {"platform", platform}};
    args.update(extra);
    return invoke("fetch_ofx_versions", args);
  }

  ManifestServer server_;
};

TEST_F(FetchOfxVersions, AnswersEachFormFromTheFolderAbovePlatform) {
  const std::string plain = R"(["Vornix_v1.2.0_Win.zip", "Vornix_v1.2.0_Mac.zip",
                                "Vornix_v1.1.0_darwin.zip", "Vornix_v1.0.0_Win.ZIP"])";
  struct Case {
    std::string manifest;
    std::string folder;
    std::string platform;
    json reply;
  };
  // With or without a trailing slash the platform folder is cut before the manifest name, and
  // "/OFX/Vornix/" with "Mac" has none to cut; a byte order mark before the plain list is
  // accepted; an empty or null old-form list gives the error reply. Each fetch must make exactly
  // one request, to the manifest, without an Authorization header.
  const std::vector<Case> cases = {
      {kNewForm,
       "/OFX/Vornix/Win/",
       "Win",
       {{"ok", {record("Faster render\nFixes", "Vornix_v1.2.0_Win.zip", "1.2.0")}}}},
      {kNewForm,
       "/OFX/Vornix/Mac/",
       "Mac",
       {{"ok",
         {record("Faster render\nFixes", "Vornix_v1.2.0_Mac.zip", "1.2.0"),
          record("", "Vornix_v1.1.0_Mac.zip", "v1.1.0")}}}},
      {kNewForm,
       "/OFX/Vornix/Windows/",
       "Windows",
       {{"err", "No OFX files found for platform: Windows"}}},
      {R"({"versions": [{"version": "1", "mac": "m.zip"}], "win": ["Vornix_v0.9_Win.zip"]})",
       "/OFX/Vornix/Win/",
       "Win",
       {{"ok", {record("", "Vornix_v0.9_Win.zip", "0.9")}}}},
      {R"({"mac": null, "win": ["readme.txt", "Vornix_v2_Win.zip"]})",
       "/OFX/Vornix/Win",
       "Win",
       {{"ok", {record("", "readme.txt", "unknown"), record("", "Vornix_v2_Win.zip", "2")}}}},
      {R"({"mac": null, "win": []})",
       "/OFX/Vornix/Win/",
       "Win",
       {{"err", "No OFX files found for platform: Win"}}},
      {R"({"win": null})",
       "/OFX/Vornix/Win/",
       "Win",
       {{"err", "No OFX files found for platform: Win"}}},
      {plain,
       "/OFX/Vornix/Win/",
       "Win",
       {{"ok",
         {record("", "Vornix_v1.2.0_Win.zip", "1.2.0"),
          record("", "Vornix_v1.1.0_darwin.zip", "1.1.0")}}}},
      {"\xEF\xBB\xBF" + plain,
       "/OFX/Vornix/",
       "Mac",
       {{"ok", {record("", "Vornix_v1.2.0_Mac.zip", "1.2.0")}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform + " | " + c.folder + " | " + c.manifest);
    // Serving the same path again replaces the previous body.
    server_.serve(kManifestPath, {200, "application/json", c.manifest});
    EXPECT_EQ(fetch(c.folder, c.platform), c.reply);
    std::vector<SeenRequest> seen = server_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, kManifestPath);
    EXPECT_EQ(seen[0].authorization, std::nullopt);
  }
}

TEST_F(FetchOfxVersions, PlatformKeepsItsCaseInTheUrl) {
  server_.serve("/OFX/Vornix/Win/OFX-versions.json", {200, "application/json", kNewForm});
  // "WIN" is not cut from the folder "Win", so the manifest is read from inside it, while the
  // entry lookup lower-cases the platform and still finds "win".
  EXPECT_EQ(fetch("/OFX/Vornix/Win/", "WIN"),
            json({{"ok", {record("Faster render\nFixes", "Vornix_v1.2.0_Win.zip", "1.2.0")}}}));
  std::vector<SeenRequest> seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/OFX/Vornix/Win/OFX-versions.json");
}

TEST_F(FetchOfxVersions, ErrorPageIsNoManifest) {
  // A 500 page and the unserved path's 404 page both give the same reply as an empty manifest, not
  // an HTTP error.
  server_.serve(kManifestPath, {500, "text/html", "<html>Internal error</html>"});
  EXPECT_EQ(fetch("/OFX/Vornix/Win/", "Win"),
            json({{"err", "No OFX files found for platform: Win"}}));
  EXPECT_EQ(fetch("/Missing/Win/", "Win"), json({{"err", "No OFX files found for platform: Win"}}));
}

TEST_F(FetchOfxVersions, SendsBasicAuthorisationOnlyWithBothCredentials) {
  server_.serve(kManifestPath, {200, "application/json", kNewForm});
  struct Case {
    json credentials;
    std::optional<std::string> authorization;
  };
  // The header is sent only when a username and a non-empty password are both given; a ':' in the
  // password is passed along as is.
  const std::vector<Case> cases = {
      {{{"username", "user"}, {"password", "pa:ss"}}, "Basic dXNlcjpwYTpzcw=="},
      {{{"username", "user"}, {"password", ""}}, std::nullopt},
      {{{"username", "user"}, {"password", nullptr}}, std::nullopt},
      {{{"password", "pass"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credentials.dump());
    EXPECT_TRUE(fetch("/OFX/Vornix/Win/", "Win", c.credentials).contains("ok"));
    std::vector<SeenRequest> seen = server_.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].authorization, c.authorization);
  }
}

TEST(FetchOfxVersionsWithoutServer, ReportsRequestFailures) {
  // An empty server URL fails when the request is built; a port with nothing listening fails when
  // it is sent, and that error names the derived manifest URL.
  EXPECT_EQ(invoke("fetch_ofx_versions", {{"serverUrl", ""}, {"platform", "Win"}}),
            json({{"err", "Failed to fetch versions: builder error"}}));

  const std::string base = "http://127.0.0.1:" + std::to_string(ambrook::testing::unused_port());
  json reply = invoke("fetch_ofx_versions", {{"serverUrl", base + "/Win/"}, {"platform", "Win"}});
  EXPECT_EQ(reply, json({{"err", "Failed to fetch versions: error sending request for url (" +
                                     base + "/OFX-versions.json)"}}));
}

TEST(FetchOfxVersionsWithoutServer, BodyCutShortIsAReadFailure) {
  // The header promises 100 bytes but only three follow, so reading the body fails after a 200
  // status.
  ambrook::testing::RawResponseServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n[\"a");
  json reply =
      invoke("fetch_ofx_versions", {{"serverUrl", server.url("/Win/")}, {"platform", "Win"}});
  ASSERT_TRUE(reply.contains("err")) << reply.dump();
  EXPECT_TRUE(reply["err"].get<std::string>().starts_with("Failed to read response: "))
      << reply.dump();
}

TEST(FetchOfxVersionsWithoutServer, ArgumentErrorsComeFirst) {
  // A missing platform is reported as an argument error before any request goes to the given URL.
  EXPECT_EQ(invoke("fetch_ofx_versions", {{"serverUrl", "http://127.0.0.1:9/"}}),
            json({{"err",
                   "invalid args `platform` for command `fetch_ofx_versions`: command "
                   "fetch_ofx_versions missing required key platform"}}));
}

}  // namespace
