// bench-read-body URL: reads one response body into memory with the program's own HTTP
// client, within the plug-in archive's cap, and prints its size. bench/body.sh times it.
#include <cstdio>

#include "net/http_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-read-body URL\n");
    return 2;
  }
  ambrook::HttpClient client = ambrook::create_http_client();
  auto response =
      ambrook::send_request(ambrook::http_get(client, argv[1]), ambrook::ARCHIVE_LIMITS);
  if (!response) {
    std::fprintf(stderr, "%s\n", response.error().c_str());
    return 1;
  }
  auto body = ambrook::read_body_bytes(*response);
  if (!body) {
    std::fprintf(stderr, "%s\n", body.error().c_str());
    return 1;
  }
  std::printf("%zu\n", body->size());
  return 0;
}
