#include "qt/app/themed_window_icon.hpp"

#include <QDir>

namespace peakwell::ui {

QIcon themedWindowIcon() {
    // The build renders the icon once per size (peakwell-16.png ...
    // peakwell-256.png), each drawn on whole pixels for its size.
    QIcon builtIn;
    const QDir pictures(QStringLiteral(":/peakwell/icons"));
    for (const QString& name : pictures.entryList({QStringLiteral("peakwell-*.png")}, QDir::Files)) {
        builtIn.addFile(pictures.filePath(name));
    }
    return QIcon::fromTheme(QStringLiteral("peakwell"), builtIn);
}

}  // namespace peakwell::ui
