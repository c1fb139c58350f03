// Starts Pelorin in the element with id "pelorin", or says in the page why
// this browser cannot run it.
//
// The program's threads need SharedArrayBuffer, which browsers give only to
// cross-origin isolated pages. A server that sends the isolation headers is
// enough; on a plain static server, our service worker (coi-sw.js) adds them
// and the page loads once more under its control.
(function () {
  'use strict';

  var embed = document.getElementById('pelorin');
  if (!embed) return;
  var here = document.currentScript ? document.currentScript.src : location.href;
  var reloadKey = 'pelorin-isolation-reload';

  function problem(text) {
    var p = document.createElement('p');
    p.className = 'pelorin-problem';
    p.textContent = text;
    embed.replaceChildren(p);
  }

  function base(attribute) {
    // Relative to the page, like any address written in it.
    return new URL(embed.getAttribute(attribute) || '.', location.href).href;
  }

  function start() {
    sessionStorage.removeItem(reloadKey);
    var width = embed.getAttribute('data-width') || '200';
    var height = embed.getAttribute('data-height') || '60';
    embed.style.minWidth = width + 'px';
    embed.style.minHeight = height + 'px';
    window.Module = {
      arguments: ['--code-base', base('data-code-base'), '--document-base', base('data-document-base'),
                  '--width', width, '--height', height],
      locateFile: function (name) { return new URL(name, here).href; },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
    };
    var script = document.createElement('script');
    script.src = new URL('pelorin.js', here).href;
    script.onerror = function () { problem('Pelorin could not be loaded from this site (pelorin.js is missing).'); };
    document.body.appendChild(script);
  }

  if (typeof WebAssembly !== 'object') {
    problem('Pelorin cannot run in this browser: it does not support WebAssembly. ' +
            'A current version of Firefox, Chrome, Edge or Safari will run it.');
    return;
  }
  if (window.crossOriginIsolated && typeof SharedArrayBuffer === 'function') {
    start();
    return;
  }
  var canIsolate = window.isSecureContext && 'serviceWorker' in navigator;
  if (!canIsolate || sessionStorage.getItem(reloadKey)) {
    problem('Pelorin cannot run on this page: its threads need a cross-origin isolated page, ' +
            (window.isSecureContext
               ? 'and this browser did not allow it. '
               : 'which browsers allow only over https (or on this computer\'s own address). ') +
            'Serve the page over https, or send the headers Cross-Origin-Opener-Policy: same-origin ' +
            'and Cross-Origin-Embedder-Policy: require-corp.');
    return;
  }
  navigator.serviceWorker.register(new URL('coi-sw.js', here).href).then(function (registration) {
    return navigator.serviceWorker.ready;
  }).then(function () {
    // Once, so that a browser that will not isolate us does not reload for ever.
    sessionStorage.setItem(reloadKey, '1');
    location.reload();
  }, function () {
    problem('Pelorin cannot run on this page: the browser refused the helper (coi-sw.js) that would ' +
            'make the page cross-origin isolated. Serve the page with the headers ' +
            'Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.');
  });
})();
