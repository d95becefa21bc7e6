/*
 * Tests the DCTL commands against loopback HTTP servers: fetch_dctl_listing reads a listing page
 * into file names, install_dctl_file downloads one file into a scratch install folder, and the
 * JSON command tops parse their arguments before calling them. ServerFolder answers every request
 * below one path with whatever reply answer last set, and records each request. A test can
 * therefore set the reply, run a command, then inspect what was sent. kAuthCases feeds both
 * commands the same credential table, and refusals of bad names are checked to come before any
 * request or folder creation.
 */
#include "dctl/dctl_commands.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "loopback_server.h"
#include "scratch_folder.h"
#include "sys/platform.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Reads in binary so that bytes such as \r\n, NUL and 0xFF compare exactly with what the server
// sent.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder on a loopback server: every GET below the path answers with the
// current status and body, and is recorded with its Authorization header.
class ServerFolder {
 public:
  // One recorded request. The header is kept only when present, so a request without Authorization
  // differs from one with an empty value.
  struct Seen {
    std::string target;  // as sent, still percent-encoded
    std::optional<std::string> authorization;
  };

  explicit ServerFolder(std::string path) : path_(std::move(path)) {
    // The pattern is a regular expression, so the path followed by anything matches, deeper paths
    // included.
    server_.routes().Get(path_ + ".*",
                         [this](const httplib::Request& request, httplib::Response& response) {
                           // The lock guards the status, body and record list, which both the
                           // handler and the test's calls to answer and seen touch.
                           std::lock_guard lock(mutex_);
                           Seen seen{request.target, std::nullopt};
                           if (request.has_header("Authorization"))
                             seen.authorization = request.get_header_value("Authorization");
                           seen_.push_back(std::move(seen));
                           response.status = status_;
                           response.set_content(body_, "text/html");
                         });
  }

  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  // For example, ServerFolder("/DCTL/").url() ends in "/DCTL/", and url("x") ends in "/DCTL/x".
  std::string url(const std::string& rest = "") const { return server_.url(path_ + rest); }
  // Returns a copy taken under the lock, so each call is a snapshot of the requests seen so far.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::string path_;
  testing::LoopbackServer server_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::vector<Seen> seen_;
};

// Points at a loopback port that unused_port reports as free, so the connection attempt fails.
std::string unreachable_url(const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(testing::unused_port()) + path;
}

struct AuthCase {
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> authorization;
};

// Only the first two rows, with both texts non-empty, expect a Basic header. An empty or missing
// username or password sends none, and a colon inside the username is still sent.
const AuthCase kAuthCases[] = {
    {"user", "pass", "Basic dXNlcjpwYXNz"},
    {"a:b", "c", "Basic YTpiOmM="},
    {"", "pass", std::nullopt},
    {"user", "", std::nullopt},
    {"user", std::nullopt, std::nullopt},
    {std::nullopt, "pass", std::nullopt},
    {std::nullopt, std::nullopt, std::nullopt},
};

// Renders each credential quoted, or as null when absent, to label trace output.
std::string describe(const AuthCase& c) {
  auto text = [](const std::optional<std::string>& v) { return v ? '"' + *v + '"' : "null"; };
  return "username " + text(c.username) + ", password " + text(c.password);
}

// fetch_versions

TEST(FetchDctlListing, ReadsTheBodyWhateverTheStatus) {
  struct Case {
    int status;
    const char* body;
    std::optional<Names> names;  // none: "No DCTL files found on server"
  };
  // A JSON list is kept as sent, order and duplicates included. An HTML page is scanned into names
  // sorted by byte, so B comes before a. A page with no links, or an empty body, gives the
  // no-files error. The 404 and 500 rows show that the status is ignored.
  const Case cases[] = {
      {200, R"(["b.dctl", "a.dctl", "b.dctl"])", Names{"b.dctl", "a.dctl", "b.dctl"}},
      {200, R"(<a href="B.dctl">B</a> <a href="a.dctl">a</a>)", Names{"B.dctl", "a.dctl"}},
      {404, "<html><body>Not Found</body></html>", std::nullopt},
      {500, R"(<a href="x.dctl">)", Names{"x.dctl"}},
      {200, "", std::nullopt},
  };
  ServerFolder folder("/DCTL/");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.body);
    folder.answer(c.status, c.body);
    // The same folder is reused for every case; answer swaps its reply before each call.
    auto names = fetch_dctl_listing(folder.url(), {});
    if (c.names) {
      ASSERT_TRUE(names.has_value()) << names.error();
      EXPECT_EQ(*names, *c.names);
    } else {
      EXPECT_EQ(names, std::unexpected(std::string("No DCTL files found on server")));
    }
  }
}

TEST(FetchDctlListing, FetchesTheUrlAsPassed) {
  ServerFolder folder("/a");
  folder.answer(200, "[]");
  // The URL is sent without re-encoding or normalising: the %20 and the query reach the server as
  // written.
  ASSERT_TRUE(fetch_dctl_listing(folder.url("%20b/list?x=1"), {}).has_value());
  ASSERT_EQ(folder.seen().size(), 1u);
  EXPECT_EQ(folder.seen()[0].target, "/a%20b/list?x=1");
}

TEST(FetchDctlListing, ReportsClientFailures) {
  // A text with no scheme fails while the request is built, before any connection.
  EXPECT_EQ(fetch_dctl_listing("not a url", {}),
            std::unexpected(std::string("Failed to fetch versions: builder error")));

  std::string unreachable = unreachable_url("/DCTL/");
  EXPECT_EQ(fetch_dctl_listing(unreachable, {}),
            std::unexpected("Failed to fetch versions: error sending request for url (" +
                            unreachable + ")"));

  // The status line succeeds but the body falls six bytes short of its length, giving the
  // read-phase prefix instead of the fetch one.
  testing::RawResponseServer cut("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
  EXPECT_EQ(fetch_dctl_listing(cut.url("/DCTL/"), {}),
            std::unexpected("Failed to read response: request or response body error for url (" +
                            cut.url("/DCTL/") + ")"));
}

TEST(FetchDctlListing, SendsBasicAuthorisationOnlyWithBothTexts) {
  ServerFolder folder("/DCTL/");
  folder.answer(200, "[]");
  // back() is the request made in this iteration, since every case must succeed and each makes one
  // request.
  for (const auto& c : kAuthCases) {
    SCOPED_TRACE(describe(c));
    ASSERT_TRUE(fetch_dctl_listing(folder.url(), {c.username, c.password}).has_value());
    ASSERT_FALSE(folder.seen().empty());
    EXPECT_EQ(folder.seen().back().authorization, c.authorization);
  }
}

// install_dctl

// The system's error texts: a file written into a folder that is not there, and a folder
// created where a file has the name.
#ifdef _WIN32
const std::string kNoSuchFolder = sys::error_text(ERROR_PATH_NOT_FOUND);
const std::string kFileInTheWay = sys::error_text(ERROR_ALREADY_EXISTS);
#else
const std::string kNoSuchFolder = "No such file or directory (os error 2)";
const std::string kFileInTheWay = "Not a directory (os error 20)";
#endif

// Each test gets a fresh scratch folder and server. The install folder lies three levels inside
// the scratch folder and is not created up front, so tests can check whether a command creates it.
class InstallDctlFile : public ::testing::Test {
 protected:
  // Runs after every member is built, so the server first answers 200 with the default body.
  void SetUp() override { server_.answer(200, body_); }

  std::expected<std::string, std::string> install(const std::string& filename,
                                                  const Credentials& credentials = {}) {
    return install_dctl_file(server_.url(), filename, credentials, folder_);
  }

  // The name is joined to the folder as it stands, its separators kept.
  std::string success_text(const std::string& filename) const {
    // The separator is added once and the name appended untouched. For example, "sub/x.dctl" on
    // Windows becomes the folder, a backslash, then sub/x.dctl with its forward slash.
    return "Successfully installed " + filename + " to " + sys::path_to_utf8(folder_).value() +
           sys::path_separator() + filename;
  }

  // Must stay declared before folder_, which is built from its path: members initialise in
  // declaration order.
  testing::ScratchFolder temp_;
  fs::path folder_ = temp_.path() / "Library" / "DCTL" / "Ambrook";
  ServerFolder server_{"/DCTL/"};
  std::string body_ = "DEFINE_UI_PARAMS(x)\n";
};

TEST_F(InstallDctlFile, JoinsTheEncodedNameToEitherFolderUrl) {
  // The base URL with and without its trailing slash must give the same request target, so the
  // join adds exactly one slash.
  for (std::string server_url :
       {server_.url(), server_.url().substr(0, server_.url().size() - 1)}) {
    SCOPED_TRACE(server_url);
    EXPECT_EQ(install_dctl_file(server_url, "Film Look.dctl", {}, folder_),
              success_text("Film Look.dctl"));
    // The space is percent-encoded in the request, while the file on disk keeps the space.
    EXPECT_EQ(server_.seen().back().target, "/DCTL/Film%20Look.dctl");
    EXPECT_EQ(read_file(folder_ / "Film Look.dctl"), body_);
  }
}

TEST_F(InstallDctlFile, WritesAnyBodyWhateverTheStatus) {
  struct Case {
    int status;
    std::string body;
  };
  const Case cases[] = {
      {404, "<html><body>404 Not Found</body></html>"},
      {200, ""},
      {200, std::string("\0\xFF\r\n\x1A binary", 11)},
      {500, "short"},  // replaces the longer file before it entirely
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.body);
    server_.answer(c.status, c.body);
    EXPECT_EQ(install("x.dctl"), success_text("x.dctl"));
    EXPECT_EQ(read_file(folder_ / "x.dctl"), c.body);
  }
}

// The new file is written beside the installed one and renamed over it: a failed rename (onto a
// folder here) leaves what is there as it was, and no new file.
TEST_F(InstallDctlFile, AFailedReplacementLeavesWhatIsThere) {
  // A folder stands where the file would go, holding a file, so the final rename onto it fails.
  ASSERT_TRUE(fs::create_directories(folder_ / "x.dctl"));
  testing::put_file(folder_ / "x.dctl" / "kept", "kept");
  const auto before = testing::tree_of(folder_);
  auto failed = install("x.dctl");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("Failed to write DCTL file: ")) << failed.error();
  // The tree, kept file included, is unchanged, and no temporary file remains beside it.
  EXPECT_EQ(testing::tree_of(folder_), before);
}

TEST_F(InstallDctlFile, WritesIntoAFolderOfTheNameOnlyWhenItExists) {
  auto missing = install("sub/x.dctl");
  // The slash is sent as %2F, so the server sees one name, while the disk write treats the slash
  // as a separator into a sub folder that is not made.
  EXPECT_EQ(server_.seen().back().target, "/DCTL/sub%2Fx.dctl");
  EXPECT_EQ(missing, std::unexpected("Failed to write DCTL file: " + kNoSuchFolder));

  // Once sub exists, the same name installs into it.
  ASSERT_TRUE(fs::create_directory(folder_ / "sub"));
  EXPECT_EQ(install("sub/x.dctl"), success_text("sub/x.dctl"));
  EXPECT_EQ(read_file(folder_ / "sub" / "x.dctl"), body_);
}

TEST_F(InstallDctlFile, RefusesNamesLeadingOutsideBeforeAnyRequest) {
  for (const char* name :
       {"../x.dctl", "..\\x.dctl", "/x.dctl", "\\x.dctl", "C:\\x.dctl", "sub/../../x.dctl"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(install(name), std::unexpected(std::string("Refused to install ") + name +
                                             ": the file name leads outside the DCTL folder"));
  }
  // Refusal comes before the request and before the install folder is made, so neither the server
  // nor the scratch folder records anything.
  EXPECT_TRUE(server_.seen().empty());
  EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(InstallDctlFile, RefusesNamesWithControlCharactersBeforeAnyRequest) {
  // A NUL would cut the written name short: "evil" in place of "evil\0.dctl", or the
  // folder itself for "..\0x".
  for (const std::string& name : {std::string("evil\0.dctl", 10), std::string("..\0x", 4),
                                  std::string("x\n.dctl"), std::string("x\x7F.dctl")}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_EQ(install(name), std::unexpected("Refused to install " + name +
                                             ": the file name holds a control character"));
  }
  EXPECT_TRUE(server_.seen().empty());
  EXPECT_TRUE(fs::is_empty(temp_.path()));
}

// The install folder is made only after the whole body has arrived, so none of these failures
// leaves a trace on disk.
TEST_F(InstallDctlFile, FailuresBeforeTheBodyCreateNoFolder) {
  // The base has no trailing slash, and the error URL shows the name joined with one.
  std::string unreachable = unreachable_url("/DCTL");
  EXPECT_EQ(install_dctl_file(unreachable, "x.dctl", {}, folder_),
            std::unexpected("Failed to download file: error sending request for url (" +
                            unreachable + "/x.dctl)"));
  // An empty server URL fails while the request is built.
  EXPECT_EQ(install_dctl_file("", "x.dctl", {}, folder_),
            std::unexpected(std::string("Failed to download file: builder error")));

  testing::RawResponseServer cut("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
  EXPECT_EQ(install_dctl_file(cut.url("/DCTL/"), "x.dctl", {}, folder_),
            std::unexpected("Failed to read file data: request or response body error for url (" +
                            cut.url("/DCTL/x.dctl") + ")"));
  EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(InstallDctlFile, ReportsAFolderThatCannotBeCreated) {
  // A plain file named Library blocks the first folder level, so creating the install folder fails
  // with the system's file-in-the-way text.
  std::ofstream(temp_.path() / "Library") << "a file where a folder should be";
  EXPECT_EQ(install("x.dctl"),
            std::unexpected("Failed to create Ambrook directory: " + kFileInTheWay));
}

TEST_F(InstallDctlFile, SendsBasicAuthorisationOnlyWithBothTexts) {
  for (const auto& c : kAuthCases) {
    SCOPED_TRACE(describe(c));
    // Each case reinstalls x.dctl over the last. Every install must succeed for back() to be this
    // case's request.
    ASSERT_TRUE(install("x.dctl", {c.username, c.password}).has_value());
    EXPECT_EQ(server_.seen().back().authorization, c.authorization);
  }
}

// The command tops: the arguments in order, the reply as JSON.

TEST(DctlCommands, ReadTheArgumentsAndAnswerWithJson) {
  ServerFolder folder("/DCTL/");
  folder.answer(200, R"(<a href="b.dctl"></a><a href="a.dctle"></a>)");
  // A null password counts as absent. The body is an HTML page, so the names come back scanned and
  // sorted.
  EXPECT_EQ(run_fetch_versions(nlohmann::json{{"serverUrl", folder.url()}, {"password", nullptr}}),
            nlohmann::json::parse(R"(["a.dctle", "b.dctl"])"));
  // An argument error names the key and the command, then the type mismatch.
  EXPECT_EQ(run_fetch_versions(nlohmann::json{{"serverUrl", 1}}),
            std::unexpected(std::string("invalid args `serverUrl` for command `fetch_versions`: "
                                        "invalid type: integer `1`, expected a string")));

  EXPECT_EQ(run_install_dctl(nlohmann::json{{"serverUrl", "x"}}),
            std::unexpected(std::string("invalid args `filename` for command `install_dctl`: "
                                        "command install_dctl missing required key filename")));
  // The username error wins over the refusable filename, so every argument is read before the name
  // is checked.
  EXPECT_EQ(run_install_dctl(
                nlohmann::json{{"serverUrl", "x"}, {"filename", "../x.dctl"}, {"username", false}}),
            std::unexpected(std::string("invalid args `username` for command `install_dctl`: "
                                        "invalid type: boolean `false`, expected a string")));
  // Refused before anything is fetched or written, so the fixed folder is not touched here.
  EXPECT_EQ(
      run_install_dctl(nlohmann::json{{"serverUrl", folder.url()}, {"filename", "../x.dctl"}}),
      std::unexpected(std::string(
          "Refused to install ../x.dctl: the file name leads outside the DCTL folder")));
  // A NUL written as a JSON escape arrives as the byte.
  EXPECT_EQ(run_install_dctl(nlohmann::json::parse(R"({"serverUrl": ")" + folder.url() +
                                                   R"(", "filename": "evil\u0000.dctl"})")),
            std::unexpected("Refused to install " + std::string("evil\0.dctl", 10) +
                            ": the file name holds a control character"));
  // Only the first call reached the server; each other call stopped at its arguments or its file
  // name.
  EXPECT_EQ(folder.seen().size(), 1u);
}

}  // namespace
}  // namespace ambrook
