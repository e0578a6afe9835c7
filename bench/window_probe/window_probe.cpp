// peakwell-window-probe: watches a rectangle of the screen until a colour
// appears in it, for timing a program's first painted frame from outside.
//
// It connects to the display, looks at the rectangle once, prints "ready"
// and then grabs the rectangle every --interval-ms until at least one pixel
// lies within --tolerance of --color in each channel. It then prints one
// line with the wall-clock times (CLOCK_REALTIME, seconds) that bound the
// colour's appearance:
//   seen <start of the last grab without it> <end of the first grab with it> <grabs>
// Exit status 0 when seen, 1 on timeout, 2 for a bad command line or no screen.
// With --check it looks once and answers at once: 0 when the colour is
// there, 1 when not. It only reads the screen.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {

double wallSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void sleepMilliseconds(double ms) {
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
    ::nanosleep(&pause, nullptr);
}

struct Options {
    int x = 0, y = 0, width = 0, height = 0;
    QRgb color = 0;
    int tolerance = 2;
    double intervalMs = 1;
    double timeoutSeconds = 10;
    bool check = false;
};

const char* usage =
    "Usage: peakwell-window-probe --region X,Y,W,H --color RRGGBB [--tolerance N]\n"
    "                             [--interval-ms MS] [--timeout S] [--check]\n";

bool parse(int argc, char** argv, Options& options) {
    bool region = false;
    bool color = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--check") {
            options.check = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (option == "--region") {
            region = std::sscanf(value, "%d,%d,%d,%d", &options.x, &options.y, &options.width, &options.height) == 4 &&
                     options.width > 0 && options.height > 0;
            if (!region) return false;
        } else if (option == "--color") {
            unsigned rgb = 0;
            color = std::strlen(value) == 6 && std::sscanf(value, "%6x", &rgb) == 1;
            if (!color) return false;
            options.color = rgb;
        } else if (option == "--tolerance") {
            options.tolerance = std::atoi(value);
        } else if (option == "--interval-ms") {
            options.intervalMs = std::atof(value);
        } else if (option == "--timeout") {
            options.timeoutSeconds = std::atof(value);
        } else {
            return false;
        }
    }
    return region && color;
}

bool near(int a, int b, int tolerance) { return a - b <= tolerance && b - a <= tolerance; }

bool contains(const QImage& image, const Options& options) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (near(qRed(line[x]), qRed(options.color), options.tolerance) &&
                near(qGreen(line[x]), qGreen(options.color), options.tolerance) &&
                near(qBlue(line[x]), qBlue(options.color), options.tolerance)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fputs("peakwell-window-probe: no screen\n", stderr);
        return 2;
    }
    auto grab = [&] { return screen->grabWindow(0, options.x, options.y, options.width, options.height).toImage(); };
    if (options.check) return contains(grab(), options) ? 0 : 1;

    double lastMiss = wallSeconds();  // the start of the last grab without the colour
    if (contains(grab(), options)) {
        std::fputs("peakwell-window-probe: the colour is already there\n", stderr);
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);

    const double deadline = wallSeconds() + options.timeoutSeconds;
    long grabs = 0;
    for (;;) {
        const double start = wallSeconds();
        const QImage image = grab();
        const double end = wallSeconds();
        ++grabs;
        if (contains(image, options)) {
            std::printf("seen %.6f %.6f %ld\n", lastMiss, end, grabs);
            return 0;
        }
        lastMiss = start;
        if (end > deadline) {
            std::puts("timeout");
            return 1;
        }
        sleepMilliseconds(options.intervalMs);
    }
}
