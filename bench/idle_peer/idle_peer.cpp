// What a Qt desktop program with a 30-per-second tick costs at the least, the
// yardstick scripts/measure-window reads the program's figures against on the
// same machine in the same run: one shown window of the meter window's size
// and a precise timer that fires 30 times a second. Without arguments the
// tick does nothing (the idle program's peer); with --paint every tick
// repaints the whole window with one flat fill in a colour that alternates,
// the least any program that redraws its meters on every update pays
// (the streaming program's peer). --size WxH gives the window another size
// (the peer of the meter window at its horizontal maximum).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

#include "qt/platform/x11_frame_transport.hpp"

namespace {

class PeerWindow final : public QWidget {
public:
    PeerWindow() : QWidget(nullptr, Qt::FramelessWindowHint) {}

    void tick() {
        dark_ = !dark_;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), dark_ ? QColor(22, 24, 27) : QColor(28, 199, 94));
    }

private:
    bool dark_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    // Frames reach the X server the way the program's do.
    peakwell::ui::chooseX11FrameTransport();
    QApplication application(argc, argv);
    bool paint = false;
    int width = 360;
    int height = 230;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--paint") == 0) {
            paint = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            char* end = nullptr;
            width = static_cast<int>(std::strtol(argv[++i], &end, 10));
            height = *end == 'x' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
        }
    }
    if (width <= 0 || height <= 0) return 2;
    PeerWindow window;
    window.resize(width, height);
    window.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1000 / 30);
    QObject::connect(&tick, &QTimer::timeout, [&window, paint] {
        if (paint) window.tick();
    });
    tick.start();
    return application.exec();
}
