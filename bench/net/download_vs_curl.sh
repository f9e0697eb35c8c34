#!/bin/sh
# Times the program's download (net_fetch) against `curl -s -o` on the same 50 MB file served
# from 127.0.0.1, and prints both mean times and their ratio.
# Usage: download_vs_curl.sh <path to net_fetch> [runs]
set -eu

fetch=${1:?usage: download_vs_curl.sh <path to net_fetch> [runs]}
runs=${2:-10}
work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir "$work/site"
head -c 50000000 /dev/urandom > "$work/site/large.bin"

# Port 0 lets the system pick a free port; the server names it in its first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" > "$work/server.log" 2>&1 &
server_pid=$!
port=
for _ in $(seq 50); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the test server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/large.bin"

"$fetch" "$url" "$work/ours.bin"
curl -s -o "$work/curl.bin" "$url"
cmp -s "$work/site/large.bin" "$work/ours.bin" || { echo "net_fetch got other bytes" >&2; exit 1; }

if command -v hyperfine > /dev/null; then
    hyperfine --warmup 2 --runs "$runs" --export-json "$work/times.json" \
        -n net_fetch "$fetch '$url' '$work/ours.bin'" \
        -n curl "curl -s -o '$work/curl.bin' '$url'"
    python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours, curl = results["net_fetch"], results["curl"]
print(f"net_fetch {ours * 1000:.1f} ms, curl {curl * 1000:.1f} ms, ratio {ours / curl:.2f}")
PY
    exit 0
fi

# Without hyperfine: alternate the two commands, so both see the same machine load.
for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$fetch" "$url" "$work/ours.bin"
    middle=$(date +%s.%N)
    curl -s -o "$work/curl.bin" "$url"
    end=$(date +%s.%N)
    echo "$start $middle $end" >> "$work/times.txt"
done
python3 - "$work/times.txt" <<'PY'
import sys
rows = [[float(x) for x in line.split()] for line in open(sys.argv[1])]
ours = sum(m - s for s, m, _ in rows) / len(rows)
curl = sum(e - m for _, m, e in rows) / len(rows)
print(f"net_fetch {ours * 1000:.1f} ms, curl {curl * 1000:.1f} ms, ratio {ours / curl:.2f} ({len(rows)} runs each)")
PY
