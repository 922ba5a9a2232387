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

  function lazyFile(path, size, url) {
    var slash = path.lastIndexOf('/');
    FS.mkdirTree(path.substring(0, slash) || '/');
    var node = FS.create(path, 0x1A4 /* 0644 */);
    node.usedBytes = size;
    var file = { bytes: null, pending: null, failed: false };
    file.fetch = function () {
      if (file.bytes) return Promise.resolve();
      if (file.pending) return file.pending;
      if (Module['onFetch']) Module['onFetch'](url);
      file.pending = get(url)
        .then(function (r) {
          if (!r.ok) throw new Error(url + ': ' + r.status);
          return r.arrayBuffer();
        })
        .then(function (buffer) {
          file.bytes = new Uint8Array(buffer);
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

  // Called by the open call: a promise for the bytes of a file not here yet,
  // or null when the open can go ahead at once.
  Module['fernwickFileReady'] = function (path) {
    var file = lazyOf(path);
    if (!file || file.bytes) return null;
    busy(+1);
    return file.fetch().then(function () { busy(-1); });
  };
});
