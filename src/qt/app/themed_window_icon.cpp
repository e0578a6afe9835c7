#include "qt/app/themed_window_icon.hpp"

#include <QDir>
#include <QImageReader>
#include <QPixmap>

namespace peakwell::ui {
namespace {

// The build renders the icon once per size (peakwell-16.png ...
// peakwell-256.png), each drawn on whole pixels for its size; the folder
// holds nothing else, so it is listed without a name filter (a filter is a
// regular expression, which costs the program the expression engine).
//
// Each picture is read as what it is, a PNG, with no guessing: a reader
// that may guess asks every image format plugin whether it reads PNG, and
// so loads them all (JPEG, GIF, ICO and their libraries) for nothing.
QIcon builtInIcon() {
    QIcon icon;
    const QDir pictures(QStringLiteral(":/peakwell/icons"));
    for (const QString& name : pictures.entryList(QDir::Files)) {
        QImageReader reader(pictures.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace

QIcon themedWindowIcon() {
    const QString name = QStringLiteral("peakwell");
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return builtInIcon();
}

}  // namespace peakwell::ui
