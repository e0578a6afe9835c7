// What a Qt desktop program with a 30-per-second tick costs at the least, the
// yardstick scripts/measure-window reads the program's figures against on the
// same machine in the same run: one shown window of the meter window's size
// and a precise timer that fires 30 times a second. Without arguments the
// tick does nothing (the idle program's peer); with --paint every tick
// repaints the whole window with one flat fill in a colour that alternates,
// the least any program that redraws its meters on every update pays
// (the streaming program's peer).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "ui/platform/x11_frame_transport.hpp"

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
    const bool paint = argc > 1 && std::strcmp(argv[1], "--paint") == 0;
    PeerWindow window;
    window.resize(360, 230);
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
