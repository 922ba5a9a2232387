// The offline worker. The network comes first, so a reader online always gets
// the pack on the server; every answer is kept, and without a connection the
// kept answer is given instead. The browser's own cache is asked to check with
// the server each time (a 304 costs little): a copy it held from before a new
// pack would otherwise be kept as the new pack's. A new pack writes a new worker (its version
// below changes), which keeps the same files anew from the server and drops the
// old pack's cache. A file never fetched cannot be read offline: its fetch
// fails, and the program reports a file that cannot be opened.
'use strict';
var VERSION = 'PACK-VERSION';
var CACHE = 'fernwick-' + VERSION;
var CORE = CORE_FILES;  // the program, the page, the fonts: written by the pack step
var FRESH = { cache: 'no-cache' };

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(CORE.map(function (url) { return new Request(url, FRESH); }));
  }).then(function () { return self.skipWaiting(); }));
});

// The files the old pack's cache held are kept again from the new pack, so what
// a reader saved stays saved.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    var old = names.filter(function (n) { return n.indexOf('fernwick-') === 0 && n !== CACHE; });
    return Promise.all(old.map(function (name) {
      return caches.open(name).then(function (c) { return c.keys(); }).then(function (requests) {
        return keep(requests.map(function (r) { return r.url; }));
      }).then(function () { return caches.delete(name); });
    }));
  }).then(function () { return self.clients.claim(); }));
});

function keep(urls) {
  return caches.open(CACHE).then(function (cache) {
    return Promise.all(urls.map(function (url) {
      if (new URL(url).origin !== self.location.origin) return null;
      return cache.match(url, { ignoreSearch: true }).then(function (had) {
        if (had) return null;
        return fetch(url, FRESH).then(function (r) {
          if (r.ok && r.status === 200) return cache.put(url, r);
        }).catch(function () {});
      });
    }));
  });
}

// The page names what it fetched before this worker ran.
self.addEventListener('message', function (event) {
  if (event.data && event.data.keep) event.waitUntil(keep(event.data.keep));
});

// A link that is up but answers nothing (a phone between cells) must not hold
// a file the reader has kept: after PATIENCE without the server's first word
// the kept copy is given, and for a while after that kept copies come at once.
// The server's answer, when it comes, is still kept for the next time.
var PATIENCE = 4000;
var STALLED_FOR = 30000;
var stalledUntil = 0;

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  var network = fetch(request, FRESH);
  // Registered first, so the copy is taken before the page reads the answer.
  event.waitUntil(network.then(function (response) {
    stalledUntil = 0;
    if (!response.ok || response.status !== 200) return;
    var copy = response.clone();
    return caches.open(CACHE).then(function (c) { return c.put(request, copy); });
  }).catch(function () {}));
  // Looked up only when the network is slow or gone: most answers need no copy.
  function kept() {
    return caches.open(CACHE).then(function (c) {
      return c.match(request, { ignoreSearch: true });
    });
  }
  event.respondWith(new Promise(function (resolve, reject) {
    var wait = stalledUntil > Date.now() ? 0 : PATIENCE;
    var timer = setTimeout(function () {
      kept().then(function (copy) {
        if (!copy) return;
        stalledUntil = Date.now() + STALLED_FOR;
        resolve(copy);
      });
    }, wait);
    network.then(function (response) {
      clearTimeout(timer);
      resolve(response);
    }, function (offline) {
      clearTimeout(timer);
      kept().then(function (copy) {
        if (copy) resolve(copy);
        else reject(offline);
      });
    });
  }));
});
