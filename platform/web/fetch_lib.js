// The browser side of hosted-mode fetching (platform/fetch_web.cpp).

mergeInto(LibraryManager.library, {
  // Files asked for ahead: fetched on the page's thread, several at a time,
  // and handed to the program through pelorin_fetch_ahead_arrived. The
  // answers follow the rules of pelorin_fetch: only a 2xx status, no
  // redirect, at most maxBytes, within the timeout.
  $PelorinFetchAhead: {
    sets: {},

    // The body, read no further than maxBytes.
    readCapped: function(response, maxBytes, controller) {
      var declared = Number(response.headers.get('Content-Length'));
      if (declared > maxBytes) {
        controller.abort();
        return Promise.reject(new Error('too large'));
      }
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function(buffer) {
          if (buffer.byteLength > maxBytes) throw new Error('too large');
          return new Uint8Array(buffer);
        });
      }
      var reader = response.body.getReader();
      var chunks = [];
      var total = 0;
      var next = function() {
        return reader.read().then(function(part) {
          if (part.done) {
            var body = new Uint8Array(total);
            var at = 0;
            chunks.forEach(function(chunk) { body.set(chunk, at); at += chunk.length; });
            return body;
          }
          total += part.value.length;
          if (total > maxBytes) {
            controller.abort();
            throw new Error('too large');
          }
          chunks.push(part.value);
          return next();
        });
      };
      return next();
    },
  },

  pelorin_fetch_ahead_get__proxy: 'async',
  pelorin_fetch_ahead_get__deps: ['$PelorinFetchAhead'],
  pelorin_fetch_ahead_get: function(setId, index, urlPtr, timeoutMillis, maxBytes) {
    var url = UTF8ToString(urlPtr);
    _free(urlPtr);
    var set = PelorinFetchAhead.sets[setId];
    if (!set) set = PelorinFetchAhead.sets[setId] = {controllers: {}};
    var controller = new AbortController();
    set.controllers[index] = controller;
    var timer = setTimeout(function() { controller.abort(); }, timeoutMillis);
    var answer = function(body) {
      clearTimeout(timer);
      delete set.controllers[index];
      if (set.stopped) return;
      var ptr = 0;
      if (body && body.length > 0) {
        ptr = _malloc(body.length);
        if (ptr) HEAPU8.set(body, ptr);
      }
      var delivered = body && (ptr || body.length === 0) ? 1 : 0;
      _pelorin_fetch_ahead_arrived(setId, index, ptr, delivered ? body.length : 0, delivered);
    };
    fetch(url, {signal: controller.signal, redirect: 'error', credentials: 'same-origin'})
      .then(function(response) {
        if (response.status < 200 || response.status >= 300) throw new Error('status ' + response.status);
        return PelorinFetchAhead.readCapped(response, maxBytes, controller);
      })
      .then(answer, function() { answer(null); });
  },

  pelorin_fetch_ahead_stop__proxy: 'async',
  pelorin_fetch_ahead_stop__deps: ['$PelorinFetchAhead'],
  pelorin_fetch_ahead_stop: function(setId) {
    var set = PelorinFetchAhead.sets[setId];
    if (!set) return;
    set.stopped = true;
    for (var index in set.controllers) set.controllers[index].abort();
    delete PelorinFetchAhead.sets[setId];
  },

  // Runs on the calling worker: a synchronous request there honours its
  // timeout. Redirects count as failures, as on the desktop, so that a name
  // cannot be sent outside its base.
  pelorin_fetch: function(urlPtr, timeoutMillis, maxBytes, keepPartial, dataPtr, sizePtr) {
    var url = UTF8ToString(urlPtr);
    try {
      var xhr = new XMLHttpRequest();
      xhr.open('GET', url, false);
      xhr.responseType = 'arraybuffer';
      xhr.timeout = timeoutMillis;
      xhr.send(null);
      if (xhr.status < 200 || xhr.status >= 300) return 0;
      if (xhr.responseURL && xhr.responseURL !== new URL(url).href) return 0;
      var body = xhr.response || new ArrayBuffer(0);
      var size = body.byteLength;
      if (size > maxBytes) {
        if (!keepPartial) return 0;
        size = maxBytes;
      }
      var p = _malloc(Math.max(size, 1));
      if (!p) return 0;
      HEAPU8.set(new Uint8Array(body, 0, size), p);
      HEAPU32[dataPtr >> 2] = p;
      HEAPU32[sizePtr >> 2] = size;
      return 1;
    } catch (e) {
      return 0;
    }
  },
});
