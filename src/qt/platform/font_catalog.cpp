/*
 * Turns the core's font descriptions into Qt fonts and measures text with them. Lookups by
 * description share one cache filled on first use, while scaled builds a new font on each call, so
 * passing scales do not pile up in the map.
 */
#include "qt/platform/font_catalog.hpp"

#include <QFontDatabase>
#include <QString>

namespace peakwell::ui {
namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular: return QFont::Normal;
        case FontWeight::medium: return QFont::Medium;
        case FontWeight::semibold: return QFont::DemiBold;
    }
    return QFont::Normal;
}

}  // namespace

// Zero or less falls back to 96, since make divides by this value.
FontCatalog::FontCatalog(double logicalDpi) : logicalDpi_(logicalDpi > 0 ? logicalDpi : 96.0) {}

QFont FontCatalog::make(const TextFont& description, double size) const {
    QFont font = QFontDatabase::systemFont(description.design == FontDesign::monospaced ? QFontDatabase::FixedFont
                                                                                        : QFontDatabase::GeneralFont);
    // Qt turns points into pixels by dpi / 72, which this factor cancels: size 12 at 96 dpi
    // becomes 9 points, again 12 pixels.
    font.setPointSizeF(size * 72.0 / logicalDpi_);
    font.setWeight(qtWeight(description.weight));
    font.setKerning(description.design != FontDesign::monospaced);
    return font;
}

const FontCatalog::Entry& FontCatalog::entry(const TextFont& description) const {
    const Key key{static_cast<int>(description.design), description.size, static_cast<int>(description.weight)};
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        QFont font = make(description, description.size);
        // A std::map does not move its nodes, so references handed out earlier stay valid as
        // entries are added.
        found = entries_.emplace(key, Entry{font, QFontMetricsF(font)}).first;
    }
    return found->second;
}

const QFont& FontCatalog::font(const TextFont& description) const { return entry(description).font; }

const QFontMetricsF& FontCatalog::metrics(const TextFont& description) const { return entry(description).metrics; }

QFont FontCatalog::scaled(const TextFont& description, double scale) const {
    return make(description, description.size * scale);
}

double QtTextMetrics::width(std::string_view text, const TextFont& font) const {
    // The length goes along because a string_view need not end in a zero.
    return fonts_.metrics(font).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace peakwell::ui
