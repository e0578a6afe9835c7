// peakwell-peer: a terminal companion that shows the meters a Peakwell host
// shares on the local network.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/mobile/service_discovery.hpp"
#include "core/mobile_frame/mobile_meter_frame.hpp"
#include "core/mobile_frame/mobile_meter_protocol.hpp"
#include "core/mobile_frame/mobile_meter_stream_clock.hpp"
#include "core/platform/descriptor_write.hpp"
#include "core/platform/poll_main_loop.hpp"
#include "frame_text.hpp"
#include "peer_options.hpp"
#include "stream_connection.hpp"
#include "terminal.hpp"

namespace peakwell {
namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr double reconnectDelay = 2.0;
// In seconds, like the other intervals. It bounds how late a held-back frame is drawn and how late
// a timed-out stream is noticed.
constexpr double checkInterval = 0.1;
constexpr double terminalRedrawInterval = 0.05;
constexpr double plainPrintInterval = 1.0;

// Messages go to standard error, so that standard output carries nothing but meter text.
void report(const std::string& message) { writeAll(STDERR_FILENO, "peakwell-peer: " + message + "\n"); }

// Keeps the device, groups and channels but drops the readings, so a stale display holds its shape
// without passing old levels off as current.
MobileMeterFrame layoutOf(const MobileMeterFrame& frame) {
    MobileMeterFrame layout = frame;
    for (auto& group : layout.groups) group = group.withoutReadings();
    layout.streamTime.reset();
    return layout;
}

// Where the output goes: a terminal redrawn in place, or plain lines.
class Display {
public:
    explicit Display(bool terminal) : terminal_(terminal) {
        if (terminal_) writeAll(STDOUT_FILENO, "\x1b[?25l\x1b[2J");  // hide the cursor, clear
    }
    ~Display() { restore(); }

    // May be called repeatedly: run() calls it before returning and the destructor calls it again,
    // but the escapes are written once.
    void restore() {
        if (terminal_ && !restored_) writeAll(STDOUT_FILENO, "\x1b[0m\x1b[?25h\n");
        restored_ = true;
    }

    void setTitle(std::string title) { title_ = std::move(title); }

    void show(const MobileMeterFrame& frame, bool stale, std::string status, double now) {
        frame_ = frame;
        stale_ = stale;
        status_ = std::move(status);
        dirty_ = true;
        // Compared with what was last drawn, not last received. A switch between live and stale is
        // therefore drawn at once, as is the very first frame, while `shownStale_` is still empty.
        const bool changedState = stale != shownStale_ || status_ != shownStatus_;
        flush(now, changedState);
    }

    // Draws what is waiting, at most as often as the output allows.
    void flush(double now, bool force = false) {
        if (!dirty_ || !frame_) return;
        const double interval = terminal_ ? terminalRedrawInterval : plainPrintInterval;
        // On a terminal, frames at 0, 0.02 and 0.06 s are drawn, held and drawn. A held frame
        // stays dirty, so a later flush() shows it or whatever has replaced it.
        if (!force && lastDraw_ && now - *lastDraw_ < interval) return;
        if (terminal_) {
            drawTerminal();
        } else {
            printPlain();
        }
        lastDraw_ = now;
        dirty_ = false;
        // Updated only after drawing, because printPlain() still needs the previous state to tell
        // whether anything changed.
        shownStale_ = stale_;
        shownStatus_ = status_;
    }

    // Forces a draw even when no new frame has come. Before the first frame flush() returns
    // without output, and plain output still skips repeated content.
    void redraw(double now) {
        dirty_ = true;
        flush(now, true);
    }

private:
    void drawTerminal() {
        TerminalScreen screen;
        // Asked anew on every draw, so a resized terminal is followed; if the size is unknown,
        // TerminalScreen's 80 by 24 stands.
        if (const auto size = terminal::outputSize()) {
            screen.columns = size->columns;
            screen.rows = size->rows;
        }
        screen.title = title_;
        screen.status = status_;
        screen.stale = stale_;
        writeAll(STDOUT_FILENO, terminalScreenText(*frame_, screen));
    }

    void printPlain() {
        // Only what changed: the stream time alone is no news.
        MobileMeterFrame content = *frame_;
        content.streamTime.reset();
        // The status is compared too, so the same readings are printed again when the stream turns
        // stale or comes back.
        if (printed_ && *printed_ == content && shownStale_ == stale_ && shownStatus_ == status_) return;
        printed_ = content;
        std::string text = "-- " + title_ + ": " + status_ + " --\n" + plainFrameText(*frame_, false);
        writeAll(STDOUT_FILENO, text);
    }

    bool terminal_;
    bool restored_ = false;
    std::string title_;
    std::optional<MobileMeterFrame> frame_;
    // The content last printed, with its stream time removed; `frame_` is the newest frame and may
    // still be waiting.
    std::optional<MobileMeterFrame> printed_;
    bool stale_ = false;
    std::string status_;
    bool dirty_ = false;
    std::optional<bool> shownStale_;
    std::string shownStatus_;
    std::optional<double> lastDraw_;
};

// Finds or resolves a host, then cycles between connecting, receiving and waiting to reconnect,
// all in callbacks on one loop. Failures before the first connection end the program, while later
// losses lead to a stale display and a retry, unless a single frame was asked for. Whatever ends
// it goes through finish(), which sets the exit code that run() returns.
class PeerApp {
public:
    explicit PeerApp(PeerOptions options) : options_(std::move(options)) {}

    int run() {
        events_ = std::make_unique<terminal::Events>(
            loop_, [this] { finish(0); },
            [this] {
                if (display_) display_->redraw(loop_.now());
            });

        if (options_.connect) {
            const auto& endpoint = *options_.connect;
            auto resolved = StreamConnection::resolve(endpoint.host, endpoint.port);
            if (auto* error = std::get_if<std::string>(&resolved)) {
                return fail("cannot resolve " + endpoint.host + ": " + *error);
            }
            addresses_ = std::get<std::vector<StreamConnection::Address>>(std::move(resolved));
            // A colon in the host marks an IPv6 address, which needs brackets to set the port
            // apart, as in [::1]:50123.
            const bool ipv6 = endpoint.host.find(':') != std::string::npos;
            target_ = (ipv6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
            connect();
        } else {
            discover();
        }
        // The steps above can already have failed and called finish(); entering the loop then
        // could wait for a stop that has been and gone.
        if (!finished_) loop_.run();
        if (display_) display_->restore();
        return exitCode_;
    }

private:
    // MARK: - Finding the host

    void discover() {
        const std::string what = options_.name ? "the host \"" + *options_.name + "\"" : "a Peakwell host";
        report("looking for " + what + " on the local network ...");
        search_ = browser_->find(MobileMeterProtocol::serviceType, options_.name,
                                 [this](const ServiceBrowser::Result& result) { discovered(result); });
        // The search and this deadline cancel each other: whichever comes first leaves the other
        // nothing to do.
        discoveryDeadline_ = loop_.runAfter(options_.timeout, [this] {
            search_.cancel();
            const std::string missing = options_.name ? "no host named \"" + *options_.name + "\"" : "no Peakwell host";
            fail(missing + " found on the local network within " + exactNumber(options_.timeout) + " s");
        });
    }

    void discovered(const ServiceBrowser::Result& result) {
        discoveryDeadline_.cancel();
        search_.cancel();
        if (auto* error = std::get_if<std::string>(&result)) {
            fail(*error);
            return;
        }
        const auto& found = std::get<ServiceBrowser::Found>(result);
        // The interface index goes along because a link-local IPv6 address has meaning only
        // together with its interface.
        auto resolved = StreamConnection::resolve(found.address, found.port, found.interfaceIndex);
        if (auto* error = std::get_if<std::string>(&resolved)) {
            fail("cannot use the address of \"" + found.name + "\": " + *error);
            return;
        }
        addresses_ = std::get<std::vector<StreamConnection::Address>>(std::move(resolved));
        // Relies on a successful resolve giving at least one address.
        target_ = "\"" + found.name + "\" at " + addresses_.front().text;
        report("found " + target_);
        connect();
    }

    // MARK: - The stream

    void connect() {
        // Also run by the reconnect timer, with the addresses found the first time; the host is
        // not searched for again. The object is stored before connect() is called on it, so a
        // handler that runs early finds `connection_` set.
        connection_ = std::make_unique<StreamConnection>(
            loop_, StreamConnection::Handlers{
                       [this](const StreamConnection::Address&) { connected(); },
                       [this](const std::string& error) { connectFailed(error); },
                       [this](std::string_view bytes) { received(bytes); },
                       [this](const std::optional<std::string>& error) { ended(error); },
                   });
        connection_->connect(addresses_, options_.timeout);
    }

    void connected() {
        everConnected_ = true;
        // Half a line left from the previous connection would otherwise be joined to the first
        // line of this one.
        buffer_.clear();
        // A clock lasts for one connection; starting it now lets a host that connects but sends
        // nothing run into the timeout as well.
        clock_.emplace(loop_.now());
        freshnessCheck_ = loop_.repeatEvery(checkInterval, [this] { checkFreshness(); });
    }

    void connectFailed(const std::string& error) {
        connection_.reset();
        // Only a host that was never reached is given up. After one success each failed attempt
        // shows as stale and is tried again two seconds later.
        if (!everConnected_) {
            fail("cannot connect to " + target_ + ": " + error);
            return;
        }
        showStale("stale (cannot reconnect: " + error + ")");
        scheduleReconnect();
    }

    void received(std::string_view bytes) {
        // Bytes arrive in arbitrary pieces, so they collect here until takeLatest() finds a
        // complete frame. Only the latest is used; older ones in the same batch are skipped.
        buffer_.append(bytes);
        auto latest = MobileMeterFrame::takeLatest(buffer_);
        if (latest.isOversized()) {
            dropConnection();
            fail(target_ + " sent a line longer than " + std::to_string(MobileMeterProtocol::maximumLineBytes) +
                 " bytes; connection dropped");
            return;
        }
        if (!latest.frame || !clock_) return;
        const double now = loop_.now();
        // A frame the clock refuses is neither stored nor shown, so `lastFrame_` holds accepted
        // frames only.
        if (!clock_->accept(latest.frame->streamTime, now)) return;
        lastFrame_ = *latest.frame;
        // With `once` the first accepted frame is printed with its stream time and ends the
        // program, without a Display ever being made.
        if (options_.once) {
            writeAll(STDOUT_FILENO, plainFrameText(*lastFrame_, true));
            dropConnection();
            finish(0);
            return;
        }
        display().show(*lastFrame_, false, "live", now);
    }

    void ended(const std::optional<std::string>& error) {
        // Put together before the connection is dropped, so the text doesn't depend on anything
        // the connection owns.
        const std::string reason =
            error ? target_ + " connection failed: " + *error : target_ + " closed the connection";
        dropConnection();
        // Had a frame been accepted, the program would already have finished, so an end of stream
        // here means that none came.
        if (options_.once) {
            fail(reason);
            return;
        }
        showStale("stale (" + reason + ")");
        scheduleReconnect();
    }

    void checkFreshness() {
        const double now = loop_.now();
        // Draws a frame that the redraw interval held back, which would otherwise wait for the
        // next one to arrive.
        if (display_) display_->flush(now);
        if (!clock_ || !clock_->hasTimedOut(now)) return;
        if (options_.once) {
            dropConnection();
            fail("no fresh frame from " + target_ + " within " + exactNumber(MobileMeterStreamClock::timeout) + " s");
            return;
        }
        // A timed-out stream stays refused; start over with a new connection.
        dropConnection();
        showStale("stale");
        scheduleReconnect();
    }

    void showStale(const std::string& status) {
        // Without any earlier frame an empty one is shown, so the display still carries the title
        // and the status.
        display().show(lastFrame_ ? layoutOf(*lastFrame_) : MobileMeterFrame(), true, status, loop_.now());
    }

    void scheduleReconnect() {
        reconnect_ = loop_.runAfter(reconnectDelay, [this] { connect(); });
    }

    void dropConnection() {
        // The check and the clock go first, so nothing more is timed or accepted for this
        // connection. The connection is then closed and moved into a posted task, which leaves
        // `connection_` null and makes a second call harmless. The shared_ptr keeps that task's
        // lambda copyable.
        freshnessCheck_.cancel();
        clock_.reset();
        if (connection_) connection_->close();
        // Destroyed on a later turn: this may run inside one of its handlers.
        if (connection_) loop_.post([spent = std::shared_ptr<StreamConnection>(std::move(connection_))] {});
    }

    // Made on first use, so that errors before the first frame leave the
    // terminal as it was.
    Display& display() {
        if (!display_) {
            // `target_` must be set by now; both ways of finding the host set it before
            // connecting.
            display_ = std::make_unique<Display>(terminal::outputIsTerminal());
            display_->setTitle(target_);
        }
        return *display_;
    }

    // MARK: - Ending

    int fail(const std::string& message) {
        // Returns the exit code as well, so that run() can report a failure and return in one
        // statement before the loop has started.
        report(message);
        finish(exitFailure);
        return exitFailure;
    }

    void finish(int code) {
        // The first ending wins: a failure reported after finish(0) still prints its message but
        // leaves the exit code at 0.
        if (finished_) return;
        finished_ = true;
        exitCode_ = code;
        loop_.stop();
    }

private:
    PeerOptions options_;
    // Declared before the browser, timers and connection that use it: it must exist when
    // `browser_` is initialised and outlive them all on destruction.
    PollMainLoop loop_;
    std::unique_ptr<Display> display_;
    std::shared_ptr<ServiceBrowser> browser_ = makeServiceBrowser(loop_);
    Cancellable search_;
    Cancellable discoveryDeadline_;
    std::vector<StreamConnection::Address> addresses_;
    std::string target_;
    std::unique_ptr<StreamConnection> connection_;
    bool everConnected_ = false;
    std::string buffer_;
    // Set only while connected; received() and checkFreshness() do nothing more with a stream once
    // it is empty.
    std::optional<MobileMeterStreamClock> clock_;
    // Outlives a lost connection, so that showStale() can keep the last known layout on screen.
    std::optional<MobileMeterFrame> lastFrame_;
    Cancellable freshnessCheck_;
    Cancellable reconnect_;
    std::unique_ptr<terminal::Events> events_;
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace
}  // namespace peakwell

int main(int argc, char** argv) {
    using namespace peakwell;
    auto parsed = PeerOptions::parse(argc, argv);
    // The variant holds either an error text or the options. Bad arguments go to standard error
    // with exit code 2, while requested help goes to standard output with 0.
    if (auto* message = std::get_if<std::string>(&parsed)) {
        report(*message);
        writeAll(STDERR_FILENO, "Try 'peakwell-peer --help' for more information.\n");
        return exitUsage;
    }
    auto options = std::get<PeerOptions>(std::move(parsed));
    if (options.help) {
        writeAll(STDOUT_FILENO, PeerOptions::usage());
        return 0;
    }
    // Made only after the help check, since constructing it already creates a loop and a service
    // browser.
    PeerApp app(std::move(options));
    return app.run();
}
