// Writing.cpp - the folder written: heightmap.raw, heightmap16.raw, ba.jpg,
// sky.bmp and placement.txt as one set.
#include "ImportSteps.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "format/DataFormat.h"
#include "format/PlacementFile.h"
#include "import/DataFolder.h"
#include "import/FolderSwap.h"
#include "import/SkyPicture.h"

namespace maketerrain::dem {

namespace {

// The coordinate system's WKT on one line, its name and its EPSG code
// (0 when it has none, as the projection made for a raster in degrees).
void DescribeCrs(OGRSpatialReferenceH srs, Format::PlacementRecord& r) {
  const char* const wktOptions[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
  char* wkt = nullptr;
  if (OSRExportToWktEx(srs, &wkt, wktOptions) == OGRERR_NONE && wkt != nullptr) r.crsWkt = wkt;
  CPLFree(wkt);
  // The projection made for a raster in degrees has no name: its method and
  // datum name it.
  const char* name = OSRGetName(srs);
  const char* method = OSRGetAttrValue(srs, "PROJECTION", 0);
  const char* datum = OSRGetAttrValue(srs, "GEOGCS", 0);
  r.crsName = name != nullptr && *name != '\0' && std::string(name) != "unnamed" ? name
              : method != nullptr ? std::string(method) + " on " + (datum != nullptr ? datum : "its datum")
                                  : "unnamed";
  std::replace(r.crsName.begin(), r.crsName.end(), '_', ' ');
  const Srs identified(OSRClone(srs));
  if (identified && OSRGetAuthorityName(identified.get(), nullptr) == nullptr) OSRAutoIdentifyEPSG(identified.get());
  const char* authority = identified ? OSRGetAuthorityName(identified.get(), nullptr) : nullptr;
  const char* code = identified ? OSRGetAuthorityCode(identified.get(), nullptr) : nullptr;
  if (authority != nullptr && code != nullptr && std::string(authority) == "EPSG") r.epsg = std::atoi(code);
}

}  // namespace

// placement.txt: where the map's samples lie in the coordinate system the
// heights were warped in, at the centres of the samples; empty when they
// have none (no georeference, or no coordinate system with it).
std::string PlacementOf(const Working& w, const Placement& p, const ImportHeights& mapping) {
  const OGRSpatialReferenceH srs = GDALGetSpatialRef(w.dataset.get());
  if (srs == nullptr) return {};
  Format::PlacementRecord r;
  DescribeCrs(srs, r);
  if (r.crsWkt.empty()) return {};
  const std::array<double, 6> gt = MapTransform(w, p);
  r.origin = {gt[0] + 0.5 * gt[1] + 0.5 * gt[2], gt[3] + 0.5 * gt[4] + 0.5 * gt[5]};
  r.columnStep = {gt[1], gt[4]};
  r.rowStep = {gt[2], gt[5]};
  r.metresPerStep = p.step;
  r.metresPerByte = 1 / mapping.bytes.scale;
  r.seaLevelByte = mapping.bytes.offset;
  r.exaggeration = mapping.wide.exaggeration;
  r.seaLevelSample = mapping.wide.offset;
  r.area = {p.column, p.row, p.width, p.height};
  return Format::PlacementText(r);
}

// heightmap.raw, heightmap16.raw and ba.jpg, and sky.bmp unless the folder has one, written
// as one set with placement.txt (or without it, an earlier one removed);
// what is there is decided once the folder is ours to write.
DemOutcome WriteFolder(const DemRequest& request, const Landscape& land, const QImage& ground,
                       const std::string& placement, const ImportProgress& progress, bool& keptSky) {
  std::string encodeError;
  const std::vector<std::uint8_t> jpeg = EncodeGroundJpeg(ground, encodeError);
  if (!encodeError.empty()) return NotWritten(encodeError);
  const IfPresent there = request.force ? IfPresent::kReplace : IfPresent::kRefuse;
  const WriteOutcome written = WriteFilesTogether(
      request.out,
      {{Format::HeightmapFile, there, [&] { return land.bytes; }},
       {Format::WideHeightmapFile, there, [&] { return WideHeightmap(land); }},
       {Format::GroundFile, there, [&] { return jpeg; }},
       {Format::SkyFile, IfPresent::kKeep, [&] { return EncodeBmp24(PaintSky(request.seed)); }},
       {Format::PlacementFileName, IfPresent::kReplace,
        placement.empty() ? std::function<std::vector<std::uint8_t>()>{}
                          : [&] { return std::vector<std::uint8_t>(placement.begin(), placement.end()); }}},
      progress.writing);
  if (written.refused) return Refusal(written.error);
  if (!written.ok()) return NotWritten(written.error);
  keptSky = !written.kept.empty();
  return {};
}

}  // namespace maketerrain::dem
