#!/usr/bin/env python3
"""A SOCKS4 (and 4a) proxy of the update tests, on an ephemeral loopback port.

Usage: socks4_proxy.py LOG
Prints its port on the first line; appends "<host>:<port>\t<user id>" to LOG for every
CONNECT. Only loopback destinations are served.
"""
import select
import socket
import socketserver
import struct
import sys

LOG = sys.argv[1]


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            raise ConnectionError
        data += part
    return data


def read_zstr(sock):
    data = b""
    while True:
        c = read_exact(sock, 1)
        if c == b"\0":
            return data
        data += c
        if len(data) > 255:
            raise ConnectionError


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        c = self.request
        try:
            vn, cd, port = struct.unpack(">BBH", read_exact(c, 4))
            ip = read_exact(c, 4)
            user = read_zstr(c)
            host = socket.inet_ntoa(ip)
            if ip[:3] == b"\0\0\0" and ip[3] != 0:
                host = read_zstr(c).decode()
            with open(LOG, "a") as log:
                log.write("%s:%d\t%s\n" % (host, port, user.decode(errors="replace")))
            if vn != 4 or cd != 1 or host not in ("127.0.0.1", "localhost"):
                c.sendall(struct.pack(">BBH4s", 0, 0x5B, 0, b"\0\0\0\0"))
                return
            remote = socket.create_connection((host, port), timeout=10)
        except (OSError, ConnectionError):
            try:
                c.sendall(struct.pack(">BBH4s", 0, 0x5B, 0, b"\0\0\0\0"))
            except OSError:
                pass
            return
        c.sendall(struct.pack(">BBH4s", 0, 0x5A, port, ip))
        remote.settimeout(None)
        try:
            while True:
                ready, _, _ = select.select([c, remote], [], [], 60)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (remote if s is c else c).sendall(data)
        except OSError:
            pass
        finally:
            remote.close()


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
