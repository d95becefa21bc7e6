#!/bin/sh
# Times the read of one chunked body of unknown length (1 GiB unless given, in MiB) into
# memory by the program's HTTP client (build/bench/bench-read-body) against curl writing it to
# /dev/null, pair by pair with farm-bench, on a loopback server of python3's own. Prints
# farm-bench's figures: wall seconds and peak memory of each, and their ratios.
# Usage: bench/body.sh [--build DIR] [MIB]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
if [ "${1:-}" = --build ]; then
  build=$(realpath "$2")
  shift 2
fi
mib=${1:-1024}
for tool in farm-bench curl python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
python3 - "$mib" "$work/port" <<'PY' &
import http.server, sys
mib, port_file = int(sys.argv[1]), sys.argv[2]
chunk = bytes(range(256)) * 4096  # 1 MiB
frame = b"%x\r\n" % len(chunk) + chunk + b"\r\n"
class Chunked(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for _ in range(mib):
            self.wfile.write(frame)
        self.wfile.write(b"0\r\n\r\n")
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Chunked)
open(port_file, "w").write(str(server.server_address[1]))
server.serve_forever()
PY
server=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/body"
echo "a chunked body of $mib MiB: bench-read-body (A) against curl -o /dev/null (B)"
env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
  farm-bench -n 5 --timeout 600 --vs "curl -s -o /dev/null $url" -- \
  "$build/bench/bench-read-body" "$url"
