// The browser side of hosted-mode fetching (platform/fetch_web.cpp).

mergeInto(LibraryManager.library, {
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
