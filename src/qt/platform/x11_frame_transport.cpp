/*
 * Turns the user's environment into the one Qt reads: unset becomes "1", "0" becomes unset, and
 * other values, even an empty one, stay.
 */
#include "qt/platform/x11_frame_transport.hpp"

#include <cstdlib>
#include <cstring>

namespace peakwell::ui {

void chooseX11FrameTransport() {
    constexpr const char* variable = "QT_XCB_NO_MITSHM";
    const char* choice = std::getenv(variable);
    if (!choice) {
        setenv(variable, "1", 1);
    } else if (std::strcmp(choice, "0") == 0) {
        unsetenv(variable);
    }
}

}  // namespace peakwell::ui
