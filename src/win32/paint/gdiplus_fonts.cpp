/*
 * Turns a design, size and weight into a cached GDI+ font and measures text with it on a one-pixel
 * off-screen bitmap. A UTF-8 string is widened to UTF-16, its font is looked up or made, and
 * MeasureString answers with the shared format. The lookups are const yet write to the cache. GDI+
 * has to be running before an object is constructed, because the constructor already creates GDI+
 * objects.
 */
#include "win32/paint/gdiplus_fonts.hpp"

#include <span>

#include "core/platform/windows/windows_text.hpp"

namespace peakwell::win32 {
namespace {

// A name GDI+ knows, or nothing.
std::unique_ptr<Gdiplus::FontFamily> installed(const wchar_t* name) {
    auto family = std::make_unique<Gdiplus::FontFamily>(name);
    // GDI+ constructors do not throw; an unknown name shows up in the status.
    if (family->GetLastStatus() != Gdiplus::Ok || !family->IsAvailable()) return nullptr;
    return family;
}

}  // namespace

// The bitmap is declared before the Graphics that draws on it, so it is built first and destroyed
// last. The typographic format is a shared GDI+ object, hence the copy: the flags set below must
// not change it for others.
GdiplusFonts::GdiplusFonts()
    : measuringBitmap_(std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB)),
      measuring_(std::make_unique<Gdiplus::Graphics>(measuringBitmap_.get())),
      format_(Gdiplus::StringFormat::GenericTypographic()
                  ? std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic())
                  : std::make_unique<Gdiplus::StringFormat>()) {
    measuring_->SetPageUnit(Gdiplus::UnitPixel);
    measuring_->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    // OR-ing keeps the flags the typographic format came with.
    format_->SetFormatFlags(format_->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                            Gdiplus::StringFormatFlagsNoWrap);
}

GdiplusFonts::~GdiplusFonts() {
    // Fonts before the families' session ends; the measuring surface last.
    fonts_.clear();
}

std::unique_ptr<Gdiplus::FontFamily> GdiplusFonts::family(const TextFont& font) const {
    // Windows' own first, then what Wine and older systems bring.
    static constexpr const wchar_t* monospaced[] = {L"Consolas", L"Lucida Console", L"Courier New", L"DejaVu Sans Mono",
                                                    L"Liberation Mono"};
    static constexpr const wchar_t* system[] = {L"Segoe UI", L"Tahoma",      L"Microsoft Sans Serif",
                                                L"Arial",    L"DejaVu Sans", L"Liberation Sans"};
    // GDI+ styles have no semibold, so that weight is reached as a family of its own. Without it
    // the search goes on through the regular names, and font() asks for bold instead.
    if (font.design == FontDesign::system && font.weight == FontWeight::semibold) {
        if (auto family = installed(L"Segoe UI Semibold")) return family;
    }
    for (const wchar_t* name : font.design == FontDesign::monospaced ? std::span<const wchar_t* const>(monospaced)
                                                                     : std::span<const wchar_t* const>(system)) {
        if (auto family = installed(name)) return family;
    }
    const Gdiplus::FontFamily* generic = font.design == FontDesign::monospaced
                                             ? Gdiplus::FontFamily::GenericMonospace()
                                             : Gdiplus::FontFamily::GenericSansSerif();
    if (generic == nullptr) return nullptr;
    // The generic families belong to GDI+; the clone is one the caller may delete.
    return std::unique_ptr<Gdiplus::FontFamily>(generic->Clone());
}

const Gdiplus::Font& GdiplusFonts::font(const TextFont& font, double scale) const {
    const double size = font.size * scale;
    // The key holds the scaled size, so size 10 at scale 2 and size 20 at scale 1 share one font.
    const auto key = std::make_tuple(static_cast<int>(font.design), size, static_cast<int>(font.weight));
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        const auto family = this->family(font);
        // Semibold without a family of its own is drawn bold, the nearest
        // weight GDI+ has.
        const bool bold = font.weight == FontWeight::semibold &&
                          (font.design == FontDesign::monospaced || !installed(L"Segoe UI Semibold"));
        found = fonts_
                    .emplace(key, std::make_unique<Gdiplus::Font>(
                                      family ? family.get() : nullptr, static_cast<Gdiplus::REAL>(size),
                                      bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel))
                    .first;
    }
    // Map entries stay in place when others are added, so earlier references remain valid.
    return *found->second;
}

double GdiplusFonts::width(const std::wstring& text, const Gdiplus::Font& font) const {
    if (text.empty()) return 0;
    Gdiplus::RectF box;
    measuring_->MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), format_.get(),
                              &box);
    return box.Width;
}

double GdiplusFonts::lineHeight(const Gdiplus::Font& font) const { return font.GetHeight(measuring_.get()); }

double GdiplusFonts::width(std::string_view text, const TextFont& font) const {
    return width(windows_text::wide(text), this->font(font));
}

}  // namespace peakwell::win32
