/*
 * Paints an expected picture in software and compares a screenshot with it pixel by pixel. Every
 * drawing call paints the shape once per way of placing its left and right edges (exact, outward
 * or inward), each into its own sample of the pixel. Later shapes blend over earlier ones, and
 * pushed clips limit the fills that follow until they are popped. compare() accepts a colour
 * within the range the samples span, widened by a tolerance, while text and ignored areas follow
 * rules of their own.
 */
#include "reference_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace peakwell::testing {
namespace {

// 16 by 16 gives 256 points per pixel, so one point more or less changes a colour by at most about
// one step of 255.
constexpr int samplesPerSide = 16;

// The length two intervals share; the outer max turns the negative result for separate intervals
// into zero.
double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// The exact area, without sampling. A rectangle from x 3.25 to 10 covers 0.75 of pixel column 3,
// and a row it covers by half brings that down to 0.375.
double rectCoverage(int px, int py, const Rect& r) {
    return overlap(px, px + 1.0, r.minX(), r.maxX()) * overlap(py, py + 1.0, r.minY(), r.maxY());
}

// The far edges are excluded, so a point on the border between two adjoining rectangles belongs to
// just one of them.
bool insideRect(double x, double y, const Rect& r) {
    return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY();
}

// Clamping gives the nearest point of the rectangle shrunk by the radius; near a corner that is
// the centre of its arc. For a square from 0 to 10 with radius 3, (1, 1) is measured from (3, 3):
// 4 + 4 = 8 is within 9, so it is inside, while (0.5, 0.5) gives 12.5 and is outside. The radius
// must not exceed half of either side, as std::clamp needs its lower bound not above the upper
// one.
bool insideRounded(double x, double y, const Rect& r, double radius) {
    if (!insideRect(x, y, r)) return false;
    const double cx = std::clamp(x, r.minX() + radius, r.maxX() - radius);
    const double cy = std::clamp(y, r.minY() + radius, r.maxY() - radius);
    const double dx = x - cx;
    const double dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

// Whether the pixel square reaches into one of the rounded corners.
bool touchesCorner(int px, int py, const Rect& r, double radius) {
    const bool nearX = px < r.minX() + radius || px + 1 > r.maxX() - radius;
    const bool nearY = py < r.minY() + radius || py + 1 > r.maxY() - radius;
    return nearX && nearY;
}

int channel(double value) { return std::clamp(static_cast<int>(std::lround(value * 255)), 0, 255); }

// Per colour channel, the least and the greatest of some colours.
struct Range {
    // The bounds start the wrong way round, so that the first colour added sets both.
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};

    void add(QRgb rgb) {
        const int channels[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channels[c]);
            high[c] = std::max(high[c], channels[c]);
        }
    }
    // Channels are judged one by one. With 100 to 120 seen in a channel and a limit of 3, values
    // from 97 to 123 pass.
    bool holds(QRgb rgb, int limit) const {
        const int channels[3] = {qRed(rgb), qGreen(rgb), qBlue(rgb)};
        for (int c = 0; c < 3; ++c) {
            if (channels[c] < low[c] - limit || channels[c] > high[c] + limit) return false;
        }
        return true;
    }
};

// The colours of an image around (x, y), the pixel and its eight neighbours.
template <typename Pixel>
Range around(int x, int y, int width, int height, Pixel pixel) {
    // The loops stop at the image's borders, so a corner pixel has three neighbours instead of
    // eight.
    Range range;
    for (int j = std::max(0, y - 1); j <= std::min(height - 1, y + 1); ++j) {
        for (int i = std::max(0, x - 1); i <= std::min(width - 1, x + 1); ++i) range.add(pixel(i, j));
    }
    return range;
}

}  // namespace

// pixels_ is sized from width_ and height_, so the class has to declare those two before it.
ReferenceCanvas::ReferenceCanvas(Size size, int scale)
    : scale_(scale),
      width_(static_cast<int>(std::lround(size.width * scale))),
      height_(static_cast<int>(std::lround(size.height * scale))),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

// Moves just the left and right edges to whole pixels; top and bottom stay exact. At scale 1, x
// from 1.3 to 4.6 becomes 1 to 5 outward and 2 to 4 inward. A shape from 1.3 to 2.8 would shrink
// to nothing inward (2 to 2), so it keeps its exact edges.
Rect ReferenceCanvas::device(const Rect& rect, Sides sides) const {
    double left = rect.minX() * scale_;
    double right = rect.maxX() * scale_;
    if (sides == outward) {
        left = std::floor(left);
        right = std::ceil(right);
    } else if (sides == inward && std::ceil(left) < std::floor(right)) {
        left = std::ceil(left);
        right = std::floor(right);
    }
    return {left, rect.y * scale_, right - left, rect.height * scale_};
}

// The upper ends are exclusive, and the range is cut to the canvas because the callers pass its
// coordinates straight to at(). A rectangle wholly outside gives an empty range, and their loops
// do nothing.
void ReferenceCanvas::pixelRange(const Rect& rect, int& x0, int& y0, int& x1, int& y1) const {
    x0 = std::max(0, static_cast<int>(std::floor(rect.minX())));
    y0 = std::max(0, static_cast<int>(std::floor(rect.minY())));
    x1 = std::min(width_, static_cast<int>(std::ceil(rect.maxX())));
    y1 = std::min(height_, static_cast<int>(std::ceil(rect.maxY())));
}

// Points lie in the middle of their cells, the first one 1/32 of a pixel from the edge, so none
// falls on the pixel's border.
template <typename Inside>
double ReferenceCanvas::sampledCoverage(int px, int py, Inside inside) const {
    int hits = 0;
    for (int i = 0; i < samplesPerSide; ++i) {
        for (int j = 0; j < samplesPerSide; ++j) {
            if (inside(px + (i + 0.5) / samplesPerSide, py + (j + 0.5) / samplesPerSide)) ++hits;
        }
    }
    return static_cast<double>(hits) / (samplesPerSide * samplesPerSide);
}

// Without clips this is true everywhere, so the whole canvas can be painted.
bool ReferenceCanvas::insideClips(double x, double y, Sides sides) const {
    return std::all_of(clips_[sides].begin(), clips_[sides].end(),
                       [&](const Clip& clip) { return insideRounded(x, y, clip.rect, clip.radius); });
}

// Full shares leave the product unchanged, so it is exact as long as at most one clip cuts the
// pixel. Two clips that both cover the same left half would multiply to 0.25 where 0.5 is right.
double ReferenceCanvas::clipCoverage(int px, int py, Sides sides) const {
    double coverage = 1;
    int partial = 0;
    for (const Clip& clip : clips_[sides]) {
        const double share =
            clip.radius > 0 && touchesCorner(px, py, clip.rect, clip.radius)
                ? sampledCoverage(px, py,
                                  [&](double x, double y) { return insideRounded(x, y, clip.rect, clip.radius); })
                : rectCoverage(px, py, clip.rect);
        if (share <= 0) return 0;
        if (share < 1) ++partial;
        coverage *= share;
    }
    // Two clips sharing a pixel: the area both cover, not the product.
    if (partial > 1) return sampledCoverage(px, py, [&](double x, double y) { return insideClips(x, y, sides); });
    return coverage;
}

// `coverage` gives the share of a whole pixel and `inside` tests a single point; both must
// describe the same shape in device pixels, and `bounds` must enclose it, since pixels beyond it
// are not visited.
template <typename Coverage, typename Inside>
void ReferenceCanvas::fill(Sides sides, const Rect& bounds, Coverage coverage, Inside inside, const Color& color,
                           int feature) {
    int x0, y0, x1, y1;
    pixelRange(bounds, x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double shape = coverage(x, y);
            if (shape <= 0) continue;
            const double clip = clipCoverage(x, y, sides);
            if (clip <= 0) continue;
            // The share of the pixel inside the shape and the clips alike.
            double share = shape;
            // When both shape and clip cut the pixel, their shares can't be multiplied, as their
            // edges may coincide: a shape filled through a clip of its own outline would lose part
            // of its edge twice.
            if (clip < 1) {
                share = shape >= 1 ? clip : sampledCoverage(x, y, [&](double sx, double sy) {
                    return inside(sx, sy) && insideClips(sx, sy, sides);
                });
            }
            if (share <= 0) continue;
            Pixel& pixel = at(x, y);
            blend(pixel.sides[sides], share, color);
            // The last shape to reach the pixel gives it its name in the report. Just the exact
            // variant counts, so a neighbour that gets here only by outward rounding does not take
            // the pixel over.
            if (sides == exact) pixel.feature = feature;
        }
    }
}

// Source-over blending: half coverage with a colour of alpha 0.5 gives a = 0.25, so a quarter of
// the new colour and three quarters of the old. `pure` follows the coverage of the latest shape
// alone, whatever its alpha, and selects the tolerance in compare().
void ReferenceCanvas::blend(Sample& sample, double coverage, const Color& color) {
    const double a = coverage * color.alpha;
    sample.red = color.red * a + sample.red * (1 - a);
    sample.green = color.green * a + sample.green * (1 - a);
    sample.blue = color.blue * a + sample.blue * (1 - a);
    sample.alpha = a + sample.alpha * (1 - a);
    sample.pure = coverage >= 1;
}

// Names are only appended, so an index stored in a pixel stays valid. Repeated names share one
// index and are counted together.
int ReferenceCanvas::featureIndex(const std::string& feature) {
    const auto found = std::find(features_.begin(), features_.end(), feature);
    if (found != features_.end()) return static_cast<int>(found - features_.begin());
    features_.push_back(feature);
    return static_cast<int>(features_.size()) - 1;
}

// In the rounded variants, corners under 2 device pixels become square. A radius of 1.5 does so at
// scale 1 but is kept as 3 at scale 2.
double ReferenceCanvas::radius(double cornerRadius, Sides sides) const {
    const double radius = cornerRadius * scale_;
    return sides != exact && radius < 2 ? 0 : radius;
}

// A clip's edges are placed by the same rule as a shape's in each variant, so a shape and a clip
// with the same rectangle still line up.
void ReferenceCanvas::pushClip(const Rect& rect, double cornerRadius) {
    for (int s = 0; s < sidesCount; ++s) clips_[s].push_back({device(rect, Sides(s)), radius(cornerRadius, Sides(s))});
}

// A pop without a matching push changes nothing.
void ReferenceCanvas::popClip() {
    for (auto& clips : clips_) {
        if (!clips.empty()) clips.pop_back();
    }
}

// The area formula gives the share for uncut pixels; the point test is needed just where a clip
// cuts a partly covered pixel.
void ReferenceCanvas::fillRect(const Rect& rect, const Color& color, const std::string& feature) {
    const int index = featureIndex(feature);
    for (int s = 0; s < sidesCount; ++s) {
        const Rect r = device(rect, Sides(s));
        fill(
            Sides(s), r, [&](int x, int y) { return rectCoverage(x, y, r); },
            [&](double x, double y) { return insideRect(x, y, r); }, color, index);
    }
}

void ReferenceCanvas::fillRoundedRect(const Rect& rect, double cornerRadius, const Color& color,
                                      const std::string& feature) {
    const int index = featureIndex(feature);
    for (int s = 0; s < sidesCount; ++s) {
        const Rect r = device(rect, Sides(s));
        const double radius = this->radius(cornerRadius, Sides(s));
        // Sampling is kept to pixels at the corners; straight edges use the exact area and have no
        // sampling error.
        auto inside = [&](double x, double y) { return insideRounded(x, y, r, radius); };
        fill(
            Sides(s), r,
            [&](int x, int y) {
                return radius > 0 && touchesCorner(x, y, r, radius) ? sampledCoverage(x, y, inside)
                                                                    : rectCoverage(x, y, r);
            },
            inside, color, index);
    }
}

void ReferenceCanvas::fillTriangle(const std::array<Point, 3>& points, const Color& color, const std::string& feature) {
    std::array<Point, 3> p{};
    for (int i = 0; i < 3; ++i) p[i] = {points[i].x * scale_, points[i].y * scale_};
    const double minX = std::min({p[0].x, p[1].x, p[2].x});
    const double maxX = std::max({p[0].x, p[1].x, p[2].x});
    const double minY = std::min({p[0].y, p[1].y, p[2].y});
    const double maxY = std::max({p[0].y, p[1].y, p[2].y});
    // The cross product, whose sign tells on which side of the line from a to b the point lies.
    auto side = [](const Point& a, const Point& b, double x, double y) {
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    // Equal signs mean inside, and both signs are accepted so that the corners may be given in
    // either direction. For (0, 0), (4, 0), (0, 4) the point (1, 1) gives 4, 8, 4 and is inside;
    // (3, 3) gives 12, -8, 12 and is not.
    auto inside = [&](double x, double y) {
        const double d0 = side(p[0], p[1], x, y);
        const double d1 = side(p[1], p[2], x, y);
        const double d2 = side(p[2], p[0], x, y);
        return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    };
    const int index = featureIndex(feature);
    // Slopes have no sides to put on whole pixels.
    for (int s = 0; s < sidesCount; ++s) {
        fill(
            Sides(s), {minX, minY, maxX - minX, maxY - minY},
            [&](int x, int y) { return sampledCoverage(x, y, inside); }, inside, color, index);
    }
}

// Marks the area without painting, so the colours below stay in the samples. Ignored pixels stay
// ignored whichever call comes first. Clips have no effect here.
void ReferenceCanvas::markText(const Rect& rect, const std::string& feature) {
    const int index = featureIndex(feature);
    int x0, y0, x1, y1;
    pixelRange(device(rect, exact), x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Pixel& pixel = at(x, y);
            if (pixel.kind == Pixel::Kind::ignored) continue;
            pixel.kind = Pixel::Kind::text;
            pixel.feature = index;
        }
    }
}

void ReferenceCanvas::ignore(const Rect& rect) {
    int x0, y0, x1, y1;
    pixelRange(device(rect, exact), x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) at(x, y).kind = Pixel::Kind::ignored;
    }
}

QRgb ReferenceCanvas::rgb(const Sample& sample) {
    return qRgb(channel(sample.red), channel(sample.green), channel(sample.blue));
}

// Shows the painted shapes alone; expectation() also brings in the text layer and the ignored
// areas.
QImage ReferenceCanvas::image() const {
    QImage result(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) result.setPixel(x, y, rgb(at(x, y).sides[exact]));
    }
    return result;
}

// Text pixels without a text layer fall back to the painted background; compare() skips them. The
// layer is read at canvas coordinates, so it has to be as large as the canvas.
QRgb ReferenceCanvas::expected(int x, int y) const {
    const Pixel& p = at(x, y);
    switch (p.kind) {
        case Pixel::Kind::text:
            if (!textLayer_.isNull()) return textLayer_.pixel(x, y);
            break;
        case Pixel::Kind::ignored: return qRgb(255, 0, 255);
        case Pixel::Kind::shape: break;
    }
    return rgb(p.sides[exact]);
}

QImage ReferenceCanvas::expectation() const {
    QImage result(width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) result.setPixel(x, y, expected(x, y));
    }
    return result;
}

ReferenceCanvas::Comparison ReferenceCanvas::compare(const QImage& shot, double pureTolerance, double edgeTolerance,
                                                     double textTolerance) const {
    Comparison result;
    // Tolerances are shares of the full colour range: 0.02 becomes 5 steps of 255.
    const int pureLimit = static_cast<int>(std::lround(pureTolerance * 255));
    const int edgeLimit = static_cast<int>(std::lround(edgeTolerance * 255));
    const int textLimit = static_cast<int>(std::lround(textTolerance * 255));
    // Slot 0 counts pixels without a feature (index -1), so feature i is counted in slot i + 1.
    std::vector<int> perFeature(features_.size() + 1, 0);
    // Pixels can't be paired up between different sizes, so this counts as a single mismatch with
    // nothing checked.
    if (shot.width() != width_ || shot.height() != height_) {
        result.mismatchCount = 1;
        result.byFeature.emplace_back("size " + std::to_string(shot.width()) + "x" + std::to_string(shot.height()) +
                                          " instead of " + std::to_string(width_) + "x" + std::to_string(height_),
                                      1);
        return result;
    }
    auto expectedAt = [this](int x, int y) { return expected(x, y); };
    auto shownAt = [&shot](int x, int y) { return shot.pixel(x, y); };
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Pixel& p = at(x, y);
            if (p.kind == Pixel::Kind::ignored || (p.kind == Pixel::Kind::text && textLayer_.isNull())) continue;
            ++result.checked;
            const QRgb expected = this->expected(x, y);
            const QRgb actual = shot.pixel(x, y);
            bool matches = false;
            if (p.kind == Pixel::Kind::text) {
                // Glyphs may land a fraction of a pixel apart (the toolkit
                // places shaped and unshaped text a little differently): each
                // side's pixel must lie within what the other shows around it.
                // A missing or differently coloured glyph still fails at its
                // strokes.
                matches = around(x, y, width_, height_, expectedAt).holds(actual, textLimit) &&
                          around(x, y, width_, height_, shownAt).holds(expected, textLimit);
            } else {
                // The accepted colours span the variants. For white on black with a left edge at
                // 2.6, column 2 is 0.4 covered exactly, full outward and empty inward, so any grey
                // passes. The narrow limit applies just when the pixel is pure in every variant.
                Range range;
                bool pure = true;
                for (const Sample& sample : p.sides) {
                    range.add(rgb(sample));
                    pure = pure && sample.pure;
                }
                matches = range.holds(actual, pure ? pureLimit : edgeLimit);
            }
            if (matches) continue;
            ++result.mismatchCount;
            ++perFeature[static_cast<std::size_t>(p.feature) + 1];
            // Details are kept for the first eight, in rows from the top; the counts per feature
            // go on.
            if (result.firstMismatches.size() < 8) {
                result.firstMismatches.push_back(
                    {x, y, expected, actual,
                     p.feature >= 0 ? features_[static_cast<std::size_t>(p.feature)] : "outside the panel"});
            }
        }
    }
    for (std::size_t i = 0; i < perFeature.size(); ++i) {
        if (perFeature[i] > 0)
            result.byFeature.emplace_back(i == 0 ? "outside the panel" : features_[i - 1], perFeature[i]);
    }
    return result;
}

std::string ReferenceCanvas::Comparison::describe() const {
    std::ostringstream out;
    out << mismatchCount << " of " << checked << " checked pixels differ";
    for (const auto& [feature, count] : byFeature) out << "\n  " << feature << ": " << count;
    auto hex = [](QRgb rgb) {
        // Room for the hash sign, six hex digits and the terminating zero.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", qRed(rgb), qGreen(rgb), qBlue(rgb));
        return std::string(text);
    };
    for (const Mismatch& m : firstMismatches) {
        out << "\n  at (" << m.x << ", " << m.y << ") in " << m.feature << ": expected " << hex(m.expected)
            << ", shown " << hex(m.actual);
    }
    return out.str();
}

}  // namespace peakwell::testing
