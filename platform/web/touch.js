// Touch on the frame, as the pointer and the wheel the program knows.
// A finger is not a mouse: until it lifts, moves or rests, it is not yet known
// whether it taps (a press), swipes (a scroll) or holds (a held press, for the
// arrows and the thumbs). So the program sees the finger's place at once (the
// lit state follows it) and the rest once the gesture is known:
// - lifted within a short time and a few pixels: a press and a release there;
// - moved vertically first: a swipe. Over the file list it holds the list's own
//   arrow for as many lines as the finger travelled (the list has no wheel);
//   elsewhere it turns the wheel, one notch per 60 frame pixels, so a page
//   follows the finger as the wheel moves it;
// - resting: a held press, then moves with the button down, released on lift.
// After a lift the pointer leaves for the frame's corner: hover cannot exist.
// SDL never sees the touches themselves, and the browser neither scrolls nor
// zooms.
(function () {
  'use strict';
  var W = 1024, H = 768;
  var SLOP = 12;          // frame pixels a finger may wander and still tap
  var HOLD_MS = 450;      // resting this long makes a held press
  var NOTCH = 60;         // frame pixels a page moves per wheel notch
  var LINE = 13;          // frame pixels per file-list line
  var LINE_MS = 100;      // the list's arrows step once per 100 ms while held
  var LIST = { left: 884, top: 148, right: 1024, bottom: 290 };
  var LIST_UP = [1009, 156], LIST_DOWN = [1008, 281];
  var REST = [0, 0];

  var canvas = document.getElementById('canvas');
  var gesture = null;     // the finger now down, or null
  var list = { wanted: 0, done: 0, held: 0, since: 0, timer: 0 };

  function toFrame(touch) {
    var r = canvas.getBoundingClientRect();
    return [(touch.clientX - r.left) * W / r.width, (touch.clientY - r.top) * H / r.height];
  }

  function toClient(p) {
    var r = canvas.getBoundingClientRect();
    return [r.left + p[0] * r.width / W, r.top + p[1] * r.height / H];
  }

  function mouse(type, p, buttons) {
    var c = toClient(p);
    canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window, clientX: c[0], clientY: c[1],
      button: 0, buttons: buttons, detail: 1,
    }));
  }

  function wheel(p, notches) {
    var c = toClient(p);
    canvas.dispatchEvent(new WheelEvent('wheel', {
      bubbles: true, cancelable: true, view: window, clientX: c[0], clientY: c[1],
      deltaMode: 0, deltaY: 100 * notches,  // SDL: 100 pixels make one step
    }));
  }

  function inList(p) {
    return p[0] >= LIST.left && p[0] < LIST.right && p[1] >= LIST.top && p[1] < LIST.bottom;
  }

  // The list's arrow held for the lines still wanted; re-run until they are done.
  function stepList() {
    clearTimeout(list.timer);
    var now = performance.now();
    if (list.held) {
      var steps = Math.floor((now - list.since) / LINE_MS);
      var left = Math.abs(list.wanted - list.done);
      var sameWay = (list.wanted - list.done) * list.held > 0;
      if (!sameWay || steps >= left) {
        mouse('mouseup', list.held > 0 ? LIST_DOWN : LIST_UP, 0);
        list.done += list.held * Math.min(steps, sameWay ? left : steps);
        list.held = 0;
      } else {
        list.timer = setTimeout(stepList, (left - steps) * LINE_MS - (now - list.since) % LINE_MS + LINE_MS / 2);
        return;
      }
    }
    if (list.wanted !== list.done) {
      list.held = list.wanted > list.done ? 1 : -1;
      list.since = performance.now();
      var arrow = list.held > 0 ? LIST_DOWN : LIST_UP;
      mouse('mousemove', arrow, 0);
      mouse('mousedown', arrow, 1);
      // The first step comes one period after the press: release half a period
      // after the last one wanted.
      list.timer = setTimeout(stepList, Math.abs(list.wanted - list.done) * LINE_MS + LINE_MS / 2);
    } else if (!gesture) {
      mouse('mousemove', REST, 0);
    }
  }

  function begin(e) {
    var t = e.changedTouches[0];
    var p = toFrame(t);
    gesture = { id: t.identifier, start: p, last: p, at: performance.now(), kind: 'unknown',
                sent: 0, timer: 0, trail: [[p[1], performance.now()]] };
    mouse('mousemove', p, 0);
    gesture.timer = setTimeout(function () {
      if (gesture && gesture.kind === 'unknown') {
        gesture.kind = 'hold';
        mouse('mousedown', gesture.last, 1);
      }
    }, HOLD_MS);
  }

  function move(p) {
    var g = gesture;
    g.last = p;
    var dx = p[0] - g.start[0], dy = p[1] - g.start[1];
    var now = performance.now();
    g.trail.push([p[1], now]);
    while (g.trail.length > 2 && now - g.trail[0][1] > 100) g.trail.shift();
    if (g.kind === 'unknown' && Math.abs(dy) > SLOP && Math.abs(dy) >= Math.abs(dx)) {
      clearTimeout(g.timer);
      g.kind = inList(g.start) ? 'list' : 'page';
      g.listBase = list.wanted;  // a swipe before may still be stepping
    } else if (g.kind === 'unknown' && Math.abs(dx) > SLOP) {
      clearTimeout(g.timer);
      g.kind = 'none';  // sideways: nothing scrolls that way
    }
    if (g.kind === 'page') {
      // Finger up, page up: the wheel turned down.
      var notches = Math.round(-dy / NOTCH);
      if (notches !== g.sent) wheel(g.start, notches - g.sent);
      g.sent = notches;
    } else if (g.kind === 'list') {
      list.wanted = g.listBase + Math.round(-dy / LINE);
      stepList();
    } else if (g.kind === 'hold') {
      mouse('mousemove', p, 1);
    } else if (g.kind === 'unknown') {
      mouse('mousemove', p, 0);
    }
  }

  function end(cancelled) {
    var g = gesture;
    gesture = null;
    clearTimeout(g.timer);
    if (g.kind === 'unknown' && !cancelled) {
      mouse('mousedown', g.last, 1);
      mouse('mouseup', g.last, 0);
    } else if (g.kind === 'hold') {
      mouse('mouseup', g.last, 0);
    } else if (g.kind === 'page' && !cancelled) {
      // A flick goes on as far as its speed would carry it in a fifth of a second.
      var first = g.trail[0], last = g.trail[g.trail.length - 1];
      var ms = last[1] - first[1];
      if (ms > 0 && performance.now() - last[1] < 80) {
        var extra = Math.round(-(last[0] - first[0]) / ms * 200 / NOTCH);
        if (extra) wheel(g.start, extra);
      }
    }
    if (g.kind !== 'list' || !list.held) mouse('mousemove', REST, 0);
  }

  function own(e) {
    for (var i = 0; i < e.changedTouches.length; ++i)
      if (gesture && e.changedTouches[i].identifier === gesture.id) return e.changedTouches[i];
    return null;
  }

  // Registered before SDL's own listeners on the canvas, so they can stop them.
  canvas.addEventListener('touchstart', function (e) {
    e.preventDefault();
    e.stopImmediatePropagation();
    if (!gesture && e.touches.length === 1) begin(e);
  }, { passive: false });
  canvas.addEventListener('touchmove', function (e) {
    e.preventDefault();
    e.stopImmediatePropagation();
    var t = own(e);
    if (t) move(toFrame(t));
  }, { passive: false });
  ['touchend', 'touchcancel'].forEach(function (type) {
    canvas.addEventListener(type, function (e) {
      e.preventDefault();
      e.stopImmediatePropagation();
      var t = own(e);
      if (!t) return;
      move(toFrame(t));
      end(type === 'touchcancel');
    }, { passive: false });
  });
})();
