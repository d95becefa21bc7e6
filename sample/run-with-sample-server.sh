#!/bin/sh
# Runs a command against the sample file server, in a private mount, network
# and process namespace where files.ambrook.com and ambrook.com name 127.0.0.1, a test
# certificate authority made for this run is trusted, the sample server answers
# HTTPS on 127.0.0.1:443, and a tmpfs stands in for the OFX plug-in folder,
# which ambrook-invoke beside the sample server names.
# Nothing outside the namespace and its temporary folder changes, and every
# process started in it ends with the command.
# Usage: run-with-sample-server.sh SAMPLE_SERVER COMMAND [ARGUMENT...]
# Ends with the command's exit status; 77 when the namespace cannot be made.
set -eu

if [ "${1:-}" != --inside ]; then
  if [ $# -lt 2 ]; then
    echo "usage: $0 SAMPLE_SERVER COMMAND [ARGUMENT...]" >&2
    exit 2
  fi
  server=$(realpath "$1")
  shift
  invoke=$(dirname "$server")/ambrook-invoke
  ofx=$("$invoke" --folders | sed -n 1p) || ofx=
  if [ -z "$ofx" ]; then
    echo "$0: $invoke does not name the OFX plug-in folder" >&2
    exit 2
  fi
  if [ "$(id -u)" -ne 0 ] || ! unshare -mnpf true 2>/dev/null; then
    echo "$0: a private mount, network and process namespace needs root and unshare" >&2
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # A signal ends the run through the exit trap, once the namespace's processes have ended.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  status=0
  # The process namespace ends every process left in it when its first one, the inside of
  # this script, ends.
  unshare -mnpf --mount-proc sh "$0" --inside "$server" "$work" "$ofx" "$@" || status=$?
  exit "$status"
fi

server=$2 work=$3 ofx=$4
shift 4
top=/$(echo "$ofx" | cut -d/ -f2) # the OFX folder's top folder, /usr
hosts="files.ambrook.com ambrook.com"
names="DNS:files.ambrook.com,DNS:ambrook.com"
ca_bundle=/etc/ssl/certs/ca-certificates.crt

# Mounts from here on stay in this namespace.
mount --make-rprivate /
ip link set lo up
# An address that is not a loopback one, without which the web view's network
# process takes the network for down and resolves no host name.
ip addr add 10.254.0.1/32 dev lo

# Runs openssl, showing what it says only when it fails.
openssl_quietly() {
  openssl "$@" 2>"$work/openssl.log" || { cat "$work/openssl.log" >&2; return 1; }
}

# The test authority and the server's certificate, valid for this run only; the
# authority's key goes with the run's folder.
openssl_quietly req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Ambrook sample test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout "$work/ca.key" -out "$work/ca.crt"
openssl_quietly req -newkey rsa:2048 -nodes -subj "/CN=files.ambrook.com" \
  -keyout "$work/server.key" -out "$work/server.csr"
printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$names" >"$work/server.ext"
openssl_quietly x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" \
  -CAcreateserial -days 2 -extfile "$work/server.ext" -out "$work/server.crt"

# The system's trusted authorities and the test one; the host names on loopback.
cat "$ca_bundle" "$work/ca.crt" >"$work/ca-certificates.crt"
mount --bind "$work/ca-certificates.crt" "$ca_bundle"
{ cat /etc/hosts; echo "127.0.0.1 $hosts"; } >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts

if [ ! -d "$ofx" ]; then
  # Give the top folder a writable layer in this namespace only, for the mount point.
  mkdir -p "$work/top-upper" "$work/top-work"
  if ! mount -t overlay overlay -o "lowerdir=$top,upperdir=$work/top-upper,workdir=$work/top-work" "$top"; then
    echo "$0: no mount point for the OFX plug-in folder" >&2
    exit 77
  fi
  mkdir -p "$ofx"
fi
mount -t tmpfs tmpfs "$ofx"
# The install's temporary folder stays in this run's folder too.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"

"$server" "$work/server.crt" "$work/server.key" >"$work/port" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
for _ in $(seq 50); do
  [ -s "$work/port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/port" ]; then
  echo "$0: the sample server did not start" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
