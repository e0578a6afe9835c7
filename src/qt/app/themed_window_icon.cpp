#include "qt/app/themed_window_icon.hpp"

#include "qt/app/built_in_icon_engine.hpp"

namespace peakwell::ui {

QIcon themedWindowIcon() {
    const QString name = QStringLiteral("peakwell");
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    // The build renders the icon once per size, each drawn on whole pixels
    // for its size.
    return QIcon(new BuiltInIconEngine(QStringLiteral(":/peakwell/icons")));
}

}  // namespace peakwell::ui
