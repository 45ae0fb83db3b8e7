// Heights.cpp - the height mappings, free of GDAL so they are tested alone.
//
// Any double may come in: heights scaled by a raster's own scale and offset,
// a step from its geotransform, an exaggeration from the command line. Every
// mapping is checked for what the levels will be before it is given back, and
// an exaggeration is named in a refusal only once it has been tried as printed.
// The bytes and the 16-bit samples differ only in their range of levels.
#include "import/Heights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "format/DataFormat.h"
#include "import/Landscape.h"

namespace maketerrain {
namespace {

// How far rounding may put the levels of the lowest and highest heights past
// the range, or their difference off the relief: far from changing a level.
constexpr double kLevelSlack = 0.01;
// A rounding's worth of slack, so a relief of exactly the range's levels fits.
constexpr double kFitSlack = 1e-9;
// A named exaggeration has four significant digits; if one is refused as
// printed, the next of them further in is tried, this many times in all.
constexpr int kNamedDigits = 4;
constexpr int kNamingTries = 3;
// What a count of levels too large for a double is said to exceed.
constexpr double kManyLevels = std::numeric_limits<double>::max();

std::string General(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A level of this many levels per metre can be computed with: its height,
// 1 / scale, is finite too.
bool Computable(double scale) { return std::isfinite(scale) && scale >= std::numeric_limits<double>::min(); }

// Why `m` cannot be used for lowest..highest, or empty: it must be finite,
// put both heights inside the range and keep the relief between them (a
// large offset and a small relief lose it to rounding).
std::string Unsound(const HeightMapping& m, double lowest, double highest, const LevelRange& range) {
  const double levels = (highest - lowest) * m.scale, low = m.Level(lowest), high = m.Level(highest);
  if (std::isfinite(m.offset) && std::isfinite(low) && std::isfinite(high) && low >= range.lowest - kLevelSlack &&
      high <= range.highest + kLevelSlack && std::abs((high - low) - levels) <= kLevelSlack) {
    return {};
  }
  return "the heights, " + ShownNumber(lowest, 1) + " to " + ShownNumber(highest, 1) +
         " m, lie too far from sea level to be told apart in " + range.name + " levels of " +
         ShownNumber(1 / m.scale, 3) + " m";
}

// Sea level as close to the range's own level as the range allows.
void Seat(HeightMapping& m, double lowest, double highest, const LevelRange& range) {
  const double lowestOffset = range.lowest - lowest * m.scale, highestOffset = range.highest - highest * m.scale;
  m.offset = std::clamp(range.seaLevel, lowestOffset, std::max(lowestOffset, highestOffset));
  m.error = Unsound(m, lowest, highest, range);
}

enum class Misfit { kNone, kTooTall, kToNothing, kOther };

struct Fitted {
  HeightMapping mapping;
  Misfit misfit = Misfit::kNone;
};

// How many levels the relief spans at `scale`, in words.
std::string LevelsOfRelief(double levels, const LevelRange& range) {
  return (std::isfinite(levels) ? ShownNumber(levels, 1) : "more than " + General(kManyLevels)) + " " + range.name +
         " levels of relief";
}

// The mapping with exaggeration x, or why it does not fit; names nothing.
Fitted Fit(double lowest, double highest, double stepMetres, double x, const LevelRange& range) {
  Fitted f;
  HeightMapping& m = f.mapping;
  m.exaggeration = x;
  m.scale = Format::LevelsPerUnit * (x / stepMetres);
  const double relief = highest - lowest, levels = relief * m.scale;
  if (relief > 0 && !(levels <= range.Levels() * (1 + kFitSlack))) {
    m.error = "an exaggeration of " + General(x) + " puts " + LevelsOfRelief(levels, range) + " into " +
              General(range.Levels());
    f.misfit = Misfit::kTooTall;
  } else if (relief > 0 && levels < kLeastLevels) {
    m.error = "an exaggeration of " + General(x) + " leaves " + General(levels) + " " + range.name +
              " levels of relief, which round to nothing";
    f.misfit = Misfit::kToNothing;
  } else if (!Computable(m.scale)) {
    m.error = "an exaggeration of " + General(x) + " over steps of " + ShownNumber(stepMetres, 2) + " m makes " +
              range.name + " levels too " + (m.scale > 1 ? "thin" : "thick") + " to compute with";
    f.misfit = Misfit::kOther;
  } else {
    Seat(m, lowest, highest, range);
    if (!m.error.empty()) f.misfit = Misfit::kOther;
  }
  return f;
}

// Without an exaggeration: the heights spread over all levels, and a flat
// area (nothing to spread) in true proportion.
HeightMapping Spread(double lowest, double highest, double stepMetres, const LevelRange& range) {
  const double relief = highest - lowest;
  if (relief == 0) return Fit(lowest, highest, stepMetres, 1, range).mapping;
  HeightMapping m;
  m.scale = range.Levels() / relief;
  m.offset = range.lowest - lowest * m.scale;
  m.exaggeration = m.scale * stepMetres / Format::LevelsPerUnit;
  if (!Computable(m.scale) || !std::isfinite(m.exaggeration) || !(m.exaggeration > 0)) {
    m.error = "a relief of " + ShownNumber(relief, 1) + " m over steps of " + ShownNumber(stepMetres, 2) +
              " m is beyond the numbers the heights are computed with";
    return m;
  }
  m.error = Unsound(m, lowest, highest, range);
  return m;
}

// `limit` to four significant digits, rounded down or up, then `further`
// units of the last digit on that way; as the shortest text for it.
std::string FourDigits(double limit, bool down, int further) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", kNamedDigits - 1, limit);  // d.ddde+x, to nearest
  long digits = (text[0] - '0') * 1000 + (text[2] - '0') * 100 + (text[3] - '0') * 10 + (text[4] - '0');
  int exponent = std::atoi(text + 6);
  const double nearest = std::strtod(text, nullptr);
  if (down ? nearest > limit : nearest < limit) ++further;
  digits += down ? -further : further;
  if (digits < 1000) digits *= 10, --exponent;
  if (digits > 9999) digits = (digits + 9) / 10, ++exponent;
  std::snprintf(text, sizeof text, "%lde%d", digits, exponent - (kNamedDigits - 1));
  const double value = std::strtod(text, nullptr);
  constexpr int kFixedFrom = -5, kFixedTo = 9;  // leading digit's exponents printed without one
  if (exponent < kFixedFrom || exponent > kFixedTo) {
    std::snprintf(text, sizeof text, "%.*e", kNamedDigits - 1, value);
    std::string shown = text;
    const std::size_t e = shown.find('e');
    std::size_t cut = shown.find_last_not_of('0', e - 1);
    if (shown[cut] == '.') --cut;
    return shown.substr(0, cut + 1) + shown.substr(e);
  }
  std::snprintf(text, sizeof text, "%.*f", std::max(0, kNamedDigits - 1 - exponent), value);
  std::string shown = text;
  if (shown.find('.') != std::string::npos) {
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.') shown.pop_back();
  }
  return shown;
}

// The exaggeration next to `limit` on its `down` side, of four significant
// digits, that fits as printed (read the way the command line reads it);
// empty when none does.
std::string Named(double lowest, double highest, double stepMetres, double limit, bool down, const LevelRange& range) {
  if (!std::isfinite(limit) || !(limit > 0)) return {};
  for (int further = 0; further < kNamingTries; ++further) {
    const std::string text = FourDigits(limit, down, further);
    double x = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(x) && x > 0 &&
        Fit(lowest, highest, stepMetres, x, range).misfit == Misfit::kNone) {
      return text;
    }
  }
  return {};
}

// Why no mapping can be made of heights lowest..highest over steps of
// stepMetres, or empty.
std::string Unmappable(double lowest, double highest, double stepMetres) {
  if (!std::isfinite(lowest) || !std::isfinite(highest) || !(lowest <= highest) || !std::isfinite(highest - lowest)) {
    return "its heights are not finite numbers, or span more than they can be computed with";
  }
  if (!std::isfinite(stepMetres) || !(stepMetres > 0)) {
    return "its samples have no ground distance between them to measure heights against";
  }
  return {};
}

}  // namespace

double LargestExaggeration(double lowest, double highest, double stepMetres, const LevelRange& range) {
  const double relief = highest - lowest;
  if (relief <= 0) return std::numeric_limits<double>::infinity();
  return range.Levels() / Format::LevelsPerUnit * (stepMetres / relief);
}

HeightMapping MapHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration,
                         const LevelRange& range) {
  HeightMapping m;
  m.error = Unmappable(lowest, highest, stepMetres);
  if (!m.error.empty()) return m;
  if (!exaggeration) return Spread(lowest, highest, stepMetres, range);
  if (!std::isfinite(*exaggeration) || !(*exaggeration > 0)) {
    m.error = "an exaggeration must be a finite number above 0";
    return m;
  }
  Fitted f = Fit(lowest, highest, stepMetres, *exaggeration, range);
  const double relief = highest - lowest;
  if (f.misfit == Misfit::kTooTall) {
    const std::string most = Named(lowest, highest, stepMetres, LargestExaggeration(lowest, highest, stepMetres, range),
                                   true, range);
    f.mapping.error += most.empty() ? "; no exaggeration fits" : "; at most " + most + " fits";
  } else if (f.misfit == Misfit::kToNothing) {
    const double least = kLeastLevels / Format::LevelsPerUnit * (stepMetres / relief);
    const std::string text = Named(lowest, highest, stepMetres, least, false, range);
    f.mapping.error += text.empty() ? "; no exaggeration keeps it" : "; at least " + text + " keeps half a level";
  }
  return f.mapping;
}

namespace {

constexpr double kTrueScale = 1;

// heightmap16.raw's mapping without an exaggeration: true scale, or where the
// relief is too tall for that, the largest exaggeration that fits (as a
// refusal would name it), with why in `fallback`. A relief that rounds to
// nothing at true scale is kept flat, as it is.
HeightMapping WideByDefault(double lowest, double highest, double stepMetres, std::string& fallback) {
  const HeightMapping asIs = MapHeights(lowest, highest, stepMetres, kTrueScale, kWideLevels);
  if (asIs.error.empty() || !Unmappable(lowest, highest, stepMetres).empty()) return asIs;
  const Fitted atTrueScale = Fit(lowest, highest, stepMetres, kTrueScale, kWideLevels);
  HeightMapping kept = atTrueScale.mapping;
  if (atTrueScale.misfit == Misfit::kTooTall) {
    const std::string most = Named(lowest, highest, stepMetres,
                                   LargestExaggeration(lowest, highest, stepMetres, kWideLevels), true, kWideLevels);
    if (most.empty()) return asIs;
    kept = Fit(lowest, highest, stepMetres, std::strtod(most.c_str(), nullptr), kWideLevels).mapping;
    fallback = atTrueScale.mapping.error;
  } else if (atTrueScale.misfit == Misfit::kToNothing && Computable(kept.scale)) {
    Seat(kept, lowest, highest, kWideLevels);
  }
  if (!kept.error.empty()) fallback.clear();
  return kept.error.empty() ? kept : asIs;
}

}  // namespace

ImportHeights MapImportHeights(double lowest, double highest, double stepMetres, std::optional<double> exaggeration) {
  ImportHeights h;
  h.wide = exaggeration ? MapHeights(lowest, highest, stepMetres, *exaggeration, kWideLevels)
                        : WideByDefault(lowest, highest, stepMetres, h.wideFallback);
  if (!h.wide.error.empty()) {
    h.error = h.wide.error;
    return h;
  }
  const Fitted same = Fit(lowest, highest, stepMetres, h.wide.exaggeration, kByteLevels);
  if (same.misfit == Misfit::kNone) {
    h.bytes = same.mapping;
  } else {
    h.bytes = Spread(lowest, highest, stepMetres, kByteLevels);
    h.bytesSpread = same.mapping.error;
    h.error = h.bytes.error;
  }
  return h;
}

std::string ShownNumber(double value, int decimals) {
  char text[48];
  const double magnitude = std::abs(value);
  constexpr double kLargestFixed = 1e6;
  if (std::isfinite(value) && value != 0 &&
      (magnitude < 0.5 * std::pow(10.0, -decimals) || magnitude >= kLargestFixed)) {
    std::snprintf(text, sizeof text, "%.3g", value);
  } else {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
  }
  std::string shown = text;
  if (shown.front() == '-' && shown.find_first_of("123456789") == std::string::npos) shown.erase(0, 1);
  return shown;
}

std::string GroupedNumber(double value, int decimals) {
  std::string shown = ShownNumber(value, decimals);
  if (shown.find_first_of("eE") != std::string::npos) return shown;
  const std::size_t first = shown.front() == '-' ? 1 : 0;
  constexpr std::size_t kGroup = 3;
  for (std::size_t at = std::min(shown.find('.'), shown.size()); at > first + kGroup; at -= kGroup) {
    shown.insert(at - kGroup, ",");
  }
  return shown;
}

}  // namespace maketerrain
