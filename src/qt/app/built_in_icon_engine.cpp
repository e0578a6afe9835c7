#include "qt/app/built_in_icon_engine.hpp"

#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace peakwell::ui {

BuiltInIconEngine::BuiltInIconEngine(const QString& folder) {
    // Listed without a name filter: a filter is a regular expression, which
    // would cost the program the expression engine for this alone.
    const QDir pictures(folder);
    for (const QString& name : pictures.entryList(QDir::Files)) {
        QImageReader reader(pictures.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QSize size = reader.size();
        if (size.isValid()) pictures_.append({size, reader.fileName()});
    }
    std::sort(pictures_.begin(), pictures_.end(),
              [](const Picture& a, const Picture& b) { return a.size.width() < b.size.width(); });
}

const BuiltInIconEngine::Picture* BuiltInIconEngine::pictureFor(const QSize& size) const {
    if (pictures_.isEmpty()) return nullptr;
    const auto covering = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& picture) {
        return picture.size.width() >= size.width() && picture.size.height() >= size.height();
    });
    return covering != pictures_.end() ? &*covering : &pictures_.back();
}

QPixmap BuiltInIconEngine::pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const Picture* picture = pictureFor(size);
    if (!picture) return {};
    // Read as what it is, a PNG, with no guessing: a reader that may guess
    // asks every image format plugin whether it reads PNG, and so loads them
    // all (JPEG, GIF, ICO and their libraries) for nothing.
    QImageReader reader(picture->path, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) return {};
    const QSize shown = actualSize(size, QIcon::Normal, QIcon::Off);
    if (image.size() != shown) image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(std::move(image));
}

QSize BuiltInIconEngine::actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    const Picture* picture = pictureFor(size);
    if (!picture) return {};
    // Never larger than asked, as Qt's own icons behave.
    const QSize own = picture->size;
    return own.width() > size.width() || own.height() > size.height() ? own.scaled(size, Qt::KeepAspectRatio) : own;
}

void BuiltInIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QList<QSize> BuiltInIconEngine::availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) {
    QList<QSize> sizes;
    for (const Picture& picture : pictures_) sizes.append(picture.size);
    return sizes;
}

QIconEngine* BuiltInIconEngine::clone() const { return new BuiltInIconEngine(*this); }

QString BuiltInIconEngine::key() const { return QStringLiteral("PeakwellBuiltInIcon"); }

bool BuiltInIconEngine::isNull() { return pictures_.isEmpty(); }

}  // namespace peakwell::ui
