// Sound in the browser starts at the first press or key, and until then the
// music's time stands still. Browsers differ in whether a page may start audio
// unasked (headless and allow-listed pages may), so the context SDL makes is held
// suspended until that first gesture; SDL resumes it then.
(function () {
  if (typeof window === 'undefined' || !window.AudioContext) return;
  var gestured = false;
  ['keydown', 'mousedown', 'touchstart'].forEach(function (type) {
    document.addEventListener(type, function () { gestured = true; }, { capture: true, once: true });
  });
  var Real = window.AudioContext;
  var contexts = [];
  var Held = function (options) {
    var context = new Real(options);
    if (!gestured) context.suspend();
    contexts.push(context);
    return context;
  };
  // The page turns touches into presses of its own, which a browser does not
  // count as gestures; the lift of the finger itself does.
  document.addEventListener('touchend', function () {
    contexts.forEach(function (c) { if (c.state === 'suspended') c.resume(); });
  }, { capture: true });
  Held.prototype = Real.prototype;
  window.AudioContext = Held;
})();
