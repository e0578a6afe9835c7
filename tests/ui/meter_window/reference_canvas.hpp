#pragma once

#include <QImage>
#include <array>
#include <string>
#include <vector>

#include "core/platform/geometry.hpp"

namespace peakwell::testing {

// What the meter panel should look like, pixel by pixel, at one device pixel
// ratio: shapes given in points are filled with the exact share of each
// device pixel they cover (rectangles exactly; curves, slopes and clipped
// edges by 16 × 16 samples), blended over what lies below, inside a stack of
// rounded clips. Colours are straight sRGB, blended as the program blends
// them; what stays empty is transparent black, which is how the X server
// shows a translucent window's bare pixels without a compositor.
//
// Heights are held exact. A rectangle's sides, though, may be drawn on a
// whole pixel (crisp meter bars), and corners rounded by less than two
// pixels square: the canvas also draws every rectangle that way with its
// sides moved out to whole pixels and moved in to whole pixels, and a pixel
// that a side or such a corner crosses may show anything between those.
//
// Each pixel also remembers the last feature painted on it, for messages.
// Glyph shapes are the font engine's business: pixels in text areas are
// compared with a text layer instead (the reference with the texts drawn
// over it by the toolkit), and ignored areas not at all.
class ReferenceCanvas {
public:
    // A panel of `size` points at `scale` device pixels per point.
    ReferenceCanvas(Size size, int scale);

    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }

    void pushClip(const Rect& rect, double cornerRadius);
    void popClip();
    void fillRect(const Rect& rect, const Color& color, const std::string& feature);
    void fillRoundedRect(const Rect& rect, double cornerRadius, const Color& color, const std::string& feature);
    void fillTriangle(const std::array<Point, 3>& points, const Color& color, const std::string& feature);
    // Every pixel that `rect` (points) touches is compared with the text
    // layer, under the name `feature`.
    void markText(const Rect& rect, const std::string& feature);
    // Every pixel that `rect` touches is left unchecked.
    void ignore(const Rect& rect);
    // The reference with the texts drawn over it (same size as the canvas).
    void setTextLayer(QImage layer) { textLayer_ = std::move(layer); }

    // A mismatch between the reference and a screenshot.
    struct Mismatch {
        int x = 0;  // device pixels in the panel
        int y = 0;
        QRgb expected = 0;
        QRgb actual = 0;
        std::string feature;
    };
    struct Comparison {
        int checked = 0;
        int mismatchCount = 0;
        std::vector<Mismatch> firstMismatches;  // a few, for the message
        // Mismatches per feature, for the message.
        std::vector<std::pair<std::string, int>> byFeature;
        std::string describe() const;
    };
    // Compares the checked pixels with `shot` (the panel's pixels, same
    // size), allowing per colour channel (0 … 1):
    // - `pureTolerance` where one shape covers the whole pixel however its
    //   sides are drawn;
    // - `edgeTolerance` beyond the values between exact and whole-pixel
    //   sides, where shapes share the pixel;
    // - `textTolerance` in text areas, beyond any value the other side
    //   shows around the pixel (glyphs may shift by a fraction of a pixel).
    Comparison compare(const QImage& shot, double pureTolerance, double edgeTolerance, double textTolerance) const;

    // The shapes without texts (exact sides), and the full expectation
    // (the text layer where there are texts, ignored areas in magenta).
    QImage image() const;
    QImage expectation() const;
    QRgb expected(int x, int y) const;

private:
    // How rectangle sides are drawn: exactly, out to or in to whole pixels.
    enum Sides { exact, outward, inward, sidesCount };

    struct Sample {
        double red = 0;  // premultiplied
        double green = 0;
        double blue = 0;
        double alpha = 0;
        bool pure = false;  // the last shape painted covers all of it
    };
    struct Pixel {
        std::array<Sample, sidesCount> sides;
        int feature = -1;
        enum class Kind { shape, text, ignored } kind = Kind::shape;
    };
    struct Clip {
        Rect rect;  // device units
        double radius = 0;
    };

    // A rectangle in device units with its sides drawn as `sides` says.
    Rect device(const Rect& rect, Sides sides) const;
    // A corner radius in device units as `sides` draws it.
    double radius(double cornerRadius, Sides sides) const;
    template <typename Inside>
    double sampledCoverage(int px, int py, Inside inside) const;
    bool insideClips(double x, double y, Sides sides) const;
    double clipCoverage(int px, int py, Sides sides) const;
    // Fills the pixels of `bounds` (device units) by the share of each
    // inside the shape and the clips.
    template <typename Coverage, typename Inside>
    void fill(Sides sides, const Rect& bounds, Coverage coverage, Inside inside, const Color& color, int feature);
    void blend(Sample& sample, double coverage, const Color& color);
    int featureIndex(const std::string& feature);
    // The pixel range a device rectangle touches, clamped to the canvas.
    void pixelRange(const Rect& rect, int& x0, int& y0, int& x1, int& y1) const;
    static QRgb rgb(const Sample& sample);
    Pixel& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const Pixel& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

    int scale_;
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
    std::array<std::vector<Clip>, sidesCount> clips_;
    std::vector<std::string> features_;
    QImage textLayer_;
};

}  // namespace peakwell::testing
