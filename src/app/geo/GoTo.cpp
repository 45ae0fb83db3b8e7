// GoTo.cpp - a typed place read, and the default landscape's map position.
#include "app/GoTo.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "format/DataFormat.h"

namespace Form1 {
namespace {

// One number as typed. A null hemisphere means no letter was given, which both the parser and
// ParsePlace test for.
struct Coordinate {
  double value = 0;
  QChar hemisphere;  // N, S, E, W or none
};

// Each number with the hemisphere letter after it, if any. Numbers are read
// with a point, whatever the locale: a comma separates the two.
std::optional<std::vector<Coordinate>> Coordinates(const QString& text) {
  // A comma always separates, so "46,5" gives two numbers, 46 and 5, while the degree sign lets
  // "46.5° N" fall into "46.5" and "N".
  static const QRegularExpression Separators(QStringLiteral("[,;\\s\u00b0]+"));
  // Number and letter are each optional, but empty parts are skipped, so a match holds at least
  // one. An exponent needs digits after its E: "7.5E" is 7.5 east, "7.5E3" is 7500.
  static const QRegularExpression Token(QStringLiteral("^([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)?([NSEW])?$"),
                                        QRegularExpression::CaseInsensitiveOption);
  std::vector<Coordinate> coordinates;
  for (const QString& part : text.split(Separators, Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = Token.match(part);
    if (!match.hasMatch()) return std::nullopt;
    const QChar letter = match.captured(2).isEmpty() ? QChar() : match.captured(2).toUpper().front();
    if (!match.captured(1).isEmpty()) {
      std::string number = match.captured(1).toStdString();
      // std::from_chars takes a leading minus but no plus.
      if (number.front() == '+') number.erase(0, 1);
      double value = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
      // The pattern sets no limit on size, so a number too large for a double, such as 1e999, is
      // refused here.
      if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
      coordinates.push_back({value, letter});
    } else if (!coordinates.empty() && coordinates.back().hemisphere.isNull()) {
      coordinates.back().hemisphere = letter;  // "46.5 N": the letter of the number before it
    } else {
      // A letter with no number before it ("N 46.5"), or a second letter for the same number,
      // refuses the whole text.
      return std::nullopt;
    }
  }
  return coordinates;
}

bool IsLatitude(QChar h) { return h == QLatin1Char('N') || h == QLatin1Char('S'); }

double Signed(const Coordinate& c) {
  return c.hemisphere == QLatin1Char('S') || c.hemisphere == QLatin1Char('W') ? -c.value : c.value;
}

// The land drawn, in map position: its first column (row) at one end, its
// last at the other, inward to two decimals so that both ends are taken.
constexpr float FirstSample = static_cast<float>(Format::DrawnFirst);
constexpr float LastSample = static_cast<float>(Format::DrawnLast);
constexpr float CentreSample = static_cast<float>(Format::CentreSample);
constexpr double Hundredths = 100;

// The inverse of the step from map position to eye in MapPositionSpot: the centre sample gives
// MapCentre itself.
double MapPositionOf(float sample) { return MapCentre - (CentreSample - sample) / MapStep; }

}  // namespace

std::optional<TypedPlace> ParsePlace(const QString& text, QString& problem) {
  const std::optional<std::vector<Coordinate>> coordinates = Coordinates(text);
  // Empty text gives an empty list, not nullopt, and is caught by the count.
  if (!coordinates || coordinates->size() != 2) {
    problem = QStringLiteral(
        "Type two numbers: latitude and longitude (\"46.5, 7.5\" or \"46.5 N 7.5 E\"), or map "
        "coordinates");
    return std::nullopt;
  }
  const Coordinate& a = (*coordinates)[0];
  const Coordinate& b = (*coordinates)[1];
  // Without letters the typed order stands and no range is checked: the pair may be map
  // coordinates, which CanBeLatLon tells apart by size.
  if (a.hemisphere.isNull() && b.hemisphere.isNull()) return TypedPlace{false, a.value, b.value};
  // Both have letters by the last test, so equal answers mean two latitudes or two longitudes, as
  // in "46 N 7 S".
  if (a.hemisphere.isNull() || b.hemisphere.isNull() || IsLatitude(a.hemisphere) == IsLatitude(b.hemisphere)) {
    problem = QStringLiteral("Give one latitude (N or S) and one longitude (E or W), or neither a letter");
    return std::nullopt;
  }
  // With letters either order will do: "7.5 E 46.5 N" also gives latitude first.
  const Coordinate& lat = IsLatitude(a.hemisphere) ? a : b;
  const Coordinate& lon = IsLatitude(a.hemisphere) ? b : a;
  if (lat.value > 90 || lon.value > 180) {
    problem = QStringLiteral("A latitude lies within 90\u00b0 and a longitude within 180\u00b0");
    return std::nullopt;
  }
  return TypedPlace{true, Signed(lat), Signed(lon)};
}

bool CanBeLatLon(const TypedPlace& place) {
  return place.hemispheres || (std::abs(place.first) <= 90 && std::abs(place.second) <= 180);
}

std::optional<EyeSpot> MapPositionSpot(const TypedPlace& place, QString& refusal) {
  // Rounded up here and down below: ends of 12.344 and 87.656 would become 12.35 and 87.65, so the
  // span shown in the refusal can itself be typed.
  const double low = std::ceil(MapPositionOf(FirstSample) * Hundredths) / Hundredths;
  const double high = std::floor(MapPositionOf(LastSample) * Hundredths) / Hundredths;
  const auto inside = [&](double value) { return value >= low && value <= high; };
  // A place with hemisphere letters is refused whatever its numbers, even when they would fit the
  // span.
  if (!place.hemispheres && inside(place.first) && inside(place.second)) {
    return EyeSpot{(MapCentre - static_cast<float>(place.first)) * MapStep,
                   (MapCentre - static_cast<float>(place.second)) * MapStep};
  }
  const QString span = QStringLiteral("%1 to %2").arg(low, 0, 'f', 2).arg(high, 0, 'f', 2);
  refusal = QStringLiteral("Outside the map: the map position runs from %1 on both boxes").arg(span);
  if (place.hemispheres) refusal.prepend(QStringLiteral("This landscape has no latitude and longitude. "));
  return std::nullopt;
}

}  // namespace Form1
