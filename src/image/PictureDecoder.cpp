// PictureDecoder.cpp - picture files to the pixel layout GL is handed: each
// file walked first (PictureLayout), PNG through libpng (PngDecoder), JPEG,
// GIF and BMP through Qt's readers.
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "PictureLayout.h"
#include "PngDecoder.h"
#include "base/Files.h"
#include "image/PictureDecoder.h"
#include "image/ReaderWarnings.h"

namespace Image {
namespace {

constexpr std::int64_t MiB = 1 << 20;
// The toolkit's JPEG, GIF and BMP readers decode into at most 32 bits a pixel.
constexpr int DecodedPixelBytes = 4;
// How much of a narrow decoded picture is converted at a time, so that no
// converted copy of the whole picture is ever made.
constexpr int BandBytes = 1 << 20;

// Passes reads through to the file and remembers whether the decoder asked
// for bytes past its end. Qt's JPEG reader then makes up an end marker
// without a word, so this is how a cut-off JPEG shows.
class EndWatcher : public QIODevice {
 public:
  explicit EndWatcher(QIODevice& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

  bool askedPastEnd() const { return askedPastEnd_; }
  // Why a read failed; empty when none did.
  const std::string& readProblem() const { return readProblem_; }

  bool isSequential() const override { return false; }
  qint64 size() const override { return file_.size(); }
  bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_.seek(pos); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 got = file_.read(data, maxSize);
    if (got < 0 && readProblem_.empty()) readProblem_ = "cannot be read: " + file_.errorString().toStdString();
    if (got <= 0 && maxSize > 0) askedPastEnd_ = true;
    return got;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QIODevice& file_;
  bool askedPastEnd_ = false;
  std::string readProblem_;
};

// Qt's reader refuses a picture that needs more memory than its limit, 128 MB
// unless set, far below what GL takes. While a picture is read the limit is
// what its declared size needs, so the reader cannot allocate for a larger
// size of its own reading; afterwards it is what it was. The limit is the
// process's: while threads read at once it is the most any of them needs,
// and the last to finish puts back what the first found.
std::mutex limiting;
int limitedReads = 0;  // under `limiting`
int limitBefore = 0;   // under `limiting`

int NeededMiB(QSize size) {
  const std::int64_t bytes = std::int64_t{size.height()} * (std::int64_t{size.width()} * DecodedPixelBytes);
  return static_cast<int>(std::min<std::int64_t>(bytes / MiB + 1, INT_MAX));
}

class AllocationLimit {
 public:
  explicit AllocationLimit(int neededMiB) {
    const std::lock_guard<std::mutex> lock(limiting);
    if (limitedReads++ == 0) {
      limitBefore = QImageReader::allocationLimit();
      QImageReader::setAllocationLimit(neededMiB);
    } else {
      QImageReader::setAllocationLimit(std::max(neededMiB, QImageReader::allocationLimit()));
    }
  }
  ~AllocationLimit() {
    const std::lock_guard<std::mutex> lock(limiting);
    if (--limitedReads == 0) QImageReader::setAllocationLimit(limitBefore);
  }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// The RGB32 pixels a reader wrote into `rows` (4 bytes each, top row first)
// become the GL layout in the same buffer: 3 bytes each, blue first, rows
// padded with zeros, bottom row first. A row only ever moves towards the
// start, so nothing is written over before it has been read.
void PackRgb32InPlace(std::vector<std::uint8_t>& rows, std::int32_t width, std::int32_t height) {
  const std::size_t stride = static_cast<std::size_t>(RowStride(width)), from = 4 * static_cast<std::size_t>(width);
  std::uint8_t* base = rows.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = base + from * y;
    std::uint8_t* out = base + stride * y;
    for (std::int32_t x = 0; x < width; ++x, in += 4, out += 3) {
      QRgb pixel;
      std::memcpy(&pixel, in, sizeof pixel);
      out[0] = static_cast<std::uint8_t>(qBlue(pixel));
      out[1] = static_cast<std::uint8_t>(qGreen(pixel));
      out[2] = static_cast<std::uint8_t>(qRed(pixel));
    }
    std::fill(base + stride * y + 3 * static_cast<std::size_t>(width), base + stride * (y + 1), 0);
  }
  for (std::int32_t y = 0; y < height / 2; ++y) {
    std::swap_ranges(base + stride * y, base + stride * (y + 1), base + stride * (height - 1 - y));
  }
  rows.resize(stride * height);  // keeps the buffer: no copy
}

// Any decoded picture into the GL layout. Qt converts pixels of 24 bits or
// more to BGR in place, shrinking the buffer; narrower ones would grow, so
// they are converted a band of rows at a time instead of all at once.
bool CopyAsBgrBottomFirst(QImage& image, Picture& out) {
  if (image.depth() >= 24) image.convertTo(QImage::Format_BGR888);
  if (image.isNull()) return false;
  const std::int32_t w = image.width(), h = image.height();
  const std::size_t stride = static_cast<std::size_t>(RowStride(w)), rowBytes = 3 * static_cast<std::size_t>(w);
  std::vector<std::uint8_t> rows(stride * h, 0);  // padding stays zero
  const int band = static_cast<int>(std::max<qsizetype>(1, BandBytes / std::max<qsizetype>(image.bytesPerLine(), 1)));
  for (int top = 0; top < h; top += band) {
    const int count = std::min(band, h - top);
    QImage view(image.constScanLine(top), w, count, image.bytesPerLine(), image.format());
    if (image.colorCount() > 0) view.setColorTable(image.colorTable());
    // 3 bytes a pixel, blue first; greyscale and CMYK pictures come out in colour.
    const QImage bgr = view.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull()) return false;
    for (int y = 0; y < count; ++y) {
      // The picture's bottom row goes first, so its bottom edge lies at t = 0.
      std::memcpy(rows.data() + stride * (h - 1 - (top + y)), bgr.constScanLine(y), rowBytes);
    }
  }
  out.width = w;
  out.height = h;
  out.rows = std::move(rows);
  return true;
}

// What the decoder is told of the picture before it decodes a pixel: its
// size by the file's own walk, the format the reader decodes it into.
struct Header {
  bool jpeg = false;
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
};

// Decodes the pixels: an RGB32 picture straight into `rows`, the buffer GL is
// handed, anything else into the reader's own image. Whether the reader says
// it decoded a picture.
bool ReadPixels(QImageReader& reader, const Header& header, std::vector<std::uint8_t>& rows, QImage& image) {
  const AllocationLimit limit(NeededMiB(header.size));
  if (header.format == QImage::Format_RGB32) {
    const int w = header.size.width(), h = header.size.height();
    rows.assign(4 * static_cast<std::size_t>(w) * h, 0);
    image = QImage(rows.data(), w, h, 4 * w, QImage::Format_RGB32);
  }
  return reader.read(&image) && !image.isNull();
}

// Why a read is refused, whatever the reader made of it; empty when it is not.
std::string Refusal(bool read, const EndWatcher& device, const Header& header, const QImageReader& reader,
                    const ReaderWarnings& warnings) {
  if (!device.readProblem().empty()) return device.readProblem();
  if (header.jpeg && device.askedPastEnd()) return "is cut short: its JPEG data has no end marker";
  if (!read) {
    const std::string said = warnings.last();
    return "cannot be decoded as a picture: " + reader.errorString().toStdString() +
           (said.empty() ? std::string() : " (" + said + ")");
  }
  if (const std::string damage = warnings.damage(); !damage.empty()) return "is damaged: " + damage;
  return {};
}

// The decoded picture in the GL layout: packed where it was decoded, or
// converted from the reader's own image.
bool ToGlLayout(QImage& image, std::vector<std::uint8_t>& rows, const Header& header, Picture& out,
                std::string& error) {
  if (!rows.empty() && image.constBits() == rows.data() && image.size() == header.size &&
      image.format() == QImage::Format_RGB32) {
    image = QImage();  // lets go of the buffer
    PackRgb32InPlace(rows, header.size.width(), header.size.height());
    out.width = header.size.width();
    out.height = header.size.height();
    out.rows = std::move(rows);
    return true;
  }
  if (image.constBits() != rows.data()) std::vector<std::uint8_t>().swap(rows);  // the reader used its own buffer
  if (!CopyAsBgrBottomFirst(image, out)) {
    error = "cannot be converted to 24-bit colour";
    return false;
  }
  return true;
}

// The formats that are read, as the toolkit's readers name them.
const char* ReaderFormat(PictureFormat format) {
  switch (format) {
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Png:
    case PictureFormat::Other: break;
  }
  return "";
}

// Why a file of none of the formats that are read is refused: by the name
// of its format where one of the toolkit's readers knows it.
std::string OtherFormat(QIODevice& device) {
  const ReaderWarnings warnings;
  const QByteArray known = QImageReader(&device).format().toUpper();
  if (known.isEmpty()) return "is not a JPEG, PNG, GIF or BMP picture";
  return "is in the " + known.toStdString() + " format, not JPEG, PNG, GIF or BMP";
}

// JPEG, GIF and BMP pictures through the toolkit's reader for the format
// the walk found, and no other.
bool DecodeWithReader(QFile& qfile, const PictureLayout& layout, Picture& out, std::string& error) {
  EndWatcher device(qfile);
  const ReaderWarnings warnings;
  QImageReader reader(&device, ReaderFormat(layout.format));
  reader.setAutoDetectImageFormat(false);
  Header header;
  header.jpeg = layout.format == PictureFormat::Jpeg;
  header.size = QSize(static_cast<int>(layout.width), static_cast<int>(layout.height));
  // Asked only of a header the reader could read: of one it could not, it
  // gives an undefined format.
  header.format = reader.size().isValid() ? reader.imageFormat() : QImage::Format_Invalid;
  std::vector<std::uint8_t> rows;
  QImage image;
  const bool read = ReadPixels(reader, header, rows, image);
  if (std::string refused = Refusal(read, device, header, reader, warnings); !refused.empty()) {
    error = std::move(refused);
    return false;
  }
  if (image.size() != header.size) {
    error = "is damaged: it decodes to " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
            " pixels, not the " + std::to_string(layout.width) + " x " + std::to_string(layout.height) + " it declares";
    return false;
  }
  return ToGlLayout(image, rows, header, out, error);
}

bool Decode(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error) {
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, error);
  if (!file) return false;
  PictureLayout layout;
  if (error = ReadPictureLayout(*file, layout); !error.empty()) return false;
  if (layout.format == PictureFormat::Png) return LayoutFits(layout, maxSide, error) && DecodePng(*file, out, error);
  QFile qfile;
  if (!qfile.open(file->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    error = "cannot be opened: " + qfile.errorString().toStdString();
    return false;
  }
  if (layout.format == PictureFormat::Other) {
    error = OtherFormat(qfile);
    return false;
  }
  return LayoutFits(layout, maxSide, error) && DecodeWithReader(qfile, layout, out, error);
}

}  // namespace

bool DecodePicture(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error) {
  try {
    return Decode(path, maxSide, out, error);
  } catch (const std::bad_alloc&) {
    error = "cannot be decoded as a picture: there is not enough memory for its pixels";
    return false;
  }
}

}  // namespace Image
