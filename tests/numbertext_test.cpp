// Number text: how the panel shows numbers and reads them back, per locale.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <cmath>

#include "app/NumberText.h"

namespace {

using Form1::NumberText;
using Form1::NumberValue;

const QLocale C = QLocale::c();
const QLocale German(QLocale::German, QLocale::Germany);

struct FloatCase {
  float value;
  const char* c;
  const char* german;
};

// 32-bit floats: 7 significant digits, no trailing zeros, exponent only where needed.
const FloatCase FloatCases[] = {
    {-172.0f, "-172", "-172"},
    {0.05f, "0.05", "0,05"},
    {12.01f, "12.01", "12,01"},
    {600.0f, "600", "600"},
    {599.9889f, "599.9889", "599,9889"},
    {9999999.0f, "9999999", "9999999"},
    {12345678.0f, "1.234568E+07", "1,234568E+07"},
    {1.0e20f, "1E+20", "1E+20"},
    {0.0001f, "0.0001", "0,0001"},
    {0.00001f, "1E-05", "1E-05"},
    {-1.5e-30f, "-1.5E-30", "-1,5E-30"},
    {1.0f / 3.0f, "0.3333333", "0,3333333"},
    {-0.0f, "0", "0"},
    {0.0f, "0", "0"},
};

TEST(NumberText, SingleInCAndGermanLocales) {
  for (const FloatCase& row : FloatCases) {
    EXPECT_EQ(NumberText(row.value, C), QString::fromLatin1(row.c)) << row.c;
    EXPECT_EQ(NumberText(row.value, German), QString::fromLatin1(row.german)) << row.german;
  }
}

TEST(NumberText, DoubleKeepsFifteenDigits) {
  EXPECT_EQ(NumberText(0.1 + 0.2, C), QStringLiteral("0.3"));
  EXPECT_EQ(NumberText(1.0 / 3.0, German), QStringLiteral("0,333333333333333"));
  EXPECT_EQ(NumberText(123456789012345.0, C), QStringLiteral("123456789012345"));
  EXPECT_EQ(NumberText(1234567890123456.0, C), QStringLiteral("1.23456789012346E+15"));
  EXPECT_EQ(NumberText(-0.0, C), QStringLiteral("0"));
}

TEST(NumberText, DefaultLocaleDecides) {
  QLocale::setDefault(German);
  EXPECT_EQ(NumberText(0.05f), QStringLiteral("0,05"));
  EXPECT_EQ(NumberValue(QStringLiteral("0,05")), 0.05f);
  QLocale::setDefault(C);
  EXPECT_EQ(NumberText(0.05f), QStringLiteral("0.05"));
}

TEST(NumberValue, ReadsItsOwnTexts) {
  struct Row {
    const char* text;
    const QLocale& locale;
    float value;
  };
  const Row rows[] = {
      {"-172", C, -172.0f},          {"12,01", German, 12.01f},
      {"12.01", C, 12.01f},          {"1.234568E+07", C, 1.234568e7f},
      {"1,5E-30", German, 1.5e-30f}, {" 7 ", C, 7.0f},
      {"590", German, 590.0f},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NumberValue(QString::fromLatin1(row.text), row.locale), row.value) << row.text;
  }
}

TEST(NumberValue, WhatIsNotANumberReadsAsZero) {
  // A thousands separator is never written, so it is not read either.
  for (const char* text : {"", "Text15", "1,000", "12abc", "--1"}) {
    EXPECT_EQ(NumberValue(QString::fromLatin1(text), C), 0.0f) << text;
  }
  EXPECT_EQ(NumberValue(QStringLiteral("1.000"), German), 0.0f);
}

TEST(NumberValue, RoundTripKeepsTheShownValue) {
  // Reading a shown value back and showing it again changes nothing, and the
  // value read is the shown one to within 7 digits.
  for (const QLocale& locale : {C, German}) {
    for (int i = -300; i <= 300; ++i) {  // magnitudes 1e-30 to 1e30, both signs
      const float x = std::pow(10.0f, static_cast<float>(i) / 10.0f) * (i % 2 != 0 ? -1.2345679f : 7.654321f);
      const QString shown = NumberText(x, locale);
      const float back = NumberValue(shown, locale);
      EXPECT_EQ(NumberText(back, locale), shown);
      EXPECT_LE(std::fabs(back - x), std::fabs(x) * 5e-7f) << shown.toStdString();
    }
  }
}

}  // namespace
