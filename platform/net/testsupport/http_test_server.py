#!/usr/bin/env python3
"""Download server of the update tests, on an ephemeral loopback port.

Usage: http_test_server.py ROOT LOG [AGENT]
Serves GET /ltdown/quillbarrow/<rest> from ROOT/<rest> (percent-decoded). Prints its port on
the first line. Every request is appended to LOG as one line:
    <path with query>\t<agent>\t<authorization>\t<proxy-authorization>
ROOT/_control.json (read on every request) may hold
    {"status": {"<path>": 404}, "slow": {"<path>": seconds_per_block}, "agent": "..."}
where <path> is the request path without its query; a wrong User-Agent gets 403.
"""
import http.server
import json
import os
import socketserver
import sys
import time
import urllib.parse

ROOT, LOG = sys.argv[1], sys.argv[2]
AGENT = sys.argv[3] if len(sys.argv) > 3 else None
BASE = "/ltdown/quillbarrow/"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def control(self):
        try:
            with open(os.path.join(ROOT, "_control.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def do_GET(self):
        full_path = self.path
        if full_path.startswith("http://"):
            full_path = "/" + full_path.split("/", 3)[3]
        path = full_path.split("?", 1)[0]
        with open(LOG, "a") as log:
            log.write("%s\t%s\t%s\t%s\n" % (full_path, self.headers.get("User-Agent", ""),
                                            self.headers.get("Authorization", ""),
                                            self.headers.get("Proxy-Authorization", "")))
        ctl = self.control()
        agent = ctl.get("agent", AGENT)
        status = ctl.get("status", {}).get(path)
        if agent is not None and self.headers.get("User-Agent") != agent:
            status = 403
        body = b""
        if status is None:
            rel = urllib.parse.unquote(path)
            if not rel.startswith(BASE):
                status = 404
            else:
                full = os.path.realpath(os.path.join(ROOT, rel[len(BASE):]))
                if not full.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(full):
                    status = 404
                else:
                    with open(full, "rb") as f:
                        body = f.read()
                    status = 200
        elif status in (200, 206):
            body = b"x" * 10
        if status not in (200, 206):
            body = ("status %d" % status).encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        # Pages for the browser tests; everything else is a download.
        html = status == 200 and path.endswith(".html")
        self.send_header("Content-Type", "text/html; charset=utf-8" if html else "application/octet-stream")
        self.end_headers()
        delay = ctl.get("slow", {}).get(path)
        try:
            if delay:
                for i in range(0, len(body), 1024):
                    self.wfile.write(body[i:i + 1024])
                    self.wfile.flush()
                    time.sleep(delay)
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
