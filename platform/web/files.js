// The program's files in the browser. The pack step (scripts/web.sh) writes
// issue.json beside the page: every folder and file of the issue and the fonts,
// with sizes. Before main runs, the tree is laid out in the in-memory file
// system from that list alone, so the program lists folders and reads sizes as
// usual; a file's bytes are fetched from the server when it is first opened.
// Opening waits for them without holding the page (library_files.js): the page
// keeps drawing, the music keeps playing and the pointer shows busy meanwhile.
// A fetch that fails is a file that cannot be opened, reported as on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var base = Module['siteBase'] || '';
  var waiting = 0;  // fetches an open is waiting for

  function busy(change) {
    waiting += change;
    if (Module['onFilesBusy']) Module['onFilesBusy'](waiting > 0);
  }

  // A request the page began early for this URL, or a new one.
  function get(url, init) {
    var early = Module['earlyFetches'] && Module['earlyFetches'][url];
    if (early) {
      delete Module['earlyFetches'][url];
      return early;
    }
    return fetch(url, init);
  }

  addRunDependency('fernwick-manifest');
  get(base + 'issue.json', { cache: 'no-cache' })
    .then(function (r) {
      if (!r.ok) throw new Error('issue.json: the server answered ' + r.status);
      return r.json();
    })
    .then(function (manifest) {
      manifest.entries.forEach(function (entry) {
        // The issue is the file system's root, so a name the program shows (in an
        // error box) is the file's path inside the issue; the fonts stand beside it.
        var path = entry[0] === 'issue' ? '/' : '/' + entry[0].replace(/^issue\//, ''), size = entry[1];
        if (size < 0) {
          if (path !== '/') FS.mkdirTree(path);
        } else {
          // A third field is the file's address when it is not beside the page
          // (a shelf's issues share the fonts).
          lazyFile(path, size, base + (entry[2] || entry[0].split('/').map(encodeURIComponent).join('/')));
        }
      });
      removeRunDependency('fernwick-manifest');
    })
    .catch(function (e) {
      if (Module['onManifestError']) Module['onManifestError'](e);
    });

  // The file behind a path, or null when it is no fetched file (a folder, a file
  // the program wrote, a name that does not exist).
  function lazyOf(path) {
    try {
      var node = FS.lookupPath(path, { follow: true }).node;
      return node && node.fernwickFile ? node.fernwickFile : null;
    } catch (e) {
      return null;
    }
  }

  // A response's bytes, read as they come into one array of the size the list
  // gives. (Chromium's arrayBuffer() held the page for some 50 ms at the end of a
  // 5 MB picture, with the music playing; chunk by chunk it is never held.)
  function bodyOf(response, size) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (b) { return new Uint8Array(b); });
    }
    var reader = response.body.getReader(), bytes = new Uint8Array(size), at = 0;
    // Each chunk's read starts the next: no chain of promises that all settle at the end.
    return new Promise(function (resolve, reject) {
      function more() {
        reader.read().then(function (chunk) {
          if (chunk.done) {
            resolve(at === bytes.length ? bytes : bytes.slice(0, at));
            return;
          }
          if (at + chunk.value.length > bytes.length) {  // longer than listed: a new pack
            var grown = new Uint8Array(Math.max(bytes.length * 2, at + chunk.value.length));
            grown.set(bytes.subarray(0, at));
            bytes = grown;
          }
          bytes.set(chunk.value, at);
          at += chunk.value.length;
          more();
        }, reject);
      }
      more();
    });
  }

  function lazyFile(path, size, url) {
    var slash = path.lastIndexOf('/');
    FS.mkdirTree(path.substring(0, slash) || '/');
    var node = FS.create(path, 0x1A4 /* 0644 */);
    node.usedBytes = size;
    var file = { bytes: null, pending: null, failed: false, size: size };
    file.fetch = function (early) {
      if (file.bytes) return Promise.resolve();
      if (file.pending) return file.pending;
      if (Module['onFetch']) Module['onFetch'](url, !!early);
      file.pending = get(url, early ? { priority: 'low' } : undefined)
        .then(function (r) {
          if (!r.ok) throw new Error(url + ': ' + r.status);
          return bodyOf(r, size);
        })
        .then(function (bytes) {
          file.bytes = bytes;
          Object.defineProperty(node, 'contents', { value: file.bytes, writable: true, configurable: true });
          node.usedBytes = file.bytes.length;
        }, function () {
          file.failed = true;
        })
        .then(function () { file.pending = null; });
      return file.pending;
    };
    node.fernwickFile = file;
    Object.defineProperty(node, 'contents', {
      configurable: true,
      get: function () {
        if (!file.bytes) throw new FS.ErrnoError(29 /* EIO */);
        return file.bytes;
      },
      set: function (value) {
        Object.defineProperty(node, 'contents', { value: value, writable: true, configurable: true });
      },
    });
    // Opening is what fetches, so a file the server will not give cannot be
    // opened, as a file gone from a folder cannot; a later open asks again.
    var ops = Object.assign({}, node.stream_ops);
    ops.open = function () {
      if (!file.bytes) {
        file.failed = false;
        throw new FS.ErrnoError(29 /* EIO */);
      }
    };
    node.stream_ops = ops;
    return file;
  }

  // Once a file of the issue is opened, the files beside it in its folder come too,
  // nearest to it in the list first, so the one the reader opens next is usually here
  // already. One at a time, at low priority, and only while the program waits for
  // nothing; a few small ones only, so a phone's data is not spent on a whole category,
  // and none when the reader asked the browser to save data.
  var PREFETCH_FILES = 4, PREFETCH_MAX_BYTES = 2 * 1024 * 1024;
  var prefetchQueue = [], prefetching = false;

  function prefetchBeside(path) {
    var c = navigator.connection;
    if (c && (c.saveData || /2g/.test(c.effectiveType || ''))) return;
    if (path.indexOf('/MAG/') !== 0) return;
    var slash = path.lastIndexOf('/'), dir = path.substring(0, slash);
    var names;
    try {
      names = FS.readdir(dir).filter(function (n) { return n !== '.' && n !== '..'; });
    } catch (e) {
      return;
    }
    // The list's order: names compared without regard to case.
    names.sort(function (a, b) {
      var x = a.toLowerCase(), y = b.toLowerCase();
      return x < y ? -1 : x > y ? 1 : 0;
    });
    var here = names.indexOf(path.substring(slash + 1));
    var wanted = [];
    for (var d = 1; d < names.length && wanted.length < PREFETCH_FILES; ++d) {
      [here + d, here - d].forEach(function (i) {
        if (i < 0 || i >= names.length || wanted.length >= PREFETCH_FILES) return;
        var file = lazyOf(dir + '/' + names[i]);
        if (file && !file.bytes && !file.failed && file.size <= PREFETCH_MAX_BYTES) wanted.push(file);
      });
    }
    prefetchQueue = wanted;
    prefetchNext();
  }

  function prefetchNext() {
    if (prefetching || waiting > 0) return;
    var file = prefetchQueue.shift();
    while (file && (file.bytes || file.pending || file.failed)) file = prefetchQueue.shift();
    if (!file) return;
    prefetching = true;
    file.fetch(true).then(function () {
      prefetching = false;
      prefetchNext();
    });
  }

  // Called by the open call: a promise for the bytes of a file not here yet,
  // or null when the open can go ahead at once.
  Module['fernwickFileReady'] = function (path) {
    var file = lazyOf(path);
    if (!file) return null;
    if (file.bytes) {
      prefetchBeside(path);
      return null;
    }
    busy(+1);
    file.failed = false;  // asked for again: a prefetch that failed is no answer
    return file.fetch().then(function () {
      busy(-1);
      prefetchBeside(path);
      prefetchNext();
    });
  };
});
