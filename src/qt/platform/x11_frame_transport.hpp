#pragma once

namespace peakwell::ui {

// Chooses how Qt's X11 backend hands finished frames to the X server; call
// before the application object exists.
//
// The meter window sends narrow bands 30 times a second. Through shared
// memory Qt waits for the X server to finish reading each frame before it
// paints the next (a round trip per frame); through the socket it does not,
// and both the program and the X server spend markedly less. So the socket
// is chosen unless the user set QT_XCB_NO_MITSHM: any value of theirs
// stands, and "0" brings shared memory back (Qt itself only asks whether the
// variable is set, so "0" alone would not).
void chooseX11FrameTransport();

}  // namespace peakwell::ui
