// The ground picture of an import coloured by true height: rasters whose
// heights are in known units, written with GDAL, through the real tool.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "DemRasters.h"
#include "TempFolder.h"
#include "ToolRun.h"
#include "format/DataFormat.h"
#include "import/DataFolder.h"
#include "import/GroundPicture.h"
#include "import/HeightUnit.h"
#include "import/Landscape.h"

namespace {

namespace fs = std::filesystem;
using namespace maketerrain;

constexpr int kCentre = 1023;
constexpr int kJpegSlack = 6;  // per channel, on flat colour

TEST(HeightUnit, MetresAndFeetAreKnownByTheirUsualNames) {
  const struct {
    const char* name;
    bool known;
    double metres;
  } cases[] = {
      {"m", true, 1},       {"Metre", true, 1},     {"meters ", true, 1},
      {"ft", true, 0.3048}, {"FEET", true, 0.3048}, {"US survey foot", true, 1200.0 / 3937},
      {"cm", false, 1},     {"", false, 1},         {"metres above", false, 1},
  };
  for (const auto& c : cases) {
    const HeightUnit unit = HeightUnitNamed(c.name);
    EXPECT_EQ(unit.known, c.known) << '"' << c.name << '"';
    EXPECT_DOUBLE_EQ(unit.metres, c.metres) << '"' << c.name << '"';
  }
}

// A raster that says nothing of its heights' unit takes it from its
// coordinate system, as GDAL's tools do; a vertical datum or a unit type
// says it outright, and without a system it is not known.
TEST(HeightUnit, WithoutAUnitTypeTheCoordinateSystemSaysIt) {
  const struct {
    const char* crs;  // nullptr: none
    bool known;
    double metres;
    bool assumed;
  } cases[] = {
      {"EPSG:4326", true, 1, true},              // degrees: heights in metres
      {"EPSG:32632", true, 1, true},             // UTM: metres
      {"EPSG:2227", true, 1200.0 / 3937, true},  // a US state plane in survey feet
      {"EPSG:32632+5773", true, 1, false},       // a vertical datum in metres
      {nullptr, false, 1, false},
  };
  for (const auto& c : cases) {
    OGRSpatialReferenceH srs = c.crs ? OSRNewSpatialReference(nullptr) : nullptr;
    if (srs) {
      ASSERT_EQ(OSRSetFromUserInput(srs, c.crs), OGRERR_NONE) << c.crs;
    }
    const HeightUnit unit = HeightUnitOf(nullptr, srs);
    const char* name = c.crs ? c.crs : "no system";
    EXPECT_EQ(unit.known, c.known) << name;
    EXPECT_NEAR(unit.metres, c.metres, 1e-9) << name;
    EXPECT_EQ(unit.assumed, c.assumed) << name;
    if (srs) OSRDestroySpatialReference(srs);
  }
}

class TrueHeights : public ::testing::Test {
 protected:
  test::TempFolder folder{"quarvel-colour"};
  fs::path dir = folder.dir;

  // A 101 x 101 raster on a 30 m UTM grid with `unit` as its band's unit type
  // (none when empty), or `crs` ("EPSG:a+b") in place of the plain zone, ""
  // for no coordinate system at all.
  fs::path Write(const std::string& name, std::function<double(int, int)> metres, const std::string& unit,
                 const char* crs = nullptr) {
    test::Raster raster = test::Cone(101, 0, 0);
    if (crs != nullptr && *crs == '\0') {
      raster.epsg = 0;
      crs = nullptr;
    }
    raster.value = [metres](int, int c, int r) { return metres(c, r); };
    const fs::path path = dir / (name + ".tif");
    test::WriteRaster(raster, "GTiff", path);
    GDALDatasetH file = GDALOpen(path.c_str(), GA_Update);
    if (!unit.empty()) GDALSetRasterUnitType(GDALGetRasterBand(file, 1), unit.c_str());
    if (crs != nullptr) {
      OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
      OSRSetFromUserInput(srs, crs);
      GDALSetSpatialRef(file, srs);
      OSRDestroySpatialReference(srs);
    }
    GDALClose(file);
    return path;
  }
  fs::path Flat(double metres, const std::string& unit, const char* crs = nullptr) {
    return Write(
        "flat" + std::to_string(std::lround(metres)) + unit + (crs ? (*crs ? "v" : "n") : ""),
        [metres](int, int) { return metres; }, unit, crs);
  }
  // The import's ground picture, and its report in `output`.
  QImage Picture(const fs::path& dem, std::string* output = nullptr, const std::string& options = "") {
    const fs::path out = Out(dem);
    const test::ToolRun run = test::RunMakeTerrain("--force --dem '" + dem.string() + "' --out '" + out.string() +
                                                   "' " + options);
    EXPECT_EQ(run.status, 0) << run.output;
    if (output) *output = run.output;
    return QImage((out / "ba.jpg").string().c_str());
  }
  fs::path Out(const fs::path& dem) const { return dir / (dem.stem().string() + "-out"); }
  static QColor Expected(Rgb colour) {
    std::array<std::uint8_t, 3> px{};
    PutPixel(px.data(), colour);
    return QColor(px[0], px[1], px[2]);
  }
  static bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= kJpegSlack && std::abs(a.green() - b.green()) <= kJpegSlack &&
           std::abs(a.blue() - b.blue()) <= kJpegSlack;
  }
};

// Flat ground is unshaded: its colour is the scale's own, whatever the
// byte range (a flat area spans none of it).
TEST_F(TrueHeights, FlatGroundTakesTheScalesColourForItsHeight) {
  const struct {
    double metres;
    const char* unit;
    const char* crs;
    Rgb expected;
    const char* options = "";
  } cases[] = {
      {88, "m", nullptr, LandColour(88)},
      {500, "metre", nullptr, LandColour(500)},
      {4500, "m", nullptr, LandColour(4500)},
      {1640.42, "ft", nullptr, LandColour(500)},
      {500, "", "EPSG:32632+5773", LandColour(500)},                  // a vertical datum in metres, no unit type
      {-200, "m", nullptr, WaterColour(200)},                         // a sea bed: water 200 m deep
      {500, "", nullptr, LandColour(500)},                            // no unit type: its UTM grid's metres
      {500, "", "", LandColour(500), "--height-unit m"},              // nor a coordinate system
      {1640.42, "", nullptr, LandColour(500), "--height-unit feet"},  // ... in feet
      {500, "cm", nullptr, LandColour(500), "--height-unit metres"},  // one that says it wrongly
  };
  for (const auto& c : cases) {
    std::string report;
    const QColor seen = Picture(Flat(c.metres, c.unit, c.crs), &report, c.options).pixelColor(kCentre, kCentre);
    const QColor want = Expected(c.expected);
    EXPECT_TRUE(Near(seen, want)) << c.metres << " " << c.unit << " " << c.options << ": " << seen.name().toStdString()
                                  << " against " << want.name().toStdString();
    EXPECT_NE(report.find("coloured by height above sea level"), std::string::npos) << report;
    const bool assumed = *c.unit == '\0' && c.crs == nullptr && *c.options == '\0';
    EXPECT_EQ(report.find("as the raster names no unit for them") != std::string::npos, assumed) << report;
  }
  // 88 m and 500 m are told apart and neither is snow; 4500 m is.
  const auto snow = [](QColor c) { return std::min({c.red(), c.green(), c.blue()}) > 220; };
  EXPECT_FALSE(Near(Expected(LandColour(88)), Expected(LandColour(500))));
  EXPECT_FALSE(snow(Expected(LandColour(88))));
  EXPECT_FALSE(snow(Expected(LandColour(500))));
  EXPECT_TRUE(snow(Picture(Flat(4500, "m")).pixelColor(kCentre, kCentre)));
}

// Without a unit (or with one that is no length) the picture is the byte
// scale's, as for any raster: the flat 88 m and 500 m look the same.
TEST_F(TrueHeights, WithoutKnownUnitsTheByteScaleColours) {
  std::string report;
  const fs::path lowDem = Flat(88, "", "");  // no unit type and no coordinate system
  const QImage low = Picture(lowDem, &report);
  EXPECT_NE(report.find("coloured from the heights and slopes"), std::string::npos) << report;
  EXPECT_NE(report.find("the heights' unit is not known: --height-unit m colours them by height above sea level"),
            std::string::npos)
      << report;
  const QImage high = Picture(Flat(500, "cm"));
  EXPECT_EQ(low, high);
  // The flat area's byte, all above water, painted on the byte scale alone.
  std::ifstream raw(Out(lowDem) / "heightmap.raw", std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(raw), {}};
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Format::GridSide) * Format::GridSide);
  const auto level = static_cast<float>(
      static_cast<unsigned char>(bytes[std::size_t{kCentre} * Format::GridSide + kCentre]));
  GroundStyle style;
  style.waterLine = -1;
  const QImage byteScale = PaintGround(LandscapeFromHeights(std::vector<float>(bytes.size(), level), Format::GridSide),
                                       kDefaultSeed, style);
  EXPECT_TRUE(Near(low.pixelColor(kCentre, kCentre), byteScale.pixelColor(kCentre, kCentre)));
  EXPECT_FALSE(Near(low.pixelColor(kCentre, kCentre), Expected(LandColour(88))));
}

// A ridge running north to south at one height each side: lit from the
// north-west, its west flank is lighter than its east flank.
TEST_F(TrueHeights, RidgeIsLighterOnItsLitSide) {
  const fs::path ridge = Write(
      "ridge", [](int c, int) { return 600 - 12.0 * std::abs(c - 50); }, "m");
  const QImage picture = Picture(ridge);
  constexpr int kFlank = 300;  // samples from the crest, well down each side
  const QColor west = picture.pixelColor(kCentre - kFlank, kCentre),
               east = picture.pixelColor(kCentre + kFlank, kCentre);
  EXPECT_GT(west.lightness(), east.lightness() + 20) << west.name().toStdString() << " " << east.name().toStdString();
  // The same height on both flanks: the difference is the light alone.
  EXPECT_NEAR(west.hueF(), east.hueF(), 0.03);
}

}  // namespace
