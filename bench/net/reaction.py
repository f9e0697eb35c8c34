#!/usr/bin/env python3
"""How fast a resident `lsc /execute` reacts to the network, and how many scans a burst gives.

Each lsc runs resident with one profile that looks for a host on the other side of a veth pair,
in a network namespace of its own. The script brings the link up and times `ip link set up` ->
the profile's program started, then brings it down and waits for the scan that finds nobody.
Two programs (ours and a reference build, e.g. main's) take turns round by round, so both see
the same machine load.

Then, for each program, 1,000 address changes in one burst (`ip -batch`) must give one scan
after it, and a change during a scan that waits on a slow web server exactly one more.

Usage (root): reaction.py <lsc> [reference lsc] [rounds]
"""
import http.server
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SLOW_SECONDS = 2.0
PORT = 8977


def sh(command):
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def wait_for(condition, timeout, what):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.001)


class World:
    """One lsc in namespace `lan`, the host it looks for at 10.77.0.2 in namespace `peer`."""

    def __init__(self, lsc, tag, work):
        self.lsc = os.path.abspath(lsc)
        self.lan = "lscreact%d%sl" % (os.getpid(), tag)
        self.peer = "lscreact%d%sp" % (os.getpid(), tag)
        self.home = os.path.join(work, tag)
        self.folder = os.path.join(self.home, "Lanscout")
        self.marker = os.path.join(self.home, "launched")
        self.log = os.path.join(self.folder, "Lanscout.log")
        self.process = None
        self.server = None
        os.makedirs(self.folder)
        self.script = os.path.join(self.home, "launch.sh")
        with open(self.script, "w") as out:
            out.write("#!/bin/sh\n: > '%s'\n" % self.marker)
        os.chmod(self.script, 0o755)

    def start(self):
        for ns in (self.lan, self.peer):
            sh("ip netns add " + ns)
            sh("ip netns exec %s sysctl -qw net.ipv6.conf.all.disable_ipv6=1"
               " net.ipv6.conf.default.disable_ipv6=1" % ns)
        # A link whose peer has another interface index, as every real network card's does:
        # the kernel then tells at once that the link runs, instead of at its next round of
        # link news, up to a second later.
        sh("ip -n %s link add x0 type veth peer name x1" % self.peer)
        sh("ip -n %s link add v0 type veth peer name v1 netns %s" % (self.lan, self.peer))
        sh("ip -n %s addr add 10.77.0.1/24 dev v0" % self.lan)
        sh("ip -n %s addr add 10.77.0.2/24 dev v1 && ip -n %s link set v1 up"
           % (self.peer, self.peer))
        self.write_ini(slow=False)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=self.home,
                   LC_ALL="C")
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", self.lan, self.lsc, "/execute", "/debug"], env=env,
            cwd=self.home, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        wait_for(lambda: self.count("Found: 0") == 1, 20, "the first scan")
        self.start_slow_server()

    def start_slow_server(self):
        code = ("import http.server, time\n"
                "class H(http.server.BaseHTTPRequestHandler):\n"
                "    def log_message(self, *a): pass\n"
                "    def do_GET(self):\n"
                "        time.sleep(%f)\n"
                "        self.send_response(200); self.send_header('Content-Length', '2')\n"
                "        self.end_headers(); self.wfile.write(b'ok')\n"
                "http.server.ThreadingHTTPServer(('10.77.0.2', %d), H).serve_forever()\n"
                % (SLOW_SECONDS, PORT))
        self.server = subprocess.Popen(["ip", "netns", "exec", self.peer, "python3", "-c", code],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def write_ini(self, slow):
        text = ("[settings]\nStayInMemory=1\nRepeatMinutes=60\nShowIcon=0\nHideBatch=1\n"
                "[office]\nHostName=10.77.0.2\nExecute=%s\n" % self.script)
        if slow:
            text += "[slow]\nHostName=http://10.77.0.2:%d/slow\nExecute=/bin/true\n" % PORT
        path = os.path.join(self.folder, "Lanscout.ini")
        with open(path + ".part", "w") as out:
            out.write(text)
        os.replace(path + ".part", path)

    def count(self, text):
        try:
            with open(self.log, "rb") as log:
                return log.read().count(b"\t" + text.encode() + b"\r\n")
        except FileNotFoundError:
            return 0

    def scans(self):
        return self.count("Load : settings")

    def ip(self, command):
        sh("ip -n %s %s" % (self.lan, command))

    def settled(self, quiet):
        """Waits until no scan has begun for `quiet` seconds; returns the number of scans."""
        scans = self.scans()
        while True:
            time.sleep(quiet)
            now = self.scans()
            if now == scans:
                return now
            scans = now

    def link_down(self):
        misses = self.count("Found: 0")
        self.ip("link set v0 down")
        wait_for(lambda: self.count("Found: 0") > misses, 10, "the scan after link down")
        self.settled(0.6)

    def link_up_to_launch(self):
        if os.path.exists(self.marker):
            os.remove(self.marker)
        start = time.perf_counter()
        self.ip("link set v0 up")
        wait_for(lambda: os.path.exists(self.marker), 10, "the launch after link up")
        return time.perf_counter() - start

    def burst(self, first, count):
        path = os.path.join(self.home, "batch")
        with open(path, "w") as out:
            for i in range(first, first + count):
                out.write("addr add 10.9.%d.%d/32 dev v0\n" % (i // 250, i % 250 + 1))
        sh("ip -n %s -batch %s" % (self.lan, path))

    def stop(self):
        for process in (self.process, self.server):
            if process and process.poll() is None:
                process.kill()
                process.wait()
        for ns in (self.lan, self.peer):
            subprocess.run(["ip", "netns", "del", ns], stderr=subprocess.DEVNULL)


def scans_for_bursts(world):
    """Scans after a burst of 1,000 changes, and after one change plus one during its scan."""
    world.link_up_to_launch()
    world.write_ini(slow=True)
    before = world.settled(1.0)
    world.burst(0, 1000)
    after_burst = world.settled(SLOW_SECONDS + 1.5)
    world.burst(1000, 1)
    wait_for(lambda: world.scans() > after_burst, 10, "the scan after one change")
    time.sleep(SLOW_SECONDS / 4)
    world.burst(1001, 1)
    after_during = world.settled(SLOW_SECONDS + 1.5)
    return after_burst - before, after_during - after_burst


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    programs = [sys.argv[1]] + ([sys.argv[2]] if len(sys.argv) > 2 and sys.argv[2] else [])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    if os.geteuid() != 0:
        sys.exit("needs root for its network namespaces")
    with tempfile.TemporaryDirectory() as work:
        worlds = [World(lsc, "ab"[i], work) for i, lsc in enumerate(programs)]
        try:
            for world in worlds:
                world.start()
            times = [[] for _ in worlds]
            for _ in range(rounds):
                for world, measured in zip(worlds, times):
                    measured.append(world.link_up_to_launch())
                    world.link_down()
            bursts = [scans_for_bursts(world) for world in worlds]
        finally:
            for world in worlds:
                world.stop()
    names = ["lsc", "reference"]
    for name, measured, (burst, during) in zip(names, times, bursts):
        measured.sort()
        print("%-9s link up -> launch, %d rounds: median %6.1f ms, best %6.1f ms, worst %6.1f ms;"
              " scans after a burst of 1,000 changes: %d (1 expected); after one change and one"
              " during its scan: %d (2 expected)"
              % (name, rounds, statistics.median(measured) * 1e3, measured[0] * 1e3,
                 measured[-1] * 1e3, burst, during))
    if len(times) == 2:
        print("median ratio lsc / reference: %.2fx  (target: lsc median <= 250 ms)"
              % (statistics.median(times[0]) / statistics.median(times[1])))


if __name__ == "__main__":
    main()
