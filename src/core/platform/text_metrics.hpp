#pragma once

#include <cstddef>
#include <string_view>

namespace peakwell {

// The two font families the program sets text in.
enum class FontDesign { system, monospaced };

enum class FontWeight { regular, medium, semibold };

// A font by family, size in points (a size 9 font is 9 points tall) and weight.
struct TextFont {
    FontDesign design = FontDesign::system;
    double size = 12;
    FontWeight weight = FontWeight::regular;

    static constexpr TextFont monospaced(double size, FontWeight weight = FontWeight::regular) {
        return {FontDesign::monospaced, size, weight};
    }
    static constexpr TextFont system(double size, FontWeight weight = FontWeight::regular) {
        return {FontDesign::system, size, weight};
    }
    bool operator==(const TextFont&) const = default;
};

// Measures text the way the toolkit draws it. The application implements
// it once at start-up with the toolkit's font metrics; the core uses it
// only to derive a few fixed widths (readout pitch, channel-number widths).
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The advance width in points of `text` (UTF-8) set on one line in `font`.
    virtual double width(std::string_view text, const TextFont& font) const = 0;
};

// Text metrics with one fixed advance per character, as a fraction of the
// font size, for each family: exact for a fixed-pitch font and a usable
// estimate for the system font. Used by tools and tests, and as the
// fallback where no toolkit is present.
class FixedAdvanceTextMetrics final : public TextMetrics {
public:
    // 0.6 em is the digit advance of the common fixed-pitch system fonts.
    explicit constexpr FixedAdvanceTextMetrics(double monospacedAdvance = 0.6, double systemAdvance = 0.55)
        : monospacedAdvance_(monospacedAdvance), systemAdvance_(systemAdvance) {}

    double width(std::string_view text, const TextFont& font) const override {
        const double advance = font.design == FontDesign::monospaced ? monospacedAdvance_ : systemAdvance_;
        return static_cast<double>(characterCount(text)) * advance * font.size;
    }

    // Code points in UTF-8 text (continuation bytes are not counted).
    static constexpr std::size_t characterCount(std::string_view text) {
        std::size_t count = 0;
        for (const char byte : text) {
            if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
        }
        return count;
    }

private:
    double monospacedAdvance_;
    double systemAdvance_;
};

}  // namespace peakwell
