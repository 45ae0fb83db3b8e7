// Whereabouts.cpp - the eye's place on the earth, from placement.txt and
// GDAL's coordinate transformation.
#include "app/Whereabouts.h"

#include <ogr_srs_api.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <type_traits>

#include "app/StatusLine.h"
#include "base/HeightMap.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "math3d/Math3D.h"

namespace Form1 {
namespace {

struct DestroySrs {
  void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
struct DestroyTransform {
  void operator()(OGRCoordinateTransformationH t) const { OCTDestroyCoordinateTransformation(t); }
};
using Srs = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, DestroySrs>;
using Transform = std::unique_ptr<std::remove_pointer_t<OGRCoordinateTransformationH>, DestroyTransform>;

// The world's origin is sample (1023, 1023) of the heightmap; a sample step
// is one world unit, and a byte level a twentieth of one above byte 98.
constexpr auto CentreSample = static_cast<float>(Format::CentreSample);
constexpr double LevelsPerUnit = Format::LevelsPerUnit, ZeroByte = Format::ZeroByte;

struct Placed {
  Format::PlacementRecord record;
  Srs map, earth;
  Transform toEarth;  // map coordinates to longitude, latitude
  QString system;     // how the map coordinates' system is named
  QString unit;       // of the map coordinates
};

std::optional<Placed> Place;
QString LastShown;

std::optional<Placed> MakePlaced(const Format::PlacementRecord& record, std::string& problem) {
  Placed p{record, Srs(OSRNewSpatialReference(nullptr)), Srs(OSRNewSpatialReference(nullptr)), nullptr, {}, {}};
  if (OSRSetFromUserInput(p.map.get(), record.crsWkt.c_str()) != OGRERR_NONE) {
    problem = "GDAL cannot read its crs_wkt";
    return std::nullopt;
  }
  OSRImportFromEPSG(p.earth.get(), 4326);
  OSRSetAxisMappingStrategy(p.map.get(), OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(p.earth.get(), OAMS_TRADITIONAL_GIS_ORDER);
  p.toEarth.reset(OCTNewCoordinateTransformation(p.map.get(), p.earth.get()));
  if (!p.toEarth) {
    problem = "GDAL cannot transform its coordinates to latitude and longitude";
    return std::nullopt;
  }
  const QString name = QString::fromStdString(record.crsName);
  p.system = record.epsg > 0 ? QStringLiteral("EPSG:%1 %2").arg(record.epsg).arg(name) : name;
  char* unitName = nullptr;
  const double metres = OSRIsGeographic(p.map.get()) ? 0 : OSRGetLinearUnits(p.map.get(), &unitName);
  p.unit = metres == 1.0 ? QStringLiteral("m") : QString::fromUtf8(unitName != nullptr ? unitName : "units");
  if (OSRIsGeographic(p.map.get())) p.unit = QStringLiteral("deg");
  return p;
}

const char* const CompassPoints[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                       "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// A number to `decimals` places, never "-0".
QString Degrees(double value, int decimals) {
  if (std::abs(value) <= 0.5 * std::pow(10.0, -decimals)) value = 0;  // rounds to zero: no sign
  return QString::number(value, 'f', decimals);
}

// Map coordinates of a place on the heightmap, in samples.
std::array<double, 2> MapAt(const Format::PlacementRecord& r, double column, double row) {
  return {r.origin[0] + column * r.columnStep[0] + row * r.rowStep[0],
          r.origin[1] + column * r.columnStep[1] + row * r.rowStep[1]};
}

// Metres above sea level of a world height.
double Metres(const Format::PlacementRecord& r, double worldHeight) {
  return (worldHeight * LevelsPerUnit + ZeroByte - r.seaLevelByte) * r.metresPerByte;
}

// The bearing from the first place to the second, 0..360 clockwise from true
// north (longitude, latitude in degrees).
double Bearing(double lon1, double lat1, double lon2, double lat2) {
  constexpr double Radian = M_PI / 180;
  const double dLon = (lon2 - lon1) * Radian;
  const double y = std::sin(dLon) * std::cos(lat2 * Radian);
  const double x = std::cos(lat1 * Radian) * std::sin(lat2 * Radian) -
                   std::sin(lat1 * Radian) * std::cos(lat2 * Radian) * std::cos(dLon);
  const double bearing = std::atan2(y, x) / Radian;
  return bearing < 0 ? bearing + 360 : bearing;
}

}  // namespace

void LoadWhereabouts(const std::string& folder) {
  Place.reset();
  LastShown.clear();
  const std::string file = folder + "/" + Format::PlacementFileName;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  std::string problem;
  const std::optional<Format::PlacementRecord> record = Format::ReadPlacementText(text.str(), problem);
  if (record) Place = MakePlaced(*record, problem);
  if (!Place) std::fprintf(stderr, "quarvel: %s: %s; no position is shown\n", file.c_str(), problem.c_str());
}

QString WhereaboutsText(const Motor::ObjState& viewer) {
  if (!Place) return {};
  const Format::PlacementRecord& r = Place->record;
  const double column = CentreSample - viewer.x, row = CentreSample - viewer.z;
  // One step ahead along the heading (0 looks along -z, to the map's top).
  const double heading = viewer.angleY * M_PI / 180;
  const double aheadColumn = column + std::sin(heading), aheadRow = row - std::cos(heading);
  const std::array<double, 2> at = MapAt(r, column, row), ahead = MapAt(r, aheadColumn, aheadRow);
  std::array<double, 2> lon{at[0], ahead[0]}, lat{at[1], ahead[1]};
  if (!OCTTransform(Place->toEarth.get(), 2, lon.data(), lat.data(), nullptr)) return {};
  const double eye = -viewer.y;
  const double ground = -Math3D::GroundHeight(static_cast<float>(column), static_cast<float>(row));  // negated too
  const double bearing = Bearing(lon[0], lat[0], lon[1], lat[1]);
  const int point = static_cast<int>(std::lround(bearing / 22.5)) % 16;
  const long degrees = std::lround(bearing) % 360;
  // Whole metres (and units) and 5 decimals of a degree (about a metre) keep
  // the line within the window's width at the longest numbers.
  const int mapDecimals = Place->unit == QStringLiteral("deg") ? 6 : 0;
  const QString code = r.epsg > 0 ? QStringLiteral(" (EPSG:%1)").arg(r.epsg) : QString();
  return QStringLiteral(
             "%1\u00b0 %2, %3\u00b0 %4 | %5 %6, %7 %6%8 | %9 m above sea level, %10 m above ground "
             "| heading %11\u00b0 %12")
      .arg(Degrees(std::abs(lat[0]), 5), lat[0] < 0 ? QStringLiteral("S") : QStringLiteral("N"),
           Degrees(std::abs(lon[0]), 5), lon[0] < 0 ? QStringLiteral("W") : QStringLiteral("E"),
           Degrees(at[0], mapDecimals), Place->unit, Degrees(at[1], mapDecimals), code)
      .arg(Degrees(Metres(r, eye), 0), Degrees((eye - ground) * LevelsPerUnit * r.metresPerByte, 0),
           QString::number(degrees), QString::fromLatin1(CompassPoints[point]));
}

void ShowWhereabouts(const Motor::ObjState& viewer) {
  if (!Place) return;
  const QString text = WhereaboutsText(viewer);
  if (text == LastShown) return;
  LastShown = text;
  // The line has room for the system's code alone; its whole name is the
  // line's tool tip and, for a screen reader, its description.
  ShowStatus(text, Place->system);
}

}  // namespace Form1
