// The port the page falls back to when its own is held is one browsers
// open, even where the system hands out refused ones. Each case runs in a
// child process with a network namespace of its own (root needed), whose
// range of ports to hand out is set to the case's.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/mobile/listening_socket.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "core/web/web_viewer_transport.hpp"

namespace peakwell {
namespace {

// In a fresh namespace whose system-chosen ports are `range`: holds
// `preferred`, asks the page's transport for a listener preferring it, and
// ends with the port it got (0: none).
int fallbackPortIn(const std::string& range, std::uint16_t preferred) {
    int pipes[2];
    if (::pipe(pipes) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipes[0]);
        std::uint16_t got = 0;
        if (::unshare(CLONE_NEWNET) == 0) {
            const int file = ::open("/proc/sys/net/ipv4/ip_local_port_range", O_WRONLY);
            if (file >= 0 && ::write(file, range.data(), range.size()) == static_cast<ssize_t>(range.size())) {
                ::close(file);
                const auto held = bindListeningSocket("", preferred);
                PollMainLoop loop;
                WebViewerTransport::Options options;
                options.preferredPort = [preferred] { return preferred; };
                WebViewerTransport transport(loop, nullptr, options);
                auto made = transport.makeListener();
                if (auto* listener = std::get_if<std::shared_ptr<MobileMeterListener>>(&made)) {
                    got = (*listener)->port().value_or(0);
                }
                if (const auto* socket = std::get_if<ListeningSocket>(&held)) ::close(socket->fd);
            }
        }
        const auto written = ::write(pipes[1], &got, sizeof got);
        ::_exit(written == sizeof got ? 0 : 1);
    }
    ::close(pipes[1]);
    std::uint16_t got = 0;
    const auto read = ::read(pipes[0], &got, sizeof got);
    ::close(pipes[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read == sizeof got ? got : -1;
}

TEST(WebViewerFallbackPort, IsNeverAPortBrowsersRefuse) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
    // 6679 is refused by browsers; 6680 is not.
    EXPECT_EQ(fallbackPortIn("6679 6680", 29300), 6680);
    EXPECT_EQ(fallbackPortIn("6680 6680", 29300), 6680);
    // Nothing but refused ports to hand out: no page rather than one no browser opens.
    EXPECT_EQ(fallbackPortIn("6679 6679", 29300), 0);
}

}  // namespace
}  // namespace peakwell
