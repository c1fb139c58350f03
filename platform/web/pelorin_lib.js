// The page side of the web backend (platform/web/web_backend.cpp).
//
// The pelorin_page_* functions are called on the program's event thread (a
// worker) and run later, in order, on the browser thread ('async' proxying):
// the browser thread never waits for a worker. Input goes the other way
// through the pelorin_web_* functions, which only put it into a queue that
// takes no lock (web_backend.cpp); when the queue is full, the input waits
// here, in order, and goes in as soon as there is room (PelorinPage.post).
//
// Each top-level window is a <canvas data-title="..."> with the window's
// pixels. A floating window sits in a frame with a title bar (the window's
// icon, its title, a close box) and, when the window is resizable, edges and
// a corner grip to drag; it is positioned relative to the embed area
// (#pelorin), which it may leave. The embedded window's canvas sits inside
// the embed area, in the page's flow.
//
// Sizes and places are in the program's logical pixels, which are CSS pixels
// on a screen large enough for the windows. A canvas holds device pixels (the
// program draws at the screen's pixel ratio), and a window too large for the
// visible part of the page is shown smaller (its "fit", CSS pixels per logical
// pixel), never cut off; pointer input is mapped back to logical pixels.

mergeInto(LibraryManager.library, {
  $PelorinPage: {
    windows: {},
    embed: null,
    topZ: 100,
    activeId: 0,
    lastActiveId: 0,
    barHeight: 22,
    iconSize: 16,
    // The smallest size a drag on the grip makes of a window (unless the
    // window was smaller already), so that it stays big enough to grab.
    minWidth: 100,
    minHeight: 60,
    // How far the grips reach beyond the frame, and the corner's size inside it.
    edge: 6,
    corner: 14,
    // How much of a title bar stays in the visible page however the window
    // is dragged, so that it can always be grabbed again.
    keepVisible: 48,
    // The gap kept between a window the page places and the visible edges.
    margin: 2,

    // Input that found the program's queue full, oldest first, and the timer
    // that tries it again. Pointer moves on their way and the news that a
    // window's pixels were drawn are kept once: the latest says it all.
    backlog: [],
    retrying: 0,

    // Hands one input to the program: kind 'pointer', 'key' or 'window', with
    // the arguments of pelorin_web_pointer, _key (key and code as strings) or
    // _window. After input that had to wait, every input waits its turn.
    post: function(kind, args) {
      var entry = {kind: kind, args: args};
      if (PelorinPage.backlog.length === 0 && PelorinPage.deliver(entry)) return;
      var backlog = PelorinPage.backlog, last = backlog[backlog.length - 1];
      var move = function(e) { return e && e.kind === 'pointer' && e.args[1] === 0; };
      if (move(entry) && move(last) && last.args[0] === args[0]) {
        backlog[backlog.length - 1] = entry;
      } else if (!(kind === 'window' && args[1] === 4 && backlog.some(function(e) {
                     return e.kind === 'window' && e.args[1] === 4 && e.args[0] === args[0]; }))) {
        backlog.push(entry);
      }
      if (!PelorinPage.retrying) PelorinPage.retrying = setTimeout(PelorinPage.flush, 4);
    },

    flush: function() {
      PelorinPage.retrying = 0;
      var backlog = PelorinPage.backlog;
      while (backlog.length > 0 && PelorinPage.deliver(backlog[0])) backlog.shift();
      if (backlog.length > 0) PelorinPage.retrying = setTimeout(PelorinPage.flush, 4);
    },

    // True when the program took it. Key names go on the page thread's own
    // stack, not the program's heap: nothing here may wait on a lock.
    deliver: function(entry) {
      var a = entry.args;
      if (entry.kind === 'pointer') return !!_pelorin_web_pointer(a[0], a[1], a[2], a[3], a[4], a[5]);
      if (entry.kind === 'window') return !!_pelorin_web_window(a[0], a[1], a[2], a[3]);
      var top = stackSave();
      try {
        return !!_pelorin_web_key(a[0], allocateUTF8OnStack(a[1]), allocateUTF8OnStack(a[2]), a[3]);
      } finally {
        stackRestore(top);
      }
    },

    tell: function(id, kind, x, y) { PelorinPage.post('window', [id, kind, x, y]); },

    domModifiers: function(e) {
      return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.metaKey ? 4 : 0) | (e.altKey ? 8 : 0);
    },

    // Latin-1 bytes (the program's text) to a JS string.
    latin1: function(ptr, length) {
      var s = '';
      for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[ptr + i]);
      return s;
    },

    setActive: function(id) {
      PelorinPage.activeId = id;
      if (id) PelorinPage.lastActiveId = id;
      for (var key in PelorinPage.windows) {
        var win = PelorinPage.windows[key];
        if (win.frame !== win.canvas) win.frame.classList.toggle('pelorin-active', win.id === id);
      }
    },

    focusTo: function(id) {
      if (PelorinPage.activeId === id) return;
      PelorinPage.setActive(id);
      PelorinPage.tell(id, 1, 0, 0);
    },

    raise: function(win) {
      if (win.embedded) return;
      win.frame.style.zIndex = String(++PelorinPage.topZ);
    },

    // The place (of the window's inner area, in the embed area's
    // coordinates) nearest to x, y where the title bar is inside the page:
    // not above or left of the page, and at least keepVisible of it (the
    // whole bar for a narrower window) within the visible part of the page
    // to the right and below.
    clampPlace: function(win, x, y) {
      var embed = PelorinPage.embed.getBoundingClientRect();
      var embedLeft = embed.left + window.scrollX, embedTop = embed.top + window.scrollY;
      var view = document.documentElement;
      var bar = PelorinPage.barHeight;
      var right = window.scrollX + view.clientWidth - Math.min(win.w * win.fit, PelorinPage.keepVisible);
      var bottom = window.scrollY + view.clientHeight - bar;
      var left = Math.max(0, Math.min(x + embedLeft, right));
      var top = Math.max(0, Math.min(y - bar + embedTop, bottom));
      return [Math.round(left - embedLeft), Math.round(top + bar - embedTop)];
    },

    // The visible part of the page, in page coordinates.
    view: function() {
      var v = window.visualViewport;
      if (v) return {left: v.pageLeft, top: v.pageTop, width: v.width, height: v.height};
      var d = document.documentElement;
      return {left: window.scrollX, top: window.scrollY, width: d.clientWidth, height: d.clientHeight};
    },

    // CSS pixels per logical pixel: 1, or less for a window that would not fit
    // in the visible part of the page (a floating one with its title bar, an
    // embedded one from where the embed area starts).
    fitScale: function(win) {
      var v = PelorinPage.view(), m = PelorinPage.margin;
      var fit;
      if (win.embedded) {
        var left = PelorinPage.embed.getBoundingClientRect().left + window.scrollX - v.left;
        fit = (v.width - Math.max(left, 0) - m) / win.w;
      } else {
        fit = Math.min((v.width - 2 * m) / win.w, (v.height - 2 * m - PelorinPage.barHeight) / win.h);
      }
      return Math.max(Math.min(fit, 1), 0.05);
    },

    // Gives the canvas its shown size: the window's logical size times its fit.
    applyFit: function(win) {
      win.fit = PelorinPage.fitScale(win);
      win.canvas.style.width = (win.w * win.fit) + 'px';
      win.canvas.style.height = (win.h * win.fit) + 'px';
    },

    // The place nearest to x, y (as in clampPlace) where the whole window is
    // in the visible part of the page, when it fits there.
    wholePlace: function(win, x, y) {
      var embed = PelorinPage.embed.getBoundingClientRect();
      var embedLeft = embed.left + window.scrollX, embedTop = embed.top + window.scrollY;
      var v = PelorinPage.view(), m = PelorinPage.margin, bar = PelorinPage.barHeight;
      var left = Math.max(v.left + m, Math.min(x + embedLeft, v.left + v.width - m - win.w * win.fit));
      var top = Math.max(v.top + m + bar, Math.min(y + embedTop, v.top + v.height - m - win.h * win.fit));
      return [Math.round(left - embedLeft), Math.round(top - embedTop)];
    },

    // Puts the frame where the window is, its place first clamped as above,
    // or, with whole (a place the program chose, a first showing, a page
    // that changed size), brought wholly into view; the window keeps that
    // place, so that a drag starts from where it is seen. True when the place
    // had to change.
    placeFrame: function(win, whole) {
      PelorinPage.applyFit(win);
      if (win.embedded) return false;
      var at = whole ? PelorinPage.wholePlace(win, win.x, win.y) : [win.x, win.y];
      at = PelorinPage.clampPlace(win, at[0], at[1]);
      var moved = at[0] !== win.x || at[1] !== win.y;
      win.x = at[0];
      win.y = at[1];
      win.frame.style.left = win.x + 'px';
      win.frame.style.top = (win.y - PelorinPage.barHeight) + 'px';
      return moved;
    },

    // The largest size a grip makes of a window: the screen's.
    maxSize: function() {
      var view = document.documentElement;
      return [Math.max(screen.availWidth || 0, view.clientWidth), Math.max(screen.availHeight || 0, view.clientHeight)];
    },

    // A pointer's place on the canvas in logical pixels.
    canvasPoint: function(win, e) {
      var r = win.canvas.getBoundingClientRect();
      var sx = r.width > 0 ? win.w / r.width : 1, sy = r.height > 0 ? win.h / r.height : 1;
      return [Math.floor((e.clientX - r.left) * sx), Math.floor((e.clientY - r.top) * sy)];
    },

    // The page changed size (a rotation, a browser window resized, a phone's
    // address bar): every window finds its place and size again.
    refit: function() {
      // Not every browser reports a new ratio through the media query.
      PelorinPage.sendPixelRatio();
      for (var key in PelorinPage.windows) {
        var win = PelorinPage.windows[key];
        if (win.visible) {
          if (PelorinPage.placeFrame(win, true)) PelorinPage.tell(win.id, 2, win.x, win.y);
        } else {
          // A hidden window is placed whole again when it is next shown.
          win.shown = false;
        }
      }
    },

    // Tells the program the screen's pixel ratio (in thousandths), now and
    // whenever it changes (browser zoom, a window moved to another screen).
    sentRatio: 0,
    sendPixelRatio: function() {
      var ratio = window.devicePixelRatio || 1;
      if (ratio === PelorinPage.sentRatio) return;
      PelorinPage.sentRatio = ratio;
      PelorinPage.tell(0, 5, Math.round(ratio * 1000), 0);
    },
    watchPixelRatio: function() {
      var ratio = window.devicePixelRatio || 1;
      PelorinPage.sendPixelRatio();
      if (!window.matchMedia) return;
      var query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
      var changed = function() {
        query.removeEventListener('change', changed);
        PelorinPage.watchPixelRatio();
      };
      query.addEventListener('change', changed);
    },

    addInput: function(win) {
      var c = win.canvas;
      var send = function(kind, e) {
        var p = PelorinPage.canvasPoint(win, e);
        PelorinPage.post('pointer', [win.id, kind, p[0], p[1], e.button < 0 ? 0 : e.button, PelorinPage.domModifiers(e)]);
      };
      var leave = function() { PelorinPage.post('pointer', [win.id, 3, 0, 0, 0, 0]); };
      c.addEventListener('pointermove', function(e) { send(0, e); });
      c.addEventListener('pointerdown', function(e) {
        // The window that holds the button keeps the pointer, as on a desktop.
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        // No page zoom, scroll, text selection or emulated mouse events.
        e.preventDefault();
        // A finger or pen comes down without having moved there first.
        if (e.pointerType !== 'mouse') send(0, e);
        send(1, e);
      });
      c.addEventListener('pointerup', function(e) {
        send(2, e);
        // A finger lifted is no longer over anything: no hover look stays.
        if (e.pointerType !== 'mouse') leave();
      });
      // The browser took the touch over: the press ends away from every button.
      c.addEventListener('pointercancel', function(e) {
        PelorinPage.post('pointer', [win.id, 2, -1, -1, 0, 0]);
        leave();
      });
      c.addEventListener('pointerleave', leave);
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
      // A press anywhere on the window raises it and gives it the focus
      // before the press itself arrives.
      win.frame.addEventListener('pointerdown', function() {
        PelorinPage.raise(win);
        PelorinPage.focusTo(win.id);
      }, true);
    },

    addTitleBar: function(win) {
      var bar = document.createElement('div');
      bar.className = 'pelorin-titlebar';
      var icon = document.createElement('canvas');
      icon.className = 'pelorin-icon';
      icon.width = icon.height = 1;
      icon.style.display = 'none';
      var title = document.createElement('span');
      title.className = 'pelorin-title';
      var close = document.createElement('button');
      close.className = 'pelorin-close';
      close.type = 'button';
      close.title = 'Close';
      close.textContent = '\u00d7';
      close.addEventListener('click', function(e) {
        e.stopPropagation();
        PelorinPage.tell(win.id, 0, 0, 0);
      });
      bar.appendChild(icon);
      bar.appendChild(title);
      bar.appendChild(close);
      win.titleText = title;
      win.icon = icon;
      // Dragging by the title bar moves the window; the program hears where it went.
      var drag = null;
      bar.addEventListener('pointerdown', function(e) {
        if (e.target === close || e.button !== 0) return;
        drag = {pointer: e.pointerId, x: e.clientX, y: e.clientY, left: win.x, top: win.y};
        bar.setPointerCapture(e.pointerId);
        e.preventDefault();
      });
      bar.addEventListener('pointermove', function(e) {
        if (!drag || e.pointerId !== drag.pointer) return;
        win.x = drag.left + Math.round(e.clientX - drag.x);
        win.y = drag.top + Math.round(e.clientY - drag.y);
        PelorinPage.placeFrame(win);  // clamps win.x and win.y too
      });
      var end = function(e) {
        if (!drag || e.pointerId !== drag.pointer) return;
        drag = null;
        PelorinPage.tell(win.id, 2, win.x, win.y);
      };
      bar.addEventListener('pointerup', end);
      bar.addEventListener('pointercancel', end);
      return bar;
    },

    // The right edge, the bottom edge and the corner. Dragging one asks the
    // program for a new size, at most once a frame; the canvas keeps its
    // pixels' size until the program answers with the size it took
    // (pelorin_page_place), and the frame follows the canvas.
    addGrips: function(win) {
      win.grips = [['pelorin-grip-right', 1, 0], ['pelorin-grip-bottom', 0, 1], ['pelorin-grip', 1, 1]].map(
        function(side) {
          var grip = document.createElement('div');
          grip.className = 'pelorin-resize ' + side[0];
          grip.style.display = 'none';
          var drag = null;
          var send = function() {
            drag.frame = 0;
            if (drag.want[0] === drag.sent[0] && drag.want[1] === drag.sent[1]) return;
            drag.sent = drag.want;
            PelorinPage.tell(win.id, 3, drag.want[0], drag.want[1]);
          };
          grip.addEventListener('pointerdown', function(e) {
            if (e.button !== 0 || !win.resizable) return;
            drag = {pointer: e.pointerId, x: e.clientX, y: e.clientY, w: win.w, h: win.h,
                    want: [win.w, win.h], sent: [win.w, win.h], frame: 0};
            grip.setPointerCapture(e.pointerId);
            e.preventDefault();
          });
          grip.addEventListener('pointermove', function(e) {
            if (!drag || e.pointerId !== drag.pointer) return;
            var w = drag.w + side[1] * Math.round((e.clientX - drag.x) / win.fit);
            var h = drag.h + side[2] * Math.round((e.clientY - drag.y) / win.fit);
            var most = PelorinPage.maxSize();
            drag.want = [Math.min(Math.max(w, Math.min(PelorinPage.minWidth, drag.w)), Math.max(most[0], drag.w)),
                         Math.min(Math.max(h, Math.min(PelorinPage.minHeight, drag.h)), Math.max(most[1], drag.h))];
            if (!drag.frame) drag.frame = requestAnimationFrame(send);
          });
          var end = function(e) {
            if (!drag || e.pointerId !== drag.pointer) return;
            if (drag.frame) cancelAnimationFrame(drag.frame);
            send();
            drag = null;
          };
          grip.addEventListener('pointerup', end);
          grip.addEventListener('pointercancel', end);
          win.frame.appendChild(grip);
          return grip;
        });
    },

    // The icon's 0xAARRGGBB words, fitted into the title bar's square with
    // smooth scaling; a large icon is halved step by step first, since one
    // big step down skips most of its pixels.
    drawIcon: function(win, width, height, ptr) {
      var source = document.createElement('canvas');
      source.width = width;
      source.height = height;
      var ctx = source.getContext('2d');
      var image = ctx.createImageData(width, height);
      var out = new Uint32Array(image.data.buffer);
      var src = HEAPU32.subarray(ptr >> 2, (ptr >> 2) + width * height);
      for (var i = 0; i < out.length; ++i) {
        var p = src[i];
        out[i] = (p & 0xff000000) | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
      }
      ctx.putImageData(image, 0, 0);
      var size = Math.max(1, Math.round(PelorinPage.iconSize * (window.devicePixelRatio || 1)));
      var scale = Math.min(size / width, size / height);
      var w = Math.max(1, Math.round(width * scale)), h = Math.max(1, Math.round(height * scale));
      while (source.width >= 2 * w && source.height >= 2 * h) {
        var half = document.createElement('canvas');
        half.width = Math.ceil(source.width / 2);
        half.height = Math.ceil(source.height / 2);
        var hctx = half.getContext('2d');
        hctx.imageSmoothingEnabled = true;
        hctx.imageSmoothingQuality = 'high';
        hctx.drawImage(source, 0, 0, half.width, half.height);
        source = half;
      }
      var icon = win.icon;
      icon.width = icon.height = size;  // also clears it
      var ictx = icon.getContext('2d');
      ictx.imageSmoothingEnabled = true;
      ictx.imageSmoothingQuality = 'high';
      ictx.drawImage(source, Math.floor((size - w) / 2), Math.floor((size - h) / 2), w, h);
      icon.style.display = '';
    },

    start: function() {
      // Fingers need larger targets than a mouse: a taller title bar, a larger
      // close box and wider grips.
      if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
        PelorinPage.barHeight = 32;
        PelorinPage.edge = 14;
        PelorinPage.corner = 24;
      }
      PelorinPage.embed = document.getElementById('pelorin');
      if (!PelorinPage.embed) {
        PelorinPage.embed = document.createElement('div');
        PelorinPage.embed.id = 'pelorin';
        document.body.appendChild(PelorinPage.embed);
      }
      // The windows' own look; a page may override it with its own rules.
      var style = document.createElement('style');
      style.textContent =
        '.pelorin-window{box-shadow:0 0 0 1px #4a3a2a,0 4px 14px rgba(0,0,0,.35);background:#4a3a2a}' +
        '.pelorin-titlebar{box-sizing:border-box;height:' + PelorinPage.barHeight + 'px;display:flex;' +
        'align-items:center;padding:0 2px 0 8px;background:#8a725a;color:#f4eadc;cursor:move;' +
        'font:13px/1 sans-serif;user-select:none;-webkit-user-select:none;touch-action:none}' +
        '.pelorin-active>.pelorin-titlebar{background:#442c14;color:#fff}' +
        '.pelorin-icon{display:block;flex:none;width:' + PelorinPage.iconSize + 'px;height:' +
        PelorinPage.iconSize + 'px;margin:0 6px 0 -4px}' +
        '.pelorin-title{flex:1;overflow:hidden;white-space:nowrap;text-overflow:ellipsis}' +
        '.pelorin-close{width:' + (PelorinPage.barHeight - 4) + 'px;height:' + (PelorinPage.barHeight - 4) +
        'px;padding:0;border:0;border-radius:3px;background:transparent;color:inherit;font:16px/' +
        (PelorinPage.barHeight - 4) + 'px sans-serif;cursor:pointer;touch-action:manipulation}' +
        // Only a real pointer hovers; on a touch screen the look would stay after a tap.
        '@media (hover:hover){.pelorin-close:hover{background:#c0392b;color:#fff}}' +
        // The edges reach out of the frame, where they cover nothing of the
        // window; the corner also covers a little of it, to be seen.
        '.pelorin-resize{position:absolute;z-index:1;touch-action:none}' +
        '.pelorin-grip-right{top:' + PelorinPage.barHeight + 'px;bottom:0;right:-' + PelorinPage.edge + 'px;width:' +
        PelorinPage.edge + 'px;cursor:ew-resize}' +
        '.pelorin-grip-bottom{left:0;right:0;bottom:-' + PelorinPage.edge + 'px;height:' + PelorinPage.edge +
        'px;cursor:ns-resize}' +
        '.pelorin-grip{right:-' + PelorinPage.edge + 'px;bottom:-' + PelorinPage.edge + 'px;width:' +
        (PelorinPage.corner + PelorinPage.edge) + 'px;height:' + (PelorinPage.corner + PelorinPage.edge) +
        'px;cursor:nwse-resize;background:no-repeat 0 0/' + PelorinPage.corner + 'px ' + PelorinPage.corner +
        'px linear-gradient(135deg,transparent 45%,#f4eadc 45% 52%,#4a3a2a 52% 60%,transparent 60% 66%,' +
        '#f4eadc 66% 73%,#4a3a2a 73% 81%,transparent 81% 87%,#f4eadc 87% 94%,#4a3a2a 94%)}';
      document.head.appendChild(style);
      // Floating windows are placed relative to the embed area.
      if (getComputedStyle(PelorinPage.embed).position === 'static') PelorinPage.embed.style.position = 'relative';
      document.addEventListener('keydown', function(e) { PelorinPage.key(1, e); });
      document.addEventListener('keyup', function(e) { PelorinPage.key(0, e); });
      // A press outside our windows takes the focus from them.
      document.addEventListener('pointerdown', function(e) {
        for (var key in PelorinPage.windows) {
          if (PelorinPage.windows[key].frame.contains(e.target)) return;
        }
        PelorinPage.focusTo(0);
      });
      window.addEventListener('blur', function() {
        var last = PelorinPage.activeId;
        PelorinPage.focusTo(0);
        PelorinPage.lastActiveId = last;
      });
      var refitting = 0;
      window.addEventListener('resize', function() {
        if (!refitting) refitting = requestAnimationFrame(function() {
          refitting = 0;
          PelorinPage.refit();
        });
      });
      PelorinPage.watchPixelRatio();
      window.addEventListener('focus', function() {
        var last = PelorinPage.lastActiveId;
        if (last && PelorinPage.windows[last] && PelorinPage.windows[last].visible) PelorinPage.focusTo(last);
      });
    },

    key: function(down, e) {
      if (!PelorinPage.activeId || e.isComposing) return;
      PelorinPage.post('key', [down, e.key || '', e.code || '', PelorinPage.domModifiers(e)]);
      // The page itself must not scroll or move its focus; the browser's
      // own shortcuts keep working.
      if (!e.ctrlKey && !e.metaKey) e.preventDefault();
    },
  },

  pelorin_page_start__proxy: 'async',
  pelorin_page_start__deps: ['$PelorinPage'],
  pelorin_page_start: function() {
    PelorinPage.start();
  },

  pelorin_page_create__proxy: 'async',
  pelorin_page_create__deps: ['$PelorinPage'],
  pelorin_page_create: function(id, embedded) {
    var canvas = document.createElement('canvas');
    canvas.className = 'pelorin-canvas';
    canvas.width = 1;
    canvas.height = 1;
    canvas.style.display = 'block';
    canvas.style.touchAction = 'none';
    var win = {id: id, embedded: !!embedded, canvas: canvas, frame: canvas, x: 0, y: 0, w: 1, h: 1, fit: 1,
               visible: false, shown: false, titleText: null, icon: null, grips: [], resizable: false};
    win.ctx = canvas.getContext('2d', {alpha: false});
    if (win.embedded) {
      PelorinPage.embed.appendChild(canvas);
    } else {
      var frame = document.createElement('div');
      frame.className = 'pelorin-window';
      frame.style.position = 'absolute';
      frame.appendChild(PelorinPage.addTitleBar(win));
      frame.appendChild(canvas);
      win.frame = frame;
      PelorinPage.addGrips(win);
      PelorinPage.embed.appendChild(frame);
    }
    win.frame.style.display = 'none';
    PelorinPage.windows[id] = win;
    PelorinPage.addInput(win);
  },

  pelorin_page_destroy__proxy: 'async',
  pelorin_page_destroy__deps: ['$PelorinPage'],
  pelorin_page_destroy: function(id) {
    var win = PelorinPage.windows[id];
    if (!win) return;
    win.frame.remove();
    delete PelorinPage.windows[id];
    if (PelorinPage.activeId === id) PelorinPage.setActive(0);
  },

  pelorin_page_show__proxy: 'async',
  pelorin_page_show__deps: ['$PelorinPage'],
  pelorin_page_show: function(id, visible) {
    var win = PelorinPage.windows[id];
    if (!win) return;
    win.visible = !!visible;
    win.frame.style.display = visible ? '' : 'none';
    if (visible) {
      PelorinPage.raise(win);
      // Shown again, a window stays where the user left it.
      var first = !win.shown;
      win.shown = true;
      if (PelorinPage.placeFrame(win, first)) PelorinPage.tell(win.id, 2, win.x, win.y);
    } else if (PelorinPage.activeId === id) {
      PelorinPage.setActive(0);
    }
  },

  pelorin_page_raise__proxy: 'async',
  pelorin_page_raise__deps: ['$PelorinPage'],
  pelorin_page_raise: function(id, takeFocus) {
    var win = PelorinPage.windows[id];
    if (!win) return;
    PelorinPage.raise(win);
    // The program hears of the focus from its own side (web_backend.cpp).
    if (takeFocus) PelorinPage.setActive(id);
  },

  pelorin_page_title__proxy: 'async',
  pelorin_page_title__deps: ['$PelorinPage'],
  pelorin_page_title: function(id, ptr, length) {
    var title = PelorinPage.latin1(ptr, length);
    _free(ptr);
    var win = PelorinPage.windows[id];
    if (!win) return;
    win.canvas.setAttribute('data-title', title);
    if (win.titleText) win.titleText.textContent = title;
  },

  pelorin_page_resizable__proxy: 'async',
  pelorin_page_resizable__deps: ['$PelorinPage'],
  pelorin_page_resizable: function(id, resizable) {
    var win = PelorinPage.windows[id];
    if (!win) return;
    win.resizable = !!resizable;
    win.grips.forEach(function(grip) { grip.style.display = resizable ? '' : 'none'; });
  },

  // No pixels (width 0): the window has no icon, and the title takes its place.
  pelorin_page_icon__proxy: 'async',
  pelorin_page_icon__deps: ['$PelorinPage'],
  pelorin_page_icon: function(id, width, height, ptr) {
    var win = PelorinPage.windows[id];
    if (win && win.icon) {
      if (ptr && width > 0 && height > 0) {
        PelorinPage.drawIcon(win, width, height, ptr);
      } else {
        win.icon.style.display = 'none';
      }
    }
    if (ptr) _free(ptr);
  },

  pelorin_page_place__proxy: 'async',
  pelorin_page_place__deps: ['$PelorinPage'],
  // x, y, width and height in logical pixels; the canvas holds deviceWidth x
  // deviceHeight pixels.
  pelorin_page_place: function(id, x, y, width, height, deviceWidth, deviceHeight) {
    var win = PelorinPage.windows[id];
    if (!win) return;
    width = Math.max(width, 1);
    height = Math.max(height, 1);
    deviceWidth = Math.max(deviceWidth, 1);
    deviceHeight = Math.max(deviceHeight, 1);
    // Setting a canvas's size clears it, so only a real change does, and
    // what the window showed stays until the program paints the new size
    // (a window being resized by its grip would flicker otherwise).
    var c = win.canvas;
    if (c.width !== deviceWidth || c.height !== deviceHeight) {
      var keep = c.width > 1 && c.height > 1 && deviceWidth / width === c.width / win.w ?
          win.ctx.getImageData(0, 0, Math.min(c.width, deviceWidth), Math.min(c.height, deviceHeight)) : null;
      c.width = deviceWidth;
      c.height = deviceHeight;
      if (keep) {
        if (!win.embedded) {
          win.ctx.fillStyle = getComputedStyle(win.frame).backgroundColor;
          win.ctx.fillRect(0, 0, deviceWidth, deviceHeight);
        }
        win.ctx.putImageData(keep, 0, 0);
      }
    }
    // A place of the program's own choosing is shown whole.
    var chosen = x !== win.x || y !== win.y;
    win.x = x;
    win.y = y;
    win.w = width;
    win.h = height;
    // A place outside the page is taken back, and the program hears where
    // the window went, as from a window manager.
    if (PelorinPage.placeFrame(win, chosen && win.shown)) PelorinPage.tell(win.id, 2, win.x, win.y);
  },

  pelorin_page_present__proxy: 'async',
  pelorin_page_present__deps: ['$PelorinPage'],
  pelorin_page_present: function(id, x, y, width, height, ptr) {
    var win = PelorinPage.windows[id];
    if (win) {
      // ImageData will not take a view of the shared heap: the pixels are
      // copied out, 0xAARRGGBB words becoming R, G, B, A bytes.
      var image = win.ctx.createImageData(width, height);
      var out = new Uint32Array(image.data.buffer);
      var src = HEAPU32.subarray(ptr >> 2, (ptr >> 2) + width * height);
      for (var i = 0; i < out.length; ++i) {
        var p = src[i];
        out[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
      }
      win.ctx.putImageData(image, x, y);
    }
    _free(ptr);
    // The program sends the next pixels of this window only now.
    PelorinPage.tell(id, 4, 0, 0);
  },
});
