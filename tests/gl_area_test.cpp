// A flight over an imported area, drawn: the start view shows the land, and
// from above the whole area the sky and the fog leave it in sight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "DemRasters.h"
#include "GLTestView.h"
#include "TempFolder.h"
#include "engine/AreaFit.h"
#include "engine/Motor.h"
#include "engine/Scene.h"
#include "format/DataFormat.h"
#include "import/DemImport.h"

namespace {

namespace fs = std::filesystem;

// Rolling hills of 100..600 m with a knoll, on a 30 m grid in UTM, four
// columns to three rows like the view, all above sea level (no water, whose
// blue would pass for sky).
test::Raster Hills() {
  test::Raster r;
  r.width = 160;
  r.height = 120;
  r.transform = std::array<double, 6>{500000, 30, 0, 4000000, 0, -30};
  r.epsg = 32617;
  r.value = [](int, int c, int row) {
    return 300 + 200 * std::sin(c / 10.0) * std::cos(row / 12.0) +
           150 * std::exp(-(std::pow(c - 100, 2) + std::pow(row - 50, 2)) / 300.0);
  };
  return r;
}

// The view's pixels that are fog grey: channels within 6 of each other,
// between 100 and 200.
bool FogGrey(const std::uint8_t* p) {
  const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
  return high - low <= 6 && low >= 100 && high <= 200;
}

// The ground laid beyond the map, below the horizon.
bool GroundBeyond(const std::uint8_t* p) {
  return p[0] == Format::PaddingGrey && p[1] == Format::PaddingGrey && p[2] == Format::PaddingGrey;
}

// What share of a frame's pixels are not fog grey, and what share are ground:
// neither fog grey nor the sky, which is what the same frame without the
// terrain shows there, less the ground beyond the map.
struct Shares {
  double clear = 0, ground = 0;
};
Shares SharesOf(const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>& skyOnly) {
  constexpr int SkyTolerance = 8;
  std::size_t clear = 0, ground = 0;
  for (std::size_t i = 0; i < frame.size(); i += 3) {
    if (FogGrey(&frame[i])) continue;
    ++clear;
    if (GroundBeyond(&frame[i])) {
      ++ground;
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) {
      if (std::abs(frame[i + k] - skyOnly[i + k]) > SkyTolerance) {
        ++ground;
        break;
      }
    }
  }
  const double pixels = static_cast<double>(frame.size() / 3);
  return {static_cast<double>(clear) / pixels, static_cast<double>(ground) / pixels};
}

class AreaViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = std::make_unique<test::TempFolder>("quarvel-area");
    test::WriteRaster(Hills(), "GTiff", work->dir / "hills.tif");
    maketerrain::DemRequest request;
    request.dem = work->dir / "hills.tif";
    request.out = work->dir / "hills";
    const maketerrain::DemOutcome made = maketerrain::ImportDem(request).outcome;
    ASSERT_TRUE(made.ok()) << made.error;
    // The same hills cut square: an area that fills the map's drawn square,
    // which a view wider than high cannot hold alone.
    test::Raster square = Hills();
    square.width = square.height;
    test::WriteRaster(square, "GTiff", work->dir / "square.tif");
    request.dem = work->dir / "square.tif";
    request.out = work->dir / "square";
    const maketerrain::DemOutcome madeSquare = maketerrain::ImportDem(request).outcome;
    ASSERT_TRUE(madeSquare.ok()) << madeSquare.error;
  }
  static void TearDownTestSuite() { work.reset(); }

  void SetUp() override { Load("hills"); }
  void Load(const std::string& name) {
    if (loaded.scene) Motor::ReleaseScene(*loaded.scene);
    view.StartView();
    test::RecordingProgress progress;
    const std::string folder = (work->dir / name).string();
    loaded = view.Load({folder, folder}, progress);
    ASSERT_TRUE(loaded.scene) << loaded.problem.file << ": " << loaded.problem.problem;
    ASSERT_TRUE(loaded.scene->fit) << "the import's placement gives a fit";
  }
  void TearDown() override {
    if (loaded.scene) Motor::ReleaseScene(*loaded.scene);
  }

  // The shares of the view from `o`, with the fog bars at their start values.
  Shares SharesFrom(const Motor::ObjState& o) {
    view.flight.Obj[0] = o;
    view.controls.fog = Motor::FogOver(10, 30000, loaded.scene->fit, o);
    view.controls.texture = false;
    view.Frame(loaded.scene->lists);
    const std::vector<std::uint8_t> skyOnly = view.frame;
    view.controls.texture = true;
    view.Frame(loaded.scene->lists);
    return SharesOf(view.frame, skyOnly);
  }

  // Straight down from above the area's centre, `height` over its highest ground.
  Motor::ObjState Overhead(float height) const {
    const Motor::AreaFit& a = *loaded.scene->fit;
    Motor::ObjState o = Motor::ViewerStart;
    o.x = -a.centreX;
    o.y = -(a.highest + height);
    o.z = -a.centreZ;
    o.angleX = 90;
    return o;
  }

  // Straight down with the whole area in view, then from far higher.
  void ExpectTheLandFromAbove();

  static inline std::unique_ptr<test::TempFolder> work;
  test::GLTestView view;
  test::Loaded loaded;
};

TEST_F(AreaViewTest, TheStartViewShowsTheLandUnfogged) {
  const Shares s = SharesFrom(Motor::SceneStart(*loaded.scene));
  EXPECT_GE(s.clear, 0.90) << "fog grey";
  EXPECT_GE(s.ground, 0.90) << "the land";
}

// High enough to see all of the area, and far higher (beyond the sky's
// radius, the old fog's end and most of the way to the far plane), the land
// shows with the whole area in view.
TEST_F(AreaViewTest, FromAboveTheWholeAreaTheLandShows) {
  for (const char* name : {"hills", "square"}) {
    SCOPED_TRACE(name);
    Load(name);
    ExpectTheLandFromAbove();
  }
}

void AreaViewTest::ExpectTheLandFromAbove() {
  const Motor::AreaFit& a = *loaded.scene->fit;
  const double across = std::tan(Motor::FieldOfViewY / 2 * 3.14159265358979323846 / 180);  // half the view, tall
  const double aspect = static_cast<double>(test::ViewWidth) / test::ViewHeight;
  // The lowest height from which the area's width and depth both fit the view.
  const float allInView = static_cast<float>(std::max(a.width / 2 / (across * aspect), a.depth / 2 / across)) +
                          (a.highest - a.lowest);
  EXPECT_GE(SharesFrom(Overhead(allInView)).ground, 0.80);

  const float high = 20000;
  const double areaShare = (a.width / (2 * high * across * aspect)) * (a.depth / (2 * high * across));
  EXPECT_GE(SharesFrom(Overhead(high)).ground, 0.9 * areaShare);
}

}  // namespace
