// heights_fuzz.cpp - coverage-guided fuzzing of the elevation import's height
// mappings (maketerrain::MapHeights, MapImportHeights), as the import drives them.
//
// An input is a flags byte and four doubles, native byte order: the lowest
// and highest height in metres, the ground distance of a step, and the
// exaggeration given on the command line (used when flag bit 0 is set). With
// bit 1 set the values are first made what the import passes (the heights in
// order, the step's magnitude, an exaggeration the command line accepts), so
// the fuzzer spends time on real inputs as well as on hostile ones. Bit 2
// maps into the 16-bit range in place of the bytes; bit 3 maps as an import
// does, into both. Missing bytes are zero. What the mapping gives back must
// hold what the import relies on; anything else aborts, naming the broken
// promise and the inputs.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "import/Heights.h"

namespace {

using maketerrain::HeightMapping;
using maketerrain::LevelRange;

struct Inputs {
  double lowest = 0, highest = 0, step = 0;
  std::optional<double> x;
  LevelRange range = maketerrain::kByteLevels;
  bool import = false;
};

// A rounded level of the range comes from half a level below it to half above.
constexpr double kRounding = 0.5;
// No report or message needs a longer line, nor a number with more digits.
constexpr std::size_t kLongestMessage = 240, kMostDigits = 17;

[[noreturn]] void Violation(const char* what, const Inputs& in, const std::string& said) {
  char x[32] = "none";
  if (in.x) std::snprintf(x, sizeof x, "%.17g", *in.x);
  std::fprintf(stderr, "heights_fuzz: lowest %.17g, highest %.17g, step %.17g, exaggeration %s: %s\n  %s\n", in.lowest,
               in.highest, in.step, x, what, said.c_str());
  std::abort();
}

Inputs Read(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[1 + 4 * sizeof(double)] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  double v[4];
  std::memcpy(v, bytes + 1, sizeof v);
  Inputs in{v[0], v[1], v[2], std::nullopt};
  if (bytes[0] & 1) in.x = v[3];
  if (bytes[0] & 4) in.range = maketerrain::kWideLevels;
  in.import = (bytes[0] & 8) != 0;
  if (bytes[0] & 2) {
    if (in.lowest > in.highest) std::swap(in.lowest, in.highest);
    in.step = std::abs(in.step);
    if (in.x && !(std::isfinite(*in.x) && *in.x > 0)) in.x.reset();
  }
  return in;
}

// Text a user reads: bounded, without "inf" or "nan", without a number of
// hundreds of digits.
void CheckText(const std::string& text, const Inputs& in, const std::string& said) {
  if (text.size() > kLongestMessage) Violation("a message too long", in, said);
  if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos) {
    Violation("a message with a number that is not finite", in, said);
  }
  std::size_t run = 0;
  for (char c : text) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run > kMostDigits) Violation("a number of too many digits", in, said);
  }
}

// The number after `label` in a refusal, read the way the command line reads
// --vertical-exaggeration; none when the message does not name one.
std::optional<double> Named(const std::string& error, const char* label, const Inputs& in) {
  const std::size_t at = error.find(label);
  if (at == std::string::npos) return std::nullopt;
  const char* begin = error.c_str() + at + std::strlen(label);
  const char* end = std::strchr(begin, ' ');
  if (end == nullptr) end = error.c_str() + error.size();
  double value = 0;
  const auto [stop, failed] = std::from_chars(begin, end, value);
  if (failed != std::errc() || stop != end || stop == begin)
    Violation("a named exaggeration that does not read", in, error);
  if (!std::isfinite(value) || !(value > 0)) Violation("a named exaggeration not above 0", in, error);
  return value;
}

void CheckRefusal(const Inputs& in, const std::string& error) {
  CheckText(error, in, error);
  const std::optional<double> most = Named(error, "at most ", in), least = Named(error, "at least ", in);
  for (const std::optional<double>& named : {most, least}) {
    if (!named) continue;
    const HeightMapping again = maketerrain::MapHeights(in.lowest, in.highest, in.step, *named, in.range);
    if (!again.error.empty())
      Violation("the named exaggeration itself refused", in, error + "\n  then: " + again.error);
  }
  if (most && in.x && *most > *in.x) Violation("at most a value above the one refused", in, error);
  if (least && in.x && *least < *in.x) Violation("at least a value below the one refused", in, error);
}

void CheckMapping(const Inputs& in, const HeightMapping& m, std::optional<double> asked) {
  const std::string said = "scale " + std::to_string(m.scale) + ", offset " + std::to_string(m.offset) +
                           ", exaggeration " + std::to_string(m.exaggeration);
  if (!std::isfinite(m.scale) || !std::isfinite(m.offset) || !std::isfinite(m.exaggeration) || !(m.scale > 0) ||
      !(m.exaggeration > 0) || !std::isfinite(1 / m.scale)) {
    Violation("a non-finite mapping accepted", in, said);
  }
  if (asked && m.exaggeration != *asked) Violation("another exaggeration than the one asked for", in, said);
  const double low = m.Level(in.lowest), high = m.Level(in.highest);
  if (!(low >= in.range.lowest - kRounding) || !(high < in.range.highest + kRounding) || !(low <= high)) {
    Violation("relief outside the range", in, said + ", levels " + std::to_string(low) + " to " + std::to_string(high));
  }
  // The report's line about the mapping.
  CheckText(maketerrain::ShownNumber(in.step, 2) + " " + maketerrain::ShownNumber(1 / m.scale, 3) + " " +
                maketerrain::ShownNumber(m.exaggeration, 3) + " " + maketerrain::ShownNumber(m.offset, 1),
            in, said);
}

// An import's two files: heightmap16.raw refused only where MapHeights
// refuses it, at true scale unless that is too tall or asked otherwise;
// heightmap.raw at its scale or spread over the bytes.
void CheckImport(Inputs in) {
  const maketerrain::ImportHeights h = maketerrain::MapImportHeights(in.lowest, in.highest, in.step, in.x);
  const HeightMapping alone = maketerrain::MapHeights(in.lowest, in.highest, in.step, in.x.value_or(1),
                                                      maketerrain::kWideLevels);
  if (!h.error.empty()) {
    CheckText(h.error, in, h.error);
    if (alone.error.empty() && h.bytes.error.empty()) Violation("an import refused that fits", in, h.error);
    return;
  }
  if (in.x && !alone.error.empty()) Violation("an exaggeration accepted that MapHeights refuses", in, alone.error);
  if (h.wideFallback.empty() != (in.x || h.wide.exaggeration == 1)) {
    Violation("true scale not kept, or left without a reason", in, h.wideFallback);
  }
  if (!h.wideFallback.empty() && !(h.wide.exaggeration < 1)) Violation("a fallback that is no smaller", in, "");
  CheckText(h.wideFallback + h.bytesSpread, in, h.wideFallback + h.bytesSpread);
  in.range = maketerrain::kWideLevels;
  CheckMapping(in, h.wide, in.x);
  in.range = maketerrain::kByteLevels;
  CheckMapping(in, h.bytes, h.bytesSpread.empty() ? std::optional<double>(h.wide.exaggeration) : std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Inputs in = Read(data, size);
  if (in.import) {
    CheckImport(in);
    return 0;
  }
  const HeightMapping m = maketerrain::MapHeights(in.lowest, in.highest, in.step, in.x, in.range);
  if (m.error.empty()) {
    CheckMapping(in, m, in.x);
  } else {
    CheckRefusal(in, m.error);
  }
  return 0;
}
