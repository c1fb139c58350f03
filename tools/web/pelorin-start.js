// Starts Pelorin in the element with id "pelorin", or says in the page why
// this browser cannot run it, why the program's files did not load, or why
// it will find no lessons.
//
// The program's threads need SharedArrayBuffer, which browsers give only to
// cross-origin isolated pages. A server that sends the isolation headers is
// enough; on a plain static server, our service worker (coi-sw.js, in the
// page's folder) adds them and the page loads once more under its control.
// Either way the service worker keeps the page's files, so that the next
// visit works offline too.
(function () {
  'use strict';

  var embed = document.getElementById('pelorin');
  if (!embed) return;
  // The page's own sentence for a script that never ran, which this one
  // has not: the embed area is the program's from here on.
  embed.replaceChildren();
  var here = document.currentScript ? document.currentScript.src : location.href;
  var reloadKey = 'pelorin-isolation-reload';
  var pageFolder = new URL('.', location.href).href;
  var programFolder = new URL('.', here).href;

  // The panel's size, as the program takes it: a whole number of pixels up to
  // this bound, else the default.
  var MAX_SIDE = 2560;
  // A lesson file that has not answered in this time counts as missing, as
  // in the program.
  var FETCH_TIMEOUT_MS = 20000;
  // The files without which the tutor has nothing to teach: the glyph list,
  // and the drill files, in the main menu's order. This file is a template:
  // scripts/build.sh web writes the site's copy with the drill files of the
  // tutor's drill table (screens/drills.tsv) in place of the null below; a
  // page served the template says so instead of starting.
  var GLYPH_LIST = 'glyphs/glyphs.txt';
  // The lesson folder in one file (pelorin-pack), which the tutor asks for first.
  var LESSON_PACK = 'lessons.tar';
  var DRILL_FILES = /* @DRILL_FILES@ */ null;
  // The tutor's text files, which it asks the server for even when the pack
  // holds them (the server's may be newer): the glyph list, the introduction
  // and the drill files.
  var TEXT_FILES = [GLYPH_LIST, 'introduction.txt'].concat(DRILL_FILES);
  // The program's files, which the site carries beside this script.
  var PROGRAM_FILES = ['pelorin.js', 'pelorin.wasm', 'pelorin.worker.js', 'pelorin.data'];
  var ALL_FILES = 'pelorin-start.js, ' + PROGRAM_FILES.join(', ') + ' and coi-sw.js';

  function problem(text) {
    var p = document.createElement('p');
    p.className = 'pelorin-problem';
    p.textContent = text;
    embed.style.width = '';
    embed.style.height = '';
    embed.replaceChildren(p);
  }

  // Said beside the tutor, which keeps running: its own windows show no
  // messages, so the page says what went wrong.
  function lessonProblem(text) {
    var p = document.createElement('p');
    p.className = 'pelorin-problem';
    p.setAttribute('role', 'alert');
    p.textContent = text;
    embed.insertAdjacentElement('afterend', p);
  }

  // An address without its user name and password, to show on the page.
  function shown(url) {
    var copy = new URL(url.href);
    copy.username = '';
    copy.password = '';
    return copy.href;
  }

  // A base names a folder: relative to the page, like any address written in
  // it, with the "/" a folder ends with added when the page left it out
  // ("lessons" would otherwise resolve every file beside the page). Throws
  // the page's sentence for a base the program could not use.
  function base(attribute) {
    var written = embed.getAttribute(attribute);
    var url;
    try {
      url = new URL(written || '.', location.href);
    } catch (e) {
      throw 'Pelorin cannot start: the page\'s ' + attribute + ' "' + written + '" is not an address.';
    }
    var why = null;
    if (url.protocol !== 'http:' && url.protocol !== 'https:') {
      why = 'is not an http or https address';
    } else if (url.username || url.password) {
      why = 'carries a user name or password, which a lesson address must not';
    } else if (url.search || url.hash) {
      why = 'holds "?" or "#", but it must name a folder';
    }
    if (why) {
      var named = url.protocol === 'http:' || url.protocol === 'https:' ? shown(url) : url.protocol;
      throw 'Pelorin cannot start: the page\'s ' + attribute + ' (' + named + ') ' + why + '.';
    }
    if (!url.pathname.endsWith('/')) url.pathname += '/';
    return url.href;
  }

  function side(attribute, fallback) {
    var text = embed.getAttribute(attribute);
    if (text === null) return fallback;
    var value = /^[0-9]+$/.test(text) ? parseInt(text, 10) : NaN;
    if (!(value >= 1 && value <= MAX_SIDE)) {
      console.warn('pelorin: ' + attribute + ' "' + text + '" is not a whole number from 1 to ' + MAX_SIDE +
                   '; the panel is ' + fallback + ' pixels');
      return fallback;
    }
    return value;
  }

  // The lesson files the page and the tutor asked for, and of those the ones
  // taken whole, with their sizes: the service worker keeps for offline
  // visits only what was taken whole (never a file cut short, given up or
  // too large). The tutor's fetching code (pelorin.js) reports here too.
  var lessonFiles = {asked: {}, whole: {}};
  window.pelorinFiles = {
    asked: function (url) { lessonFiles.asked[url] = true; },
    took: function (url, size) { lessonFiles.whole[url] = size; },
  };

  // The tutor's bounds on a lesson pack (kMaxLessonPackBytes) and on a text
  // file (kMaxTextFileBytes), of which it keeps the beginning.
  var MAX_PACK_BYTES = 64 * 1024 * 1024;
  var MAX_TEXT_BYTES = 16 * 1024 * 1024;
  var TAR_BLOCK = 512;

  // Whether a pack's first block can begin a tar archive, as the tutor
  // judges it (LessonPack::beginsArchive): a header whose checksum is right,
  // summed over unsigned or over signed bytes, or a zero block.
  function beginsArchive(block) {
    var zero = true, unsignedSum = 0, signedSum = 0;
    for (var i = 0; i < TAR_BLOCK; ++i) {
      var b = i >= 148 && i < 156 ? 32 : block[i];
      if (block[i] !== 0) zero = false;
      unsignedSum += b;
      signedSum += b > 127 ? b - 256 : b;
    }
    if (zero) return true;
    var stored = /^ *([0-7]+)(?:[ \0]|$)/.exec(String.fromCharCode.apply(null, block.subarray(148, 156)));
    if (!stored) return false;
    var sum = parseInt(stored[1], 8);
    return sum === unsignedSum || sum === signedSum;
  }

  function abandoned(url) {
    var worker = 'serviceWorker' in navigator && navigator.serviceWorker.controller;
    if (worker) worker.postMessage({abandon: url});
  }

  // Reads a lesson file as the page loads, so that it is at hand when the
  // learner presses Start: the tutor's first request for it takes this
  // reading (the fetching code of pelorin.js), whatever its outcome, so the
  // file is asked for once. A transfer that breaks off or runs out of time
  // keeps what arrived (the tutor keeps a text's lines and a pack's whole
  // files), and of a file larger than maxBytes the first maxBytes bytes.
  // With check (the pack's beginsArchive), something whose first block fails
  // it is given up after that block. done gives {bytes, whole, failure,
  // timedOut}: failure is null only for a whole file. cut() ends the reading
  // there (the tutor's own time ran out, or its loading stopped).
  function readEarly(url, maxBytes, check) {
    window.pelorinFiles.asked(url);
    var abort = new AbortController();
    var timedOut = false;
    var timer = setTimeout(function () { timedOut = true; abort.abort(); }, FETCH_TIMEOUT_MS);
    abort.signal.addEventListener('abort', function () { abandoned(url); });
    var chunks = [];
    var total = 0;
    function joined() {
      var bytes = new Uint8Array(total);
      var at = 0;
      chunks.forEach(function (chunk) { bytes.set(chunk, at); at += chunk.length; });
      return bytes;
    }
    var verdict = null;  // set when the page itself ends the reading
    function broken() {
      if (verdict) return verdict;
      // A pack's reader keeps whole files, of which none fits in less than a block.
      var arrived = total >= (check ? TAR_BLOCK : 1) ? joined() : null;
      return {bytes: arrived, whole: false, timedOut: timedOut,
              failure: timedOut ? 'no answer within ' + FETCH_TIMEOUT_MS / 1000 + ' seconds'
                                : total > 0 ? 'a transfer that broke off after ' + total + ' bytes'
                                            : 'no answer (the server is unreachable, or the browser blocked the request)'};
    }
    var done = fetch(url, {signal: abort.signal, redirect: 'manual', cache: 'no-cache'}).then(function (response) {
      if (response.type === 'opaqueredirect') return {bytes: null, failure: 'a redirect, which the tutor does not follow'};
      if (!response.ok) {
        if (response.body) response.body.cancel();
        return {bytes: null, failure: 'the answer ' + response.status + (response.status === 404 ? ' (not found)' : '')};
      }
      var reader = response.body.getReader();
      function next() {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = joined();
            if (check && (total < TAR_BLOCK || !check(bytes))) return {bytes: null, failure: 'no tar archive'};
            return {bytes: bytes, whole: true, failure: null};
          }
          var chunk = part.value;
          var checked = total >= TAR_BLOCK;
          if (total + chunk.length > maxBytes) {
            chunks.push(chunk.subarray(0, maxBytes - total));
            total = maxBytes;
            verdict = {bytes: joined(), whole: false, failure: 'more than ' + maxBytes / 1048576 + ' MB'};
            abort.abort();
            return verdict;
          }
          chunks.push(chunk);
          total += chunk.length;
          if (check && !checked && total >= TAR_BLOCK && !check(joined().subarray(0, TAR_BLOCK))) {
            verdict = {bytes: null, failure: 'no tar archive'};
            chunks = [];
            abort.abort();
            return verdict;
          }
          return next();
        }, broken);
      }
      return next();
    }, broken).then(function (read) {
      clearTimeout(timer);
      if (read.whole) window.pelorinFiles.took(url, read.bytes.length);
      return read;
    });
    return {url: url, done: done, cut: function () { abort.abort(); }};
  }

  // Asks for one file the way the program will, and says what came back:
  // null when it arrived, else the answer in words. The body is left unread;
  // method HEAD asks for none.
  function answer(url, method) {
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, FETCH_TIMEOUT_MS);
    // The program follows no redirects, so neither does the question.
    var asked = fetch(url, {method: method || 'GET', signal: abort.signal, redirect: 'manual', cache: 'no-cache'});
    return asked.then(function (response) {
      clearTimeout(timer);
      if (response.type === 'opaqueredirect') return 'a redirect, which the tutor does not follow';
      if (response.body) response.body.cancel();
      if (response.ok) return null;
      return 'the answer ' + response.status + (response.status === 404 ? ' (not found)' : '');
    }, function () {
      clearTimeout(timer);
      return abort.signal.aborted ? 'no answer within ' + FETCH_TIMEOUT_MS / 1000 + ' seconds'
                                  : 'no answer (the server is unreachable, or the browser blocked the request)';
    });
  }

  // Reads the lesson pack and the text files side by side as the page
  // loads (the tutor takes the readings: window.pelorinEarly, by address).
  // The tutor shows a lesson it cannot find as empty windows; the page says
  // why, naming the address it tried and what it got.
  function readLessons(codeBase) {
    var early = window.pelorinEarly = {};
    function read(name, maxBytes, check) {
      var reading = readEarly(new URL(name, codeBase).href, maxBytes, check);
      early[reading.url] = reading;
      return reading;
    }
    var pack = read(LESSON_PACK, MAX_PACK_BYTES, beginsArchive);
    var texts = TEXT_FILES.map(function (name) { return read(name, MAX_TEXT_BYTES, null); });
    // What the tutor will not have of a text: nothing arrived (what broke
    // off or ran long keeps its beginning).
    function lost(reading) {
      return reading.done.then(function (got) {
        if (got.failure) console.warn('pelorin: ' + reading.url + ' could not be loaded whole: ' + got.failure);
        return got.bytes ? null : got.failure;
      });
    }
    // A pack holds the lesson; pelorin-check says whether it holds all of it.
    pack.done.then(function (got) {
      if (!got.failure) return null;
      console.info('pelorin: ' + pack.url + ' gave ' + got.failure + '; the lesson files are asked for one by one');
      return Promise.all(texts.map(lost));
    }).then(function (failures) {
      if (!failures) return;
      var where = ' Check the page\'s data-code-base attribute (' + codeBase + ') and that the lesson ' +
                  'folder was copied to the site.';
      var drills = texts.slice(TEXT_FILES.length - DRILL_FILES.length);
      var drillFailures = failures.slice(TEXT_FILES.length - DRILL_FILES.length);
      if (failures[0]) {
        lessonProblem('Pelorin found no lessons: ' + texts[0].url + ' gave ' + failures[0] + '.' + where);
      } else if (drillFailures.every(Boolean)) {
        var count = ['no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten'][drills.length] ||
                    String(drills.length);
        lessonProblem('Pelorin found no drills: none of its ' + count + ' drill files could be loaded, and ' + drills[0].url +
                      ' gave ' + drillFailures[0] + '.' + where);
      }
    });
  }

  // The program's threads run in workers made from pelorin.worker.js. A
  // service worker looks after the workers of its own folder only, so on a
  // plain server a worker from the program's folder, outside the page's,
  // would come without the isolation headers and be refused. A worker made
  // from a blob belongs to the page and its service worker, and loads the
  // program's script through it.
  var workerBlob = null;
  function workerAddress(url) {
    var controlled = 'serviceWorker' in navigator && navigator.serviceWorker.controller;
    if (!controlled || url.startsWith(pageFolder)) return url;
    if (!workerBlob) {
      workerBlob = URL.createObjectURL(new Blob(['importScripts(' + JSON.stringify(url) + ');'],
                                                {type: 'text/javascript'}));
    }
    return workerBlob;
  }

  // Each thread of the program runs in a worker, which loads and compiles
  // the program before it can run: about a tenth of a second each. Made
  // when Start makes its threads, they would keep the learner waiting; made
  // ahead, once the page is drawn, they wait in the program's pool. Uses
  // the Emscripten runtime's own pool; does nothing where it has none.
  var THREADS_FOR_START = 4;
  var warmed = false;
  function warmThreads() {
    var pool = window.PThread;
    if (warmed || !pool || typeof pool.allocateUnusedWorker !== 'function' ||
        typeof pool.loadWasmModuleToWorker !== 'function' || !Array.isArray(pool.unusedWorkers)) {
      return;
    }
    warmed = true;
    for (var i = pool.unusedWorkers.length; i < THREADS_FOR_START; ++i) {
      try {
        pool.allocateUnusedWorker();
        pool.loadWasmModuleToWorker(pool.unusedWorkers[pool.unusedWorkers.length - 1], function () {});
      } catch (e) {
        console.warn('pelorin: a thread could not be made ready ahead: ' + e);
        return;
      }
    }
  }

  // A program file that is missing leaves the program without its start:
  // pelorin.js fails to load, the runtime aborts without pelorin.wasm, and
  // pelorin.data or pelorin.worker.js give an error in pelorin.js. Until
  // the status button is on the screen, each of these asks the server for
  // the program's files, and the page names those it lacks.
  var programUp = false;
  var programFailed = false;
  function programProblem(what) {
    if (programUp || programFailed) return;
    programFailed = true;
    console.warn('pelorin: the program did not start: ' + what);
    var urls = PROGRAM_FILES.map(function (name) { return new URL(name, here).href; });
    Promise.all(urls.map(function (url) { return answer(url, 'HEAD'); })).then(function (failures) {
      var missing = urls.map(function (url, i) { return failures[i] ? url + ' gave ' + failures[i] : null; })
                        .filter(Boolean);
      if (missing.length) {
        problem('Pelorin could not be loaded: the program\'s file ' + missing.join('; the file ') + '. ' +
                'Copy all of the program\'s files (' + ALL_FILES + ') into ' + programFolder + ', as they ' +
                'come in the built site.');
      } else {
        problem('Pelorin could not be loaded: ' + what + '. Reload the page; if this stays, copy the program\'s ' +
                'files (' + ALL_FILES + ') into ' + programFolder + ' again, as they come in the built site.');
      }
    });
  }

  function start() {
    sessionStorage.removeItem(reloadKey);
    if (!DRILL_FILES) {
      problem('Pelorin could not be loaded: this pelorin-start.js is the template in the source tree, which ' +
              'lacks the list of drill files. Copy pelorin-start.js from the built site (build/web/site) into ' +
              programFolder + '.');
      return;
    }
    var codeBase, documentBase;
    try {
      codeBase = base('data-code-base');
      // A lesson folder holds its pictures too: without a document base of
      // its own, the page means the code base for both.
      documentBase = embed.hasAttribute('data-document-base') ? base('data-document-base') : codeBase;
    } catch (sentence) {
      console.warn('pelorin: ' + sentence);
      problem(sentence);
      return;
    }
    var width = side('data-width', 200);
    var height = side('data-height', 60);
    embed.style.width = width + 'px';
    embed.style.height = height + 'px';
    window.Module = {
      arguments: ['--code-base', codeBase, '--document-base', documentBase,
                  '--width', String(width), '--height', String(height)],
      locateFile: function (name) {
        var url = new URL(name, here).href;
        return name.endsWith('.worker.js') ? workerAddress(url) : url;
      },
      print: function (text) {
        console.log(text);
        // The status button is on the screen: while the learner reads it,
        // the threads that Start needs are made ready.
        if (/: status Start Pelorin$/.test(text)) {
          programUp = true;
          setTimeout(warmThreads, 0);
        }
        // The lesson has arrived: keep what the tutor fetched before the
        // service worker looked after the page.
        if (/: main menu shown$/.test(text)) keepForOffline();
      },
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { programProblem(String(what)); },
    };
    var script = document.createElement('script');
    script.src = new URL('pelorin.js', here).href;
    script.onerror = function () { programProblem(script.src + ' could not be loaded'); };
    window.addEventListener('error', function (event) {
      if (event.filename === script.src) programProblem(event.message);
    });
    document.body.appendChild(script);
    readLessons(codeBase);
  }

  // The files this page has loaded, for the service worker to keep (those it
  // fetched itself it keeps already). The browser lists 250 by default; a
  // lesson served file by file has a few hundred.
  if (performance.setResourceTimingBufferSize) performance.setResourceTimingBufferSize(4000);
  function keepForOffline() {
    var worker = 'serviceWorker' in navigator && navigator.serviceWorker.controller;
    if (!worker) return;
    // Each with the size it had as it was taken, which the kept copy must have.
    var navigation = performance.getEntriesByType('navigation')[0];
    var files = [{url: location.href.split('#')[0], size: navigation && navigation.decodedBodySize || undefined}];
    performance.getEntriesByType('resource').forEach(function (entry) {
      if (!lessonFiles.asked[entry.name]) files.push({url: entry.name, size: entry.decodedBodySize || undefined});
    });
    Object.keys(lessonFiles.whole).forEach(function (url) { files.push({url: url, size: lessonFiles.whole[url]}); });
    worker.postMessage({keep: files});
  }

  // A service worker looks after the pages of its own folder and below, so
  // the helper must sit in the page's folder; beside the program it serves a
  // page only when the page is in the program's folder or below it.
  var helpers = [new URL('coi-sw.js', pageFolder).href];
  if (programFolder !== pageFolder && pageFolder.startsWith(programFolder)) {
    helpers.push(new URL('coi-sw.js', programFolder).href);
  }
  function register(i) {
    return navigator.serviceWorker.register(helpers[i], {scope: pageFolder}).catch(function (error) {
      console.warn('pelorin: the service worker ' + helpers[i] + ' could not be registered: ' + error);
      if (i + 1 < helpers.length) return register(i + 1);
      throw error;
    });
  }

  // Browsers run the program's threads only in a page from a web server;
  // a page opened from the disk would end at the isolation below, with
  // advice that does not help.
  if (location.protocol === 'file:') {
    var page = decodeURIComponent(location.pathname.split('/').pop()) || 'pelorin.html';
    problem('Pelorin cannot run in a page opened as a file (an address that begins with file://): browsers ' +
            'run it only in a page from a web server. Copy the site\'s folder to a web server and open the page ' +
            'from there. To try it on this computer: run scripts/serve-web.sh in Pelorin\'s source folder and ' +
            'open http://127.0.0.1:8080/pelorin.html; or run any web server in the site\'s folder, such as ' +
            'python3 -m http.server 8000, and open http://127.0.0.1:8000/' + page + '.');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    problem('Pelorin cannot run in this browser: it does not support WebAssembly. ' +
            'A current version of Firefox, Chrome, Edge or Safari will run it.');
    return;
  }
  if (window.crossOriginIsolated && typeof SharedArrayBuffer === 'function') {
    start();
    // Isolated by the server's headers, or by the service worker already.
    // Without one yet, it is registered now, for the next visit: it keeps the
    // files from then on, and those loaded before it are named to it.
    if (window.isSecureContext && 'serviceWorker' in navigator) {
      navigator.serviceWorker.addEventListener('controllerchange', keepForOffline);
      if (navigator.serviceWorker.controller) {
        window.addEventListener('load', keepForOffline);
      } else {
        register(0).catch(function () {
          // Online the page works without it; only the offline copy is lost.
        });
      }
    }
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

  register(0).then(function () {
    return navigator.serviceWorker.ready;
  }).then(function () {
    // Once, so that a browser that will not isolate us does not reload for ever.
    sessionStorage.setItem(reloadKey, '1');
    location.reload();
  }, helperProblem);

  // The helper was refused: the advice depends on whether the site lacks it,
  // so the server is asked for the page's copy and the program's.
  function helperProblem(error) {
    var programCopy = new URL('coi-sw.js', programFolder).href;
    var headers = 'serve the page with the headers Cross-Origin-Opener-Policy: same-origin and ' +
                  'Cross-Origin-Embedder-Policy: require-corp.';
    var lead = 'Pelorin cannot run on this page: its threads need a cross-origin isolated page, which its helper ' +
               'coi-sw.js makes on a server that does not send the headers for it. ';
    Promise.all([answer(helpers[0]), answer(programCopy)]).then(function (failures) {
      if (!failures[0]) {
        problem(lead + 'The browser would not use ' + helpers[0] + ' (' + error + '). Check that it is the ' +
                'coi-sw.js that comes with Pelorin and that the server sends it as JavaScript, or ' + headers);
      } else if (programCopy !== helpers[0] && !failures[1]) {
        problem(lead + helpers[0] + ' gave ' + failures[0] + '. Copy coi-sw.js from ' + programFolder +
                ' into the page\'s folder ' + pageFolder + ', or ' + headers);
      } else {
        problem(lead + helpers[0] + ' gave ' + failures[0] + '. Copy coi-sw.js from the program\'s files ' +
                '(it comes beside pelorin-start.js in the built site) into the page\'s folder ' + pageFolder +
                ', or ' + headers);
      }
    });
  }
})();
