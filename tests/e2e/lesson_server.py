#!/usr/bin/env python3
"""A web server for a lesson pack, as a school would put it up, for the
hosted end-to-end test. It serves a folder like `python3 -m http.server`, on
127.0.0.1 and a free port, and can misbehave for chosen files: answer 404, or
accept the request and never answer.

Usage: lesson_server.py FOLDER [--missing PATH]... [--stall PATH]... [--log FILE]
Prints "port N" once it listens; every request is logged as "STATUS PATH".
"""
import argparse
import functools
import http.server
import sys
import threading


class LessonHandler(http.server.SimpleHTTPRequestHandler):
    missing = set()
    stalled = set()
    log = None
    forever = threading.Event()

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path in self.stalled:
            self.note("stall", path)
            # The connection stays open and silent until the server is killed.
            self.forever.wait()
            return
        if path in self.missing:
            self.note("404", path)
            self.send_error(404)
            return
        self.note("200", path)
        super().do_GET()

    def note(self, status, path):
        if self.log is not None:
            self.log.write(f"{status} {path}\n")
            self.log.flush()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--missing", action="append", default=[], help="answer 404 for this path")
    parser.add_argument("--stall", action="append", default=[], help="never answer this path")
    parser.add_argument("--log", help="file that gets one line per request")
    args = parser.parse_args()

    LessonHandler.missing = set(args.missing)
    LessonHandler.stalled = set(args.stall)
    if args.log:
        LessonHandler.log = open(args.log, "a", buffering=1)
    handler = functools.partial(LessonHandler, directory=args.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(f"port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
