/*
 * Formats through ICU and falls back to Qt's own number and percent sign when ICU cannot create
 * the format.
 */
#include "qt/platform/percent_text.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace peakwell::ui {

QString percentText(double fraction, const QLocale& locale) {
    // Halves round away from zero here, so 0.125 gives 13 percent on both paths; ICU's default
    // half-even rounding would give 12.
    const double whole = std::round(fraction * 100) / 100;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toStdString().c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale, status));
    if (U_FAILURE(status) || !format) {
        return locale.toString(static_cast<int>(std::lround(whole * 100))) + locale.percent();
    }
    icu::UnicodeString text;
    format->format(whole, text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace peakwell::ui
