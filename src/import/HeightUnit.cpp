// HeightUnit.cpp - the band's unit type, else the vertical coordinate system.
#include "import/HeightUnit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace maketerrain {
namespace {

constexpr double kFoot = 0.3048;
constexpr double kSurveyFoot = 1200.0 / 3937.0;

struct Spelling {
  const char* spelt;
  double metres;
  const char* name;
};
constexpr std::array<Spelling, 14> kSpellings{{
    {"m", 1, "metres"},
    {"metre", 1, "metres"},
    {"metres", 1, "metres"},
    {"meter", 1, "metres"},
    {"meters", 1, "metres"},
    {"ft", kFoot, "feet"},
    {"foot", kFoot, "feet"},
    {"feet", kFoot, "feet"},
    {"international foot", kFoot, "feet"},
    {"us survey foot", kSurveyFoot, "US survey feet"},
    {"us survey feet", kSurveyFoot, "US survey feet"},
    {"us-ft", kSurveyFoot, "US survey feet"},
    {"ftus", kSurveyFoot, "US survey feet"},
    {"foot_us", kSurveyFoot, "US survey feet"},
}};

}  // namespace

HeightUnit HeightUnitNamed(std::string_view unit) {
  std::string lower;
  for (char c : unit) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!lower.empty() && lower.back() == ' ') lower.pop_back();
  const auto* found = std::find_if(kSpellings.begin(), kSpellings.end(),
                                   [&](const Spelling& s) { return lower == s.spelt; });
  if (found == kSpellings.end()) return {};
  return {true, found->metres, found->name};
}

namespace {

// A coordinate system's unit of length, `metres` long: named as the usual
// spellings name it, else `otherwise`; unknown when it has no length.
HeightUnit LengthUnit(double metres, const char* name, const std::string& otherwise, bool assumed) {
  if (!(metres > 0)) return {};
  const HeightUnit named = HeightUnitNamed(name ? name : "");
  return {true, metres, named.known ? named.name : otherwise, assumed};
}

}  // namespace

HeightUnit HeightUnitOf(GDALRasterBandH band, OGRSpatialReferenceH srs) {
  const char* type = band ? GDALGetRasterUnitType(band) : nullptr;
  // A unit type that names something else (centimetres, a count) is not
  // overruled by the coordinate system: the values are not heights in it.
  if (type != nullptr && *type != '\0') return HeightUnitNamed(type);
  if (srs == nullptr) return {};
  char* name = nullptr;
  if (OSRIsVertical(srs)) {
    const double metres = OSRGetTargetLinearUnits(srs, "VERT_CS", &name);
    return LengthUnit(metres, name, std::string(name ? name : "units") + " of the vertical datum", false);
  }
  // Most DEMs say nothing of their heights' unit; a projected grid measures
  // heights as it measures distances, and one in degrees in metres.
  if (OSRIsGeographic(srs)) return {true, 1, "metres", true};
  if (!OSRIsProjected(srs)) return {};
  const double metres = OSRGetLinearUnits(srs, &name);
  return LengthUnit(metres, name, name ? name : "units of the coordinate system", true);
}

}  // namespace maketerrain
