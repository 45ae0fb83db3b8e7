// The texture slots, the upload rules and the picture loader.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "GLTestPanel.h"
#include "gl/OGL1.h"

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif

namespace {

const std::string Jpegs = std::string(QUARVEL_TESTDATA) + "/jpeg/";

struct Level {
  GLint width = 0, height = 0;
};
Level LevelSize(int level) {
  Level l;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
  return l;
}
GLint MinFilter() {
  GLint f = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &f);
  return f;
}
// Level 0 of the bound texture, in the loader's layout (bottom row first, BGR, 4-byte rows).
std::vector<std::uint8_t> Texels(int w, int h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(OGL1::RowStride(w) * h), 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, out.data());
  return out;
}

class TextureTest : public ::testing::Test {
 protected:
  test::GLTestPanel panel;
  QTemporaryDir dir;
  void SetUp() override { panel.MakeContextCurrent(); }

  // A lossless picture whose every pixel differs: red from x, green from y.
  std::string Fixture(int w, int h, const char* name = "fixture.png") {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 * x + 1, 50 * y + 2, 200));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }

  int LoadExpectingEnd(const std::string& path) {
    try {
      OGL1::LoadPictureTexture(1, path, 1);
    } catch (const test::ProgramEnded& e) {
      return e.status;
    }
    return 0;
  }
};

TEST_F(TextureTest, UploadedTexelsAreThePictureBottomRowFirst) {
  for (int w : {1, 4, 5}) {
    const int h = 3;
    OGL1::LoadPictureTexture(2, Fixture(w, h), 0);
    const std::vector<std::uint8_t> texels = Texels(w, h);
    const std::int64_t stride = OGL1::RowStride(w);
    EXPECT_EQ(stride, w == 1 ? 4 : w == 4 ? 12 : 16);
    for (int t = 0; t < h; ++t) {
      const int y = h - 1 - t;  // texture row 0 is the picture's bottom row
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = texels.data() + t * stride + 3 * x;
        EXPECT_EQ(p[0], 200) << "w " << w << " x " << x << " y " << y;
        EXPECT_EQ(p[1], 50 * y + 2) << "w " << w << " x " << x << " y " << y;
        EXPECT_EQ(p[2], 40 * x + 1) << "w " << w << " x " << x << " y " << y;
      }
    }
  }
}

TEST_F(TextureTest, DecodedRowsArePaddedWithZeros) {
  OGL1::Picture picture;
  std::string error;
  ASSERT_TRUE(OGL1::DecodePicture(Fixture(5, 2), picture, error)) << error;
  ASSERT_EQ(picture.rows.size(), 32u);
  EXPECT_EQ(picture.rows[15], 0);
  EXPECT_EQ(picture.rows[31], 0);
}

TEST_F(TextureTest, MipmapsOnlyForFlagOne) {
  const std::string path = Fixture(5, 3);
  struct Case {
    std::int16_t flag;
    bool mipmapped;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    OGL1::LoadPictureTexture(3, path, c.flag);
    const Level level0 = LevelSize(0), level1 = LevelSize(1);
    if (c.mipmapped) {
      EXPECT_EQ(MinFilter(), GL_LINEAR_MIPMAP_NEAREST) << "flag " << c.flag;
      // Rescaled to power-of-two sides, with a level below.
      EXPECT_EQ(level0.width & (level0.width - 1), 0) << level0.width;
      EXPECT_EQ(level0.height & (level0.height - 1), 0) << level0.height;
      EXPECT_GT(level1.width, 0);
    } else {
      EXPECT_EQ(MinFilter(), GL_LINEAR) << "flag " << c.flag;
      EXPECT_EQ(level0.width, 5);
      EXPECT_EQ(level0.height, 3);
      EXPECT_EQ(level1.width, 0) << "flag " << c.flag << " built levels";
    }
  }
  GLint mag = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_LINEAR);
}

TEST_F(TextureTest, EachLoadTakesANewNameAndLeavesItBound) {
  const std::string path = Fixture(2, 2);
  OGL1::LoadPictureTexture(1, path, 1);
  const std::int32_t first = OGL1::TexSlot[1];
  OGL1::LoadPictureTexture(5, path, 1);
  EXPECT_NE(first, 0);
  EXPECT_NE(OGL1::TexSlot[5], 0);
  EXPECT_NE(OGL1::TexSlot[5], first);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, OGL1::TexSlot[5]);
}

// Every good JPEG, greyscale and CMYK included, gives a texture of its size in
// the colours the decoder gives.
TEST_F(TextureTest, GoodJpegsLoadAtTheirSizeAndColours) {
  struct Case {
    const char* file;
    int w, h;
  } cases[] = {
      {"good/video-001.jpeg", 150, 103},      {"good/video-001.progressive.jpeg", 150, 103},
      {"good/video-001.cmyk.jpeg", 150, 103}, {"good/video-005.gray.jpeg", 150, 103},
      {"good/testorig.jpg", 227, 149},        {"good/testimgari.jpg", 227, 149},
      {"good/jpg-size-1x1.jpg", 1, 1},        {"odd/video-001.progressive.truncated.jpeg", 150, 103},
      {"odd/orientation_rectangle.jpg", 2, 1}, {"odd/jpg-size-6x6.jpg", 6, 6},
  };
  for (const Case& c : cases) {
    const std::string path = Jpegs + c.file;
    OGL1::LoadPictureTexture(4, path, 0);
    ASSERT_TRUE(panel.reports.empty()) << c.file << ": " << panel.reports[0].problem;
    const Level l = LevelSize(0);
    EXPECT_EQ(l.width, c.w) << c.file;
    EXPECT_EQ(l.height, c.h) << c.file;

    const QImage reference = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    const std::vector<std::uint8_t> texels = Texels(c.w, c.h);
    const std::int64_t stride = OGL1::RowStride(c.w);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{c.w - 1, 0}, std::pair{c.w / 2, c.h / 2},
                        std::pair{0, c.h - 1}, std::pair{c.w - 1, c.h - 1}}) {
      const std::uint8_t* p = texels.data() + (c.h - 1 - y) * stride + 3 * x;
      const QRgb want = reference.pixel(x, y);
      EXPECT_EQ((std::array<int, 3>{p[2], p[1], p[0]}),
                (std::array<int, 3>{qRed(want), qGreen(want), qBlue(want)}))
          << c.file << " at " << x << "," << y;
    }
  }
}

TEST_F(TextureTest, BrokenPicturesEndStartUpWithAReportNamingTheFile) {
  for (const char* file : {"bad/empty.jpg", "bad/missing-frame-image-1410.jpg", "bad/missing-sof.jpg",
                           "bad/missing-sos.jpg", "bad/null_height.jpg", "bad/max_size.jpg",
                           "bad/derive-huffman-codes-overflow.jpg", "odd/monkey12.jpg"}) {
    panel.reports.clear();
    const std::string path = Jpegs + file;
    EXPECT_EQ(LoadExpectingEnd(path), 1) << file;
    ASSERT_EQ(panel.reports.size(), 1u) << file;
    EXPECT_EQ(panel.reports[0].file, path);
    EXPECT_TRUE(panel.reports[0].box) << file;
  }
}

// The decoder repairs damage inside the scan data: a texture of the declared size.
TEST_F(TextureTest, RepairedScanDataGivesTheDeclaredSize) {
  for (auto [file, side] : {std::pair{"bad/truncated_jpeg.jpg", 100}, std::pair{"bad/dc-predictor-overflow.jpg", 144}}) {
    OGL1::LoadPictureTexture(4, Jpegs + file, 1);
    EXPECT_TRUE(panel.reports.empty()) << file;
    OGL1::LoadPictureTexture(4, Jpegs + file, 0);
    EXPECT_EQ(LevelSize(0).width, side) << file;
    EXPECT_EQ(LevelSize(0).height, side) << file;
  }
}

TEST_F(TextureTest, AMissingPictureEndsAtOnceWithoutABox) {
  const std::string path = dir.filePath("nowhere.jpg").toStdString();
  EXPECT_EQ(LoadExpectingEnd(path), 1);
  EXPECT_TRUE(panel.boxes.empty());
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_EQ(panel.reports[0].file, path);
  EXPECT_FALSE(panel.reports[0].box);
  EXPECT_EQ(OGL1::TexSlot[1], 0);
}

TEST_F(TextureTest, APictureLargerThanGLTakesIsAnErrorNotACrash) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  const std::string path = Fixture(max + 1, 1, "wide.png");
  EXPECT_EQ(LoadExpectingEnd(path), 1);
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_NE(panel.reports[0].problem.find(std::to_string(max)), std::string::npos) << panel.reports[0].problem;
}

}  // namespace
