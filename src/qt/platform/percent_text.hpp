#pragma once

#include <QLocale>
#include <QString>

namespace peakwell::ui {

// A fraction as a whole percentage written the way the locale writes
// percentages ("85%" in English, "85 %" in German and French, with the
// locale's own spacing), through ICU's percent format.
QString percentText(double fraction, const QLocale& locale = QLocale());

}  // namespace peakwell::ui
