#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 for the browser tests and the web benchmark.

    site_server.py SITE [--plain] [--keep-alive] [--missing NAME]... [--cut NAME:BYTES]... [--log FILE]

Picks a free port and prints "port N" once it takes requests. Like scripts/serve-web.sh it sends the
cross-origin isolation headers, or none with --plain (an ordinary static server: the site's service
worker has to make the page isolated). --keep-alive answers over HTTP/1.1 connections that stay open,
as the servers that pages are deployed on do, rather than one connection per file. Each --missing
name is answered with 404, as a server that lacks the file would; each --cut file is announced whole
but only its first BYTES are sent before the connection closes, as when a transfer breaks off; --log
writes one line per request, with the time it was answered.
"""
import argparse
import functools
import io
import http.server
import sys
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--missing", action="append", default=[])
    parser.add_argument("--keep-alive", action="store_true")
    parser.add_argument("--cut", action="append", default=[])
    parser.add_argument("--log")
    args = parser.parse_args()
    missing = {"/" + name.lstrip("/") for name in args.missing}
    cut = {"/" + name.lstrip("/"): int(size) for name, size in (entry.rsplit(":", 1) for entry in args.cut)}
    log = open(args.log, "a", buffering=1) if args.log else None

    class Handler(http.server.SimpleHTTPRequestHandler):
        # Unbuffered small writes on a kept-open connection would wait for delayed acknowledgements.
        protocol_version = "HTTP/1.1" if args.keep_alive else "HTTP/1.0"
        disable_nagle_algorithm = args.keep_alive
        extensions_map = {
            **http.server.SimpleHTTPRequestHandler.extensions_map,
            ".js": "text/javascript",
            ".wasm": "application/wasm",
            ".txt": "text/plain; charset=iso-8859-1",
        }

        def send_head(self):
            if self.path.split("?")[0] in missing:
                self.send_error(404)
                return None
            head = super().send_head()
            if head is not None and self.path.split("?")[0] in cut:
                self.close_connection = True
                with head:
                    return io.BytesIO(head.read(cut[self.path.split("?")[0]]))
            return head

        def copyfile(self, source, outputfile):
            super().copyfile(source, outputfile)
            if self.path.split("?")[0] in cut:
                # What was sent arrives before the break, as when a connection fails part-way.
                outputfile.flush()
                time.sleep(0.5)

        def end_headers(self):
            if not args.plain:
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def log_message(self, fmt, *values):
            if log:
                log.write("%.3f %s\n" % (time.time(), fmt % values))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(Handler, directory=args.site))
    print("port", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
