// The page around the frame: what a reader must know and may do that the
// frame's own pixels cannot say. A note that sound waits for a first touch or
// key, a control for the browser's full screen and one that saves the issue for
// offline reading sit on the black around the frame where there is room, and
// otherwise show for a few seconds and go. Back closes what the page or the
// program opened over the whole screen. The offline worker is registered once
// the program runs, so it never competes with the program's own download.
(function () {
  'use strict';
  if (!window.Module) return;  // the program cannot run here: the page said why
  var canvas = document.getElementById('canvas');
  var base = (window.Module && Module.siteBase) || '';
  // The program's files, and the worker, sit beside this script: on a shelf
  // they serve every issue.
  var shared = document.currentScript.src.replace(/[^/]*$/, '');
  // The page's title is the issue's, as packed; SDL would name it after the
  // program's window.
  var titleElement = document.querySelector('title');
  Object.defineProperty(document, 'title', {
    configurable: true,
    get: function () { return titleElement.textContent; },
    set: function () {},
  });
  var BAR = 46, SIDE = 140;  // CSS pixels the bar needs below or beside the frame

  var style = document.createElement('style');
  style.textContent =
    'html, body { touch-action: none; -webkit-user-select: none; user-select: none;' +
    ' -webkit-tap-highlight-color: transparent; overscroll-behavior: none; }' +
    '#fw-bar { position: fixed; display: flex; flex-wrap: wrap; gap: 6px 14px; align-items: center;' +
    ' justify-content: center; box-sizing: border-box; padding: 6px 10px; color: #c2c2c2;' +
    ' font: 14px/1.3 Tahoma, Verdana, "DejaVu Sans", sans-serif; transition: opacity .6s; z-index: 2; }' +
    '#fw-bar.over { background: rgba(0,0,0,.78); }' +
    '#fw-bar.gone { opacity: 0; pointer-events: none; }' +
    '#fw-bar.side { flex-direction: column; }' +
    '#fw-bar button { font: inherit; color: #e8c060; background: #111; border: 1px solid #6b5524;' +
    ' border-radius: 3px; padding: 6px 10px; min-height: 32px; touch-action: manipulation; }' +
    '#fw-bar button:disabled { color: #8a8a8a; border-color: #333; }' +
    '#fw-bar [hidden] { display: none; }';
  document.head.appendChild(style);

  var bar = document.createElement('div');
  bar.id = 'fw-bar';
  bar.className = 'gone';  // until placed
  bar.innerHTML =
    '<span id="fw-sound">Sound starts with your first touch or key.</span>' +
    '<button id="fw-full" type="button" hidden>Full screen</button>' +
    '<button id="fw-save" type="button" hidden>Save for offline reading</button>';
  document.body.appendChild(bar);
  var sound = document.getElementById('fw-sound');
  var full = document.getElementById('fw-full');
  var save = document.getElementById('fw-save');

  // --- where the bar goes
  var hideTimer = 0, mode = '';
  // again: the viewport changed, so the bar shows again where it covers the frame.
  function place(again) {
    var vv = window.visualViewport;
    var vw = vv ? vv.width : window.innerWidth, vh = vv ? vv.height : window.innerHeight;
    var r = canvas.getBoundingClientRect();
    var s = bar.style;
    s.left = s.right = s.top = s.bottom = s.width = s.height = '';
    var was = mode;
    if (vh - r.bottom >= BAR) {
      mode = 'below';
      s.left = '0px'; s.width = vw + 'px'; s.top = r.bottom + 'px';
    } else if (vw - r.right >= SIDE) {
      mode = 'side';
      s.left = r.right + 'px'; s.width = (vw - r.right) + 'px'; s.top = r.top + 'px';
    } else {
      // No room: over the frame's lower edge for a while.
      mode = 'over';
      s.left = r.left + 'px'; s.width = r.width + 'px'; s.bottom = Math.max(0, vh - r.bottom) + 'px';
    }
    bar.classList.toggle('side', mode === 'side');
    bar.classList.toggle('over', mode === 'over');
    if (mode !== 'over') {
      bar.classList.remove('gone');
    } else if (again || was !== 'over') {
      // On a touch screen for a few seconds; under a mouse the frame stays exact
      // until the pointer asks at the window's lower edge.
      if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showForAWhile();
      else bar.classList.add('gone');
    }
  }
  function showForAWhile() {
    bar.classList.remove('gone');
    clearTimeout(hideTimer);
    hideTimer = setTimeout(function () { bar.classList.add('gone'); }, 5000);
  }
  function placeSoon() { requestAnimationFrame(function () { place(false); }); }
  function placeAgain() { requestAnimationFrame(function () { place(true); }); }
  // Where the bar covers the frame it comes back while the mouse is at the
  // window's lower edge.
  window.addEventListener('mousemove', function (e) {
    if (!e.isTrusted || !bar.classList.contains('over')) return;
    var vv = window.visualViewport, vh = vv ? vv.height : window.innerHeight;
    if (e.clientY >= vh - 24) showForAWhile();
  });
  window.addEventListener('resize', placeAgain);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', placeAgain);
  window.addEventListener('orientationchange', placeAgain);
  placeAgain();

  // The note goes at the first press or key: sound has started then.
  function pressed() {
    // Not at once: the click that follows a touch must find the controls where they were.
    setTimeout(function () { sound.hidden = true; placeSoon(); }, 400);
    ['keydown', 'mousedown', 'touchend'].forEach(function (t) {
      document.removeEventListener(t, pressed, true);
    });
  }
  ['keydown', 'mousedown', 'touchend'].forEach(function (t) {
    document.addEventListener(t, pressed, true);
  });

  // --- Back: each layer over the whole screen is one history entry.
  var layers = [];
  function push(kind) {
    layers.push(kind);
    history.pushState({ fernwickLayer: layers.length }, '');
  }
  function closeLayer(kind) {
    if (kind === 'full' && document.fullscreenElement) document.exitFullscreen().catch(function () {});
    if (kind === 'picture' && pictureShown()) pressFrame(512, 384);
  }
  window.addEventListener('popstate', function (e) {
    var depth = (e.state && e.state.fernwickLayer) || 0;
    while (layers.length > depth) closeLayer(layers.pop());
  });
  // A layer closed some other way takes its entry with it.
  function closedItself(kind) {
    if (layers[layers.length - 1] === kind) history.back();
  }

  if (document.fullscreenEnabled && document.documentElement.requestFullscreen) {
    full.hidden = false;
    full.addEventListener('click', function () {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
        return;
      }
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        push('full');
        if (screen.orientation && screen.orientation.lock)
          screen.orientation.lock('landscape').catch(function () {});
      }).catch(function () {});
    });
    document.addEventListener('fullscreenchange', function () {
      full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
      if (!document.fullscreenElement) closedItself('full');
      placeSoon();
    });
  }

  // The program's full-screen picture: its panel, watched while the program runs.
  function running() {
    return window.fernwickFirstFrame !== undefined && !window.fernwickClosed;
  }
  function pictureShown() {
    return running() && Module.ccall('fernwick_element_shown', 'number', ['string'], ['Panel1']) === 1;
  }
  function pressFrame(x, y) {
    var r = canvas.getBoundingClientRect();
    var o = { bubbles: true, cancelable: true, view: window, button: 0, detail: 1,
              clientX: r.left + (x + 0.5) * r.width / 1024, clientY: r.top + (y + 0.5) * r.height / 768 };
    canvas.dispatchEvent(new MouseEvent('mousemove', Object.assign({ buttons: 0 }, o)));
    canvas.dispatchEvent(new MouseEvent('mousedown', Object.assign({ buttons: 1 }, o)));
    canvas.dispatchEvent(new MouseEvent('mouseup', Object.assign({ buttons: 0 }, o)));
  }
  var pictureWas = false;
  setInterval(function () {
    if (!running()) return;
    var now = pictureShown();
    if (now && !pictureWas) push('picture');
    if (!now && pictureWas) closedItself('picture');
    pictureWas = now;
  }, 150);

  // --- offline
  function megabytes(n) { return (n / 1048576).toFixed(1) + ' MB'; }
  function siteUrl(entry) {
    return base + (entry[2] || entry[0].split('/').map(encodeURIComponent).join('/'));
  }

  function controlled() {
    var workers = navigator.serviceWorker;
    if (workers.controller) return Promise.resolve();
    return new Promise(function (resolve) {
      workers.addEventListener('controllerchange', resolve, { once: true });
    });
  }
  // The worker puts an answer in its cache just after handing it over.
  function kept(url) {
    var tries = 0;
    return (function look() {
      return caches.match(url, { ignoreSearch: true }).then(function (r) {
        if (r) return;
        if (++tries > 100) throw new Error(url + ' was not kept');
        return new Promise(function (later) { setTimeout(later, 50); }).then(look);
      });
    })();
  }

  function saveIssue(manifest) {
    var files = manifest.entries.filter(function (e) { return e[1] >= 0; });
    var total = files.reduce(function (n, e) { return n + e[1]; }, 0), done = 0, next = 0;
    save.disabled = true;
    function show() { save.textContent = 'Saving for offline reading: ' + Math.floor(done * 100 / total) + '%'; }
    show();
    function worker() {
      if (next >= files.length) return Promise.resolve();
      var e = files[next++], url = siteUrl(e);
      return fetch(url).then(function (r) {
        if (!r.ok) throw new Error(e[0]);
        return r.arrayBuffer();
      }).then(function () { return kept(url); })
        .then(function () { done += e[1]; show(); return worker(); });
    }
    // Only the worker keeps what is fetched: a press before it controls the
    // page waits for it, and a file counts as saved once it is in its cache.
    controlled().then(function () {
      return Promise.all([worker(), worker(), worker()]);
    }).then(function () {
      save.textContent = 'Saved for offline reading (' + megabytes(total) + ')';
    }, function () {
      save.disabled = false;
      save.textContent = 'Saving stopped: try again (' + megabytes(total - done) + ' left)';
    });
  }

  function offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    var options = { scope: shared, updateViaCache: 'none' };
    navigator.serviceWorker.register(shared + 'sw.js', options).then(function (reg) {
      // What the page fetched before the worker ran is cached now.
      var fetched = performance.getEntriesByType('resource').map(function (e) { return e.name; })
        .concat([location.href]);
      navigator.serviceWorker.ready.then(function (r) {
        r.active.postMessage({ keep: fetched });
      });
      return reg;
    }).catch(function (e) { console.warn('offline reading is not available: ' + e.message); });

    fetch(base + 'issue.json').then(function (r) { return r.json(); }).then(function (manifest) {
      var total = manifest.entries.reduce(function (n, e) { return n + Math.max(e[1], 0); }, 0);
      save.hidden = false;
      save.textContent = 'Save for offline reading (' + megabytes(total) + ')';
      save.addEventListener('click', function () { saveIssue(manifest); });
      placeSoon();
      if (/[?&]save\b/.test(location.search)) saveIssue(manifest);
    }).catch(function () {});
  }

  var started = false;
  function whenRunning() {
    if (started) return;
    started = true;
    offline();
  }
  var first = Module.onFirstFrame;
  Module.onFirstFrame = function () {
    if (first) first();
    whenRunning();
  };

  // --- the closed page, in the issue's own colours
  Module.onClosed = function () {
    window.fernwickClosed = true;
    var title = document.title;
    titleElement.textContent = title + ' (closed)';
    document.body.innerHTML = '';
    var page = document.createElement('div');
    page.id = 'fw-closed';
    page.style.cssText = 'position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:18px;background:#000;color:#c2c2c2;text-align:center;padding:20px;' +
      'font:16px/1.4 Tahoma,Verdana,"DejaVu Sans",sans-serif;touch-action:manipulation;';
    var name = document.createElement('div');
    name.style.cssText = 'color:#e8c060;font-size:22px;letter-spacing:.04em;';
    name.textContent = title;
    var said = document.createElement('p');
    said.style.margin = '0';
    said.textContent = 'This issue of the magazine was closed.';
    var again = document.createElement('a');
    again.href = '';
    again.textContent = 'Open it again';
    again.style.cssText = 'color:#e8c060;border:1px solid #6b5524;border-radius:3px;padding:10px 18px;' +
      'text-decoration:none;background:#111;';
    page.append(name, said, again);
    document.body.appendChild(page);
  };
})();
