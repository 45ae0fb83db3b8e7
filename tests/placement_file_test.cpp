// placement_file_test.cpp - placement.txt read back as written, and every
// kind of damage refused with a line that says what is wrong.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "format/PlacementFile.h"

namespace {

using Format::PlacementRecord;

PlacementRecord Utm() {
  PlacementRecord r;
  r.crsWkt = R"(PROJCRS["WGS 84 / UTM zone 32N",ID["EPSG",32632]])";
  r.crsName = "WGS 84 / UTM zone 32N";
  r.epsg = 32632;
  r.origin = {399903.0319436925, 5200247.076023391};
  r.columnStep = {0.9745533297238765, 0.1};
  r.rowStep = {-0.2, -0.9746588693957114};
  r.metresPerStep = 0.9745533297238765;
  r.metresPerByte = 0.04872766648619382;
  r.seaLevelByte = -1797.2222222222226;
  r.exaggeration = 0.5;
  r.seaLevelSample = -1895.25;
  r.area = {140, 512, 1769, 1024};
  return r;
}

// Every number comes back as it was written, to the last bit, the EPSG code
// and the names too, and a system without a code stays without one.
TEST(PlacementFile, ReadsBackWhatWasWritten) {
  for (int epsg : {32632, 0}) {
    PlacementRecord written = Utm();
    written.epsg = epsg;
    std::string problem;
    const auto read = Format::ReadPlacementText(Format::PlacementText(written), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->crsWkt, written.crsWkt);
    EXPECT_EQ(read->crsName, written.crsName);
    EXPECT_EQ(read->epsg, epsg);
    EXPECT_EQ(read->origin, written.origin);
    EXPECT_EQ(read->columnStep, written.columnStep);
    EXPECT_EQ(read->rowStep, written.rowStep);
    EXPECT_EQ(read->metresPerStep, written.metresPerStep);
    EXPECT_EQ(read->metresPerByte, written.metresPerByte);
    EXPECT_EQ(read->seaLevelByte, written.seaLevelByte);
    EXPECT_EQ(read->exaggeration, written.exaggeration);
    EXPECT_EQ(read->seaLevelSample, written.seaLevelSample);
    EXPECT_EQ(read->area, written.area);
  }
}

// A file written before the exaggeration, the 16-bit sea level and the area
// were recorded is read as those files were meant: a level of
// metres_per_step / 20 / exaggeration metres, a 16-bit file of heightmap.raw's
// bytes less 98, and the area the whole drawn square.
TEST(PlacementFile, AnOlderFileHasWhatItsScalesGive) {
  PlacementRecord written = Utm();
  written.metresPerStep = 10;
  written.metresPerByte = 2;
  const std::string older = std::regex_replace(
      Format::PlacementText(written), std::regex("(exaggeration|sea_level_sample|area_samples) = [^\n]*\n"), "");
  ASSERT_EQ(older.find("exaggeration"), std::string::npos);
  ASSERT_EQ(older.find("_sample"), std::string::npos);
  std::string problem;
  const auto read = Format::ReadPlacementText(older, problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_DOUBLE_EQ(read->exaggeration, 0.25);
  EXPECT_DOUBLE_EQ(read->MetresPerSample(), written.metresPerByte);
  EXPECT_EQ(read->seaLevelSample, written.seaLevelByte - 98);
  EXPECT_EQ(read->area, (Format::SampleArea{100, 100, 1847, 1847}));
}

// A damaged file is refused, and the problem names what is wrong with it.
TEST(PlacementFile, DamageIsRefusedSayingWhat) {
  struct Case {
    const char* what;
    std::string from, to;  // the first match of `from` in a good file becomes `to`
    const char* problem;
  };
  const Case cases[] = {
      {"unknown version", "quarvel placement 1", "quarvel placement 2", "first line"},
      {"no version line", "quarvel placement 1\n", "", "first line"},
      {"missing key", "metres_per_byte = [^\n]*\n", "", "no metres_per_byte"},
      {"missing system", "crs_wkt = [^\n]*\n", "", "no crs_wkt"},
      {"bad number", "sea_level_byte = -", "sea_level_byte = x", "sea_level_byte is"},
      {"number cut short", "metres_per_step = 0.97", "metres_per_step = 0.97m", "metres_per_step is"},
      {"one number of two", "origin = [^ ]* ", "origin = ", "origin is"},
      {"not finite", "sea_level_byte = [^\n]*", "sea_level_byte = inf", "sea_level_byte is"},
      {"bad code", "epsg = 32632", "epsg = UTM", "epsg is"},
      // Codes no int holds, refused before they are converted.
      {"code past int", "epsg = 32632", "epsg = 2147483648", "epsg is"},
      {"code of 3e9", "epsg = 32632", "epsg = 3e9", "epsg is"},
      {"code of 1e300", "epsg = 32632", "epsg = 1e300", "epsg is"},
      {"code not a number", "epsg = 32632", "epsg = nan", "epsg is"},
      {"code below 1", "epsg = 32632", "epsg = -1", "epsg is"},
      {"code not whole", "epsg = 32632", "epsg = 32632.5", "epsg is"},
      {"no area", "row_step = [^\n]*", "row_step = 0.9745533297238765 0.1", "span no area"},
      {"no height scale", "metres_per_byte = [^\n]*", "metres_per_byte = 0", "above 0"},
      {"no exaggeration", "exaggeration = [^\n]*", "exaggeration = 0", "exaggeration must be"},
      {"exaggeration not a number", "exaggeration = [^\n]*", "exaggeration = big", "exaggeration is"},
      {"no equals", "epsg = ", "epsg ", "no '='"},
      {"sea sample not a number", "sea_level_sample = [^\n]*", "sea_level_sample = low", "sea_level_sample is"},
      {"area of three", "area_samples = [^\n]*", "area_samples = 1 2 3", "area_samples is"},
      {"area past the grid", "area_samples = [^\n]*", "area_samples = 140 512 1909 1024", "inside the 2048"},
      {"area of no width", "area_samples = [^\n]*", "area_samples = 140 512 0 1024", "area_samples is"},
      {"area not whole", "area_samples = [^\n]*", "area_samples = 140.5 512 10 10", "area_samples is"},
      {"area before the grid", "area_samples = [^\n]*", "area_samples = -1 512 10 10", "area_samples is"},
  };
  const std::string good = Format::PlacementText(Utm());
  for (const Case& c : cases) {
    const std::string damaged = std::regex_replace(good, std::regex(c.from), c.to,
                                                   std::regex_constants::format_first_only);
    ASSERT_NE(damaged, good) << c.what;
    std::string problem;
    EXPECT_FALSE(Format::ReadPlacementText(damaged, problem)) << c.what;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << c.what;
  }
}

}  // namespace
