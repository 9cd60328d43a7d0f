"""A small stand-in engine for start-up tests: it follows the start contract
(--port 0 --port-file F) and misbehaves in the way FAKE_ENGINE_MODE asks."""
import http.server
import json
import os
import sys
import time

mode = os.environ.get("FAKE_ENGINE_MODE", "ok")
marker = os.environ.get("FAKE_ENGINE_MARKER")
args = sys.argv[1:]
port_file = args[args.index("--port-file") + 1]


def note(line):
    if marker:
        with open(marker, "a") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        note("GET " + self.path)
        status = 503 if mode == "no_health" else 200
        body = json.dumps({"status": "ok", "version": "test",
                           "memory": {"swap_enabled": False, "total_mb": 1, "available_mb": 1}}).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *a):
        pass


def write(text):
    with open(port_file, "w") as f:
        f.write(text)


note("started")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
port = server.server_address[1]
if mode == "exit_early":
    time.sleep(0.3)
    note("exit %.3f" % time.time())
    sys.exit(3)
if mode == "late":
    time.sleep(0.6)
    write(str(port))
elif mode == "empty_first":
    write("")
    time.sleep(0.5)
    write(str(port))
elif mode == "blanks":
    write(" %d\n" % port)
elif mode == "garbage":
    write("not a port")
else:
    write(str(port))
server.serve_forever()
