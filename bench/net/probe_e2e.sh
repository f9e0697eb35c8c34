#!/bin/sh
# Runs `lsc /execute /debug` against web servers on 127.0.0.1 that misbehave, and prints:
#   - how long a scan with one web-address profile takes against a server that trickles
#     2 bytes a second (capped at 120 s for a program without a time limit),
#   - the peak use of the temporary folder while it probes a server that streams about 4 MB/s
#     without end (the folder is a tmpfs of its own of 64 MiB, sampled every 10 ms; a program
#     without a byte cap is stopped after 20 s),
#   - how many of 20 answers were wrong in each of two instances that scan at once with one
#     temporary folder, over several rounds.
# Usage: probe_e2e.sh <path to lsc> [rounds]   (needs root for the tmpfs; python3)
set -eu

lsc=${1:?usage: probe_e2e.sh <path to lsc> [rounds]}
rounds=${2:-10}
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    if mountpoint -q "$work/tmpfs" 2>/dev/null; then umount "$work/tmpfs"; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cat > "$work/server.py" <<'PY'
import http.server, socketserver, sys, time

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        # A short think time, as a real server has, lets the probes of two instances overlap.
        if self.path in ("/page", "/missing"):
            time.sleep(0.02)
        if self.path == "/missing":
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if self.path == "/page":
            body = b"<html>here</html>"
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.end_headers()
        try:
            while True:
                if self.path == "/trickle":
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.5)
                else:
                    # About 4 MB/s, the rate at which an unbounded probe once filled /tmp.
                    self.wfile.write(b"y" * 65536)
                    time.sleep(0.016)
        except OSError:
            pass

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 -u "$work/server.py" > "$work/port" 2>/dev/null &
server_pid=$!
port=
for _ in $(seq 50); do
    port=$(head -n 1 "$work/port")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the test server did not start" >&2; exit 1; }
base="http://127.0.0.1:$port"
export no_proxy=127.0.0.1 LC_ALL=C

# One world per instance: its own config folder with an INI file of the given profiles.
make_world() { # folder, then "name url" pairs
    folder=$1
    shift
    mkdir -p "$folder/config/Lanscout" "$folder/tmp"
    ini="$folder/config/Lanscout/Lanscout.ini"
    printf '[settings]\nHideBatch=1\n' > "$ini"
    while [ $# -gt 1 ]; do
        printf '[%s]\nHostName=%s\nExecute=/bin/true\n' "$1" "$2" >> "$ini"
        shift 2
    done
}
run_lsc() { # folder, temporary folder
    XDG_CONFIG_HOME="$1/config" HOME="$1" TMPDIR="$2" "$lsc" /execute /debug > /dev/null 2>&1
}

make_world "$work/trickle" slow "$base/trickle"
start=$(date +%s.%N)
timeout 120 sh -c "XDG_CONFIG_HOME='$work/trickle/config' HOME='$work/trickle' TMPDIR='$work/trickle/tmp' '$lsc' /execute /debug" > /dev/null 2>&1 || true
end=$(date +%s.%N)
echo "trickling server: scan took $(echo "$end - $start" | bc) s"

mkdir "$work/tmpfs"
mount -t tmpfs -o size=64m tmpfs "$work/tmpfs"
make_world "$work/endless" endless "$base/endless"
XDG_CONFIG_HOME="$work/endless/config" HOME="$work/endless" TMPDIR="$work/tmpfs" \
    timeout 20 "$lsc" /execute /debug > /dev/null 2>&1 &
lsc_pid=$!
peak=0
while kill -0 "$lsc_pid" 2>/dev/null; do
    used=$(df -k --output=used "$work/tmpfs" | tail -n 1)
    [ "$used" -gt "$peak" ] && peak=$used
    sleep 0.01
done
wait "$lsc_pid" || true
found=$(grep -o 'Found: .*' "$work/endless/config/Lanscout/Lanscout.log" | tr -d '\r' || echo "no answer")
echo "endless server: peak temporary-folder use $peak KiB; $found"

pairs=
for i in $(seq 0 19); do
    if [ $((i % 2)) -eq 0 ]; then pairs="$pairs p$i $base/page"; else pairs="$pairs p$i $base/missing"; fi
done
wrong=0
for round in $(seq "$rounds"); do
    rm -rf "$work/a" "$work/b" "$work/shared"
    mkdir -p "$work/shared"
    # shellcheck disable=SC2086
    make_world "$work/a" $pairs
    # shellcheck disable=SC2086
    make_world "$work/b" $pairs
    run_lsc "$work/a" "$work/shared" &
    first=$!
    run_lsc "$work/b" "$work/shared"
    wait "$first" || true
    for folder in "$work/a" "$work/b"; do
        # Profile pN is found exactly when N is even.
        bad=$(tr -d '\r' < "$folder/config/Lanscout/Lanscout.log" | awk -F'\t' '
            $2 ~ /^Load : p/ { n = substr($2, 9) + 0 }
            $2 ~ /^Found: / { found = ($2 == "Found: -1"); if (found != (n % 2 == 0)) bad++ }
            END { print bad + 0 }')
        wrong=$((wrong + bad))
    done
done
echo "two instances at once: $wrong wrong answers of $((rounds * 40))"
