// whereabouts_test.cpp - the status line's place on the earth, against
// GDAL's own transform of the same point, for rasters written here: one in
// UTM metres, one in degrees. Each viewer runs in a child process of its own
// (start-up reads one data folder per run) and prints what its status line
// reads through the accessibility interface. A placement that names other
// things (a FIFO, a file, an address, a grid) is watched for whether the
// viewer reached any of them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DemRasters.h"
#include "TempFolder.h"
#include "app/DataPlaces.h"
#include "app/Form1.h"
#include "app/Platform.h"
#include "app/Window.h"
#include "base/HeightMap.h"
#include "engine/Motor.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "import/DemImport.h"
#include "math3d/Math3D.h"

using namespace Form1;
namespace fs = std::filesystem;

namespace {

// A cone of 200..800 m, `radius` samples wide, its peak off the centre at
// sample (peakColumn, peakRow) of a non-square raster.
struct Hill {
  int epsg;
  std::array<double, 6> gt;
  int peakColumn = 40, peakRow = 12;
};
constexpr int HillWidth = 61, HillHeight = 41;
constexpr double Base = 200, Peak = 800, Radius = 12;
constexpr double MetresPerLevel = (Peak - Base) / 255;  // the relief over all byte levels

test::Raster HillRaster(const Hill& h) {
  test::Raster r;
  r.width = HillWidth;
  r.height = HillHeight;
  r.transform = h.gt;
  r.epsg = h.epsg;
  r.value = [h](int, int c, int row) {
    return Base + (Peak - Base) * std::max(0.0, 1 - std::hypot(c - h.peakColumn, row - h.peakRow) / Radius);
  };
  return r;
}

// The centre of the samples at the highest byte of heightmap.raw.
std::array<double, 2> HighestSample(const fs::path& folder) {
  std::ifstream in(folder / "heightmap.raw", std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  const unsigned char top = *std::max_element(bytes.begin(), bytes.end());
  double column = 0, row = 0, count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != top) continue;
    column += static_cast<double>(i % Terrain::MapSize);
    row += static_cast<double>(i / Terrain::MapSize);
    ++count;
  }
  return {column / count, row / count};
}

// gdaltransform of one point from `from` to `to`: its two coordinates.
std::array<double, 2> GdalTransform(const QString& from, const QString& to, double x, double y) {
  QProcess gdal;
  gdal.start(QStringLiteral("gdaltransform"), {QStringLiteral("-s_srs"), from, QStringLiteral("-t_srs"), to});
  if (!gdal.waitForStarted()) return {NAN, NAN};
  gdal.write(QStringLiteral("%1 %2\n").arg(x, 0, 'f', 9).arg(y, 0, 'f', 9).toLatin1());
  gdal.closeWriteChannel();
  gdal.waitForFinished();
  const QStringList out = QString::fromLatin1(gdal.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
  if (out.size() < 2) return {NAN, NAN};
  return {out[0].toDouble(), out[1].toDouble()};
}

// What a viewer started on `folder` shows with the eye over (column, row),
// `above` world units over the ground, heading `heading`: whether the
// status line is shown, its text, and what went to standard error.
struct Shown {
  int exitCode = -1;
  bool visible = false;
  QString text, description, errors;
  bool fits = false;  // the text within the line's rows
};

// `meanwhile` runs every few milliseconds until the viewer has ended.
Shown RunViewer(
    const fs::path& folder, double column, double row, double heading, double above,
    const std::function<void()>& meanwhile = [] {}) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--show"), QString::fromStdString(folder.string()), QString::number(column, 'f', 3),
               QString::number(row, 'f', 3), QString::number(heading), QString::number(above)});
  Shown shown;
  const QDeadlineTimer limit(60000);
  while (!child.waitForFinished(10)) {
    if (child.state() == QProcess::NotRunning || limit.hasExpired()) return shown;
    meanwhile();
  }
  shown.exitCode = child.exitCode();
  const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
  shown.visible = !lines.isEmpty() && lines[0] == QStringLiteral("visible");
  shown.text = lines.size() > 1 ? lines[1] : QString();
  shown.description = lines.size() > 2 ? lines[2] : QString();
  shown.fits = lines.size() > 3 && lines[3] == QStringLiteral("fits");
  shown.errors = QString::fromUtf8(child.readAllStandardError());
  return shown;
}

// What a placement's crs_wkt may name, each watched for whether the viewer
// reached it: a FIFO and a file of WKT for opens, a socket listening on
// loopback for connections.
struct Lures {
  fs::path fifo, file;
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  QString url;
  bool opened = false, connected = false;

  Lures(const fs::path& folder, const std::string& wkt) : fifo(folder / "lure.fifo"), file(folder / "lure.wkt") {
    fs::create_directories(folder);
    mkfifo(fifo.c_str(), 0600);
    std::ofstream(file) << wkt;
    for (const fs::path& lure : {fifo, file}) inotify_add_watch(watch, lure.c_str(), IN_OPEN);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), size);
    listen(listener, 4);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    url = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port));
  }
  ~Lures() {
    close(watch);
    close(listener);
  }
  Lures(const Lures&) = delete;
  Lures& operator=(const Lures&) = delete;

  // While the viewer runs: a reader of the FIFO is given a writer, so that
  // its open returns rather than hangs, and a connection is closed at once.
  void Poll() {
    if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) {
      opened = true;
      close(writer);
    }
    alignas(inotify_event) char events[4096];
    if (read(watch, events, sizeof events) > 0) opened = true;
    if (const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); peer >= 0) {
      connected = true;
      close(peer);
    }
  }

  // `text` with {fifo}, {file} and {url} standing for the lures.
  QString Named(QString text) const {
    return text.replace(QStringLiteral("{fifo}"), QString::fromStdString(fifo.string()))
        .replace(QStringLiteral("{file}"), QString::fromStdString(file.string()))
        .replace(QStringLiteral("{url}"), url);
  }
};

// The child: the viewer on one folder, one tick with the eye placed, the
// status line printed as assistive technology reads it.
int ShowChild(int argc, char** argv) {
  QApplication app(argc, argv);
  Platform::TestHooks.messageBox = [](const std::string& text, const std::string&) {
    std::fprintf(stderr, "unexpected box: %s\n", text.c_str());
    std::_Exit(5);
  };
  StartPath = argv[2];
  Window window(Window::Timers::Held);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 6;
  Timer1_Timer();
  WaitForFrame();
  window.Check12->setChecked(false);  // the height stays where it is put
  const float column = std::stof(argv[3]), row = std::stof(argv[4]);
  const float ground = -Math3D::GroundHeight(window.state.scene->heights, column,
                                             row);  // the world's height, not the stored y
  Motor::ObjState& eye = window.state.flight.Obj[0];
  eye.x = 1023.0f - column;
  eye.z = 1023.0f - row;
  eye.y = -(ground + std::stof(argv[6]));
  eye.angleX = 0;
  eye.angleY = std::stof(argv[5]);
  Timer1_Timer();
  WaitForFrame();
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(window.StatusLine);
  const QString text = line->textInterface()->text(0, line->textInterface()->characterCount());
  // Within the line's rows, as it breaks the text between words.
  const QRect room = window.StatusLine->contentsRect();
  const bool fits = room.contains(
      window.StatusLine->fontMetrics().boundingRect(room, Qt::TextWordWrap, window.StatusLine->text()));
  std::printf("%s\n%s\n%s\n%s\n", window.StatusLine->isVisible() ? "visible" : "hidden", text.toUtf8().constData(),
              line->text(QAccessible::Description).toUtf8().constData(), fits ? "fits" : "clipped");
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

// latitude, longitude, map x, map y, system, above sea level, above ground, heading, point
struct Read {
  double lat = NAN, lon = NAN, x = NAN, y = NAN;
  QString system;
  double aboveSea = NAN, aboveGround = NAN, heading = NAN;
  QString point;
  QStringList after;  // what the line shows after the whereabouts
};

Read Parse(const QString& text) {
  static const QRegularExpression form(QStringLiteral(
      R"(^([\d.]+)\x{b0} ([NS]), ([\d.]+)\x{b0} ([EW]) \| (-?[\d.]+) m, (-?[\d.]+) m(?: \(([^)]*)\))? \| (-?[\d.]+) m above sea level, (-?[\d.]+) m above ground \| heading (\d+)\x{b0} ([NESW]+)((?: \| [^|]+)*)$)"));
  const QRegularExpressionMatch m = form.match(text);
  Read r;
  if (!m.hasMatch()) return r;
  r.lat = m.captured(1).toDouble() * (m.captured(2) == QStringLiteral("S") ? -1 : 1);
  r.lon = m.captured(3).toDouble() * (m.captured(4) == QStringLiteral("W") ? -1 : 1);
  r.x = m.captured(5).toDouble();
  r.y = m.captured(6).toDouble();
  r.system = m.captured(7);
  r.aboveSea = m.captured(8).toDouble();
  r.aboveGround = m.captured(9).toDouble();
  r.heading = m.captured(10).toDouble();
  r.point = m.captured(11);
  r.after = m.captured(12).split(QStringLiteral(" | "), Qt::SkipEmptyParts);
  return r;
}

}  // namespace

class WhereaboutsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void statusLineAgreesWithGdal_data();
  void statusLineAgreesWithGdal();
  void noUsablePlacementShowsNoStatusLine_data();
  void noUsablePlacementShowsNoStatusLine();
  void placementReachesNothingElse_data();
  void placementReachesNothingElse();

 private:
  test::TempFolder work{"whereabouts"};
  // UTM zone 32 N at 90 m, and degrees at 0.001 (about 110 x 76 m there).
  const Hill utm{32632, {400000, 90, 0, 5200000, 0, -90}};
  const Hill geographic{4326, {10.0, 0.001, 0, 47.05, 0, -0.001}, 15, 30};
  // UTM zone 60 S: the longest numbers a line holds (three-digit degrees, a
  // seven-digit northing).
  const Hill south{32760, {300000, 90, 0, 5920000, 0, -90}};
  const Hill& Named(const QString& name) const {
    return name == QStringLiteral("utm") ? utm : name == QStringLiteral("south") ? south : geographic;
  }
};

void WhereaboutsTest::initTestCase() {
  for (const auto& [name, hill] :
       {std::pair{"utm", utm}, std::pair{"geographic", geographic}, std::pair{"south", south}}) {
    const fs::path raster = work.dir / (std::string(name) + ".tif");
    test::WriteRaster(HillRaster(hill), "GTiff", raster);
    maketerrain::DemRequest request;
    request.dem = raster;
    request.resampling = "bilinear";  // the peak stays where the raster has it, at 800 m
    request.out = work.dir / name;
    const maketerrain::DemOutcome made = maketerrain::ImportDem(request).outcome;
    QVERIFY2(made.ok(), made.error.c_str());
  }
}

void WhereaboutsTest::statusLineAgreesWithGdal_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<double>("heading");
  QTest::addColumn<QString>("point");
  QTest::newRow("utm, looking east") << QStringLiteral("utm") << 90.0 << QStringLiteral("E");
  QTest::newRow("geographic, looking south-west") << QStringLiteral("geographic") << 225.0 << QStringLiteral("SW");
  QTest::newRow("utm south, looking north-north-west") << QStringLiteral("south") << 337.5 << QStringLiteral("NNW");
}

// Over the hill's peak, the status line gives the peak's latitude and
// longitude and its coordinates in the raster's system as gdaltransform
// does, within a step; the heights in metres; the heading as a compass point.
void WhereaboutsTest::statusLineAgreesWithGdal() {
  QFETCH(QString, name);
  QFETCH(double, heading);
  QFETCH(QString, point);
  const Hill& hill = Named(name);
  const fs::path folder = work.dir / name.toStdString();
  std::ifstream file(folder / Format::PlacementFileName);
  std::string problem;
  const auto placed = Format::ReadPlacementText({std::istreambuf_iterator<char>(file), {}}, problem);
  QVERIFY2(placed, problem.c_str());
  const double step = placed->metresPerStep;

  const std::array<double, 2> top = HighestSample(folder);
  constexpr double Above = 10;  // world units
  const Shown shown = RunViewer(folder, top[0], top[1], heading, Above);
  QCOMPARE(shown.exitCode, 0);
  QVERIFY2(shown.visible, qPrintable(shown.errors));
  const Read read = Parse(shown.text);
  QVERIFY2(!std::isnan(read.lat), qPrintable(shown.text));
  QVERIFY2(read.after.contains(QStringLiteral("x1")), qPrintable(shown.text));  // the exaggeration as imported

  // The peak's own coordinates, at the centre of its sample of the raster.
  const double peakX = hill.gt[0] + (hill.peakColumn + 0.5) * hill.gt[1];
  const double peakY = hill.gt[3] + (hill.peakRow + 0.5) * hill.gt[5];
  const QString own = QStringLiteral("EPSG:%1").arg(hill.epsg), wgs84 = QStringLiteral("EPSG:4326");
  const QString system = QString::fromStdString(placed->crsWkt);
  const std::array<double, 2> lonLat = GdalTransform(own, wgs84, peakX, peakY);
  const std::array<double, 2> map = hill.epsg == 4326 ? GdalTransform(own, system, peakX, peakY)
                                                      : std::array<double, 2>{peakX, peakY};
  const double metresPerDegree = 111320, cosLat = std::cos(lonLat[1] * M_PI / 180);
  QVERIFY2(std::abs(read.lat - lonLat[1]) * metresPerDegree < step,
           qPrintable(shown.text + QStringLiteral(" / gdal: %1").arg(lonLat[1], 0, 'f', 6)));
  QVERIFY2(std::abs(read.lon - lonLat[0]) * metresPerDegree * cosLat < step,
           qPrintable(shown.text + QStringLiteral(" / gdal: %1").arg(lonLat[0], 0, 'f', 6)));
  QVERIFY2(std::hypot(read.x - map[0], read.y - map[1]) < step,
           qPrintable(shown.text + QStringLiteral(" / gdal: %1 %2").arg(map[0], 0, 'f', 1).arg(map[1], 0, 'f', 1)));
  // The line names the system by its code; the whole name is its description.
  QVERIFY2(shown.fits, qPrintable(shown.text));
  QCOMPARE(shown.description,
           QString::fromStdString(placed->crsName).prepend(hill.epsg != 4326 ? own + ' ' : QString()));
  QCOMPARE(read.system, hill.epsg != 4326 ? own : QString());

  // The peak is 800 m high, and a world unit of height is 20 levels of the
  // heights drawn, at the scale placement.txt gives them; the ground under
  // the eye is the peak's within a byte level.
  const double above = Above * Format::LevelsPerUnit * placed->MetresPerSample();
  QVERIFY2(std::abs(read.aboveGround - above) < MetresPerLevel, qPrintable(shown.text));
  QVERIFY2(std::abs(read.aboveSea - (Peak + above)) < 2 * MetresPerLevel, qPrintable(shown.text));
  QVERIFY2(std::abs(read.heading - heading) < 2, qPrintable(shown.text));
  QCOMPARE(read.point, point);
}

void WhereaboutsTest::noUsablePlacementShowsNoStatusLine_data() {
  QTest::addColumn<QString>("placement");  // "-": no file
  QTest::addColumn<QString>("error");      // on standard error, with the file's name
  QTest::newRow("no file") << QStringLiteral("-") << QString();
  QTest::newRow("unknown version") << QStringLiteral("quarvel placement 9\n") << QStringLiteral("first line");
  QTest::newRow("a key missing") << QStringLiteral("quarvel placement 1\nepsg = none\n") << QStringLiteral("has no");
}

// A folder without a usable placement shows no status line, and the viewer
// flies on; a damaged file is named on standard error with its problem.
void WhereaboutsTest::noUsablePlacementShowsNoStatusLine() {
  QFETCH(QString, placement);
  QFETCH(QString, error);
  const fs::path folder = work.dir / ("copy-" + std::string(QTest::currentDataTag()));
  fs::create_directories(folder);
  for (const char* f : {"heightmap.raw", "ba.jpg", "sky.bmp"}) {
    fs::copy_file(work.dir / "utm" / f, folder / f, fs::copy_options::overwrite_existing);
  }
  if (placement != QStringLiteral("-")) std::ofstream(folder / Format::PlacementFileName) << placement.toStdString();
  const Shown shown = RunViewer(folder, 1023, 1023, 0, 10);
  QCOMPARE(shown.exitCode, 0);
  QVERIFY(!shown.visible);
  QCOMPARE(shown.text, QString());
  if (error.isEmpty()) {
    QVERIFY2(!shown.errors.contains(QStringLiteral("placement")), qPrintable(shown.errors));
  } else {
    const QString file = QString::fromStdString((folder / Format::PlacementFileName).string());
    const QStringList lines = shown.errors.split('\n').filter(file);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(error), qPrintable(lines[0]));
  }
}

void WhereaboutsTest::placementReachesNothingElse_data() {
  QTest::addColumn<QString>("crsWkt");  // "-": placement.txt is a link to the FIFO
  QTest::addColumn<QString>("error");   // on standard error, with the file's name; empty: none
  const QString notWkt = QStringLiteral("crs_wkt is not the WKT of a coordinate system");
  QTest::newRow("a path to a FIFO") << QStringLiteral("{fifo}") << notWkt;
  QTest::newRow("a path to a file of WKT") << QStringLiteral("{file}") << notWkt;
  QTest::newRow("an http address") << QStringLiteral("{url}") << notWkt;
  // A grid is looked for where the WKT says; only PROJ's own folders are searched.
  QTest::newRow("a grid named by its path")
      << QStringLiteral(
             R"(PROJCS["grid",GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,294.978698213898],EXTENSION["PROJ4_GRIDS","{fifo}"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",9],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])")
      << QString();
  QTest::newRow("placement.txt a FIFO") << QStringLiteral("-")
                                        << QStringLiteral("is not a regular file (it is a FIFO)");
}

// Whatever a placement's crs_wkt names, the viewer opens no other file for
// it and reaches no address: a text that is not WKT is refused, the start
// goes on, and no status line is shown.
void WhereaboutsTest::placementReachesNothingElse() {
  QFETCH(QString, crsWkt);
  QFETCH(QString, error);
  const fs::path folder = work.dir / ("lured-" + std::string(QTest::currentDataTag()));
  fs::create_directories(folder);
  for (const char* f : {"heightmap.raw", "ba.jpg", "sky.bmp"}) {
    fs::copy_file(work.dir / "utm" / f, folder / f, fs::copy_options::overwrite_existing);
  }
  std::ifstream file(work.dir / "utm" / Format::PlacementFileName);
  std::string problem;
  std::optional<Format::PlacementRecord> record = Format::ReadPlacementText({std::istreambuf_iterator<char>(file), {}},
                                                                            problem);
  QVERIFY2(record, problem.c_str());
  Lures lures(work.dir / "lures" / QTest::currentDataTag(), record->crsWkt);
  if (crsWkt == QStringLiteral("-")) {
    fs::create_symlink(lures.fifo, folder / Format::PlacementFileName);
  } else {
    record->crsWkt = lures.Named(crsWkt).toStdString();
    std::ofstream(folder / Format::PlacementFileName) << Format::PlacementText(*record);
  }

  const Shown shown = RunViewer(folder, 1023, 1023, 0, 10, [&lures] { lures.Poll(); });
  lures.Poll();
  QCOMPARE(shown.exitCode, 0);
  QVERIFY2(!lures.opened, qPrintable(shown.errors));
  QVERIFY2(!lures.connected, qPrintable(shown.errors));
  QVERIFY(!shown.visible);
  const QString name = QString::fromStdString((folder / Format::PlacementFileName).string());
  const QStringList lines = shown.errors.split('\n').filter(name);
  QCOMPARE(lines.size(), error.isEmpty() ? 0 : 1);
  if (!error.isEmpty()) QVERIFY2(lines[0].contains(error), qPrintable(lines[0]));
}

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "--show") return ShowChild(argc, argv);
  QApplication app(argc, argv);
  WhereaboutsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "whereabouts_test.moc"
