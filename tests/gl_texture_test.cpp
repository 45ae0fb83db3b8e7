// The upload rules into a scene's texture slots, and the picture decoder the ground goes through.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "GLTestWindow.h"
#include "PictureFiles.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "image/Picture.h"
#include "image/PictureDecoder.h"
#include "image/ReaderWarnings.h"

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
  std::vector<std::uint8_t> out(static_cast<std::size_t>(Image::RowStride(w) * h), 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, out.data());
  return out;
}

class TextureTest : public ::testing::Test {
 protected:
  test::GLTestWindow window;
  OGL1::ViewCaps caps;
  OGL1::SceneLists lists;  // the slots the pictures are loaded into
  QTemporaryDir dir;
  void SetUp() override { caps = window.MakeContextCurrent(); }
  void TearDown() override { OGL1::ReleaseSceneLists(lists); }

  // A lossless picture whose every pixel differs: red from x, green from y.
  std::string Fixture(int w, int h, const char* name = "fixture.png") {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(40 * x + 1, 50 * y + 2, 200));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }

  // How the ground's load of `path` into `slot` ended, decoded within what
  // the context takes and uploaded as a scene build uploads it: "file:
  // problem", or "loaded".
  std::string Outcome(const std::string& path, std::int16_t slot = 1, std::int16_t mipmap = 0) {
    Image::Picture picture;
    std::string problem;
    if (!Image::DecodePicture(path, caps.maxTexture, picture, problem) ||
        !OGL1::UploadTexture(lists, slot, picture.width, picture.height, picture.rows.data(), mipmap, problem))
      return path + ": " + problem;
    return "loaded";
  }

  std::string Write(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path.toStdString();
  }
  static QByteArray Bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
  }
  std::string Jpeg(int w, int h, const char* name = "picture.jpg") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(30, 140, 220));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path.toStdString();
  }
};

// A small baseline JPEG whose frame header claims `side` x `side` pixels: its
// header reads as a huge picture, its data would not fill one.
QByteArray JpegClaiming(int side) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(qRgb(90, 90, 90));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG"));
  const qsizetype frame = bytes.indexOf("\xFF\xC0");  // start of frame, baseline
  EXPECT_GT(frame, 0);
  for (int at : {5, 7}) {  // height, then width, big-endian
    bytes[frame + at] = static_cast<char>(side >> 8);
    bytes[frame + at + 1] = static_cast<char>(side & 0xFF);
  }
  return bytes;
}

// A good JPEG spoilt in ways its reader warns of and reads past unharmed:
// stray bytes before the marker after its first segment, or a JFIF version
// it does not know.
QByteArray WithStrayBytes(const QByteArray& jpeg) {
  const qsizetype afterApp0 = 4 + ((static_cast<uchar>(jpeg[4]) << 8) | static_cast<uchar>(jpeg[5]));
  return jpeg.left(afterApp0) + QByteArray(2, '\0') + jpeg.mid(afterApp0);
}
QByteArray WithJfifMajor(const QByteArray& jpeg, char major) {
  QByteArray spoilt = jpeg;
  spoilt[jpeg.indexOf("JFIF") + 5] = major;
  return spoilt;
}

// A progressive JPEG whose first scan comes twice: the second time it
// refines nothing the reader expects.
QByteArray WithFirstScanTwice(const QByteArray& jpeg) {
  const qsizetype scan = jpeg.indexOf("\xFF\xDA");
  qsizetype end = scan + 2 + ((static_cast<uchar>(jpeg[scan + 2]) << 8) | static_cast<uchar>(jpeg[scan + 3]));
  // The scan's data end at the next marker that is no stuffed byte (FF 00) and no restart marker (FF D0..D7).
  const auto markerAt = [&](qsizetype at) {
    const auto next = static_cast<uchar>(jpeg[at + 1]);
    return static_cast<uchar>(jpeg[at]) == 0xFF && next != 0 && (next & 0xF8) != 0xD0;
  };
  while (end + 1 < jpeg.size() && !markerAt(end)) ++end;
  return jpeg.left(end) + jpeg.mid(scan, end - scan) + jpeg.mid(end);
}

// A progressive JPEG whose last scan comes `n` more times before the end.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int n) {
  const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA"), end = jpeg.lastIndexOf("\xFF\xD9");
  return jpeg.left(end) + jpeg.mid(scan, end - scan).repeated(n) + jpeg.mid(end);
}

Q_LOGGING_CATEGORY(JpegReader, "qt.gui.imageio.jpeg")

// The outcome of a load refused for `problem`.
std::string Refused(const std::string& path, const std::string& problem) { return path + ": " + problem; }

TEST_F(TextureTest, UploadedTexelsAreThePictureBottomRowFirst) {
  for (int w : {1, 4, 5}) {
    const int h = 3;
    ASSERT_EQ(Outcome(Fixture(w, h), 2), "loaded");
    const std::vector<std::uint8_t> texels = Texels(w, h);
    const std::int64_t stride = Image::RowStride(w);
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

// Colour pictures are packed where the reader decoded them, the others
// converted from its image: both pad with zeros.
TEST_F(TextureTest, DecodedRowsArePaddedWithZeros) {
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8, QImage::Format_ARGB32}) {
    QImage image(5, 2, format);
    image.fill(qRgb(255, 255, 255));
    const QString path = dir.filePath("padded.png");
    ASSERT_TRUE(image.save(path));
    Image::Picture picture;
    std::string error;
    ASSERT_TRUE(Image::DecodePicture(path.toStdString(), 5, picture, error)) << error;
    ASSERT_EQ(picture.rows.size(), 32u) << format;
    EXPECT_EQ(picture.rows[14], 255) << format;
    EXPECT_EQ(picture.rows[15], 0) << format;
    EXPECT_EQ(picture.rows[31], 0) << format;
  }
}

// The pictures that are converted go a band of rows at a time: every row of
// one several bands tall lands in its place.
TEST_F(TextureTest, APictureConvertedInBandsKeepsEveryRow) {
  const int w = 4096, h = 600;  // 1 MB bands of 256 rows: three bands, the last short
  QImage grey(w, h, QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) grey.scanLine(y)[x] = static_cast<uchar>(x + 3 * y);
  const QString path = dir.filePath("grey.png");
  ASSERT_TRUE(grey.save(path));
  Image::Picture picture;
  std::string error;
  ASSERT_TRUE(Image::DecodePicture(path.toStdString(), w, picture, error)) << error;
  ASSERT_EQ(picture.rows.size(), static_cast<std::size_t>(Image::RowStride(w) * h));
  int wrongRows = 0;
  for (int t = 0; t < h; ++t) {
    const std::uint8_t* row = picture.rows.data() + t * Image::RowStride(w);
    const int y = h - 1 - t;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t g = static_cast<std::uint8_t>(x + 3 * y);
      if (row[3 * x] != g || row[3 * x + 1] != g || row[3 * x + 2] != g) {
        ++wrongRows;
        break;
      }
    }
  }
  EXPECT_EQ(wrongRows, 0);
}

TEST_F(TextureTest, MipmapsOnlyForFlagOne) {
  const std::string path = Fixture(5, 3);
  struct Case {
    std::int16_t flag;
    bool mipmapped;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Outcome(path, 3, c.flag), "loaded");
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

// A slot filled again keeps only its newer texture: the scene owns no name
// that no slot holds.
TEST_F(TextureTest, EachLoadTakesANewNameAndLeavesItBound) {
  const std::string path = Fixture(2, 2);
  ASSERT_EQ(Outcome(path, 1, 1), "loaded");
  const std::int32_t first = lists.TexSlot[1];
  ASSERT_EQ(Outcome(path, 5, 1), "loaded");
  EXPECT_NE(first, 0);
  EXPECT_NE(lists.TexSlot[5], 0);
  EXPECT_NE(lists.TexSlot[5], first);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, lists.TexSlot[5]);

  ASSERT_EQ(Outcome(path, 1, 1), "loaded");
  EXPECT_NE(lists.TexSlot[1], first);
  EXPECT_FALSE(glIsTexture(static_cast<GLuint>(first))) << "the slot's old texture is left behind";
  EXPECT_TRUE(glIsTexture(static_cast<GLuint>(lists.TexSlot[1])));
}

// Every good JPEG, greyscale and CMYK included, gives a texture of its size in
// the colours the decoder gives.
TEST_F(TextureTest, GoodJpegsLoadAtTheirSizeAndColours) {
  struct Case {
    const char* file;
    int w, h;
  } cases[] = {
      {"good/video-001.jpeg", 150, 103},
      {"good/video-001.progressive.jpeg", 150, 103},
      {"good/video-001.cmyk.jpeg", 150, 103},
      {"good/video-005.gray.jpeg", 150, 103},
      {"good/testorig.jpg", 227, 149},
      {"good/jpg-size-1x1.jpg", 1, 1},
      {"odd/video-001.progressive.truncated.jpeg", 150, 103},
      {"odd/orientation_rectangle.jpg", 2, 1},
      {"odd/jpg-size-6x6.jpg", 6, 6},
  };
  for (const Case& c : cases) {
    const std::string path = Jpegs + c.file;
    ASSERT_EQ(Outcome(path, 4), "loaded") << c.file;
    const Level l = LevelSize(0);
    EXPECT_EQ(l.width, c.w) << c.file;
    EXPECT_EQ(l.height, c.h) << c.file;

    const QImage reference = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    const std::vector<std::uint8_t> texels = Texels(c.w, c.h);
    const std::int64_t stride = Image::RowStride(c.w);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{c.w - 1, 0}, std::pair{c.w / 2, c.h / 2}, std::pair{0, c.h - 1},
                        std::pair{c.w - 1, c.h - 1}}) {
      const std::uint8_t* p = texels.data() + (c.h - 1 - y) * stride + 3 * x;
      const QRgb want = reference.pixel(x, y);
      EXPECT_EQ((std::array<int, 3>{p[2], p[1], p[0]}), (std::array<int, 3>{qRed(want), qGreen(want), qBlue(want)}))
          << c.file << " at " << x << "," << y;
    }
  }
}

TEST_F(TextureTest, BrokenPicturesAreRefusedWithAProblemAndLeaveTheSlotEmpty) {
  for (const char* file :
       {"bad/empty.jpg", "bad/missing-frame-image-1410.jpg", "bad/missing-sof.jpg", "bad/missing-sos.jpg",
        "bad/null_height.jpg", "bad/max_size.jpg", "bad/derive-huffman-codes-overflow.jpg", "odd/monkey12.jpg"}) {
    const std::string path = Jpegs + file;
    const std::string outcome = Outcome(path);
    EXPECT_EQ(outcome.rfind(path + ": ", 0), 0u) << file << ": " << outcome;
    EXPECT_GT(outcome.size(), path.size() + 2) << file << ": no problem said";
    EXPECT_EQ(lists.TexSlot[1], 0) << file;
  }
}

// The decoder fills in what is missing or damaged and says so only in a
// warning, or not at all when the file just stops: either is refused, not
// shown as a half-grey ground.
TEST_F(TextureTest, DamagedOrCutOffJpegsAreRefused) {
  const std::string cut = Jpegs + "bad/truncated_jpeg.jpg", damaged = Jpegs + "bad/dc-predictor-overflow.jpg";
  EXPECT_EQ(Outcome(cut), Refused(cut, "is cut short: its JPEG data has no end marker"));
  EXPECT_EQ(Outcome(damaged), Refused(damaged, "is damaged: Corrupt JPEG data: premature end of data segment"));
}

// The reader also warns of things it reads past unharmed: such a picture loads.
TEST_F(TextureTest, HarmlessWarningsAreNotDamage) {
  const QByteArray good = Bytes(Jpegs + "good/testorig.jpg");
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"stray bytes before a marker", WithStrayBytes(good)},
      {"an unknown JFIF version", WithJfifMajor(good, 2)},
      {"bytes after the end marker", good + "trailing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome(Write("warned.jpg", c.bytes), 4), "loaded") << c.what;
    EXPECT_EQ(LevelSize(0).width, 227) << c.what;
  }
}

// Each row of the decoder's table of JPEG warnings meets the warnings it
// names, heard as the reader gives them: from a picture that makes the reader
// say it (a test file, or a good one spoilt here), or, where no picture at
// hand does, as the text on the reader's category through the decoder's handler.
TEST_F(TextureTest, EachJpegWarningIsJudgedAsTheTableSays) {
  const QByteArray good = Bytes(Jpegs + "good/testorig.jpg");
  const struct {
    std::string says;
    bool damage;
    QByteArray picture;  // empty: the text alone
  } cases[] = {
      {"Corrupt JPEG data: premature end of data segment", true, Bytes(Jpegs + "bad/dc-predictor-overflow.jpg")},
      {"Corrupt JPEG data: bad Huffman code", true, {}},
      {"Corrupt JPEG data: bad arithmetic code", true, {}},
      {"Corrupt JPEG data: found marker 0xd9 instead of RST0", true, {}},
      {"Premature end of JPEG file", true, {}},
      {"Inconsistent progression sequence for component 0 coefficient 0", true,
       WithFirstScanTwice(Bytes(Jpegs + "good/video-001.progressive.jpeg"))},
      {"Corrupt JPEG data: 2 extraneous bytes before marker 0xdb", false, WithStrayBytes(good)},
      {"Corrupt JPEG data: bad ICC marker", false, {}},
      {"Warning: unknown JFIF revision number 2.01", false, WithJfifMajor(good, 2)},
  };
  for (const Image::JpegWarning& row : Image::JpegWarnings) {
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                            [&](const auto& c) { return c.says.find(row.text) != std::string::npos; }))
        << "no case for the row \"" << row.text << "\"";
  }
  for (const auto& c : cases) {
    if (c.picture.isEmpty()) {
      const Image::ReaderWarnings warnings;
      qCWarning(JpegReader, "%s", c.says.c_str());
      EXPECT_EQ(warnings.heard(), std::vector<std::string>{c.says});
      EXPECT_EQ(warnings.damage(), c.damage ? c.says : "") << c.says;
      continue;
    }
    {
      const Image::ReaderWarnings warnings;
      QByteArray bytes = c.picture;
      QBuffer buffer(&bytes);
      QImageReader(&buffer).read();
      EXPECT_EQ(warnings.heard(), std::vector<std::string>{c.says}) << "what the picture for it makes the reader say";
    }
    const std::string path = Write("warned.jpg", c.picture);
    EXPECT_EQ(Outcome(path), c.damage ? Refused(path, "is damaged: " + c.says) : "loaded") << c.says;
  }
}

// Pictures decoded on several threads at once: each thread hears its own
// reader, so a damaged picture is refused and a good one loads beside it, no
// reader's warning reaches the program's handler, and afterwards the handler,
// the logging rules and the allocation limit are as they were.
TEST_F(TextureTest, PicturesDecodedOnSeveralThreadsAtOnceEachHearTheirOwnReader) {
  static std::atomic<int> printed{0};
  printed = 0;
  const QtMessageHandler listener = [](QtMsgType, const QMessageLogContext&, const QString&) { ++printed; };
  const QtMessageHandler before = qInstallMessageHandler(listener);
  QLoggingCategory::setFilterRules("qt.gui.imageio*.warning=false");
  const int limit = QImageReader::allocationLimit();
  const std::string damaged = Jpegs + "bad/dc-predictor-overflow.jpg", good = Jpegs + "good/testorig.jpg";
  constexpr int Threads = 8, Rounds = 25;
  constexpr std::int32_t MaxSide = 4096;
  std::vector<std::string> wrong(Threads);  // what each thread got that it should not have
  std::latch start(Threads);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int k = 0; k < Rounds; ++k) {
        const bool spoilt = (t + k) % 2 == 0;
        Image::Picture picture;
        std::string error;
        Image::DecodePicture(spoilt ? damaged : good, MaxSide, picture, error);
        if (error != (spoilt ? "is damaged: Corrupt JPEG data: premature end of data segment" : ""))
          wrong[t] += "round " + std::to_string(k) + ": \"" + error + "\"; ";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const int limitAfter = QImageReader::allocationLimit();
  const bool jpegWarns = QLoggingCategory("qt.gui.imageio.jpeg").isWarningEnabled();
  const QtMessageHandler after = qInstallMessageHandler(before);
  QLoggingCategory::setFilterRules(QString());
  QImageReader::setAllocationLimit(limit);

  for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;
  EXPECT_EQ(printed, 0) << "readers' warnings went to the program's handler";
  EXPECT_EQ(after, listener);
  EXPECT_FALSE(jpegWarns);
  EXPECT_EQ(limitAfter, limit);
}

// Cut anywhere, before the scans or inside them, in any coding, or just
// before the end marker: each copy of a good picture is refused.
TEST_F(TextureTest, CutCopiesOfGoodPicturesAreRefused) {
  const std::int32_t before = lists.TexSlot[1];
  for (const char* file : {"good/testorig.jpg", "good/video-001.progressive.jpeg", "good/video-001.cmyk.jpeg",
                           "good/video-005.gray.jpeg", "good/jpg-size-1x1.jpg"}) {
    const QByteArray whole = Bytes(Jpegs + file);
    for (qsizetype length : {whole.size() / 10, whole.size() / 2, whole.size() * 9 / 10, whole.size() - 2}) {
      const std::string path = Write("cut.jpg", whole.left(length));
      EXPECT_EQ(Outcome(path), Refused(path, "is cut short: its JPEG data has no end marker"))
          << file << " cut to " << length << " of " << whole.size() << " bytes";
    }
  }
  EXPECT_EQ(lists.TexSlot[1], before);
}

QByteArray Q(const test::Bytes& b) { return QByteArray(b.data(), static_cast<qsizetype>(b.size())); }

const std::string Pictures = std::string(QUARVEL_TESTDATA) + "/pictures/";

// A PNG header declaring `w` x `h` RGB pixels, and one IDAT chunk of `data`.
test::Bytes PngDeclaring(std::uint32_t w, std::uint32_t h, const test::Bytes& data) {
  test::Bytes header;
  test::Be32(header, w);
  test::Be32(header, h);
  header += test::Bytes("\x08\x02\0\0\0", 5);
  return "\x89PNG\r\n\x1a\n" + test::PngChunk("IHDR", header) + test::PngChunk("IDAT", data) +
         test::PngChunk("IEND", "");
}

// A stored 40 x 30 RGB PNG: its one IDAT chunk is 3641 bytes (a zlib header,
// one stored block of 30 rows of 1 + 120 bytes, a checksum) from byte 41.
test::Bytes Png40x30() {
  test::PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.sample = [](auto x, auto y, int c) { return (x + 2 * y + 70 * static_cast<std::uint32_t>(c)) & 255; };
  return test::Png(spec);
}

test::Bytes GifOf(std::uint32_t w, std::uint32_t h, bool interlaced = false, std::uint32_t screen = 0) {
  test::GifSpec spec;
  spec.width = w;
  spec.height = h;
  spec.screenWidth = spec.screenHeight = screen;
  spec.interlaced = interlaced;
  spec.index = [](auto x, auto y) { return static_cast<std::uint8_t>(x * 5 + y * 17); };
  return test::Gif(spec);
}

// A file that cannot hold what it declares is refused before a decoder is
// handed it: a chunk or block that runs past the end, or more pixels than
// its coded data holds at the format's best compression.
TEST_F(TextureTest, PicturesTheirFilesCannotHoldAreRefusedBeforeDecoding) {
  constexpr std::uint32_t Side = 16384;
  if (caps.maxTexture < static_cast<std::int32_t>(Side)) GTEST_SKIP() << "this OpenGL takes less than 16384";
  const test::Bytes gif = GifOf(2048, 2048);
  const test::Bytes bmp = test::Bmp(2048, 2048, 24, 0, 0, test::Bytes(3 * 2048 * 2048, '\x5a'));
  const std::size_t bmpCut = bmp.size() * 84 / 100;
  const test::Bytes png = Png40x30();
  const std::string side = "16384 x 16384 pixels in ";
  QByteArray greyProgressive;
  {
    QImage grey(64, 64, QImage::Format_Grayscale8);
    grey.fill(90);
    QBuffer buffer(&greyProgressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(grey));
  }
  const struct {
    const char* what;
    QByteArray bytes;
    std::string problem;
  } cases[] = {
      {"a 191-byte PNG whose text chunk declares 950 MB", Bytes(Pictures + "huge-text-chunk.png"),
       "is cut short: its tEXt chunk declares 950000000 bytes and a checksum, but only 150 follow"},
      {"a PNG cut in half", Q(png.substr(0, png.size() / 2)),
       "is cut short: its IDAT chunk declares 3641 bytes and a checksum, but only 1808 follow"},
      // 16384 rows of a filter byte and 3 x 16384 bytes, at most 1032 bytes a byte of deflate.
      {"a PNG of 16384 x 16384 in 14 bytes", Q(PngDeclaring(Side, Side, test::StoredZlib(test::Bytes(3, '\0')))),
       "declares " + side + "14 bytes of PNG data; that many pixels take at least 780352"},
      // Three blocks a 16 x 16 area (4:2:0) at 2 bits a block at least.
      {"a 321-byte JPEG of 16 x 16 whose frame says 16384 x 16384", Bytes(Pictures + "claims-16384-square.jpg"),
       "declares " + side + "4 bytes of JPEG data; that many pixels take at least 1572864"},
      {"a GIF of 2048 x 2048 cut at 84 %", Q(gif.substr(0, gif.size() * 84 / 100)),
       "is cut short: its GIF data has no trailer"},
      // At most 4096 pixels a 12-bit code.
      {"a GIF of one pixel on a screen of 16384 x 16384", Q(GifOf(1, 1, false, Side)),
       "declares " + side + "4 bytes of GIF data; that many pixels take at least 98304"},
      {"a BMP of 2048 x 2048 cut at 84 %", Q(bmp.substr(0, bmpCut)),
       "is cut short: its pixels take 12582912 bytes from byte 54, but only " + std::to_string(bmpCut - 54) +
           " follow"},
      {"a BMP of 2147483647 x 2147483647 pixels of 32 bits", Q(test::Bmp(INT32_MAX, INT32_MAX, 32, 0, 0, "")),
       "is cut short: its pixels take at least 9223372036854775807 bytes from byte 54, but only 0 follow"},
      // At most 255 pixels a run of two bytes.
      {"a run-length coded BMP of 16384 x 16384 that ends at once",
       Q(test::Bmp(Side, Side, 8, 1, 256, test::Bytes("\0\1", 2))),
       "declares " + side + "2 bytes of BMP data; that many pixels take at least 2105377"},
      {"a run-length coded BMP cut inside a run", Q(test::Bmp(64, 2, 8, 1, 256, test::Bytes("\x40\x07\0\0\x40", 5))),
       "is cut short: its run-length coded pixels end before the picture does"},
      // Each scan a pass over all blocks, however short: 6 of a grey progression and 30 more.
      {"a progressive JPEG of 36 scans", WithLastScanRepeated(greyProgressive, 30),
       "is a JPEG whose scans pass over its blocks 36 times, more than the 32 that are read"},
  };
  for (const auto& c : cases) {
    const std::string path = Write("declares.pic", c.bytes);
    EXPECT_EQ(Outcome(path), Refused(path, c.problem)) << c.what;
  }
}

// The BMP headers are judged by the rules the sky's reader shares: an info
// header the decoder would misread, more than one colour plane, no pixels,
// or pixels said to start inside the headers or the palette are refused.
TEST_F(TextureTest, BmpHeadersAreRefusedByTheRulesBothReadersShare) {
  const test::Bytes good = test::Bmp(8, 2, 8, 0, 256, test::Bytes(16, '\x5a'));
  const auto with = [&good](std::size_t at, std::uint32_t value) {
    test::Bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
    return Q(b);
  };
  const struct {
    const char* what;
    QByteArray bytes;
    std::string problem;  // "" when it loads
  } cases[] = {
      {"a good 8-bit BMP", Q(good), ""},
      {"an info header of 56 bytes", with(14, 56), "is a BMP with an info header of 56 bytes, which is not read"},
      {"two colour planes", with(26, 0x00080002), "has 2 colour planes; a BMP has 1"},
      {"no columns", with(18, 0), "has a size of 0 x 2 pixels"},
      {"pixels inside the palette", with(10, 100), "has its pixels at offset 100, inside its 1078 bytes of headers"},
  };
  for (const auto& c : cases) {
    const std::string path = Write("header.bmp", c.bytes);
    EXPECT_EQ(Outcome(path), c.problem.empty() ? "loaded" : Refused(path, c.problem)) << c.what;
  }
}

// JPEG, PNG, GIF and BMP are read, told apart by content; a picture in any
// other format is refused, by the name of its format where the toolkit
// knows it. So is an arithmetic-coded JPEG, whose size bounds nothing.
TEST_F(TextureTest, OtherFormatsAreRefusedByName) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  const struct {
    std::string path, problem;
  } cases[] = {
      {dir.filePath("picture.ppm").toStdString(), "is in the PPM format, not JPEG, PNG, GIF or BMP"},
      {dir.filePath("picture.xpm").toStdString(), "is in the XPM format, not JPEG, PNG, GIF or BMP"},
      {Write("words.jpg", "no picture at all"), "is not a JPEG, PNG, GIF or BMP picture"},
      {Write("empty.jpg", ""), "is empty"},
      {Jpegs + "good/testimgari.jpg", "is an arithmetic-coded JPEG (frame marker 0xFFC9); only Huffman coding is read"},
  };
  ASSERT_TRUE(image.save(QString::fromStdString(cases[0].path), "PPM"));
  ASSERT_TRUE(image.save(QString::fromStdString(cases[1].path), "XPM"));
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.path), Refused(c.path, c.problem));
}

// A sample of `depth` bits for pixel (x, y): 16-bit ones a little off a
// multiple of 257, so each rounds to a known 8-bit value.
std::uint32_t SampleOf(std::uint32_t x, std::uint32_t y, int c, int depth) {
  const std::uint32_t v = x * 37 + y * 11 + static_cast<std::uint32_t>(c) * 91;
  if (depth < 16) return v & ((1u << depth) - 1);
  return (v % 255) * 257 + ((x + y) % 2 == 0 ? 100 : 200);
}
std::uint8_t To8Bits(std::uint32_t sample, int depth) {
  if (depth == 16) return static_cast<std::uint8_t>(sample / 257 + (sample % 257 > 128 ? 1 : 0));
  return static_cast<std::uint8_t>(sample * 255 / ((1u << depth) - 1));
}
std::array<std::uint8_t, 3> PaletteColour(std::uint32_t i) {
  return {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
}

// Every colour type and depth, interlaced or not, decodes to its samples:
// grey into all three channels, palette indices to their colours, 16 bits
// rounded to 8, alpha and transparency left out.
TEST_F(TextureTest, PngsOfEveryKindDecodeToTheirSamples) {
  constexpr std::uint32_t W = 11, H = 7;  // odd sides: every pass of the interlacing is partial
  const struct {
    int type;
    std::vector<int> depths;
  } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& kind : kinds) {
    for (const int depth : kind.depths) {
      for (const bool interlaced : {false, true}) {
        test::PngSpec spec;
        spec.width = W;
        spec.height = H;
        spec.depth = depth;
        spec.colourType = kind.type;
        spec.interlaced = interlaced;
        spec.sample = [depth](auto x, auto y, int c) { return SampleOf(x, y, c, depth); };
        if (kind.type == 3) {
          test::Bytes palette, alpha;
          for (std::uint32_t i = 0; i < (1u << depth); ++i) {
            for (const std::uint8_t v : PaletteColour(i)) palette += static_cast<char>(v);
            alpha += static_cast<char>(i);
          }
          spec.beforeData = test::PngChunk("PLTE", palette) + test::PngChunk("tRNS", alpha);
        }
        const std::string what = "colour type " + std::to_string(kind.type) + ", " + std::to_string(depth) + " bits" +
                                 (interlaced ? ", interlaced" : "");
        Image::Picture picture;
        std::string error;
        ASSERT_TRUE(Image::DecodePicture(Write("kind.png", Q(test::Png(spec))), 64, picture, error)) << what << error;
        ASSERT_EQ(picture.rows.size(), static_cast<std::size_t>(Image::RowStride(W) * H)) << what;
        int wrong = 0;
        for (std::uint32_t y = 0; y < H; ++y) {
          for (std::uint32_t x = 0; x < W; ++x) {
            std::array<std::uint8_t, 3> rgb;
            if (kind.type == 3) {
              rgb = PaletteColour(SampleOf(x, y, 0, depth));
            } else {
              for (int c = 0; c < 3; ++c)
                rgb[c] = To8Bits(SampleOf(x, y, kind.type == 2 || kind.type == 6 ? c : 0, depth), depth);
            }
            const std::uint8_t* p = picture.rows.data() + (H - 1 - y) * Image::RowStride(W) + 3 * x;
            if (std::array<std::uint8_t, 3>{p[2], p[1], p[0]} != rgb) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0) << what;
      }
    }
  }
}

// Plain and interlaced, each pixel comes out in its colour.
TEST_F(TextureTest, GifsDecodeToTheirColours) {
  constexpr std::uint32_t W = 13, H = 9;
  for (const bool interlaced : {false, true}) {
    const test::GifSpec spec;
    Image::Picture picture;
    std::string error;
    ASSERT_TRUE(Image::DecodePicture(Write("picture.gif", Q(GifOf(W, H, interlaced))), 64, picture, error)) << error;
    ASSERT_EQ(picture.width, static_cast<std::int32_t>(W));
    int wrong = 0;
    for (std::uint32_t y = 0; y < H; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) {
        const std::uint8_t* p = picture.rows.data() + (H - 1 - y) * Image::RowStride(W) + 3 * x;
        if ((std::array<std::uint8_t, 3>{p[2], p[1], p[0]}) != spec.colour(static_cast<std::uint8_t>(x * 5 + y * 17)))
          ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << (interlaced ? "interlaced" : "plain");
  }
}

// The good files of the BMP suite, in every depth, palette, header and
// compression, load at their size in the colours the toolkit reads.
TEST_F(TextureTest, TheSuitesGoodBitmapsLoadAsTheToolkitReadsThem) {
  const std::filesystem::path good = std::string(QUARVEL_TESTDATA) + "/bmpsuite/g";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(good)) {
    const std::string path = entry.path().string();
    Image::Picture picture;
    std::string error;
    ASSERT_TRUE(Image::DecodePicture(path, 4096, picture, error)) << path << ": " << error;
    const QImage reference = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QSize(picture.width, picture.height), reference.size()) << path;
    int wrong = 0;
    for (int y = 0; y < reference.height(); ++y) {
      for (int x = 0; x < reference.width(); ++x) {
        const std::uint8_t* p = picture.rows.data() + (reference.height() - 1 - y) * Image::RowStride(picture.width) +
                                3 * x;
        const QRgb want = reference.pixel(x, y);
        if (p[2] != qRed(want) || p[1] != qGreen(want) || p[0] != qBlue(want)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << path;
    ++files;
  }
  EXPECT_EQ(files, 27);
}

// What standard error gets while `load` runs.
template <typename Load>
std::string StandardErrorOf(const std::string& file, Load load) {
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int into = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(into, 2);
  ::close(into);
  load();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  QFile f(QString::fromStdString(file));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(not read back)";
}

// A picture is refused with its report alone, or loads without a word:
// nothing the decoders say reaches standard error, whatever is wrong with
// the file.
TEST_F(TextureTest, NothingTheDecodersSayReachesStandardError) {
  const test::Bytes png = Png40x30();
  const auto spoilt = [&png](std::size_t at) {
    test::Bytes b = png;
    b[at] = static_cast<char>(b[at] ^ 1);
    return Q(b);
  };
  const std::size_t idat = 41, idatChecksum = png.size() - 12 - 4;
  const struct {
    const char* what;
    QByteArray bytes;
    std::string problem;
  } cases[] = {
      {"a PNG cut short", Q(png.substr(0, png.size() - 20)),
       "is cut short: its IDAT chunk declares 3641 bytes and a checksum, but only 3637 follow"},
      {"a PNG whose chunk checksum is wrong", spoilt(idatChecksum), "is damaged: IDAT: CRC error"},
      {"a PNG whose pixels disagree with their zlib checksum", spoilt(idat + 200),
       "is damaged: IDAT: incorrect data check"},
      {"a PNG whose deflate block is damaged", spoilt(idat + 5), "is damaged: IDAT: invalid stored block lengths"},
      {"a damaged JPEG", Bytes(Jpegs + "bad/dc-predictor-overflow.jpg"),
       "is damaged: Corrupt JPEG data: premature end of data segment"},
      {"a JPEG its decoder cannot read", Bytes(Jpegs + "odd/monkey12.jpg"),
       "cannot be decoded as a picture: Unable to read image data (Unsupported JPEG data precision 12)"},
      // The toolkit's picture takes two colours, and says so of the third.
      {"a 1-bit BMP whose palette has three colours", Q(test::Bmp(8, 2, 1, 0, 3, test::Bytes(8, '\x5a'))), ""},
  };
  for (const auto& c : cases) {
    const std::string path = Write("refused.pic", c.bytes);
    std::string outcome;
    EXPECT_EQ(StandardErrorOf(dir.filePath("stderr.txt").toStdString(), [&] { outcome = Outcome(path); }), "")
        << c.what;
    EXPECT_EQ(outcome, c.problem.empty() ? "loaded" : Refused(path, c.problem)) << c.what;
  }
}

// Logging rules that silence the JPEG reader do not hide damage from the
// loader; afterwards the rules and the message handler are as they were.
TEST_F(TextureTest, DamageIsHeardWhateverTheLoggingRules) {
  static std::vector<QString> heard;
  heard.clear();
  const QtMessageHandler listener = [](QtMsgType, const QMessageLogContext&, const QString& m) { heard.push_back(m); };
  const QtMessageHandler before = qInstallMessageHandler(listener);
  QLoggingCategory::setFilterRules("qt.gui.imageio*.warning=false");
  const std::string damaged = Jpegs + "bad/dc-predictor-overflow.jpg";
  const std::string outcome = Outcome(damaged);
  const bool jpegWarns = QLoggingCategory("qt.gui.imageio.jpeg").isWarningEnabled();
  qWarning("after the load");
  QLoggingCategory::setFilterRules(QString());
  const QtMessageHandler after = qInstallMessageHandler(before);

  EXPECT_EQ(outcome, Refused(damaged, "is damaged: Corrupt JPEG data: premature end of data segment"));
  EXPECT_FALSE(jpegWarns);
  EXPECT_EQ(heard, std::vector<QString>{"after the load"});
  EXPECT_EQ(after, listener);
}

// A handler the program installs while the readers' warnings are kept is
// still installed after: only the decoder's own is taken away.
TEST_F(TextureTest, AHandlerInstalledWhileWarningsAreKeptStays) {
  const QtMessageHandler mine = [](QtMsgType, const QMessageLogContext&, const QString&) {};
  const QtMessageHandler before = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(before);
  {
    const Image::ReaderWarnings warnings;
    qInstallMessageHandler(mine);
  }
  EXPECT_EQ(qInstallMessageHandler(before), mine);
}

// Run in a child: a FIFO that nobody writes would block an ordinary open for
// good, and the test would hang instead of failing.
TEST_F(TextureTest, WhatIsNotARegularReadableFileIsReportedForWhatItIs) {
  const std::filesystem::path folder = dir.path().toStdString();
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  const std::string fifo = (folder / "fifo.jpg").string(), device = (folder / "device.jpg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", device);
  const std::string secret = Jpeg(8, 8, "secret.jpg");
  std::filesystem::permissions(secret, std::filesystem::perms::none);
  const struct {
    std::string path, problem;
    bool asUser;  // loaded by a user who may not read `secret`
  } cases[] = {
      {(folder / "folder.jpg").string(), "is a directory", false},
      {fifo, "is not a regular file (it is a FIFO)", false},
      {device, "is not a regular file (it is a character device)", false},
      {secret, "cannot be opened: Permission denied", true},
  };
  std::filesystem::create_directory(cases[0].path);
  for (const auto& c : cases) {
    EXPECT_EQ(test::RunInChild([&] {
                if (c.asUser && !test::BecomeUnprivileged()) return std::string("cannot give up root");
                return Outcome(c.path);
              }),
              Refused(c.path, c.problem));
  }
}

// A ground picture that is missing, or a link to nowhere, is the scene's
// problem before anything is decoded; the slots stay empty.
TEST_F(TextureTest, AMissingGroundPictureIsTheScenesProblem) {
  const std::string folder = dir.path().toStdString(), ground = folder + "/ba.jpg";
  for (const bool dangling : {false, true}) {
    if (dangling) std::filesystem::create_symlink(dir.filePath("nowhere").toStdString(), ground);
    Motor::LoadProblem problem;
    EXPECT_FALSE(Motor::ReadScene({folder, folder}, caps.maxTexture, problem)) << dangling;
    EXPECT_EQ(problem.file, ground) << dangling;
    EXPECT_EQ(problem.problem, "the terrain picture does not exist") << dangling;
  }
}

// A slot outside the table is refused before anything reaches GL: the
// table keeps what it held, and no new texture is bound.
TEST_F(TextureTest, ASlotOutsideTheTableIsRefusedAndWritesNothing) {
  const std::string path = Fixture(2, 2);
  ASSERT_EQ(Outcome(path, 1), "loaded");
  for (std::int16_t slot : std::initializer_list<std::int16_t>{101, -1}) {
    const std::array<std::int32_t, OGL1::TexSlotCount> table = lists.TexSlot;
    EXPECT_EQ(Outcome(path, slot), Refused(path, "texture slot " + std::to_string(slot) + " is outside 0..100"));
    EXPECT_EQ(lists.TexSlot, table) << slot;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, lists.TexSlot[1]) << slot << ": another texture was bound";
  }
}

// The size comes from the header, and the limit is the caller's.
TEST_F(TextureTest, APictureLargerThanTheGivenSideIsRefusedByItsHeader) {
  const std::string path = Jpeg(64, 48);
  for (std::int32_t maxSide : {63, 64}) {
    Image::Picture picture;
    std::string error;
    const bool decoded = Image::DecodePicture(path, maxSide, picture, error);
    EXPECT_EQ(decoded, maxSide == 64) << maxSide;
    EXPECT_EQ(error, maxSide == 64 ? "" : "is 64 x 48 pixels; this OpenGL takes at most 63 x 63");
    EXPECT_EQ(picture.width, decoded ? 64 : 0);
  }
}

// Refused by its header alone: decoding the few bytes behind it would end in
// "is cut short" instead, after a gigabyte of pixels.
TEST_F(TextureTest, AHeaderLargerThanGLTakesIsRefusedBeforeDecoding) {
  const std::int32_t max = caps.maxTexture;
  const std::string path = Write("huge.jpg", JpegClaiming(max + 1));
  const std::string side = std::to_string(max + 1), limit = std::to_string(max);
  EXPECT_EQ(Outcome(path),
            Refused(path, "is " + side + " x " + side + " pixels; this OpenGL takes at most " + limit + " x " + limit));
}

// The toolkit refuses to decode a picture larger than its allocation limit.
// For one read the limit is what the picture needs, whatever it was before,
// and then what it was again.
TEST_F(TextureTest, TheReaderMayAllocateWhatThePictureNeeds) {
  const int before = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);                 // MB
  QImage grey(2048, 2048, QImage::Format_Grayscale8);  // 4 MB decoded
  grey.fill(77);
  const QString path = dir.filePath("grey.jpg");
  ASSERT_TRUE(grey.save(path, "JPEG"));
  const std::string outcome = Outcome(path.toStdString());
  const int after = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(before);
  EXPECT_EQ(outcome, "loaded");
  EXPECT_EQ(after, 1);
}

// Far above the toolkit's own 128 MB limit for a decoded picture.
TEST_F(TextureTest, AnEightThousandPixelJpegLoadsAtItsSize) {
  constexpr int Side = 8192;
  if (caps.maxTexture < Side) GTEST_SKIP() << "this OpenGL takes at most " << caps.maxTexture;
  const std::string path = Jpeg(Side, Side, "large.jpg");
  ASSERT_EQ(Outcome(path, 4), "loaded");
  EXPECT_EQ(LevelSize(0).width, Side);
  EXPECT_EQ(LevelSize(0).height, Side);
}

TEST_F(TextureTest, APictureLargerThanGLTakesIsAnErrorNotACrash) {
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  const std::string path = Fixture(max + 1, 1, "wide.png");
  const std::string m = std::to_string(max);
  EXPECT_EQ(Outcome(path),
            Refused(path, "is " + std::to_string(max + 1) + " x 1 pixels; this OpenGL takes at most " + m + " x " + m));
}

}  // namespace
