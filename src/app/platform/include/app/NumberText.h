// NumberText.h - numbers as the panel shows them, and read back.
//
// General decimal form: at most 7 significant digits for a 32-bit float and
// 15 for a 64-bit float, no trailing zeros, no thousands separator, the
// locale's decimal separator, and an exponent ("1.234568E+07") only where the
// plain form would need more digits than that. -0 shows as "0". The locale is
// the user's (QLocale(), so LANG / LC_ALL decide) unless one is passed.
#pragma once

#include <QLocale>
#include <QString>

namespace Form1 {

QString NumberText(float value, const QLocale& locale = QLocale());
QString NumberText(double value, const QLocale& locale = QLocale());

// Reads a number written by the rules above, rounded once to a 32-bit float.
// Surrounding blanks are allowed; text that is not such a number (a thousands
// separator, a word) reads as 0, as the panel's read-outs never hold one.
float NumberValue(const QString& text, const QLocale& locale = QLocale());

}  // namespace Form1
