// The program's files in the browser. The pack step (scripts/web.sh) writes
// issue.json beside the page: every folder and file of the issue and the fonts,
// with sizes. Before main runs, the tree is laid out in the in-memory file
// system from that list alone, so the program lists folders and reads sizes as
// usual; a file's bytes are fetched from the server when it is first opened. A
// fetch that fails is a file that cannot be opened, reported as on the desktop.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var base = Module['siteBase'] || '';
  addRunDependency('fernwick-manifest');
  fetch(base + 'issue.json', { cache: 'no-cache' })
    .then(function (r) {
      if (!r.ok) throw new Error('issue.json: ' + r.status);
      return r.json();
    })
    .then(function (manifest) {
      manifest.entries.forEach(function (entry) {
        var path = '/' + entry[0], size = entry[1];
        if (size < 0) {
          FS.mkdirTree(path);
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
      throw e;
    });

  // Bytes over a synchronous request: the program reads files from inside its
  // handlers, which cannot wait for a promise. Only text responses are allowed
  // there, so each byte comes as one character of a user-defined charset.
  function fetchNow(url) {
    var xhr = new XMLHttpRequest();
    xhr.open('GET', url, false);
    xhr.overrideMimeType('text/plain; charset=x-user-defined');
    try {
      xhr.send(null);
    } catch (e) {
      return null;
    }
    if (xhr.status < 200 || xhr.status >= 300) return null;
    var text = xhr.responseText, bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
    return bytes;
  }

  function lazyFile(path, size, url) {
    var slash = path.lastIndexOf('/');
    FS.mkdirTree(path.substring(0, slash) || '/');
    var node = FS.create(path, 0x1A4 /* 0644 */);
    node.usedBytes = size;
    Object.defineProperty(node, 'contents', {
      configurable: true,
      get: function () {
        if (Module['onFetch']) Module['onFetch'](url);
        var bytes = fetchNow(url);
        if (bytes === null) throw new FS.ErrnoError(29 /* EIO */);
        Object.defineProperty(node, 'contents', { value: bytes, writable: true, configurable: true });
        node.usedBytes = bytes.length;
        return bytes;
      },
      set: function (value) {
        Object.defineProperty(node, 'contents', { value: value, writable: true, configurable: true });
      },
    });
    // Opening is what fetches, so a file the server will not give cannot be
    // opened, as a file gone from a folder cannot; a later open asks again.
    var ops = Object.assign({}, node.stream_ops);
    ops.open = function () { return node.contents; };
    node.stream_ops = ops;
  }
});
