#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 for the browser tests and the web benchmark.

    site_server.py SITE [--plain] [--keep-alive] [--missing NAME]... [--cut NAME:BYTES]... [--log FILE]
                   [--hang-pictures] [--bomb-pictures] [--glyphs COUNT] [--port PORT] [--cacheable]
                   [--trickle] [--cut-pack BYTES] [--random-pack MB] [--hold NAME] [--damage NAME]

Picks a free port and prints "port N" once it takes requests. Like scripts/serve-web.sh it sends the
cross-origin isolation headers, or none with --plain (an ordinary static server: the site's service
worker has to make the page isolated). --keep-alive answers over HTTP/1.1 connections that stay open,
as the servers that pages are deployed on do, rather than one connection per file. Each --missing
name is answered with 404, as a server that lacks the file would; each --cut file is announced whole
but only its first BYTES are sent before the connection closes, as when a transfer breaks off; --log
writes one line per request, with the time it was answered. The hostile servers: --hang-pictures accepts
every request for a picture (.gif, .jpg) and never answers it; --bomb-pictures answers every picture with
a gzip bomb (a small body sent with Content-Encoding: gzip that decodes to 256 MB of zeros); --glyphs
serves a glyph list of COUNT names of pictures that do not exist; each --damage GIF is answered whole in its
form, its records and sizes intact, but with its image data ended after a few codes, before the frame is
full (a file that only decoding shows broken). Each of these, which change single
lesson files, makes the server one without the lesson pack (lessons.tar answered with 404), so that the
tutor asks for the files one by one. Three more hostile servers keep the pack: --trickle sends every lesson
file (the pack, .txt, .gif, .jpg) at one byte a second after headers that announce it whole; --cut-pack
announces the whole pack but sends only its first BYTES before the connection closes; --random-pack answers
the pack's address with MB megabytes of random bytes. --hold keeps every request for NAME waiting,
answered nothing, until a request for /release-held lets them all go on (a slow moment the test holds open
on purpose, and ends when it is ready). --port takes that port instead of a free one (to come back on the
same address after a stop). Every answer forbids the browser to keep it (Cache-Control: no-store), so
that the tests see each request, except with --cacheable, which leaves caching to the browser as most
servers do (with Last-Modified, and "304 Not Modified" for a copy that is still current).
"""
import argparse
import functools
import gzip
import io
import os
import http.server
import sys
import threading
import time


def damaged_gif(path):
    """The GIF at path with its first frame's image data cut to its first few bytes, in one sub-block, then the
    block terminator and the trailer: every record and size as the file has them."""
    with open(path, "rb") as f:
        gif = f.read()
    assert gif[:6] in (b"GIF87a", b"GIF89a"), f"{path} is not a GIF"
    at = 13 + (3 << ((gif[10] & 7) + 1) if gif[10] & 0x80 else 0)
    while gif[at] == 0x21:  # extensions: label, then sub-blocks up to an empty one
        at += 2
        while gif[at]:
            at += gif[at] + 1
        at += 1
    assert gif[at] == 0x2C, f"{path}: no image descriptor where one was expected"
    flags = gif[at + 9]
    at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    at += 1  # the LZW minimum code size
    assert gif[at] > 4, f"{path}: the first data block is too short to cut"
    return gif[:at] + bytes([4]) + gif[at + 1:at + 5] + b"\x00\x3b"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--missing", action="append", default=[])
    parser.add_argument("--keep-alive", action="store_true")
    parser.add_argument("--cut", action="append", default=[])
    parser.add_argument("--log")
    parser.add_argument("--hang-pictures", action="store_true")
    parser.add_argument("--bomb-pictures", action="store_true")
    parser.add_argument("--glyphs", type=int)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cacheable", action="store_true")
    parser.add_argument("--trickle", action="store_true")
    parser.add_argument("--cut-pack", type=int)
    parser.add_argument("--random-pack", type=int)
    parser.add_argument("--hold", action="append", default=[])
    parser.add_argument("--damage", action="append", default=[])
    args = parser.parse_args()
    held = {"/" + name.lstrip("/") for name in args.hold}
    released = threading.Event()
    random_pack = os.urandom(args.random_pack << 20) if args.random_pack else None
    bomb = gzip.compress(bytes(256 << 20), compresslevel=9) if args.bomb_pictures else b""
    glyph_list = "".join(f"glyphs/none{k}.gif\n" for k in range(args.glyphs or 0)).encode()
    missing = {"/" + name.lstrip("/") for name in args.missing}
    damaged = {"/" + name.lstrip("/"): damaged_gif(os.path.join(args.site, name)) for name in args.damage}
    if missing or damaged or args.cut or args.hang_pictures or args.bomb_pictures or args.glyphs is not None:
        missing.add("/lessons.tar")
    cut = {"/" + name.lstrip("/"): int(size) for name, size in (entry.rsplit(":", 1) for entry in args.cut)}
    if args.cut_pack is not None:
        cut["/lessons.tar"] = args.cut_pack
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
            path = self.path.split("?")[0]
            if path == "/release-held":
                released.set()
                return self.answer(b"", "text/plain")
            if path in held:
                released.wait()
            picture = path.endswith((".gif", ".jpg"))
            if args.hang_pictures and picture:
                # Holds the connection without a byte of an answer, until the client lets go of it.
                self.close_connection = True
                try:
                    self.connection.settimeout(None)
                    while self.connection.recv(4096):
                        pass
                except OSError:
                    pass
                return None
            if args.bomb_pictures and picture:
                return self.answer(bomb, "image/gif", {"Content-Encoding": "gzip"})
            if random_pack is not None and path == "/lessons.tar":
                return self.answer(random_pack, "application/x-tar")
            if args.glyphs is not None and path == "/glyphs/glyphs.txt":
                return self.answer(glyph_list, "text/plain; charset=iso-8859-1")
            if path in missing:
                self.send_error(404)
                return None
            if path in damaged:
                return self.answer(damaged[path], "image/gif")
            head = super().send_head()
            if head is not None and self.path.split("?")[0] in cut:
                self.close_connection = True
                with head:
                    return io.BytesIO(head.read(cut[self.path.split("?")[0]]))
            return head

        def answer(self, body, content_type, headers={}):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for name, value in headers.items():
                self.send_header(name, value)
            self.end_headers()
            return io.BytesIO(body)

        def copyfile(self, source, outputfile):
            if args.trickle and self.path.split("?")[0].endswith((".tar", ".txt", ".gif", ".jpg")):
                # One byte a second, until the file ends or the client lets go.
                self.close_connection = True
                try:
                    while byte := source.read(1):
                        outputfile.write(byte)
                        outputfile.flush()
                        time.sleep(1)
                except OSError:
                    pass
                return
            super().copyfile(source, outputfile)
            if self.path.split("?")[0] in cut:
                # What was sent arrives before the break, as when a connection fails part-way.
                outputfile.flush()
                time.sleep(0.5)

        def end_headers(self):
            if not args.plain:
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            if not args.cacheable:
                self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def log_message(self, fmt, *values):
            if log:
                log.write("%.3f %s\n" % (time.time(), fmt % values))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                             functools.partial(Handler, directory=args.site))
    print("port", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
