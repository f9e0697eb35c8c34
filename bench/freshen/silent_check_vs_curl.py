#!/usr/bin/env python3
"""Times a whole silent freshen check that finds the program up to date against
`curl -s -o /dev/null` fetching the same PAD file from the same server on 127.0.0.1,
alternating the two so both see the same machine load, and reports the ratio of the median
times and freshen's peak RSS, for each of three rounds.

Usage: silent_check_vs_curl.py <path to freshen> [PAD file] [runs per round]
Without a PAD file, one of the usual size (about 8 KB) is made up.
"""
import http.server
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def run(argv, env):
    """Runs a command; returns its wall time, exit code and peak RSS in KiB."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.stderr.close()
    return elapsed, os.waitstatus_to_exitcode(status), usage.ru_maxrss


def made_up_pad():
    description = "A program that does one thing well. " * 60
    return (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_DIZ_INFO>\n"
        "<Program_Info><Program_Name>Bench</Program_Name>"
        "<Program_Version>2.6.1</Program_Version>"
        "<Program_Release_Year>2024</Program_Release_Year>"
        "<Program_Release_Month>05</Program_Release_Month>"
        "<Program_Release_Day>17</Program_Release_Day>"
        "<File_Size_K>2048</File_Size_K>"
        "<Program_Change_Info>Faster start.</Program_Change_Info></Program_Info>\n"
        "<Web_Info><Application_URLs><Application_Info_URL>https://bench.example/"
        "</Application_Info_URL></Application_URLs><Download_URLs><Primary_Download_URL>"
        "https://bench.example/bench-2.6.1.tar.gz</Primary_Download_URL></Download_URLs>"
        "</Web_Info>\n<Program_Descriptions><English><Char_Desc_2000>" + description +
        "</Char_Desc_2000></English></Program_Descriptions>\n</XML_DIZ_INFO>\n"
    ).encode()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    freshen = sys.argv[1]
    pad = open(sys.argv[2], "rb").read() if len(sys.argv) > 2 else made_up_pad()
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    match = re.search(rb"<Program_Version>\s*(.*?)\s*</Program_Version>", pad, re.I | re.S)
    if not match:
        sys.exit("the PAD file has no version")
    version = match.group(1).decode("latin-1")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(len(pad)))
            self.end_headers()
            self.wfile.write(pad)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/pad.xml"

    with tempfile.TemporaryDirectory() as work:
        # A run as cron or a script makes it: no display, a temporary folder of its own.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["TMPDIR"] = work
        ours_cmd = [freshen, "-a=Bench", "-v=" + version, "-p=" + url, "-s"]
        curl_cmd = ["curl", "-s", "-o", "/dev/null", url]
        run(ours_cmd, env)  # warm-up, also the check that it really finds "up to date"
        run(curl_cmd, env)
        for round_number in range(1, 4):
            ours, curl, rss = [], [], 0
            for _ in range(runs):
                elapsed, code, peak = run(ours_cmd, env)
                if code != 0:
                    sys.exit(f"freshen ended with {code}, not 0 (up to date)")
                ours.append(elapsed)
                rss = max(rss, peak)
                elapsed, code, _ = run(curl_cmd, env)
                if code != 0:
                    sys.exit(f"curl ended with {code}")
                curl.append(elapsed)
            median_ours, median_curl = statistics.median(ours), statistics.median(curl)
            print(f"round {round_number}: freshen -s (up to date) {median_ours * 1000:.1f} ms, "
                  f"curl {median_curl * 1000:.1f} ms, ratio {median_ours / median_curl:.2f} "
                  f"(target 1.50), peak RSS {rss / 1024:.1f} MiB (medians of {runs} runs each)")
    server.shutdown()


if __name__ == "__main__":
    main()
