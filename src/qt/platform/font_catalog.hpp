#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <map>
#include <tuple>

#include "core/platform/text_metrics.hpp"

namespace peakwell::ui {

// The Qt fonts for the core's font descriptions. A size in the core is in
// device-independent pixels (a size 9 font is 9 points tall); Qt's points
// assume 72 per inch, so sizes go through the screen's logical DPI once,
// here. Fonts and their metrics are made once per description and kept.
class FontCatalog {
public:
    // `logicalDpi`: the primary screen's logical dots per inch (96 on most desktops).
    explicit FontCatalog(double logicalDpi);

    const QFont& font(const TextFont& description) const;
    const QFontMetricsF& metrics(const TextFont& description) const;
    // The same font at `scale` of its size (text shrunk to fit a line).
    QFont scaled(const TextFont& description, double scale) const;

    double logicalDpi() const { return logicalDpi_; }

private:
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
    };
    using Key = std::tuple<int, double, int>;
    const Entry& entry(const TextFont& description) const;
    QFont make(const TextFont& description, double size) const;

    double logicalDpi_;
    mutable std::map<Key, Entry> entries_;
};

// Measures text with the fonts of a catalog, for the core's layout rules.
class QtTextMetrics final : public TextMetrics {
public:
    explicit QtTextMetrics(const FontCatalog& fonts) : fonts_(fonts) {}
    double width(std::string_view text, const TextFont& font) const override;

private:
    const FontCatalog& fonts_;
};

}  // namespace peakwell::ui
