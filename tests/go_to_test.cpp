// go_to_test.cpp - a place typed to go to: its forms read, and where the eye
// goes for it, over a placement in UTM metres (the inverse of the status
// line's transform, checked against GDAL's own transform of the same
// samples) and over the default landscape's map position. A place outside
// is refused with bounds that hold the area.
#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/GoTo.h"
#include "app/Whereabouts.h"
#include "engine/Scene.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"

using namespace Form1;

namespace {

// One text and what ParsePlace must make of it; an empty place means the text is refused.
struct ParseCase {
  const char* text;
  std::optional<TypedPlace> place;
};

// With hemisphere letters the result is put in the order latitude, longitude however it was typed,
// so "7.5 E 46.5 N" gives 46.5 then 7.5, and S or W negates its number. A bare pair keeps its
// typed order and has no range check here, as 412000, 5150000 shows. One letter for two numbers,
// two letters of the same axis, a latitude of 95 and a decimal comma are refused.
TEST(GoTo, ReadsLatitudeAndLongitudeInTheirFormsAndRefusesTheRest) {
  const ParseCase cases[] = {
      {"46.5, 7.5", TypedPlace{false, 46.5, 7.5}},
      {"  46.5   7.5 ", TypedPlace{false, 46.5, 7.5}},
      {"-12.25;+130", TypedPlace{false, -12.25, 130}},
      {"46.5 N 7.5 E", TypedPlace{true, 46.5, 7.5}},
      {"46.5N, 7.5e", TypedPlace{true, 46.5, 7.5}},
      {"7.5 E 46.5 N", TypedPlace{true, 46.5, 7.5}},
      {"46.5\u00b0 S, 7.5\u00b0 W", TypedPlace{true, -46.5, -7.5}},
      {"412000, 5150000", TypedPlace{false, 412000, 5150000}},
      {"46.5", std::nullopt},
      {"46.5 7.5 3", std::nullopt},
      {"46.5 N 7.5", std::nullopt},
      {"46.5 N 7.5 S", std::nullopt},
      {"95 N 7.5 E", std::nullopt},
      {"N 46.5 7.5", std::nullopt},
      {"46,5 7,5", std::nullopt},
      {"forty six, seven", std::nullopt},
      {"", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    QString problem;
    const std::optional<TypedPlace> place = ParsePlace(QString::fromUtf8(c.text), problem);
    // Fatal on a mismatch, because the checks below dereference both places once the parsed one is
    // known to exist.
    ASSERT_EQ(place.has_value(), c.place.has_value()) << c.text;
    if (!place) {
      EXPECT_FALSE(problem.isEmpty()) << c.text;
      continue;
    }
    EXPECT_EQ(place->hemispheres, c.place->hemispheres) << c.text;
    EXPECT_DOUBLE_EQ(place->first, c.place->first) << c.text;
    EXPECT_DOUBLE_EQ(place->second, c.place->second) << c.text;
  }
}

// The numbers of a refusal's bounds, in the order they are given.
std::vector<double> BoundsIn(const QString& refusal) {
  // Group 1 is the signed number, group 3 the hemisphere letter when a degree sign precedes it:
  // "33.9° S" gives -33.9, while a plain "-33.9" keeps its own sign. Any other number in the
  // refusal would be picked up too, so the callers compare the whole list or check its length.
  static const QRegularExpression Number(QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?)(\u00b0 ([NSEW]))?"));
  std::vector<double> numbers;
  for (auto it = Number.globalMatch(refusal); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString h = m.captured(3);
    numbers.push_back((h == QStringLiteral("S") || h == QStringLiteral("W") ? -1 : 1) * m.captured(1).toDouble());
  }
  return numbers;
}

// The expected spots follow (600 - typed) * 90 on each axis: 605.5 gives x = -495 and 595 gives z
// = 450. The bounds themselves are accepted, 589.75 giving 922.5, and 589.74 is already outside. A
// place with hemispheres is refused here whatever its numbers.
TEST(GoTo, MapPositionOfTheDefaultLandscapeAndItsBounds) {
  struct Case {
    TypedPlace place;
    std::optional<std::array<float, 2>> spot;
  };
  const Case cases[] = {
      {{false, 600, 600}, std::array{0.0f, 0.0f}},
      {{false, 605.5, 595}, std::array{-495.0f, 450.0f}},
      {{false, 589.75, 610.25}, std::array{922.5f, -922.5f}},
      {{false, 589.74, 600}, std::nullopt},
      {{false, 600, 610.26}, std::nullopt},
      {{true, 46.5, 7.5}, std::nullopt},
  };
  for (const Case& c : cases) {
    QString refusal;
    const std::optional<EyeSpot> spot = MapPositionSpot(c.place, refusal);
    ASSERT_EQ(spot.has_value(), c.spot.has_value()) << c.place.first << " " << c.place.second;
    if (spot) {
      EXPECT_FLOAT_EQ(spot->x, (*c.spot)[0]);
      EXPECT_FLOAT_EQ(spot->z, (*c.spot)[1]);
    } else {
      // Both axes share the same range, so the refusal holds one pair of bounds, not two.
      EXPECT_EQ(BoundsIn(refusal), (std::vector<double>{589.75, 610.25})) << refusal.toStdString();
    }
  }
}

// A placement in UTM zone 32N, 30 m samples, north up, its area 800 x 700
// samples from sample (500, 600), near 46.7 N 7.3 E.
class PlacedGoTo : public ::testing::Test {
 protected:
  static constexpr int Epsg = 32632;
  // West and North belong to the area's first sample (500, 600), not to sample (0, 0).
  static constexpr double Step = 30, West = 360000, North = 5180000;
  static constexpr Format::SampleArea Area{500, 600, 800, 700};

  void SetUp() override {
    utm = OSRNewSpatialReference(nullptr);
    earth = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRImportFromEPSG(utm, Epsg), OGRERR_NONE);
    ASSERT_EQ(OSRImportFromEPSG(earth, 4326), OGRERR_NONE);
    // EPSG:4326 puts latitude first by definition. This makes the transform give longitude, then
    // latitude, which LatLonOf relies on when it swaps them. It has to be set before the
    // transformation is created from this system.
    OSRSetAxisMappingStrategy(earth, OAMS_TRADITIONAL_GIS_ORDER);
    toEarth = OCTNewCoordinateTransformation(utm, earth);
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    ASSERT_EQ(OSRExportToWktEx(utm, &wkt, options), OGRERR_NONE);
    Format::PlacementRecord record;
    record.crsWkt = wkt;
    CPLFree(wkt);
    record.crsName = "WGS 84 / UTM zone 32N";
    record.epsg = Epsg;
    // The origin is sample (0, 0), so it is stepped back from the area's corner: 360000 - 500 * 30
    // = 345000 east and 5180000 + 600 * 30 = 5198000 north.
    record.origin = {West - Area.column * Step, North + Area.row * Step};
    record.columnStep = {Step, 0};
    // Rows run south, so northing falls by 30 m with each row.
    record.rowStep = {0, -Step};
    record.metresPerStep = Step;
    record.metresPerByte = 1;
    record.area = Area;
    // PlacedSpot is given only the typed place, so the placement it works over must be loaded here
    // first.
    LoadWhereabouts(Motor::ScenePlacement{"placement.txt", record, {}, {}});
    ASSERT_FALSE(WhereaboutsSystem().isEmpty());
  }
  void TearDown() override {
    // The loaded placement outlives the fixture object, so it is replaced by none before the next
    // test.
    LoadWhereabouts(std::nullopt);
    OCTDestroyCoordinateTransformation(toEarth);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(earth);
  }

  // The test's own sample-to-metres formula, measured from the area's corner: sample (912.25,
  // 1001.5) lies at 372367.5 east, 5167955 north.
  std::array<double, 2> MapOf(double column, double row) const {
    return {West + (column - Area.column) * Step, North - (row - Area.row) * Step};
  }
  // Latitude, longitude of a sample, by GDAL.
  std::array<double, 2> LatLonOf(double column, double row) const {
    std::array<double, 2> p = MapOf(column, row);
    // The transform overwrites p in place. EXPECT is used because a fatal ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(OCTTransform(toEarth, 1, &p[0], &p[1], nullptr));
    return {p[1], p[0]};
  }

  // These start null because TearDown also runs when an ASSERT stops SetUp early.
  OGRSpatialReferenceH utm = nullptr, earth = nullptr;
  OGRCoordinateTransformationH toEarth = nullptr;
};

TEST_F(PlacedGoTo, LatitudeLongitudeAndMapCoordinatesLandOnTheirSample) {
  // Fractions of a sample, so a spot rounded to whole samples would fail: x must be 1023 - 912.25
  // = 110.75.
  constexpr double Column = 912.25, Row = 1001.5;
  const std::array<double, 2> latLon = LatLonOf(Column, Row), map = MapOf(Column, Row);
  // Eight decimals of a degree are about a millimetre on the ground, far below the tolerance of
  // 0.001 sample, which is 3 cm.
  const QString lat = QString::number(latLon[0], 'f', 8), lon = QString::number(latLon[1], 'f', 8);
  // Bare degrees and bare metres both parse without hemispheres, so PlacedSpot has to tell them
  // apart.
  for (const QString& text :
       {lat + QStringLiteral(", ") + lon, lat + QStringLiteral(" N ") + lon + QStringLiteral(" E"),
        lon + QStringLiteral("E ") + lat + QStringLiteral("N"),
        QStringLiteral("%1 %2").arg(map[0], 0, 'f', 3).arg(map[1], 0, 'f', 3)}) {
    QString problem, refusal;
    const std::optional<TypedPlace> place = ParsePlace(text, problem);
    ASSERT_TRUE(place) << text.toStdString() << ": " << problem.toStdString();
    const std::optional<EyeSpot> spot = PlacedSpot(*place, refusal);
    ASSERT_TRUE(spot) << text.toStdString() << ": " << refusal.toStdString();
    // The stored position is the eye's negated: sample c lies at x = c - 1023.
    EXPECT_NEAR(spot->x, Format::CentreSample - Column, 1e-3) << text.toStdString();
    EXPECT_NEAR(spot->z, Format::CentreSample - Row, 1e-3) << text.toStdString();
  }
}

TEST_F(PlacedGoTo, OutsideIsRefusedWithBoundsThatHoldTheArea) {
  // The last samples are inclusive: 500 + 800 - 1 and 600 + 700 - 1, both 1299.
  const double lastColumn = Area.column + Area.width - 1, lastRow = Area.row + Area.height - 1;
  const std::array<std::array<double, 2>, 4> corners{{{double(Area.column), double(Area.row)},
                                                      {lastColumn, double(Area.row)},
                                                      {double(Area.column), lastRow},
                                                      {lastColumn, lastRow}}};
  struct Case {
    const char* what;
    TypedPlace place;
    bool latLon;
  };
  const std::array<double, 2> west = LatLonOf(Area.column - 3, Area.row + 10);
  // Three rows past the last is 90 m too far south, while the column stays inside, so only the
  // northing is out.
  const std::array<double, 2> southMap = MapOf(Area.column + 10, lastRow + 3);
  const Case cases[] = {
      {"just west, in degrees", {true, west[0], west[1]}, true},
      {"far away, a bare pair", {false, -33.9, 18.4}, true},
      {"just south, in metres", {false, southMap[0], southMap[1]}, false},
  };
  for (const Case& c : cases) {
    QString refusal;
    ASSERT_FALSE(PlacedSpot(c.place, refusal)) << c.what;
    const std::vector<double> b = BoundsIn(refusal);
    ASSERT_EQ(b.size(), 4u) << c.what << ": " << refusal.toStdString();
    // Latitude, longitude bounds to 5 decimals; map coordinates to the metre.
    const double slack = c.latLon ? 1e-5 : 0.5;
    // -1 marks a bound not yet measured; a real gap is never negative.
    std::array<double, 4> reached{-1, -1, -1, -1};  // how near each bound a corner comes
    for (const auto& corner : corners) {
      const std::array<double, 2> at = c.latLon ? LatLonOf(corner[0], corner[1]) : MapOf(corner[0], corner[1]);
      // Degrees give latitude first; metres give easting first.
      const double across = c.latLon ? at[1] : at[0], up = c.latLon ? at[0] : at[1];
      // Arranged in the order of the refusal's bounds, low before high: latitude then longitude in
      // degrees, easting then northing in metres.
      const std::array<double, 4> value{c.latLon ? up : across, c.latLon ? up : across, c.latLon ? across : up,
                                        c.latLon ? across : up};
      for (int i = 0; i < 4; ++i) {
        const bool low = i % 2 == 0;
        // No corner may fall outside the bounds, beyond what rounding the printed numbers
        // explains.
        EXPECT_TRUE(low ? value[i] >= b[i] - slack : value[i] <= b[i] + slack)
            << c.what << ": " << refusal.toStdString();
        const double gap = std::abs(value[i] - b[i]);
        reached[i] = reached[i] < 0 ? gap : std::min(reached[i], gap);
      }
    }
    // The bounds must also be tight, or a refusal naming the whole earth would pass. Degrees get
    // more room than rounding needs, since the area's straight edges in UTM are slightly curved in
    // latitude and longitude and can reach past the corners.
    for (const double gap : reached) EXPECT_LT(gap, c.latLon ? 1e-3 : 1.0) << c.what << ": " << refusal.toStdString();
  }
}

}  // namespace
