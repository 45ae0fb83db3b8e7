// HeightUnit.h - what an elevation raster's heights are measured in, when it says.
#pragma once

#include <gdal.h>
#include <ogr_srs_api.h>

#include <string>
#include <string_view>

namespace maketerrain {

// Metres per unit of the band's values, and the unit's name for the report.
// Known when the band's unit type names metres or feet, or, without a unit
// type, when the coordinate system has a vertical part in a linear unit.
// Without either, assumed as GDAL's own tools take it: metres for a system
// in degrees, the system's unit of length for a projected one. Unknown
// (metres 1) when the unit type names anything else, or there is neither a
// unit type nor a coordinate system.
struct HeightUnit {
  bool known = false;
  double metres = 1;
  std::string name;
  bool assumed = false;  // taken from the horizontal system: the raster does not say
};

// Metres, meters, m; feet, ft; US survey feet: any case, as GDAL's drivers
// and users spell them. Any other name is not known.
HeightUnit HeightUnitNamed(std::string_view unit);

HeightUnit HeightUnitOf(GDALRasterBandH band, OGRSpatialReferenceH srs);

}  // namespace maketerrain
