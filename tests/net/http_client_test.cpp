#include "net/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace ambrook {
namespace {

using testing::LoopbackServer;
using testing::RawResponseServer;

// The request headers the server saw, as one value per name ("" when absent).
struct SeenHeaders {
  std::string user_agent, accept, accept_encoding, authorization;
  std::size_t authorization_count = 0;
};

void record_headers(LoopbackServer& server, SeenHeaders& seen) {
  server.routes().Get("/echo", [&seen](const httplib::Request& request, httplib::Response& reply) {
    seen.user_agent = request.get_header_value("User-Agent");
    seen.accept = request.get_header_value("Accept");
    seen.accept_encoding = request.get_header_value("Accept-Encoding");
    seen.authorization = request.get_header_value("Authorization");
    seen.authorization_count = request.get_header_value_count("Authorization");
    reply.set_content("seen", "text/plain");
  });
}

std::expected<std::string, std::string> fetch_text(const std::string& url,
                                                   std::optional<std::string> username = {},
                                                   std::optional<std::string> password = {}) {
  HttpClient client = create_http_client();
  HttpRequest request = http_get(client, url);
  apply_basic_auth(request, username, password);
  auto response = send_request(std::move(request), TEXT_LIMITS);
  if (!response) return std::unexpected(response.error());
  return read_body_text(*response);
}

TEST(HttpClient, SendsTheFixedHeadersOnly) {
  LoopbackServer server;
  SeenHeaders seen;
  record_headers(server, seen);
  ASSERT_EQ(fetch_text(server.url("/echo")), "seen");
  EXPECT_EQ(seen.user_agent, BROWSER_USER_AGENT);
  EXPECT_EQ(seen.user_agent.size(), 111u);
  EXPECT_EQ(seen.accept, "*/*");
  EXPECT_EQ(seen.accept_encoding, "");
  EXPECT_EQ(seen.authorization_count, 0u);
}

TEST(HttpClient, AuthorisationOnlyWithBothCredentials) {
  struct Case {
    std::optional<std::string> username, password;
    std::string expected;  // "" for no header
  };
  const Case cases[] = {
      {"user", "pass", "Basic dXNlcjpwYXNz"},
      {"a:b", "c d", "Basic YTpiOmMgZA=="},
      {"user", "", ""},
      {"user", std::nullopt, ""},
      {"", "pass", ""},
      {std::nullopt, "pass", ""},
      {std::nullopt, std::nullopt, ""},
  };
  LoopbackServer server;
  SeenHeaders seen;
  record_headers(server, seen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.username.value_or("<none>") + " / " + c.password.value_or("<none>"));
    seen = {};
    ASSERT_EQ(fetch_text(server.url("/echo"), c.username, c.password), "seen");
    EXPECT_EQ(seen.authorization, c.expected);
    EXPECT_EQ(seen.authorization_count, c.expected.empty() ? 0u : 1u);
  }
}

TEST(HttpClient, CredentialsInTheUrlAreSentAsBasicAuthorisation) {
  LoopbackServer server;
  SeenHeaders seen;
  record_headers(server, seen);
  std::string url = "http://user:pass@127.0.0.1:" + std::to_string(server.port()) + "/echo";
  ASSERT_EQ(fetch_text(url), "seen");
  EXPECT_EQ(seen.authorization, "Basic dXNlcjpwYXNz");
}

TEST(HttpClient, ErrorStatusIsAResponseWithItsBody) {
  LoopbackServer server;
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 404;
    reply.set_content("<h1>Not here</h1>", "text/html");
  });
  HttpClient client = create_http_client();
  auto response = send_request(http_get(client, server.url("/missing")), TEXT_LIMITS);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status(), 404);
  EXPECT_EQ(response->url(), server.url("/missing"));
  EXPECT_EQ(read_body_text(*response), "<h1>Not here</h1>");
}

TEST(HttpClient, BodyBytesAreReadOnce) {
  LoopbackServer server;
  server.routes().Get("/bytes", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(std::string("\x00\xff\x01", 3), "application/zip");
  });
  HttpClient client = create_http_client();
  auto response = send_request(http_get(client, server.url("/bytes")), TEXT_LIMITS);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(read_body_bytes(*response), (std::vector<std::uint8_t>{0x00, 0xff, 0x01}));
  EXPECT_EQ(read_body_bytes(*response).error(),
            "request or response body error for url (" + server.url("/bytes") + ")");
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
void add_redirect_chain(LoopbackServer& server) {
  server.routes().Get(R"(/hop/(\d+))",
                      [](const httplib::Request& request, httplib::Response& reply) {
                        int left = std::stoi(request.matches[1]);
                        if (left == 0) {
                          reply.set_content("arrived", "text/plain");
                        } else {
                          reply.set_redirect("/hop/" + std::to_string(left - 1));
                        }
                      });
}

TEST(HttpClient, FollowsTenRedirectsAndRefusesTheEleventh) {
  LoopbackServer server;
  add_redirect_chain(server);
  EXPECT_EQ(fetch_text(server.url("/hop/10")), "arrived");
  EXPECT_EQ(fetch_text(server.url("/hop/11")).error(),
            "error following redirect for url (" + server.url("/hop/1") + ")");
}

// The error names the target, whether or not the client was built with its scheme.
TEST(HttpClient, RedirectToAnotherSchemeIsRefused) {
  LoopbackServer server;
  std::string target;
  server.routes().Get("/away", [&target](const httplib::Request&, httplib::Response& reply) {
    reply.set_redirect(target);
  });
  struct Case {
    std::string target, named;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/file", "ftp://127.0.0.1/file"},
      {"file:///etc/hosts", "file:///etc/hosts"},
      {"x-unknown://Example.TEST/a/../b", "x-unknown://example.test/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    target = c.target;
    EXPECT_EQ(fetch_text(server.url("/away")).error(),
              "error following redirect for url (" + c.named + ")");
  }
}

TEST(HttpClient, AuthorisationIsDroppedWhenARedirectLeavesHostOrPort) {
  LoopbackServer origin, other;
  SeenHeaders seen_origin, seen_other;
  record_headers(origin, seen_origin);
  record_headers(other, seen_other);
  std::string other_port = "http://127.0.0.1:" + std::to_string(other.port()) + "/echo";
  std::string other_host = "http://localhost:" + std::to_string(origin.port()) + "/echo";
  struct Case {
    std::string target;
    SeenHeaders* seen;
    std::string expected;
  };
  const Case cases[] = {
      {"/echo", &seen_origin, "Basic dXNlcjpwYXNz"},
      {other_port, &seen_other, ""},
      {other_host, &seen_origin, ""},
  };
  const std::string* target = nullptr;
  origin.routes().Get("/go", [&target](const httplib::Request&, httplib::Response& reply) {
    reply.set_redirect(*target);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    target = &c.target;
    seen_origin = seen_other = {};
    ASSERT_EQ(fetch_text(origin.url("/go"), "user", "pass"), "seen");
    EXPECT_EQ(c.seen->user_agent, BROWSER_USER_AGENT);
    EXPECT_EQ(c.seen->authorization, c.expected);
  }
}

TEST(HttpClient, UnreachableServerFailsSendingWithTheUrl) {
  std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_port());
  EXPECT_EQ(fetch_text(url).error(), "error sending request for url (" + url + "/)");
}

// A certificate that no trusted root signed: the handshake must fail.
TEST(HttpClient, UntrustedCertificateFailsSending) {
#ifdef _WIN32
  GTEST_SKIP() << "no HTTPS test server without OpenSSL, and Wine's Schannel takes every "
                  "certificate";
#else
  testing::ScratchFolder folder("tls");
  std::string cert = (folder / "cert.pem").string(), key = (folder / "key.pem").string();
  auto made = testing::run_program(
      "openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                  "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
  ASSERT_TRUE(made) << made.error();
  ASSERT_EQ(made->exit_code, 0);
  LoopbackServer server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()), "https");
  server.routes().Get("/secret", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("should not arrive", "text/plain");
  });
  EXPECT_EQ(fetch_text(server.url("/secret")).error(),
            "error sending request for url (" + server.url("/secret") + ")");
#endif
}

TEST(HttpClient, UrlsThatCannotBeRequestedAreBuilderErrors) {
  struct Case {
    std::string url, error;
  };
  const Case cases[] = {
      {"version.json", "builder error"},
      {"/OFX/version.json", "builder error"},
      {"", "builder error"},
      {"http://", "builder error"},
      {"http://user@", "builder error"},
      {"http://exa mple.test/", "builder error"},
      {std::string("http://127.0.0.1\0.example/", 26), "builder error"},
      {"ftp://127.0.0.1/file.zip", "builder error for url (ftp://127.0.0.1/file.zip)"},
      {"FILE:///etc/hosts", "builder error for url (file:///etc/hosts)"},
      {"ftp://user:secret@127.0.0.1/f", "builder error for url (ftp://user@127.0.0.1/f)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(fetch_text(c.url).error(), c.error);
  }
}

TEST(HttpClient, ErrorUrlIsWrittenInStandardForm) {
  int port = testing::unused_port();
  std::string host = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string url, written;
  };
  const Case cases[] = {
      {"HTTP://" + host, "http://" + host + "/"},
      {"  http://" + host + "/a b/\xc3\xa9?q=1\n", "http://" + host + "/a%20b/%C3%A9?q=1"},
      {"http://" + host + "/x/../y/./z", "http://" + host + "/y/z"},
      {"http:\\\\" + host + "\\f", "http://" + host + "/f"},
      {"http://user:secret@" + host + "/x", "http://user@" + host + "/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(fetch_text(c.url).error(), "error sending request for url (" + c.written + ")");
  }
}

std::string body_of(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 7 + i / 4099);
  return body;
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_bytes(const std::string& url) {
  HttpClient client = create_http_client();
  auto response = send_request(http_get(client, url), ARCHIVE_LIMITS);
  if (!response) return std::unexpected(response.error());
  return read_body_bytes(*response);
}

TEST(HttpClient, BodiesArriveWholeHoweverTheyAreFramed) {
  LoopbackServer server;
  // /sized/N: N bytes with Content-Length; /chunked/N: the same in chunks of 100 KiB, no length.
  server.routes().Get(
      R"(/sized/(\d+))", [](const httplib::Request& request, httplib::Response& reply) {
        reply.set_content(body_of(std::stoul(request.matches[1])), "application/zip");
      });
  server.routes().Get(R"(/chunked/(\d+))", [](const httplib::Request& request,
                                              httplib::Response& reply) {
    auto body = std::make_shared<std::string>(body_of(std::stoul(request.matches[1])));
    reply.set_chunked_content_provider("application/zip", [body](std::size_t offset,
                                                                 httplib::DataSink& sink) {
      if (offset < body->size()) {
        sink.write(body->data() + offset, std::min<std::size_t>(100 * 1024, body->size() - offset));
      } else {
        sink.done();
      }
      return true;
    });
  });
  // A redirect announces a body of its own, longer than the one that follows.
  server.routes().Get("/moved", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_redirect("/chunked/5000");
    reply.set_content(body_of(3'000'000), "text/plain");
  });
  const struct {
    std::string path;
    std::size_t size;
  } cases[] = {
      {"/sized/0", 0},
      {"/sized/1", 1},
      {"/sized/5000000", 5'000'000},
      {"/chunked/1", 1},
      {"/chunked/250000", 250'000},
      {"/chunked/5000000", 5'000'000},
      {"/moved", 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto body = fetch_bytes(server.url(c.path));
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->size(), c.size);
    EXPECT_TRUE(std::string(body->begin(), body->end()) == body_of(c.size));
  }
}

TEST(HttpClient, BodyWithoutLengthEndsWithTheConnection) {
  std::string body = body_of(300'000);
  RawResponseServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
      "Connection: close\r\n\r\n" +
      body);
  auto got = fetch_bytes(server.url("/unsized"));
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(std::string(got->begin(), got->end()), body);
}

TEST(HttpClient, BodyCutOffAfterTheHeadersFailsTheRead) {
  RawResponseServer server(
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nonly a part");
  HttpClient client = create_http_client();
  auto response = send_request(http_get(client, server.url("/cut")), TEXT_LIMITS);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status(), 200);
  EXPECT_EQ(read_body_text(*response).error(),
            "request or response body error for url (" + server.url("/cut") + ")");
}

TEST(HttpClient, BodyIsRefusedOncePastItsLimit) {
  LoopbackServer server;
  server.routes().Get(R"(/(fixed|chunked)/(\d+))", [](const httplib::Request& request,
                                                      httplib::Response& reply) {
    std::string body(std::stoul(request.matches[2]), 'x');
    if (request.matches[1] == "fixed") {
      reply.set_content(body, "text/plain");
      return;
    }
    reply.set_chunked_content_provider("text/plain", [body](std::size_t, httplib::DataSink& sink) {
      for (std::size_t at = 0; at < body.size(); at += 100) {
        sink.write(body.data() + at, std::min<std::size_t>(100, body.size() - at));
      }
      sink.done();
      return true;
    });
  });
  struct Case {
    std::uint64_t limit;
    std::string path;
    std::string error;  // "" when the body arrives whole
  };
  const Case cases[] = {
      {1000, "/fixed/1000", ""},
      {1000, "/fixed/1001", "response body larger than 1000 bytes"},
      {1024, "/chunked/1024", ""},
      {1024, "/chunked/1025", "response body larger than 1 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TransferLimits limits = TEXT_LIMITS;
    limits.max_body_bytes = c.limit;
    HttpClient client = create_http_client();
    auto response = send_request(http_get(client, server.url(c.path)), limits);
    ASSERT_TRUE(response) << response.error();
    auto body = read_body_bytes(*response);
    if (c.error.empty()) {
      ASSERT_TRUE(body) << body.error();
      EXPECT_EQ(body->size(), std::stoul(c.path.substr(c.path.rfind('/') + 1)));
    } else {
      EXPECT_EQ(body, std::unexpected(c.error + " for url (" + server.url(c.path) + ")"));
    }
  }
}

TEST(HttpClient, ConnectionClosedBeforeTheHeadersFailsSending) {
  RawResponseServer server("HTTP/1.1 200 OK\r\nContent-Le");
  EXPECT_EQ(fetch_text(server.url("/early")).error(),
            "error sending request for url (" + server.url("/early") + ")");
}

}  // namespace
}  // namespace ambrook
