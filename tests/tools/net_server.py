#!/usr/bin/python3
"""Servers on 127.0.0.1 for the network cases: HTTP on PORT, HTTPS on PORT+1
(a self-signed certificate made by openssl at start) and FTP on PORT+2
(pyftpdlib, anonymous, read-only). They serve a folder of their own with
known files, plus:
  /agent      the request's User-Agent header as the body
  /empty      status 200 with an empty body
  /slow       4 MiB sent in 8 KiB steps every 20 ms (progress and closing mid-way)
  http://...  a request for a whole URL, as a client sends it to a proxy:
              "proxied " and the URL as the body
The server ends on SIGTERM or after --lifetime seconds, removing its folder.
"""
import argparse
import http.server
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SLOW_SIZE, SLOW_STEP = 4 << 20, 8192


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("http://"):
            return self.send_body(b"proxied " + self.path.encode())
        path = self.path.split("?")[0]
        if path == "/agent":
            return self.send_body(self.headers.get("User-Agent", "").encode())
        if path == "/empty":
            return self.send_body(b"")
        if path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(SLOW_SIZE))
            self.end_headers()
            try:
                for _ in range(SLOW_SIZE // SLOW_STEP):
                    self.wfile.write(b"s" * SLOW_STEP)
                    time.sleep(0.02)
            except OSError:
                pass  # the client went away
            return
        super().do_GET()


def make_files(root):
    with open(os.path.join(root, "hello.txt"), "wb") as f:
        f.write(b"Hello from 127.0.0.1\r\n")
    with open(os.path.join(root, "bytes.bin"), "wb") as f:
        f.write(bytes(range(256)))
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(bytes(i % 251 for i in range(100000)))


def serve_http(port, root, context=None):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), lambda *a: Handler(*a, directory=root))
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def serve_ftp(port, root):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer
    import logging
    logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elr")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer})
    server = ThreadedFTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="korvex_net_")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        files = os.path.join(root, "files")
        os.mkdir(files)
        make_files(files)
        cert, key = os.path.join(root, "cert.pem"), os.path.join(root, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        serve_http(args.port, files)
        serve_http(args.port + 1, files, context)
        serve_ftp(args.port + 2, files)
        time.sleep(args.lifetime)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
