// Report.cpp - the import's report in plain words, one fact a line.
#include "Report.h"

#include <string>

#include "format/DataFormat.h"
#include "import/Heights.h"

namespace {

using maketerrain::GroupedNumber;
using maketerrain::HeightMapping;
using maketerrain::ImportReport;
using maketerrain::ShownNumber;

// The share of the area's samples, in per cent.
std::string PerCent(std::size_t samples, const ImportReport& r) {
  // The cast makes the whole product floating point, so a large area cannot overflow int. A share
  // too small for one decimal still shows: 512 samples of 1024 x 1024 are 0.0488 %, which
  // ShownNumber gives with an exponent instead of as 0.0.
  return ShownNumber(100.0 * static_cast<double>(samples) / (static_cast<double>(r.areaWidth) * r.areaHeight), 1) +
         " %";
}

void PrintNoData(std::FILE* to, const ImportReport& r) {
  if (r.noData == 0) return;
  const std::string share = "  no data: " + PerCent(r.noData, r) + " of the area's samples";
  constexpr const char* kLeft = "left as no data, grey, at the lowest height";
  // With noData 0 already returned above, equality here means every gap was filled, not that both
  // counts are zero.
  if (r.filled == r.noData) {
    std::fprintf(to, "%s, %s filled by interpolation\n", share.c_str(),
                 r.fillAll ? "all (--fill-all)" : "all in holes enclosed by data,");
  } else if (r.filled == 0) {
    std::fprintf(to, "%s, all reaching its edge: %s\n", share.c_str(), kLeft);
  } else {
    // Both shares are of the whole area, not of the missing samples: 300 missing and 200 filled
    // out of 1000 print as 30 %, 20 % and 10 %. The counts are unsigned, so the subtraction relies
    // on filled never exceeding noData.
    std::fprintf(to, "%s; %s in holes enclosed by data, filled by interpolation; the other %s reaching its edge: %s\n",
                 share.c_str(), PerCent(r.filled, r).c_str(), PerCent(r.noData - r.filled, r).c_str(), kLeft);
  }
}

// Where sea level lies against the area's heights.
const char* SeaLevel(const ImportReport& r) {
  // The order matters: past the first two tests 0 lies within lowest..highest, and the flat area
  // at 0 must be caught before the single-ended tests, which it would also match. Heights of -3..0
  // give "at the highest ground".
  return r.lowest > 0                      ? "below the lowest ground"
         : r.highest < 0                   ? "above the highest ground"
         : r.lowest == 0 && r.highest == 0 ? "at the ground"
         : r.lowest == 0                   ? "at the lowest ground"
         : r.highest == 0                  ? "at the highest ground"
                                           : "within the relief";
}

// An exaggeration as a refusal names one: four significant digits.
std::string Exaggeration(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", x);
  return text;
}

// One height file's scale: how high a level is, how many the relief spans and
// the level of sea level, after `how` it came to be.
void PrintScale(std::FILE* to, const std::string& how, const HeightMapping& m, const maketerrain::LevelRange& range,
                const char* level, const ImportReport& r) {
  // The offset cancels out of a difference of two levels, so the scale alone gives the span: 1000
  // m at 0.255 levels per metre is 255 levels.
  const double levels = (r.highest - r.lowest) * m.scale;
  // Under ten levels a decimal is kept, as rounding to whole levels would distort so small a
  // count; a flat area has no span to tell.
  const std::string spans = r.highest > r.lowest
                                ? ", the relief " + GroupedNumber(levels, levels >= 10 ? 0 : 1) + " levels"
                                : "";
  // Spreading 500..1500 m over the bytes gives scale 0.255 and offset -127.5, so sea level is
  // below the range although every height fits.
  const char* outside = m.offset < range.lowest    ? ", sea level below the range"
                        : m.offset > range.highest ? ", sea level above the range"
                                                   : "";
  // The inverse of the scale, metres per level, serves both as the level's height and as the
  // divisor in the printed formula. It needs a mapping made without an error, whose scale is above
  // 0.
  const std::string height = ShownNumber(1 / m.scale, 3);
  std::fprintf(to, "  %s: one level is %s m%s; %s = %s + height / %s m%s\n", how.c_str(), height.c_str(), spans.c_str(),
               level, ShownNumber(m.offset, 1).c_str(), height.c_str(), outside);
}

// The heights in metres in plain words, then how each height file holds them.
void PrintHeights(std::FILE* to, const ImportReport& r) {
  const double relief = r.highest - r.lowest;
  // The relief sets the precision of its two ends as well, so that they stay distinct: 100.1 to
  // 100.4 m would read as 100 to 100 in whole metres.
  const int decimals = relief >= 100 ? 0 : relief >= 1 ? 1 : 3;
  const std::string shape = relief > 0 ? "the relief is " + GroupedNumber(relief, decimals) + " m, from " +
                                             GroupedNumber(r.lowest, decimals) + " m to " +
                                             GroupedNumber(r.highest, decimals) + " m"
                                       : "the area is flat, at " + GroupedNumber(r.lowest, 1) + " m";
  std::fprintf(to, "  one step is %s m of ground; %s; sea level lies %s\n", ShownNumber(r.stepMetres, 2).c_str(),
               shape.c_str(), SeaLevel(r));
  const maketerrain::ImportHeights& h = r.heights;
  const std::string x = Exaggeration(h.wide.exaggeration), wide = Format::WideHeightmapFile;
  // True scale is tested first, so an exaggeration of 1 reads the same whether asked for or
  // defaulted to.
  PrintScale(to,
             h.TrueScale() ? wide + " at true scale (exaggeration 1)"
             : h.wideFallback.empty()
                 ? wide + " at exaggeration " + x
                 : wide + " at exaggeration " + x + ", the largest that fits (" + h.wideFallback + ")",
             h.wide, maketerrain::kWideLevels, "sample", r);
  const std::string bytes = Format::HeightmapFile;
  // The same scale means equal metres per level; the sea level printed still differs, since each
  // file's mapping has its own offset.
  PrintScale(to,
             h.bytesSpread.empty() ? bytes + " at the same scale"
                                   : bytes + " at exaggeration " + Exaggeration(h.bytes.exaggeration) +
                                         ", spread over the bytes (" + h.bytesSpread + ")",
             h.bytes, maketerrain::kByteLevels, "byte", r);
}

}  // namespace

// Expects the report of an import that succeeded, since the last line states that the files were
// written.
void PrintReport(std::FILE* to, const ImportReport& r) {
  std::fprintf(to, "%s: %d x %d samples, band %d, heights %.1f to %.1f m\n", r.raster.c_str(), r.width, r.height,
               r.band, r.lowest, r.highest);
  std::fprintf(to, "  %s\n", r.frame.c_str());
  if (!r.turned.empty()) std::fprintf(to, "  %s\n", r.turned.c_str());
  if (r.thinned()) {
    std::fprintf(to, "  read at %d x %d samples, thinned from %d x %d (%s): more than the map shows\n", r.readWidth,
                 r.readHeight, r.windowWidth, r.windowHeight, r.thinning.c_str());
  }
  PrintNoData(to, r);
  // The ranges include their last sample, hence the -1: column 256 with a width of 1536 prints
  // 256..1791.
  std::fprintf(to, "  %s: %d x %d samples at columns %d..%d, rows %d..%d; the rest is padding at the lowest height\n",
               r.cropped ? "its central square, cropped" : "fitted whole", r.areaWidth, r.areaHeight, r.column,
               r.column + r.areaWidth - 1, r.row, r.row + r.areaHeight - 1);
  // The reason is given only for a resampling the import picked itself, and is worked out from the
  // name, so it must stay in step with how the import chooses.
  std::fprintf(to, "  heights resampled %s%s\n", r.resampling.c_str(),
               !r.resamplingChosen ? ""
               : r.resampling == maketerrain::kEnlargingResampling
                   ? ": the area has more samples than the raster read"
                   : ": the area has no more samples than the raster read");
  PrintHeights(to, r);
  std::fprintf(to, "  ground picture: %s\n", r.ground.c_str());
  // The temporary strings behind these c_str() pointers live until the whole call ends, so they
  // must be built inside it. A kept sky is set in brackets, apart from the files written.
  std::fprintf(to, "wrote %s: %s, %s, %s%s in %.1f s\n", r.out.string().c_str(), Format::HeightmapFile,
               Format::WideHeightmapFile, Format::GroundFile,
               r.keptSky ? (std::string(" (") + Format::SkyFile + " kept)").c_str()
                         : (std::string(", ") + Format::SkyFile).c_str(),
               r.seconds);
}
