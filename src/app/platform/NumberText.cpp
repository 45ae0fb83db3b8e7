// NumberText.cpp - locale-aware general number form for the panel's read-outs.
//
// The digits come from std::to_chars / std::from_chars, which never look at the
// C library's locale (QApplication sets that from the environment); only the
// decimal separator and the minus sign are taken from the QLocale.
#include "app/NumberText.h"

#include <charconv>
#include <string>
#include <system_error>

namespace Form1 {

namespace {

template <typename T>
QString FormatGeneral(T value, int digits, const QLocale& locale) {
  if (value == 0) value = 0;  // -0 shows as "0"
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  if (ec != std::errc()) return QStringLiteral("0");
  QString text = QString::fromLatin1(buffer, end - buffer);
  text.replace(QLatin1Char('e'), QLatin1Char('E'));
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  return text;
}

}  // namespace

QString NumberText(float value, const QLocale& locale) { return FormatGeneral(value, 7, locale); }

QString NumberText(double value, const QLocale& locale) { return FormatGeneral(value, 15, locale); }

float NumberValue(const QString& text, const QLocale& locale) {
  QString plain = text.trimmed();
  // Map the locale's separator and signs to the C form before anything else,
  // so that a '.' that is a thousands separator here never reads as a point.
  const QString point = locale.decimalPoint();
  if (point != QLatin1String(".") && plain.contains(QLatin1Char('.'))) return 0.0f;
  plain.replace(point, QLatin1String("."));
  plain.replace(locale.negativeSign(), QLatin1String("-"));
  if (plain.startsWith(locale.positiveSign())) plain.remove(0, locale.positiveSign().size());

  const std::string digits = plain.toStdString();
  float value = 0.0f;
  const char* first = digits.data();
  const char* last = first + digits.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || end != last) return 0.0f;
  return value;
}

}  // namespace Form1
