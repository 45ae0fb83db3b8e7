// Whereabouts.cpp - the eye's place on the earth, from placement.txt and
// PROJ's coordinate transformation.
#include "app/Whereabouts.h"

#include <proj.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/HeightMap.h"
#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "math3d/Math3D.h"

namespace Form1 {
namespace {

struct DestroyContext {
  void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct DestroyPj {
  void operator()(PJ* object) const { proj_destroy(object); }
};
using Context = std::unique_ptr<PJ_CONTEXT, DestroyContext>;
using Pj = std::unique_ptr<PJ, DestroyPj>;

// The world's origin is sample (1023, 1023) of the heightmap; a sample step
// is one world unit, and a byte level a twentieth of one above byte 98.
constexpr auto CentreSample = static_cast<float>(Format::CentreSample);
constexpr double LevelsPerUnit = Format::LevelsPerUnit, ZeroByte = Format::ZeroByte;

// The files PROJ may read for a transformation: its grids and init files.
// A WKT can name one by any path (a grid's PARAMETERFILE), so only regular
// files inside PROJ's own folders are opened, never blocking, never for
// writing.
struct ProjFolders {
  std::vector<std::filesystem::path> folders;  // canonical
  bool Holds(const char* name) const {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(name, error);
    if (error) return false;
    for (const std::filesystem::path& folder : folders) {
      const auto [inFolder, inPath] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
      if (inFolder == folder.end() && inPath != path.end()) return true;
    }
    return false;
  }
};

struct ProjFile {
  Files::RegularFile file;
  std::uint64_t at = 0;
};

ProjFile* AsFile(PROJ_FILE_HANDLE* handle) { return reinterpret_cast<ProjFile*>(handle); }

PROJ_FILE_HANDLE* OpenProjFile(PJ_CONTEXT*, const char* name, PROJ_OPEN_ACCESS access, void* folders) {
  if (access != PROJ_OPEN_ACCESS_READ_ONLY || !static_cast<const ProjFolders*>(folders)->Holds(name)) return nullptr;
  std::string problem;
  std::optional<Files::RegularFile> file = Files::OpenRegularFile(name, problem);
  if (!file) return nullptr;
  return reinterpret_cast<PROJ_FILE_HANDLE*>(new ProjFile{std::move(*file)});
}

size_t ReadProjFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void* into, size_t bytes, void*) {
  ProjFile& f = *AsFile(handle);
  const std::uint64_t left = f.at < f.file.size() ? f.file.size() - f.at : 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, left));
  std::string problem;
  if (count == 0 || !f.file.ReadAt(f.at, into, count, problem)) return 0;
  f.at += count;
  return count;
}

int SeekProjFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, long long offset, int whence, void*) {
  ProjFile& f = *AsFile(handle);
  const long long from = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<long long>(f.at)
                                              : static_cast<long long>(f.file.size());
  if (offset < -from) return 0;
  f.at = static_cast<std::uint64_t>(from + offset);
  return 1;
}

unsigned long long TellProjFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void*) { return AsFile(handle)->at; }
void CloseProjFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* handle, void*) { delete AsFile(handle); }
int ProjFileExists(PJ_CONTEXT*, const char* name, void* folders) {
  return static_cast<const ProjFolders*>(folders)->Holds(name) && Files::NotARegularFile(name).empty();
}
size_t RefuseWrite(PJ_CONTEXT*, PROJ_FILE_HANDLE*, const void*, size_t, void*) { return 0; }
int RefuseName(PJ_CONTEXT*, const char*, void*) { return 0; }
int RefuseRename(PJ_CONTEXT*, const char*, const char*, void*) { return 0; }

constexpr PROJ_FILE_API ProjFileApi{
    1,          OpenProjFile, ReadProjFile, RefuseWrite, SeekProjFile, TellProjFile, CloseProjFile, ProjFileExists,
    RefuseName, RefuseName,   RefuseRename};

void Quiet(void*, int, const char*) {}

// A PROJ context of the viewer's own: no network, no log on standard error
// (a refusal is reported as the placement's problem), files as above.
// `folders` must outlive it.
Context MakeContext(ProjFolders& folders) {
  Context context(proj_context_create());
  if (!context) return context;
  proj_context_set_enable_network(context.get(), 0);
  proj_log_func(context.get(), nullptr, Quiet);
  std::error_code error;
  for (const char* folder :
       {proj_context_get_database_path(context.get()), proj_context_get_user_writable_directory(context.get(), 0)}) {
    if (folder == nullptr) continue;
    std::filesystem::path path(folder);
    if (!std::filesystem::is_directory(path, error)) path = path.parent_path();
    path = std::filesystem::canonical(path, error);
    if (!error) folders.folders.push_back(path);
  }
  proj_context_set_fileapi(context.get(), &ProjFileApi, &folders);
  return context;
}

// The part of `crs` that the map's two coordinates are in: a bound system's
// source, a compound one's horizontal part.
Pj Horizontal(PJ_CONTEXT* context, const PJ* crs) {
  Pj part(proj_get_type(crs) == PJ_TYPE_COMPOUND_CRS ? proj_crs_get_sub_crs(context, crs, 0)
                                                     : proj_clone(context, crs));
  if (part && proj_get_type(part.get()) == PJ_TYPE_BOUND_CRS) part.reset(proj_get_source_crs(context, part.get()));
  return part;
}

// How the map coordinates' unit is shown: "deg" in a geographic system, "m"
// for metres (and where the system names no unit), else the unit's own name.
QString UnitOf(PJ_CONTEXT* context, const PJ* crs) {
  const Pj part = Horizontal(context, crs);
  if (!part) return QStringLiteral("m");
  const PJ_TYPE type = proj_get_type(part.get());
  if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS) return QStringLiteral("deg");
  const Pj system(proj_crs_get_coordinate_system(context, part.get()));
  double metres = 1;
  const char* name = nullptr;
  if (!system ||
      !proj_cs_get_axis_info(context, system.get(), 0, nullptr, nullptr, nullptr, &metres, &name, nullptr, nullptr))
    return QStringLiteral("m");
  return metres == 1.0 ? QStringLiteral("m") : QString::fromUtf8(name != nullptr ? name : "units");
}

// The map's coordinate system from its WKT text alone: anything else (a
// path, an address, a code) is refused, as it would have PROJ look it up.
Pj MapSystem(PJ_CONTEXT* context, const std::string& wkt, std::string& problem) {
  const char* const options[] = {"STRICT=NO", nullptr};
  PROJ_STRING_LIST errors = nullptr;
  Pj crs(proj_create_from_wkt(context, wkt.c_str(), options, nullptr, &errors));
  const std::string error = errors != nullptr && errors[0] != nullptr ? errors[0] : "";
  proj_string_list_destroy(errors);
  if (crs && proj_is_crs(crs.get())) return crs;
  problem = "its crs_wkt is not the WKT of a coordinate system" + (error.empty() ? "" : " (" + error + ")");
  return nullptr;
}

struct Placed {
  Format::PlacementRecord record;
  Motor::HeightScale scale;              // of the heights drawn
  std::unique_ptr<ProjFolders> folders;  // before the context, which reads through it
  Context context;                       // before the transform, which lives in it
  Pj toEarth;                            // map coordinates to longitude, latitude
  QString system;                        // how the map coordinates' system is named
  QString unit;                          // of the map coordinates
};

std::optional<Placed> Place;

std::optional<Placed> MakePlaced(const Format::PlacementRecord& record, std::string& problem) {
  Placed p{record, {}, std::make_unique<ProjFolders>(), nullptr, nullptr, {}, {}};
  p.context = MakeContext(*p.folders);
  if (!p.context) {
    problem = "PROJ cannot be started";
    return std::nullopt;
  }
  PJ_CONTEXT* context = p.context.get();
  const Pj map = MapSystem(context, record.crsWkt, problem);
  if (!map) return std::nullopt;
  const Pj earth(proj_create_from_database(context, "EPSG", "4326", PJ_CATEGORY_CRS, 0, nullptr));
  const Pj toEarth(earth ? proj_create_crs_to_crs_from_pj(context, map.get(), earth.get(), nullptr, nullptr) : nullptr);
  // Longitude before latitude, easting before northing, whatever the systems say.
  if (toEarth) p.toEarth.reset(proj_normalize_for_visualization(context, toEarth.get()));
  if (!p.toEarth) {
    problem = "PROJ cannot transform its coordinates to latitude and longitude";
    return std::nullopt;
  }
  const QString name = QString::fromStdString(record.crsName);
  p.system = record.epsg > 0 ? QStringLiteral("EPSG:%1 %2").arg(record.epsg).arg(name) : name;
  p.unit = UnitOf(context, map.get());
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

// The sample (column, row) at map coordinates `map`: the inverse of MapAt.
std::array<double, 2> SampleAt(const Format::PlacementRecord& r, const std::array<double, 2>& map) {
  const double dx = map[0] - r.origin[0], dy = map[1] - r.origin[1];
  const double det = r.columnStep[0] * r.rowStep[1] - r.rowStep[0] * r.columnStep[1];
  return {(dx * r.rowStep[1] - r.rowStep[0] * dy) / det, (r.columnStep[0] * dy - r.columnStep[1] * dx) / det};
}

// Map coordinates to longitude, latitude (forward) or back, in place;
// false where PROJ cannot.
bool Transform(PJ_DIRECTION direction, std::array<double, 2>& point) {
  proj_trans_generic(Place->toEarth.get(), direction, &point[0], sizeof(double), 1, &point[1], sizeof(double), 1,
                     nullptr, 0, 0, nullptr, 0, 0);
  return std::isfinite(point[0]) && std::isfinite(point[1]);
}

QString Hemisphere(double value, const char* positive, const char* negative) {
  return QStringLiteral("%1\u00b0 %2").arg(Degrees(std::abs(value), 5), QLatin1String(value < 0 ? negative : positive));
}

// The area's bounds, in latitude and longitude or in map coordinates: the
// least and most of its corners and the middles of its sides.
QString AreaBounds(bool latLon) {
  const Format::PlacementRecord& r = Place->record;
  const Format::SampleArea& a = r.area;
  double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const double column : {0.0, 0.5, 1.0})
    for (const double row : {0.0, 0.5, 1.0}) {
      std::array<double, 2> point = MapAt(r, a.column + column * (a.width - 1), a.row + row * (a.height - 1));
      if (latLon && !Transform(PJ_FWD, point)) continue;
      for (int i = 0; i < 2; ++i) {
        low[i] = std::min(low[i], point[i]);
        high[i] = std::max(high[i], point[i]);
      }
    }
  if (latLon) {
    return QStringLiteral("latitude %1 to %2, longitude %3 to %4")
        .arg(Hemisphere(low[1], "N", "S"), Hemisphere(high[1], "N", "S"), Hemisphere(low[0], "E", "W"),
             Hemisphere(high[0], "E", "W"));
  }
  const int decimals = Place->unit == QStringLiteral("deg") ? 6 : 0;
  return QStringLiteral("%1 to %2 %5 across, %3 to %4 %5 up")
      .arg(Degrees(low[0], decimals), Degrees(high[0], decimals), Degrees(low[1], decimals), Degrees(high[1], decimals),
           Place->unit);
}

}  // namespace

std::optional<EyeSpot> PlacedSpot(const TypedPlace& place, QString& refusal) {
  if (!Place) {
    refusal = QStringLiteral("This data has no usable placement, so no place on the earth can be gone to");
    return std::nullopt;
  }
  const Format::PlacementRecord& r = Place->record;
  const bool latLon = CanBeLatLon(place);
  std::array<double, 2> map = latLon ? std::array{place.second, place.first} : std::array{place.first, place.second};
  const bool mapped = !latLon || Transform(PJ_INV, map);
  const std::array<double, 2> sample = SampleAt(r, map);
  const auto within = [](double value, int first, int count) { return value >= first && value <= first + count - 1; };
  if (mapped && within(sample[0], r.area.column, r.area.width) && within(sample[1], r.area.row, r.area.height)) {
    return EyeSpot{CentreSample - static_cast<float>(sample[0]), CentreSample - static_cast<float>(sample[1])};
  }
  refusal = QStringLiteral("Outside the area: it spans %1").arg(AreaBounds(latLon));
  return std::nullopt;
}

void LoadWhereabouts(const std::optional<Motor::ScenePlacement>& placement) {
  Place.reset();
  if (!placement) return;
  std::string problem = placement->problem;
  if (placement->record) Place = MakePlaced(*placement->record, problem);
  if (Place) Place->scale = placement->scale;
  if (!Place) {
    std::fprintf(stderr, "quarvel: %s: %s; no position is shown\n", placement->file.c_str(), problem.c_str());
  }
}

QString WhereaboutsText(const Motor::ObjState& viewer, const Terrain::HeightGrid& heights) {
  if (!Place) return {};
  const Format::PlacementRecord& r = Place->record;
  const double column = CentreSample - viewer.x, row = CentreSample - viewer.z;
  // One step ahead along the heading (0 looks along -z, to the map's top).
  const double heading = viewer.angleY * M_PI / 180;
  const double aheadColumn = column + std::sin(heading), aheadRow = row - std::cos(heading);
  const std::array<double, 2> at = MapAt(r, column, row), ahead = MapAt(r, aheadColumn, aheadRow);
  std::array<double, 2> lon{at[0], ahead[0]}, lat{at[1], ahead[1]};
  // No height and no time: a point that cannot be transformed becomes HUGE_VAL.
  proj_trans_generic(Place->toEarth.get(), PJ_FWD, lon.data(), sizeof(double), 2, lat.data(), sizeof(double), 2,
                     nullptr, 0, 0, nullptr, 0, 0);
  for (const double value : {lon[0], lon[1], lat[0], lat[1]})
    if (!std::isfinite(value)) return {};
  const double eye = -viewer.y;
  const double ground = -Math3D::GroundHeight(heights, static_cast<float>(column),
                                              static_cast<float>(row));  // negated too
  const double bearing = Bearing(lon[0], lat[0], lon[1], lat[1]);
  const int point = static_cast<int>(std::lround(bearing / 22.5)) % 16;
  const long degrees = std::lround(bearing) % 360;
  // Whole metres (and units) and 5 decimals of a degree (about a metre) keep
  // the line within its two rows at the longest numbers.
  const int mapDecimals = Place->unit == QStringLiteral("deg") ? 6 : 0;
  const QString code = r.epsg > 0 ? QStringLiteral(" (EPSG:%1)").arg(r.epsg) : QString();
  return QStringLiteral(
             "%1\u00b0 %2, %3\u00b0 %4 | %5 %6, %7 %6%8 | %9 m above sea level, %10 m above ground "
             "| heading %11\u00b0 %12")
      .arg(Degrees(std::abs(lat[0]), 5), lat[0] < 0 ? QStringLiteral("S") : QStringLiteral("N"),
           Degrees(std::abs(lon[0]), 5), lon[0] < 0 ? QStringLiteral("W") : QStringLiteral("E"),
           Degrees(at[0], mapDecimals), Place->unit, Degrees(at[1], mapDecimals), code)
      .arg(Degrees(Place->scale.Metres(eye), 0), Degrees((eye - ground) * Place->scale.MetresPerUnit(), 0),
           QString::number(degrees), QString::fromLatin1(CompassPoints[point]));
}

QString FlightText(const FlightShown& flight) {
  QString text;
  if (flight.heldMetres) text = QStringLiteral("held %1 m, ").arg(Degrees(*flight.heldMetres, 0));
  // Slow flight keeps a decimal, so each halving still shows.
  constexpr double Slow = 10;
  return text + QStringLiteral("%1 m/s").arg(Degrees(flight.metresASecond, flight.metresASecond < Slow ? 1 : 0));
}

QString WhereaboutsSystem() { return Place ? Place->system : QString(); }

}  // namespace Form1
