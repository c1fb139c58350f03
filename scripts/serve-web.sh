#!/usr/bin/env bash
# Serves the browser build (build/web/site, made by scripts/build.sh web) on this computer for a try-out:
#   scripts/serve-web.sh [--plain] [PORT]       then open http://127.0.0.1:PORT/pelorin.html (PORT: 8080)
# The server sends the cross-origin isolation headers the program's threads need; with --plain it sends
# none, like an ordinary static web server, and the site's own service worker makes the page isolated.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

isolate=1
if [[ "${1:-}" == --plain ]]; then
  isolate=0
  shift
fi
port=${1:-8080}
site=build/web/site
if [[ ! -f "$site/pelorin.html" ]]; then
  echo "serve-web.sh: no site in $site; run scripts/build.sh web first" >&2
  exit 1
fi

echo "serve-web.sh: http://127.0.0.1:$port/pelorin.html$([[ $isolate == 0 ]] && echo ' (no isolation headers)')"
exec python3 - "$site" "$port" "$isolate" <<'PY'
import functools
import http.server
import sys

site, port, isolate = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
        ".txt": "text/plain; charset=iso-8859-1",
    }

    def end_headers(self):
        if isolate:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        # A try-out always shows the latest build.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
