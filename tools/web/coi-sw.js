// The page's service worker, registered by pelorin-start.js from the page's
// folder. It does two things for the pages of that folder:
//
// - Isolation: on a server that does not send the cross-origin isolation
//   headers itself, every response that passes through gets them (the
//   program's threads need them); the page then loads once more under it.
// - Offline: it keeps a copy of the files of its own site that the page and
//   the tutor took whole (the page, the program, the lesson pack or the
//   lesson files), so that a repeat visit works with the network gone.
//   Online, each file is still asked of the server first, with the
//   browser's copy offered for validation (a cheap "not modified" when
//   nothing changed), so a lesson changed on the server is what the next
//   start shows. The copy answers when the network fails, or when the server
//   keeps a request waiting too long while a copy is at hand.
//
// What is kept is bounded: a file only once it arrived whole, within the
// tutor's own bounds (at most MAX_FILE_BYTES, and a compressed transfer at
// most MAX_INFLATION times its size), and for the files the page fetched
// itself (the tutor's lesson files, the program's data) only once the page
// says it took the file whole with that very size; at most MAX_KEPT_BYTES
// in all. A copy on its way is read no further than those bounds, and not
// at all once the tutor gives its request up.
'use strict';

var CACHE = 'pelorin-files';
// How long a request waits for the server before a kept copy answers it: a
// classroom wifi that drops packets rather than the connection.
var SLOW_MS = 4000;
// A file named to be kept that the server has not sent in this time is not kept.
var KEEP_TIMEOUT_MS = 20000;
// The largest file kept: the tutor's bound on its largest file, the lesson pack.
var MAX_FILE_BYTES = 64 * 1024 * 1024;
// All the copies kept together, and those held in memory until the page
// names them: a lesson pack and the program several times over.
var MAX_KEPT_BYTES = 192 * 1024 * 1024;
var MAX_HELD_BYTES = 128 * 1024 * 1024;
// As the tutor bounds a compressed transfer (fetch_lib.js): a small answer
// that decodes to gigabytes is not read on.
var MAX_INFLATION = 8;
var INFLATION_FLOOR = 1 << 20;
// The requests on their way to the server, by address, each with what aborts
// it; an entry stays until the body has been read or given up.
var inFlight = {};
// Copies that arrived whole, by address, waiting for the page to name them
// ({blob, size, status, statusText, headers}); and their bytes with those on
// their way.
var held = {};
var heldBytes = 0;
// Files the page named whose copy is still on its way: the size it took.
var wanted = {};
// The bytes of each kept copy, by address, read from the cache once.
var keptIndex = null;

self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (event) { event.waitUntil(self.clients.claim()); });

function isolated(response) {
  if (!response || response.status === 0) return response;  // opaque: nothing to add to
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers: headers});
}

// Only whole, plain answers of this site are kept: no redirects, errors,
// partial content or answers another site could read differently.
function keepable(request, response) {
  return request.method === 'GET' && !request.headers.has('Range') && response.status === 200 &&
         response.type === 'basic' && !!response.body;
}

// What the browser loads itself for the page (the page, its scripts, the
// program's threads) it takes whole or not at all; what the page fetches
// (lesson files, the program's data) is kept only once the page names it.
function namedByPage(request) { return request.destination === ''; }

// How much of a response is read for a copy.
function capOf(response) {
  var cap = MAX_FILE_BYTES;
  var declared = Number(response.headers.get('Content-Length'));
  var encoding = (response.headers.get('Content-Encoding') || 'identity').toLowerCase();
  if (encoding !== 'identity' && declared > 0) cap = Math.min(cap, Math.max(INFLATION_FLOOR, declared * MAX_INFLATION));
  return cap;
}

function kept() {
  if (!keptIndex) {
    keptIndex = caches.open(CACHE).then(function (cache) {
      return cache.keys().then(function (requests) {
        var index = {};
        return Promise.all(requests.map(function (request) {
          return cache.match(request).then(function (response) {
            var size = response && Number(response.headers.get('Content-Length'));
            index[request.url] = size > 0 ? size : 0;
          });
        })).then(function () { return index; });
      });
    }).catch(function () { return {}; });
  }
  return keptIndex;
}

// Puts a whole copy in the cache, within the bound on all copies; one at a
// time, so that the count of bytes stays right.
var putting = Promise.resolve();
function put(url, copy) {
  putting = putting.then(function () {
    return kept().then(function (index) {
      var total = 0;
      Object.keys(index).forEach(function (name) { if (name !== url) total += index[name]; });
      if (total + copy.size > MAX_KEPT_BYTES) return null;
      var headers = new Headers(copy.headers);
      headers.delete('Content-Encoding');  // the copy is decoded
      headers.set('Content-Length', String(copy.size));
      return caches.open(CACHE).then(function (cache) {
        return cache.put(url, new Response(copy.blob, {status: copy.status, statusText: copy.statusText,
                                                       headers: headers}));
      }).then(function () { index[url] = copy.size; });
    });
  }).catch(function () {
    // A full disk or a private window's limits: the tutor works online all the same.
  });
  return putting;
}

// Reads stream into memory for a copy, up to cap bytes; gives the copy, or
// null when the body broke off, was given up or outgrew its bounds.
function readCopy(stream, cap, giveUp) {
  var reader = stream.getReader();
  var chunks = [];
  var size = 0;
  function drop() {
    heldBytes -= size;
    size = 0;
    chunks = [];
    return null;
  }
  function next() {
    return reader.read().then(function (part) {
      if (part.done) return {blob: new Blob(chunks), size: size};
      size += part.value.length;
      heldBytes += part.value.length;
      if (size > cap || heldBytes > MAX_HELD_BYTES || giveUp.signal.aborted) {
        reader.cancel().catch(function () {});
        return drop();
      }
      chunks.push(part.value);
      return next();
    }, drop);
  }
  return next();
}

// The copy of a response on its way to the page: read beside the page's own
// reading (a branch of the same body), and kept once whole and, for a file
// the page fetched itself, named by the page with the same size.
function copyOnTheWay(request, response, giveUp, done) {
  var branches = response.body.tee();
  var meta = {status: response.status, statusText: response.statusText, headers: new Headers(response.headers)};
  readCopy(branches[1], capOf(response), giveUp).then(function (copy) {
    done();
    if (!copy) return;
    meta.blob = copy.blob;
    meta.size = copy.size;
    if (!namedByPage(request)) {
      heldBytes -= copy.size;
      put(request.url, meta);
      return;
    }
    var before = held[request.url];
    if (before) heldBytes -= before.size;
    held[request.url] = meta;
    if (request.url in wanted) {
      var size = wanted[request.url];
      delete wanted[request.url];
      keepHeld(request.url, size);
    }
  });
  return new Response(branches[0], {status: response.status, statusText: response.statusText,
                                    headers: response.headers});
}

// Keeps the copy held for url if it has the size the page took it with.
function keepHeld(url, size) {
  var copy = held[url];
  delete held[url];
  heldBytes -= copy.size;
  if (size !== undefined && size !== copy.size) return;
  put(url, copy);
}

function keptCopy(request) {
  return caches.open(CACHE).then(function (cache) {
    return cache.match(request.url);
  }).catch(function () { return undefined; });
}

// The server first, validated; the kept copy when the network fails or is slow.
function fromServerOrCopy(request) {
  // The page gives up a request (the tutor's own time limit) by aborting it:
  // the request to the server must end too, body and copy included, or a
  // server that never answers would keep the browser's few connections to
  // it busy for good. Browsers do not all pass the abort on, so the tutor
  // also names the request in a message ("abandon").
  var giveUp = new AbortController();
  if (request.signal) request.signal.addEventListener('abort', function () { giveUp.abort(); });
  var pending = inFlight[request.url] = inFlight[request.url] || [];
  pending.push(giveUp);
  function done() {
    var at = pending.indexOf(giveUp);
    if (at >= 0) pending.splice(at, 1);
    if (pending.length === 0 && inFlight[request.url] === pending) delete inFlight[request.url];
  }
  var revalidated;
  try {
    revalidated = new Request(request, {cache: 'no-cache', signal: giveUp.signal});
  } catch (e) {
    revalidated = request;
  }
  return new Promise(function (resolve, reject) {
    var settled = false;
    function answer(response) {
      if (settled) return;
      settled = true;
      resolve(response);
    }
    // Looked up only when wanted: most requests are answered well before.
    var copy = null;
    function kept() {
      if (!copy) copy = keptCopy(request);
      return copy;
    }
    var slow = setTimeout(function () {
      kept().then(function (response) { if (response) answer(response); });
    }, SLOW_MS);
    fetch(revalidated).then(function (response) {
      clearTimeout(slow);
      if (settled) {
        // The kept copy answered already: nobody reads this one.
        giveUp.abort();
        done();
        return;
      }
      if (!keepable(request, response)) {
        done();
        answer(response);
        return;
      }
      answer(copyOnTheWay(request, response, giveUp, done));
    }, function (error) {
      done();
      clearTimeout(slow);
      kept().then(function (response) {
        if (response) {
          answer(response);
        } else if (!settled) {
          settled = true;
          reject(error);
        }
      });
    });
  });
}

// A file the page names that passed by before this worker looked after the
// page (on the first visit the program itself arrives first): kept from the
// browser's own cache, where it has just been put, asking the server only
// when it may not keep one; with the size the page took it with.
function keepNamed(url, size) {
  var giveUp = new AbortController();
  var timer = setTimeout(function () { giveUp.abort(); }, KEEP_TIMEOUT_MS);
  var request = new Request(url, {cache: 'force-cache', signal: giveUp.signal});
  return fetch(request).then(function (response) {
    if (!keepable(request, response)) {
      if (response.body) response.body.cancel();
      return null;
    }
    var cap = size !== undefined ? Math.min(size, capOf(response)) : capOf(response);
    var meta = {status: response.status, statusText: response.statusText, headers: new Headers(response.headers)};
    return readCopy(response.body, cap, giveUp).then(function (copy) {
      if (!copy) return null;
      heldBytes -= copy.size;
      if (size !== undefined && copy.size !== size) return null;
      meta.blob = copy.blob;
      meta.size = copy.size;
      return put(url, meta);
    });
  }).catch(function () { return null; }).finally(function () { clearTimeout(timer); });
}
self.addEventListener('fetch', function (event) {
  var request = event.request;
  // A request the browser may only answer from its cache cannot be refetched here.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  var ours = new URL(request.url).origin === self.location.origin;
  var answer = ours && request.method === 'GET' ? fromServerOrCopy(request) : fetch(request);
  event.respondWith(answer.then(isolated));
});

// The page names the files it took whole, each with its size: a copy held
// for one is kept, and one not seen yet is fetched to be kept. It also names
// a request the tutor gave up ("abandon"), whose reading ends here too.
self.addEventListener('message', function (event) {
  if (event.data && typeof event.data.abandon === 'string') {
    (inFlight[event.data.abandon] || []).slice().forEach(function (giveUp) { giveUp.abort(); });
    return;
  }
  var files = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  var work = kept().then(function (index) {
    return Promise.all(files.map(function (file) {
      var url;
      try {
        url = new URL(file && file.url, self.location.href);
      } catch (e) {
        return null;
      }
      if (url.origin !== self.location.origin) return null;
      url.hash = '';
      var size = typeof file.size === 'number' && file.size > 0 ? file.size : undefined;
      if (held[url.href]) return keepHeld(url.href, size);
      if (inFlight[url.href]) {
        wanted[url.href] = size;
        return null;
      }
      if (url.href in index && (size === undefined || index[url.href] === size)) return null;
      return keepNamed(url.href, size);
    }));
  }).catch(function () {});
  if (event.waitUntil) event.waitUntil(work);
});
