// PlacementFile.cpp - placement.txt written and read back. Numbers go through
// to_chars and from_chars, so the viewer's locale never changes a point into
// a comma, and every double comes back as it was written.
#include "format/PlacementFile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

#include "format/DataFormat.h"

namespace Format {
namespace {

// The largest code the record holds.
constexpr int MostEpsgCode = std::numeric_limits<int>::max();

// The shortest text that reads back to the same double, at most 24 characters, so the buffer is
// never too small. A value that isn't finite comes out as a word that Numbers refuses, so the
// record it belongs to can't be read back.
std::string Number(double value) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? std::string(text.data(), end) : "nan";
}

// Carriage returns go with the blanks, so a file with CRLF line ends reads the same; a line of
// blanks alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// `count` finite numbers separated by spaces, or none.
std::optional<std::vector<double>> Numbers(const std::string& text, std::size_t count) {
  std::vector<double> values;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at < end) {
    // Only spaces are skipped, and from_chars skips no white space itself, so a tab between two
    // numbers makes the value unreadable.
    if (*at == ' ') {
      ++at;
      continue;
    }
    double value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    // from_chars also takes "inf" and "nan", hence the finite test. It stops at the first
    // character it can't use, so "12,5" would pass as 12 if the next character did not have to be
    // a space or the end.
    if (error != std::errc() || !std::isfinite(value) || (next < end && *next != ' ')) return std::nullopt;
    values.push_back(value);
    at = next;
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

}  // namespace

// The name and the WKT go out unescaped, so each must be a single line, and not empty, for
// ReadPlacementText to take the record back.
std::string PlacementText(const PlacementRecord& r) {
  std::ostringstream out;
  out << PlacementVersionLine << '\n'
      << "crs_name = " << r.crsName << '\n'
      << "epsg = " << (r.epsg > 0 ? std::to_string(r.epsg) : "none") << '\n'
      << "crs_wkt = " << r.crsWkt << '\n'
      << "origin = " << Number(r.origin[0]) << ' ' << Number(r.origin[1]) << '\n'
      << "column_step = " << Number(r.columnStep[0]) << ' ' << Number(r.columnStep[1]) << '\n'
      << "row_step = " << Number(r.rowStep[0]) << ' ' << Number(r.rowStep[1]) << '\n'
      << "metres_per_step = " << Number(r.metresPerStep) << '\n'
      << "metres_per_byte = " << Number(r.metresPerByte) << '\n'
      << "sea_level_byte = " << Number(r.seaLevelByte) << '\n'
      << "exaggeration = " << Number(r.exaggeration) << '\n'
      << "sea_level_sample = " << Number(r.seaLevelSample) << '\n'
      << "area_samples = " << r.area.column << ' ' << r.area.row << ' ' << r.area.width << ' ' << r.area.height << '\n';
  return out.str();
}

// Collects the lines into a map first, then checks the keys in a fixed order, so their order in
// the file is free, unknown keys are ignored, and `problem` names the first failure met.
std::optional<PlacementRecord> ReadPlacementText(const std::string& text, std::string& problem) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  if (Trimmed(line) != PlacementVersionLine) {
    problem = "its first line is \"" + Trimmed(line) + "\", not \"" + PlacementVersionLine + "\"";
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  // Counted from 2 because the version line was the first, so the number in the message is the
  // line's place in the file.
  for (int number = 2; std::getline(in, line); ++number) {
    if (Trimmed(line).empty() || Trimmed(line)[0] == '#') continue;
    // The first '=' divides the line; later ones stay in the value.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem = "line " + std::to_string(number) + " has no '='";
      return std::nullopt;
    }
    // A key given twice keeps its last value.
    values[Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
  }
  PlacementRecord r;
  // Looks a key up and parses it; on failure it has already set `problem`, so callers just return.
  const auto take = [&](const char* key, std::size_t count) -> std::optional<std::vector<double>> {
    const auto found = values.find(key);
    if (found == values.end()) {
      problem = std::string("it has no ") + key;
      return std::nullopt;
    }
    auto numbers = Numbers(found->second, count);
    if (!numbers)
      problem = std::string(key) + " is \"" + found->second + "\", not " + std::to_string(count) + " number" +
                (count > 1 ? "s" : "");
    return numbers;
  };
  for (const char* key : {"crs_wkt", "crs_name", "epsg"}) {
    if (!values.count(key) || values[key].empty()) {
      problem = std::string("it has no ") + key;
      return std::nullopt;
    }
  }
  r.crsWkt = values["crs_wkt"];
  r.crsName = values["crs_name"];
  if (values["epsg"] != "none") {
    // Parsed as a double, so "4326.0" passes and "4326.5" does not; the message below replaces the
    // one take may have set.
    const auto code = take("epsg", 1);
    // Checked before it is converted: a double past an int's range is no int.
    if (!code || !((*code)[0] >= 1 && (*code)[0] <= MostEpsgCode) || (*code)[0] != std::floor((*code)[0])) {
      problem = "epsg is \"" + values["epsg"] + "\", not a code (1 to " + std::to_string(MostEpsgCode) + ") or none";
      return std::nullopt;
    }
    r.epsg = static_cast<int>((*code)[0]);
  }
  const auto origin = take("origin", 2);
  if (!origin) return std::nullopt;
  const auto column = take("column_step", 2);
  if (!column) return std::nullopt;
  const auto row = take("row_step", 2);
  if (!row) return std::nullopt;
  const auto step = take("metres_per_step", 1);
  if (!step) return std::nullopt;
  const auto level = take("metres_per_byte", 1);
  if (!level) return std::nullopt;
  const auto sea = take("sea_level_byte", 1);
  if (!sea) return std::nullopt;
  r.origin = {(*origin)[0], (*origin)[1]};
  r.columnStep = {(*column)[0], (*column)[1]};
  r.rowStep = {(*row)[0], (*row)[1]};
  r.metresPerStep = (*step)[0];
  r.metresPerByte = (*level)[0];
  r.seaLevelByte = (*sea)[0];
  // The cross product of the two steps: (1, 2) and (2, 4) give 1 * 4 - 2 * 2 = 0, parallel. A
  // negative result is fine, as when rows run south.
  if (r.columnStep[0] * r.rowStep[1] - r.columnStep[1] * r.rowStep[0] == 0) {
    problem = "column_step and row_step span no area";
    return std::nullopt;
  }
  // Must come before the division below, which needs metres_per_byte above 0.
  if (!(r.metresPerStep > 0) || !(r.metresPerByte > 0)) {
    problem = "metres_per_step and metres_per_byte must be above 0";
    return std::nullopt;
  }
  // Files written before the key held it only in the scales: a level is
  // metres_per_step / LevelsPerUnit / exaggeration metres high.
  r.exaggeration = r.metresPerStep / (LevelsPerUnit * r.metresPerByte);
  if (values.count("exaggeration")) {
    const auto given = take("exaggeration", 1);
    if (!given) return std::nullopt;
    r.exaggeration = (*given)[0];
  }
  // Tested for the derived value too: a quotient of finite numbers can still overflow to infinity
  // or shrink to 0, and MetresPerSample divides by it.
  if (!std::isfinite(r.exaggeration) || !(r.exaggeration > 0)) {
    problem = "exaggeration must be a finite number above 0";
    return std::nullopt;
  }
  // Before the key, a 16-bit file held heightmap.raw's bytes less 98.
  r.seaLevelSample = r.seaLevelByte - ZeroByte;
  if (values.count("sea_level_sample")) {
    const auto given = take("sea_level_sample", 1);
    if (!given) return std::nullopt;
    r.seaLevelSample = (*given)[0];
  }
  if (values.count("area_samples")) {
    const auto given = take("area_samples", 4);
    if (!given) return std::nullopt;
    const auto& a = *given;
    // Whole samples inside the grid, at least one each way.
    const auto whole = [](double v) { return v == std::floor(v) && v >= 0 && v <= GridSide; };
    // Column 2000 with width 48 ends exactly at 2048 and passes; width 49 does not.
    if (!whole(a[0]) || !whole(a[1]) || !whole(a[2]) || !whole(a[3]) || a[2] < 1 || a[3] < 1 ||
        a[0] + a[2] > GridSide || a[1] + a[3] > GridSide) {
      problem = "area_samples is \"" + values["area_samples"] + "\", not a column, a row, a width and a height " +
                "of samples inside the " + std::to_string(GridSide) + "-sample grid";
      return std::nullopt;
    }
    // The casts lose nothing, as each value is now known to be whole and within 0..GridSide.
    r.area = {static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3])};
  }
  return r;
}

}  // namespace Format
