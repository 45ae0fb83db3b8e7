// Source.cpp - the raster opened and checked: its band, its size, its
// blocks, its first sample, its unit and its georeference.
#include "ImportSteps.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "format/DataFormat.h"

namespace maketerrain::dem {

namespace {

namespace fs = std::filesystem;

// A raster stored in larger blocks than this is refused: GDAL reads a block
// whole whatever the cache holds.
constexpr GIntBig kLargestBlockBytes = 256 << 20;

// Band N alone as a VRT, with the georeference the import goes by. A grid
// that maps its samples onto a line or a point is refused.
DemOutcome MakeOneBand(const DemRequest& request, Source& s) {
  std::array<double, 6> gt{};
  s.hasTransform = GDALGetGeoTransform(s.dataset.get(), gt.data()) == CE_None;
  if (s.hasTransform) {
    const double det = gt[1] * gt[5] - gt[2] * gt[4];
    const std::string named = s.name + ": its geotransform (" +
                              CPLSPrintf("%g, %g, %g, %g, %g, %g", gt[0], gt[1], gt[2], gt[3], gt[4], gt[5]) + ")";
    if (det == 0) return Refusal(named + " puts the samples on a line or a point, not over an area");
    if (!std::all_of(gt.begin(), gt.end(), [](double v) { return std::isfinite(v); }) || !std::isfinite(det)) {
      return Refusal(named + " spreads the samples over an area too large to measure");
    }
  }
  CPLStringList args;
  for (const char* a : {"-of", "VRT", "-b"}) args.AddString(a);
  args.AddString(std::to_string(request.band).c_str());
  s.one = Translate(s.dataset.get(), args);
  if (!s.one) return Refusal(s.name + ": GDAL cannot read band " + std::to_string(request.band) + ": " + Reason());
  if (!s.hasTransform) {
    gt = {0, 1, 0, 0, 0, -1};
    if (GDALSetGeoTransform(s.one.get(), gt.data()) != CE_None || GDALSetSpatialRef(s.one.get(), nullptr) != CE_None) {
      return Refusal(s.name + ": GDAL cannot lay it out: " + Reason());
    }
  }
  return {};
}

// The drivers a named raster is opened with, ending in a null.
std::vector<const char*> Drivers(bool references) {
  std::vector<const char*> drivers(std::begin(kElevationDrivers), std::end(kElevationDrivers));
  drivers.insert(drivers.end(), std::begin(kPictureDrivers), std::end(kPictureDrivers));
  if (references) drivers.insert(drivers.end(), std::begin(kReferringDrivers), std::end(kReferringDrivers));
  drivers.push_back(nullptr);
  return drivers;
}

// A raster the user named, opened as the rules allow: a path GDAL would read
// another way than as a file, or a file that names others, is refused before
// GDAL follows any of it; the rest GDAL's guarded file layer keeps in bounds.
DemOutcome OpenNamed(const fs::path& file, const ReachRules& rules, Dataset& opened) {
  const std::string name = file.string();
  if (std::string p = NamedPathProblem(name, rules); !p.empty()) return Refusal(name + ": " + p);
  if (std::string p = FileProblem(name); !p.empty()) return Refusal(name + ": " + p);
  const std::string allowing = "; --allow-references reads those in its folder";
  if (LooksLikeVrt(file)) {
    if (!rules.references) return Refusal(name + ": is a VRT, which names other files to read" + allowing);
    if (std::string p = VrtSourceProblem(file, rules); !p.empty()) return Refusal(name + ": " + p);
  }
  opened = OpenRaster(file, Drivers(rules.references).data());
  if (opened) return {};
  const std::string reason = Reason();
  if (!rules.references) {
    std::vector<const char*> referring(std::begin(kReferringDrivers), std::end(kReferringDrivers));
    referring.push_back(nullptr);
    if (GDALDriverH d = GDALIdentifyDriverEx(name.c_str(), GDAL_OF_RASTER, referring.data(), nullptr)) {
      return Refusal(name + ": is in the " + GDALGetDriverLongName(d) + " format (" + GDALGetDriverShortName(d) +
                     "), which can name other files to read" + allowing);
    }
  }
  return Refusal(name + ": GDAL cannot open it: " + reason);
}

// A photo handed over as heights: three or four bands of bytes, or a picture
// format's file, without a georeference (a world file's, GCPs).
DemOutcome RefusePicture(const Source& s) {
  std::array<double, 6> gt{};
  if (GDALGetGeoTransform(s.dataset.get(), gt.data()) == CE_None || GDALGetGCPCount(s.dataset.get()) > 0) return {};
  const std::string driver = GDALGetDriverShortName(GDALGetDatasetDriver(s.dataset.get()));
  const bool pictureFormat = std::any_of(std::begin(kPictureDrivers), std::end(kPictureDrivers),
                                         [&](const char* d) { return driver == d; });
  const int bands = GDALGetRasterCount(s.dataset.get());
  bool bytes = bands == 3 || bands == 4;
  for (int b = 1; bytes && b <= bands; ++b) {
    bytes = GDALGetRasterDataType(GDALGetRasterBand(s.dataset.get(), b)) == GDT_Byte;
  }
  if (!pictureFormat && !bytes) return {};
  const std::string what = pictureFormat ? "a " + driver + " file without a world file"
                                         : std::to_string(bands) + " bands of 8 bits without a georeference";
  return Refusal(s.name + ": looks like a picture, not elevation: " + what + "; --allow-picture imports it as heights");
}

}  // namespace

ReachRules RulesOf(const DemRequest& request) {
  ReachRules rules;
  rules.references = request.allowReferences || request.referencesAnywhere;
  rules.anywhere = request.referencesAnywhere;
  rules.network = request.allowNetwork;
  return rules;
}

DemOutcome RefuseOverwriting(const DemRequest& request) {
  if (request.force) return {};
  for (const char* name : {Format::HeightmapFile, Format::WideHeightmapFile, Format::GroundFile}) {
    std::error_code ignored;
    if (fs::exists(request.out / name, ignored)) {
      return Refusal((request.out / name).string() + " already exists; --force replaces it");
    }
  }
  return {};
}

// The raster and its band, refused when it has no such band, is not an area
// or holds no heights.
DemOutcome OpenSource(const DemRequest& request, Source& s) {
  s.name = request.dem.string();
  const ReachRules rules = RulesOf(request);
  if (DemOutcome o = OpenNamed(request.dem, rules, s.dataset); !o.ok()) return o;
  if (!request.allowPicture) {
    if (DemOutcome o = RefusePicture(s); !o.ok()) return o;
  }
  const int bands = GDALGetRasterCount(s.dataset.get());
  if (request.band < 1 || request.band > bands) {
    return Refusal(s.name + ": has no band " + std::to_string(request.band) + " (it has " + std::to_string(bands) +
                   ")");
  }
  s.width = GDALGetRasterXSize(s.dataset.get());
  s.height = GDALGetRasterYSize(s.dataset.get());
  if (s.width < 2 || s.height < 2) {
    return Refusal(s.name + ": is " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                   " samples; an area needs at least 2 x 2");
  }
  s.band = GDALGetRasterBand(s.dataset.get(), request.band);
  if (s.band == nullptr) return Refusal(s.name + ": GDAL cannot read band " + std::to_string(request.band));
  // A height is one real number; what a complex band holds (a radar's
  // echoes, a transform) is not, and its real part alone would be a guess.
  const GDALDataType type = GDALGetRasterDataType(s.band);
  if (GDALDataTypeIsComplex(type)) {
    return Refusal(s.name + ": band " + std::to_string(request.band) + " holds complex numbers (" +
                   GDALGetDataTypeName(type) + "), not heights");
  }
  // GDAL holds a whole block of the file to read any of it: one the size
  // of the raster (a compressed TIFF in a single strip) costs all of it.
  int blockWidth = 0, blockHeight = 0;
  GDALGetBlockSize(s.band, &blockWidth, &blockHeight);
  const double blockBytes = static_cast<double>(blockWidth) * blockHeight * GDALGetDataTypeSizeBytes(type);
  if (blockBytes > kLargestBlockBytes) {
    return Refusal(s.name + ": it is stored in blocks of " + std::to_string(blockWidth) + " x " +
                   std::to_string(blockHeight) + " samples, " + CPLSPrintf("%.0f", blockBytes / (1 << 20)) +
                   " MB each, and GDAL reads a whole block at a time; at most " +
                   std::to_string(kLargestBlockBytes >> 20) + " MB is read at once");
  }
  // One sample read at once: a raster that cannot be read at all (a VRT
  // that names itself) is refused with GDAL's first words on it, before
  // later steps bury them under their own.
  float first = 0;
  if (GDALRasterIO(s.band, GF_Read, 0, 0, 1, 1, &first, 1, 1, GDT_Float32, 0, 0) != CE_None) {
    return Refusal(s.name + ": GDAL cannot read it: " + Reason());
  }
  s.noData = GDALGetRasterNoDataValue(s.band, &s.hasNoData);
  s.valueScale = GDALGetRasterScale(s.band, nullptr);
  s.valueOffset = GDALGetRasterOffset(s.band, nullptr);
  // A unit given on the command line stands for a raster that declares none
  // (most GeoTIFF DEMs) or declares it wrongly.
  s.unit = request.heightUnit.empty() ? HeightUnitOf(s.band, GDALGetSpatialRef(s.dataset.get()))
                                      : HeightUnitNamed(request.heightUnit);
  s.valueScale *= s.unit.metres;
  s.valueOffset *= s.unit.metres;
  if (DemOutcome o = MakeOneBand(request, s); !o.ok()) return o;
  if (!request.image.empty()) {
    CPLErrorReset();
    if (DemOutcome o = OpenNamed(request.image, rules, s.image); !o.ok()) return o;
  }
  return {};
}

}  // namespace maketerrain::dem
