// The browser's host runs this once, early and while nothing plays.
#pragma once

namespace fw::ui {

// Runs the module readers and the BMP reader once on small inputs, so the browser
// has compiled them before a file of the issue needs them.
void WarmUpDecoders();

}  // namespace fw::ui
