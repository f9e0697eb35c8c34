"""The HTTP server on 127.0.0.1 that the Windows web tests talk to from inside Wine.

Serves the files of a folder, and "/trickle", which promises 100 bytes and sends one a second,
so a test can show that a transfer's total time holds. Writes its port to the file named as
the second argument once it listens.
"""

import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/trickle":
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Length", "100")
        self.end_headers()
        try:
            for _ in range(100):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that stops reading at its cap resets the connection; that is the test.
        pass


def main():
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = Server(("127.0.0.1", 0), handler)
    with open(sys.argv[2], "w") as port:
        port.write(str(server.server_address[1]))
    server.serve_forever()


main()
