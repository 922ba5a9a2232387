// Long work on the one thread the browser gives the program (decoding a large
// picture, loading a module) lets the page draw and play between its steps: the
// work calls LetPageBreathe() between rows, and the browser's back end pauses it
// briefly when it has run long enough. Input stays queued until the work is done,
// so nothing happens out of order. On the desktop both calls do nothing.
#pragma once

namespace fw::breath {

// A step of long work is done: in the browser, after about 25 ms of work the
// page gets to paint a frame and run the audio before the work goes on.
void LetPageBreathe();

// The host's turn begins: the page has just had its say.
void TurnBegun();

}  // namespace fw::breath
