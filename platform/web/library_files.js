// Opening a file whose bytes are still on the server waits for them without
// holding the page: the program's stack is set aside (Asyncify) while the fetch
// runs, and the open goes on where it stood when the bytes are in. Everything
// else about opening is the file system's own. Both open calls of the C library
// come here (open and fopen use the first, openat the second).
mergeInto(LibraryManager.library, {
  $fernwickOpen__deps: ['$SYSCALLS', '$FS'],
  $fernwickOpen: function (resolveName, flags, varargs) {
    return Asyncify.handleSleep(function (wakeUp) {
      var name, mode;
      function fail(e) {
        if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
        return -e.errno;
      }
      function open() {
        try {
          return FS.open(name, flags, mode).fd;
        } catch (e) {
          return fail(e);
        }
      }
      try {
        name = resolveName();
        SYSCALLS.varargs = varargs;
        mode = varargs ? SYSCALLS.get() : 0;
      } catch (e) {
        wakeUp(fail(e));
        return;
      }
      var ready = Module['fernwickFileReady'] ? Module['fernwickFileReady'](name) : null;
      if (!ready) {
        wakeUp(open());
        return;
      }
      // The open goes on in a task of its own: the one that ended the fetch may have
      // been long already.
      ready.then(function () {
        setTimeout(function () {
          try {
            wakeUp(open());
          } catch (e) {
            // Start-up that waited goes on into the browser's loop, which leaves main
            // by throwing 'unwind': that is no error.
            if (e !== 'unwind') throw e;
          }
        }, 0);
      });
    });
  },
  __syscall_open__deps: ['$fernwickOpen'],
  __syscall_open: function (path, flags, varargs) {
    return fernwickOpen(function () { return SYSCALLS.getStr(path); }, flags, varargs);
  },
  __syscall_openat__deps: ['$fernwickOpen'],
  __syscall_openat: function (dirfd, path, flags, varargs) {
    return fernwickOpen(function () {
      return SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path));
    }, flags, varargs);
  },
});
