// Writes the application icon for one image size as an SVG document. The
// build runs it for every installed size and renders each document to a
// PNG of exactly that size, so the launcher's icons and the window icon
// built into the program are one drawing, made from the tray icon's bars.
//
//   peakwell-icon PIXELS FILE.svg

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/display/application_icon.hpp"
#include "core/display/svg_document.hpp"

namespace {

constexpr int exitUsage = 2;

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: peakwell-icon PIXELS FILE.svg\n", stderr);
        return exitUsage;
    }
    const std::string sizeText = argv[1];
    int pixels = 0;
    const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), pixels);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || pixels < 8 || pixels > 4096) {
        std::fprintf(stderr, "peakwell-icon: the size must be 8 to 4096 pixels, not '%s'\n", argv[1]);
        return exitUsage;
    }

    const auto document = peakwell::svgDocument(peakwell::ApplicationIcon::draw(pixels),
                                                {static_cast<double>(pixels), static_cast<double>(pixels)});
    if (!document) {
        std::fputs("peakwell-icon: the icon's drawing has no SVG form\n", stderr);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << *document;
    out.close();
    if (!out) {
        std::fprintf(stderr, "peakwell-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
