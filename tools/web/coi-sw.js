// The page's service worker, registered by pelorin-start.js from the page's
// folder. It does two things for the pages of that folder:
//
// - Isolation: on a server that does not send the cross-origin isolation
//   headers itself, every response that passes through gets them (the
//   program's threads need them); the page then loads once more under it.
// - Offline: it keeps a copy of every file of its own site that the page and
//   the tutor fetch (the page, the program, the lesson pack or the lesson
//   files), so that a repeat visit works with the network gone. Online, each
//   file is still asked of the server first, with the browser's copy offered
//   for validation (a cheap "not modified" when nothing changed), so a lesson
//   changed on the server is what the next start shows. The copy answers
//   when the network fails, or when the server keeps a request waiting too
//   long while a copy is at hand.
'use strict';

var CACHE = 'pelorin-files';
// How long a request waits for the server before a kept copy answers it: a
// classroom wifi that drops packets rather than the connection.
var SLOW_MS = 4000;
// A file named to be kept that the server has not sent in this time is not kept.
var KEEP_TIMEOUT_MS = 20000;
// The requests on their way to the server, by address, each with what aborts it.
var inFlight = {};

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
         response.type === 'basic';
}

function keep(request, response) {
  if (!keepable(request, response)) return;
  var copy = response.clone();
  caches.open(CACHE).then(function (cache) { return cache.put(request.url, copy); }).catch(function () {
    // A full disk or a private window's limits: the tutor works online all the same.
  });
}

function keptCopy(request) {
  return caches.open(CACHE).then(function (cache) {
    return cache.match(request.url);
  }).catch(function () { return undefined; });
}

// The server first, validated; the kept copy when the network fails or is slow.
function fromServerOrCopy(request) {
  // The page gives up a request (the tutor's own time limit) by aborting it:
  // the request to the server must end too, or a server that never answers
  // would keep the browser's few connections to it busy for good. Browsers
  // do not all pass the abort on, so the tutor also names the request in a
  // message ("abandon").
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
      done();
      clearTimeout(slow);
      keep(request, response);
      answer(response);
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

self.addEventListener('fetch', function (event) {
  var request = event.request;
  // A request the browser may only answer from its cache cannot be refetched here.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  var ours = new URL(request.url).origin === self.location.origin;
  var answer = ours && request.method === 'GET' ? fromServerOrCopy(request) : fetch(request);
  event.respondWith(answer.then(isolated));
});

// The page names the files it loaded before this worker looked after it (on
// the first visit the program itself arrives first): each is kept from the
// browser's own cache, where it has just been put, without asking the server.
self.addEventListener('message', function (event) {
  if (event.data && typeof event.data.abandon === 'string') {
    (inFlight[event.data.abandon] || []).slice().forEach(function (giveUp) { giveUp.abort(); });
    return;
  }
  var names = event.data && Array.isArray(event.data.keep) ? event.data.keep : [];
  var work = caches.open(CACHE).then(function (cache) {
    return Promise.all(names.map(function (name) {
      var url;
      try {
        url = new URL(name, self.location.href);
      } catch (e) {
        return null;
      }
      if (url.origin !== self.location.origin) return null;
      url.hash = '';
      return cache.match(url.href).then(function (kept) {
        if (kept) return null;
        var giveUp = new AbortController();
        var timer = setTimeout(function () { giveUp.abort(); }, KEEP_TIMEOUT_MS);
        var request = new Request(url.href, {cache: 'force-cache', signal: giveUp.signal});
        return fetch(request).then(function (response) {
          if (keepable(request, response)) return cache.put(url.href, response);
          return null;
        }).finally(function () { clearTimeout(timer); });
      }).catch(function () { return null; });
    }));
  }).catch(function () {});
  if (event.waitUntil) event.waitUntil(work);
});
