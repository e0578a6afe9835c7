#pragma once

#include <QIconEngine>
#include <QList>
#include <QString>

namespace peakwell::ui {

// The program's own icon, one PNG per size in a resource folder
// (peakwell-16.png ... peakwell-256.png), read each time a size is asked
// for and never kept. The icon serves as the windows' icon: the window
// system keeps its own copy of every size, so holding the decoded pictures
// as well (360 kB for the seven sizes) would only cost memory. It is drawn
// alike in every mode and state.
class BuiltInIconEngine final : public QIconEngine {
public:
    // `folder` holds the pictures and nothing else.
    explicit BuiltInIconEngine(const QString& folder);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    struct Picture {
        QSize size;
        QString path;
    };

    // The smallest picture that covers `size`, else the largest.
    const Picture* pictureFor(const QSize& size) const;

    QList<Picture> pictures_;  // by size, smallest first
};

}  // namespace peakwell::ui
