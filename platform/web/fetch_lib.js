// The browser side of hosted-mode fetching (platform/web/fetch_web.cpp).

mergeInto(LibraryManager.library, {
  // Every file the program reads, fetched on the page's thread (several at a
  // time when they are asked for ahead) and handed to the program through
  // pelorin_fetch_arrived, whose thread waits for it. Only a 2xx status
  // counts, a redirect fails (a name must not be sent outside its base), and
  // the body is streamed: a picture fails as soon as it passes maxBytes or
  // breaks off, while a text file (keepPartial) keeps its first maxBytes and
  // what arrived before a break or the timeout.
  $PelorinFetch__deps: ['$PelorinBacklog'],  // pelorin_lib.js
  $PelorinFetch: {
    sets: {},

    // How far a compressed transfer of a picture may grow when decoded,
    // beyond a floor: GIF and JPEG are compressed already, so a server's gzip
    // wins them a few per cent (a flat picture more, but it is small), while
    // a gzip bomb grows a thousandfold.
    maxInflation: 8,
    inflationFloor: 1 << 20,

    // A request given up here (its time ran out, or the loading stopped)
    // must end at the server too. Through the page's service worker it is
    // the worker's own request, which the browser does not abort with ours,
    // and a server that never answers would keep the browser's few
    // connections to it busy: so the worker is told.
    abandoned: function(url) {
      var worker = typeof navigator === 'object' && navigator.serviceWorker && navigator.serviceWorker.controller;
      if (worker) worker.postMessage({abandon: url});
    },

    // An answer, the arguments of pelorin_fetch_arrived, to the program; one
    // that finds its queue full waits its turn here (fetch_web.cpp).
    answers: null,
    handOver: function(args) {
      if (!PelorinFetch.answers) {
        PelorinFetch.answers = PelorinBacklog(function(a) { return !!_pelorin_fetch_arrived.apply(null, a); });
      }
      PelorinFetch.answers(args);
    },

    // The page keeps a list of the lesson files asked for and of those taken
    // whole (pelorin-start.js): its service worker keeps only those for
    // offline visits.
    noteAsked: function(url) {
      var files = typeof window === 'object' ? window.pelorinFiles : null;
      if (files) files.asked(url);
    },
    noteWhole: function(url, size) {
      var files = typeof window === 'object' ? window.pelorinFiles : null;
      if (files) files.took(url, size);
    },

    readBody: function(response, maxBytes, keepPartial, controller, url) {
      var declared = Number(response.headers.get('Content-Length'));
      if (declared > maxBytes && !keepPartial) {
        controller.abort();
        return Promise.reject(new Error('too large'));
      }
      // The browser decodes a Content-Encoding as it streams and the length
      // the server declared is the encoded one: a small answer that decodes
      // to gigabytes is given up as soon as it outgrows what it could be.
      var encoding = (response.headers.get('Content-Encoding') || 'identity').toLowerCase();
      if (!keepPartial && encoding !== 'identity' && declared > 0) {
        maxBytes = Math.min(maxBytes, Math.max(PelorinFetch.inflationFloor, declared * PelorinFetch.maxInflation));
      }
      var chunks = [];
      var total = 0;
      var joined = function() {
        var body = new Uint8Array(total);
        var at = 0;
        chunks.forEach(function(chunk) { body.set(chunk, at); at += chunk.length; });
        return body;
      };
      var reader = response.body.getReader();
      var next = function() {
        return reader.read().then(function(part) {
          if (part.done) {
            PelorinFetch.noteWhole(url, total);
            return joined();
          }
          var chunk = part.value;
          if (total + chunk.length > maxBytes) {
            controller.abort();
            if (!keepPartial) throw new Error('too large');
            chunks.push(chunk.subarray(0, maxBytes - total));
            total = maxBytes;
            return joined();
          }
          chunks.push(chunk);
          total += chunk.length;
          return next();
        }, function(error) {
          // Cut off, stalled past the timeout, or the network went away.
          if (keepPartial) return joined();
          throw error;
        });
      };
      return next();
    },
  },

  pelorin_fetch_get__proxy: 'async',
  pelorin_fetch_get__deps: ['$PelorinFetch'],
  pelorin_fetch_get: function(setId, index, urlPtr, timeoutMillis, maxBytes, keepPartial) {
    var url = UTF8ToString(urlPtr);
    _free(urlPtr);
    var set = PelorinFetch.sets[setId];
    if (!set) set = PelorinFetch.sets[setId] = {controllers: {}};
    var controller = new AbortController();
    set.controllers[index] = controller;
    controller.signal.addEventListener('abort', function() { PelorinFetch.abandoned(url); });
    var timedOut = false;
    var timer = setTimeout(function() { timedOut = true; controller.abort(); }, timeoutMillis);
    var answer = function(body) {
      clearTimeout(timer);
      delete set.controllers[index];
      if (set.stopped) return;
      var ptr = 0;
      if (body && body.length > 0) {
        ptr = _malloc(body.length);
        if (ptr) HEAPU8.set(body, ptr);
      }
      // 1 delivered, 2 ran out of time, 0 failed otherwise.
      var delivered = body && (ptr || body.length === 0) ? 1 : 0;
      PelorinFetch.handOver([setId, index, ptr, delivered ? body.length : 0, delivered ? 1 : timedOut ? 2 : 0]);
    };
    // The page reads the lesson pack and the text files as it loads
    // (pelorin-start.js): the first request for one takes that reading,
    // whatever comes of it, so that each is asked for once. This request's
    // time and its loading's stop end the page's reading too, which then
    // gives what arrived.
    var readings = typeof window === 'object' ? window.pelorinEarly : null;
    var early = readings && Object.prototype.hasOwnProperty.call(readings, url) ? readings[url] : null;
    if (early) {
      delete readings[url];
      controller.signal.addEventListener('abort', early.cut);
      early.done.then(function(read) {
        if (read.timedOut) timedOut = true;
        var usable = read.bytes && (read.whole || keepPartial);
        answer(usable ? read.bytes.subarray(0, Math.min(read.bytes.length, maxBytes)) : null);
      });
      return;
    }
    PelorinFetch.noteAsked(url);
    fetch(url, {signal: controller.signal, redirect: 'error', credentials: 'same-origin'})
      .then(function(response) {
        if (response.status < 200 || response.status >= 300) throw new Error('status ' + response.status);
        return PelorinFetch.readBody(response, maxBytes, !!keepPartial, controller, url);
      })
      .then(answer, function() { answer(null); });
  },

  pelorin_fetch_stop__proxy: 'async',
  pelorin_fetch_stop__deps: ['$PelorinFetch'],
  pelorin_fetch_stop: function(setId) {
    var set = PelorinFetch.sets[setId];
    if (!set) return;
    set.stopped = true;
    for (var index in set.controllers) set.controllers[index].abort();
    delete PelorinFetch.sets[setId];
  },
});
