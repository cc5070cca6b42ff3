#pragma once

// Whether a compositing manager runs on the X display, so that translucent windows really
// show what lies behind them. False on other platforms and without an X connection.
namespace X11Compositor {
bool isRunning();
}
