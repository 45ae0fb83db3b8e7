// Frame.cpp - the north-up coordinates the heights are warped into, where
// the raster lies in them, and the area of them that fills the drawn square.
#include "ImportSteps.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cmath>

#include "format/DataFormat.h"

namespace maketerrain::dem {

namespace {

// How a geotransform's grid lies against north up, for the report; empty
// when it is north up.
std::string Turned(const std::array<double, 6>& gt) {
  if (gt[2] == 0 && gt[4] == 0 && gt[1] > 0 && gt[5] < 0) return {};
  // The bearing of the grid's top, 0 north and 90 east; a grid whose columns
  // run the other way round than north up's is mirrored too.
  const double bearing = std::atan2(-gt[2] + 0.0, -gt[5] + 0.0) * 180 / M_PI;
  const bool mirrored = gt[1] * gt[5] - gt[2] * gt[4] > 0;
  const double turn = std::abs(bearing);
  std::string text = "its grid is ";
  if (turn < 0.05) {
    text += "mirrored";
  } else {
    text += CPLSPrintf("turned %.1f degrees", turn);
    if (turn < 179.95) text += bearing > 0 ? " clockwise" : " anticlockwise";
    text += " from north up";
    if (mirrored) text += ", and mirrored";
  }
  return text + ": warped north up";
}

// The WKT of an azimuthal equidistant projection on the datum of
// `geographic`, centred on lat, lon; empty when GDAL cannot make it.
std::string MetricProjection(OGRSpatialReferenceH geographic, double lat, double lon) {
  const Srs metric(OSRNewSpatialReference(nullptr));
  if (!metric || OSRCopyGeogCSFrom(metric.get(), geographic) != OGRERR_NONE ||
      OSRSetAE(metric.get(), lat, lon, 0, 0) != OGRERR_NONE) {
    return {};
  }
  char* wkt = nullptr;
  const bool exported = OSRExportToWkt(metric.get(), &wkt) == OGRERR_NONE && wkt != nullptr;
  std::string text = exported ? wkt : "";
  CPLFree(wkt);
  return text;
}

// The coordinate system as a user knows it: its name and EPSG code, as
// "WGS 84 / UTM zone 32N (EPSG:32632)"; the code is looked up when the
// raster gives none.
std::string SystemName(OGRSpatialReferenceH srs) {
  const Srs copy(OSRClone(srs));
  if (!copy) return "a coordinate system GDAL cannot name";
  const char* name = OSRGetName(copy.get());
  std::string text = name != nullptr && *name != '\0' ? name : "an unnamed coordinate system";
  if (OSRGetAuthorityCode(copy.get(), nullptr) == nullptr) OSRAutoIdentifyEPSG(copy.get());
  const char* authority = OSRGetAuthorityName(copy.get(), nullptr);
  const char* code = OSRGetAuthorityCode(copy.get(), nullptr);
  if (authority != nullptr && code != nullptr) text += std::string(" (") + authority + ":" + code + ")";
  return text;
}

// Its datum's name, GDAL's underscores as spaces.
std::string DatumName(OGRSpatialReferenceH srs) {
  const char* datum = OSRGetAttrValue(srs, "DATUM", 0);
  std::string text = datum != nullptr ? datum : "";
  std::replace(text.begin(), text.end(), '_', ' ');
  return text.empty() ? "an unnamed datum" : text;
}

// A projected system's unit of length, in words.
std::string UnitWords(OGRSpatialReferenceH srs, double metresPerUnit) {
  if (metresPerUnit == 1) return "in metres";
  char* unit = nullptr;
  OSRGetLinearUnits(srs, &unit);
  return std::string("in units of ") + (unit != nullptr ? unit : "length") + ", " + ShownNumber(metresPerUnit, 4) +
         " m each";
}

// A raster in degrees goes into the metric projection centred on it, where
// a step is the same ground distance both ways; any other stays in its own
// coordinates, whose units say how long a step is.
DemOutcome ChooseFrame(const Source& s, Frame& f) {
  std::array<double, 6> gt{};
  GDALGetGeoTransform(s.one.get(), gt.data());
  const OGRSpatialReferenceH srs = s.hasTransform ? GDALGetSpatialRef(s.dataset.get()) : nullptr;
  if (srs != nullptr && OSRIsGeographic(srs)) {
    const double lon = gt[0] + gt[1] * s.width / 2 + gt[2] * s.height / 2;
    const double lat = gt[3] + gt[4] * s.width / 2 + gt[5] * s.height / 2;
    f.wkt = MetricProjection(srs, lat, lon);
    if (f.wkt.empty()) return Refusal(s.name + ": GDAL cannot make a metric projection centred on it: " + Reason());
    f.how = "coordinate system: " + SystemName(srs) + ", latitude and longitude on the datum " + DatumName(srs) +
            CPLSPrintf("; warped from degrees to an azimuthal equidistant projection centred on %.4f %s, %.4f %s",
                       std::abs(lat), lat < 0 ? "S" : "N", std::abs(lon), lon < 0 ? "W" : "E");
  } else {
    if (srs != nullptr && OSRIsProjected(srs)) f.metresPerUnit = OSRGetLinearUnits(srs, nullptr);
    if (!(f.metresPerUnit > 0) || !std::isfinite(f.metresPerUnit)) f.metresPerUnit = 1;
    f.how = !s.hasTransform  ? "no georeference: one sample of the raster is taken as one metre of ground"
            : srs == nullptr ? "no coordinate system: its units are taken as metres"
                             : "coordinate system: " + SystemName(srs) + ", " + UnitWords(srs, f.metresPerUnit);
  }
  if (s.hasTransform) f.turned = Turned(gt);
  return {};
}

}  // namespace

// The frame, and where all of the raster lies in it.
DemOutcome MakeFrame(const Source& s, Frame& f) {
  if (DemOutcome o = ChooseFrame(s, f); !o.ok()) return o;
  CPLStringList options;
  if (!f.wkt.empty()) options.SetNameValue("DST_SRS", f.wkt.c_str());
  f.transformer.reset(GDALCreateGenImgProjTransformer2(s.one.get(), nullptr, options.List()));
  if (!f.transformer) return Refusal(s.name + ": GDAL cannot find where it lies: " + Reason());
  std::array<double, 6> gt{};
  int pixels = 0, lines = 0;
  if (GDALSuggestedWarpOutput2(s.one.get(), GDALGenImgProjTransform, f.transformer.get(), gt.data(), &pixels, &lines,
                               f.extent.data(), 0) != CE_None) {
    return Refusal(s.name + ": GDAL cannot find where it lies: " + Reason());
  }
  const double across = (f.extent[2] - f.extent[0]) * f.metresPerUnit;
  const double down = (f.extent[3] - f.extent[1]) * f.metresPerUnit;
  if (!(across > 0 && down > 0) || !std::isfinite(across) || !std::isfinite(down)) {
    return Refusal(s.name + ": its area has no extent that can be measured");
  }
  return {};
}

// The area fitted whole into the drawn square, or its central square.
Placement Place(const Frame& f, bool crop) {
  Placement p;
  const double across = (f.extent[2] - f.extent[0]) * f.metresPerUnit;
  const double down = (f.extent[3] - f.extent[1]) * f.metresPerUnit;
  const double side = crop ? std::min(across, down) : std::max(across, down);
  p.step = side / Format::DrawnSide;
  p.width = std::clamp(static_cast<int>(std::lround(std::min(across, side) / p.step)), 2, Format::DrawnSide);
  p.height = std::clamp(static_cast<int>(std::lround(std::min(down, side) / p.step)), 2, Format::DrawnSide);
  p.column = Format::DrawnFirst + (Format::DrawnSide - p.width) / 2;
  p.row = Format::DrawnFirst + (Format::DrawnSide - p.height) / 2;
  // The area's edges are the raster's (or the square's) own, so that no
  // sample lies beyond them however few the samples across.
  const double halfX = std::min(across, side) / f.metresPerUnit / 2, halfY = std::min(down, side) / f.metresPerUnit / 2;
  const double x = (f.extent[0] + f.extent[2]) / 2, y = (f.extent[1] + f.extent[3]) / 2;
  p.area = {x - halfX, y - halfY, x + halfX, y + halfY};
  return p;
}

// The map's georeference in the frame: pixel (c, r) of the 2048-square picture.
std::array<double, 6> MapTransform(const Working& w, const Placement& p) {
  return {w.gt[0] - p.column * w.gt[1], w.gt[1], 0, w.gt[3] - p.row * w.gt[5], 0, w.gt[5]};
}

}  // namespace maketerrain::dem
