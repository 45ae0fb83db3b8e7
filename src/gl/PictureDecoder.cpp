// PictureDecoder.cpp - picture files to the pixel layout GL is handed, through Qt.
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "base/Files.h"
#include "gl/OGL1.h"

namespace OGL1 {
namespace {

constexpr std::int64_t MiB = 1 << 20;
// QImage's widest pixel (four float channels), for a header that names no format.
constexpr int WidestPixelBits = 128;
// The decoders write at least 32 bits a pixel for colour pictures.
constexpr int NarrowestDecodedBits = 32;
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

// While one picture is read, what the image readers say on this thread is
// kept instead of printed: Qt's JPEG reader tells of damage it papered over
// only this way. Their warnings are switched on meanwhile, so logging rules
// cannot hide damage; every other message goes on to the handler before.
class DecoderMessages {
 public:
  DecoderMessages() {
    active_ = this;
    previousHandler_ = qInstallMessageHandler(Handle);
    previousFilter_ = QLoggingCategory::installFilter(Filter);
  }
  ~DecoderMessages() {
    QLoggingCategory::installFilter(previousFilter_);
    qInstallMessageHandler(previousHandler_);
    active_ = nullptr;
  }
  DecoderMessages(const DecoderMessages&) = delete;
  DecoderMessages& operator=(const DecoderMessages&) = delete;

  // The reader's last word, for a picture it could not decode.
  std::string last() const { return said_.empty() ? std::string() : said_.back().toStdString(); }

  // The first warning that data were damaged or missing and filled in. The
  // JPEG reader also warns of things it reads past unharmed (stray bytes
  // before a marker, an unknown JFIF version, a bad colour profile); those
  // do not count.
  std::string damage() const {
    for (const QString& m : said_) {
      const bool filledIn = m.contains("Corrupt JPEG data") || m.contains("Premature end") ||
                            m.contains("Inconsistent progression");
      if (filledIn && !m.contains("extraneous bytes") && !m.contains("ICC")) return m.toStdString();
    }
    return {};
  }

 private:
  static bool FromReaders(const char* category) {
    static constexpr char Readers[] = "qt.gui.imageio";
    return category != nullptr && std::strncmp(category, Readers, sizeof Readers - 1) == 0;
  }
  static void Filter(QLoggingCategory* category) {
    // Installing a filter runs it at once, before the previous one is known;
    // the categories then keep what they had.
    if (previousFilter_ != nullptr) previousFilter_(category);
    if (FromReaders(category->categoryName())) category->setEnabled(QtWarningMsg, true);
  }
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (active_ != nullptr && type == QtWarningMsg && FromReaders(context.category)) {
      active_->said_.push_back(text);
    } else {
      previousHandler_(type, context, text);
    }
  }

  static thread_local DecoderMessages* active_;
  static QtMessageHandler previousHandler_;
  static QLoggingCategory::CategoryFilter previousFilter_;
  std::vector<QString> said_;
};

thread_local DecoderMessages* DecoderMessages::active_ = nullptr;
QtMessageHandler DecoderMessages::previousHandler_ = nullptr;
QLoggingCategory::CategoryFilter DecoderMessages::previousFilter_ = nullptr;

// Qt's reader refuses a picture that needs more memory than its limit, 128 MB
// unless set, far below what GL takes. For the time of one read the limit is
// what this picture needs, by its header, or the largest GL takes when the
// header does not say.
class AllocationLimit {
 public:
  AllocationLimit(QSize size, QImage::Format format, std::int32_t maxSide)
      : previous_(QImageReader::allocationLimit()) {
    const int bits = format == QImage::Format_Invalid
                         ? WidestPixelBits
                         : std::max<int>(NarrowestDecodedBits, QImage::toPixelFormat(format).bitsPerPixel());
    const std::int64_t side = std::max<std::int64_t>(maxSide, 1);
    const std::int64_t w = size.isEmpty() ? side : size.width(), h = size.isEmpty() ? side : size.height();
    const std::int64_t bytes = h * (w * bits / 8 + 4);  // rows are padded to 4 bytes
    QImageReader::setAllocationLimit(static_cast<int>(std::min<std::int64_t>(bytes / MiB + 1, INT_MAX)));
  }
  ~AllocationLimit() { QImageReader::setAllocationLimit(previous_); }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  int previous_;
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

bool Decode(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error) {
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(path, error);
  if (!file) return false;
  QFile qfile;
  if (!qfile.open(file->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
    error = "cannot be opened: " + qfile.errorString().toStdString();
    return false;
  }
  EndWatcher device(qfile);
  DecoderMessages messages;
  QImageReader reader(&device);

  // Asked first: once a header fails to read, the reader no longer says.
  const bool jpeg = reader.format() == "jpeg";
  // The header's size, before any pixel is decoded: a picture GL cannot take
  // is refused without the memory and time it would cost.
  const QSize size = reader.size();
  if (!size.isEmpty() && !TextureFits(size.width(), size.height(), maxSide, error)) return false;
  const QImage::Format format = size.isEmpty() ? QImage::Format_Invalid : reader.imageFormat();
  const AllocationLimit limit(size, format, maxSide);

  // An RGB32 picture is decoded straight into the buffer GL is handed, and
  // packed there; anything else is converted from the reader's own image.
  std::vector<std::uint8_t> rows;
  QImage image;
  if (format == QImage::Format_RGB32) {
    rows.assign(4 * static_cast<std::size_t>(size.width()) * size.height(), 0);
    image = QImage(rows.data(), size.width(), size.height(), 4 * size.width(), QImage::Format_RGB32);
  }
  const bool read = reader.read(&image) && !image.isNull();

  if (!device.readProblem().empty()) {
    error = device.readProblem();
    return false;
  }
  if (jpeg && device.askedPastEnd()) {
    error = "is cut short: its JPEG data has no end marker";
    return false;
  }
  if (!read) {
    const std::string said = messages.last();
    error = "cannot be decoded as a picture: " + reader.errorString().toStdString() +
            (said.empty() ? std::string() : " (" + said + ")");
    return false;
  }
  if (const std::string damage = messages.damage(); !damage.empty()) {
    error = "is damaged: " + damage;
    return false;
  }
  // The header may not have given the size.
  if (!TextureFits(image.width(), image.height(), maxSide, error)) return false;

  if (!rows.empty() && image.constBits() == rows.data() && image.size() == size &&
      image.format() == QImage::Format_RGB32) {
    image = QImage();  // lets go of the buffer
    PackRgb32InPlace(rows, size.width(), size.height());
    out.width = size.width();
    out.height = size.height();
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

}  // namespace

bool DecodePicture(const std::string& path, std::int32_t maxSide, Picture& out, std::string& error) {
  try {
    return Decode(path, maxSide, out, error);
  } catch (const std::bad_alloc&) {
    error = "cannot be decoded as a picture: there is not enough memory for its pixels";
    return false;
  }
}

}  // namespace OGL1
