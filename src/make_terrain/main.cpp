// make_terrain - writes a data folder: heightmap.raw, ba.jpg and sky.bmp,
// generated from a seed or imported from an elevation raster.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "Report.h"
#include "StopPoints.h"
#include "Terminal.h"
#include "format/DataFormat.h"
#include "import/DataFolder.h"
#include "import/DemImport.h"

namespace {

// The drivers' names, as --help lists them.
template <std::size_t N>
std::string Names(const char* const (&drivers)[N]) {
  // The separator is chosen by whether anything has been written yet, so it goes before each name
  // but the first: "A" and "B" give "A, B", and a single name gets no comma. Wrapping d in
  // std::string makes the + a string concatenation; two plain character pointers cannot be added.
  std::string names;
  for (const char* d : drivers) names += (names.empty() ? "" : ", ") + std::string(d);
  return names;
}

// Prints the whole help text to the stream the caller picks: main passes stdout for --help, where
// the text is the answer, and stderr for an unknown option, where it follows an error message.
void Usage(std::FILE* to, const char* program) {
  // One format string takes ten arguments, matched by position alone: a conversion added, dropped
  // or moved in the text needs the same change in the list at the end, and %u is the one that is
  // not a string. A literal percent sign in the text has to be written twice. The strings made by
  // std::to_string and Names are temporaries that live until fprintf returns, so their c_str()
  // pointers hold for the call.
  std::fprintf(to,
               "usage: %s [--out DIR] [--seed N] [--force]\n"
               "  or:  %s --dem FILE [--band N] [--fit | --crop] [--resampling NAME] [--fill-all]\n"
               "         [--height-unit UNIT] [--vertical-exaggeration X] [--image FILE]\n"
               "         [--allow-picture] [--allow-references | --allow-references-anywhere]\n"
               "         [--allow-network] [--out DIR] [--seed N] [--force] [--progress-lines]\n"
               "Writes a data folder for the Quarvel terrain viewer into DIR:\n"
               "heightmap.raw (2048 x 2048 heights, one byte each), heightmap16.raw (the same\n"
               "heights, 16 bits each, which the viewer reads in its place), ba.jpg (the ground\n"
               "picture laid over them) and sky.bmp (the sky dome's picture), and for a raster\n"
               "with a georeference placement.txt (where it lies). Without --dem it generates\n"
               "a landscape of hills, ridges and a valley; with --dem it imports an elevation\n"
               "raster through GDAL.\n"
               "\n"
               "Options:\n"
               "  --out DIR      the folder to write into, made if missing (default: terrain\n"
               "                 in the working directory; run as quarvel-make-terrain, the\n"
               "                 name the package installs it under: the per-user folder\n"
               "                 $XDG_DATA_HOME/quarvel/terrain, by default\n"
               "                 ~/.local/share/quarvel/terrain, where the viewer finds it)\n"
               "  --seed N       the generated landscape and sky; the same seed (0..4294967295,\n"
               "                 default %u) always gives the same files\n"
               "  --dem FILE     import heights from FILE (GeoTIFF, SRTM .hgt, ASCII grid, ...),\n"
               "                 honouring its nodata value, scale and offset\n"
               "  --band N       the band of FILE holding the heights (default: 1)\n"
               "  --fit          fit the whole area into the drawn square, keeping its\n"
               "                 proportions (the default)\n"
               "  --crop         take the central square of the area instead\n"
               "  --resampling NAME\n"
               "                 how GDAL resamples the heights: %s\n"
               "                 (default: %s where the area has more samples than the\n"
               "                 raster read, which leaves no creases at its samples; %s\n"
               "                 where it has fewer)\n"
               "  --fill-all     fill all samples without data, the nodata reaching the\n"
               "                 area's edge too (by default that stays no data, grey)\n"
               "  --height-unit UNIT\n"
               "                 the unit of the heights: m, metres, ft, feet or US survey feet\n"
               "                 (default: the band's unit type, else its vertical datum's, else\n"
               "                 its coordinate system's unit of length, metres for degrees);\n"
               "                 known, the ground is coloured by height above sea level\n"
               "  --vertical-exaggeration X\n"
               "                 the heights X times their true proportion to ground distance\n"
               "                 (default 1, true scale); refused, with the largest X that\n"
               "                 fits, when the relief would need more than 65,535 levels, and\n"
               "                 with the smallest that keeps it when it would round to nothing\n"
               "                 (under half a level)\n"
               "  --image FILE   the ground picture from FILE (an orthophoto, a map; a picture\n"
               "                 or a raster of the formats below) instead of colouring it from\n"
               "                 the heights: warped\n"
               "                 onto the area when both rasters are georeferenced, else\n"
               "                 stretched over the whole area\n"
               "  --allow-picture\n"
               "                 import a picture as heights (its first band): a PNG, JPEG, GIF,\n"
               "                 BMP or WebP file without a world file, or three or four bands\n"
               "                 of 8 bits without a georeference, is refused by default as a\n"
               "                 photo, not elevation\n"
               "  --allow-references\n"
               "                 read a file that names other files (a VRT), and those it\n"
               "                 names, when each is a regular file in the folder of FILE or\n"
               "                 below it, symbolic links resolved\n"
               "  --allow-references-anywhere\n"
               "                 the same, the files named lying anywhere, but never in /proc,\n"
               "                 /sys or /dev\n"
               "  --allow-network\n"
               "                 let GDAL reach the network: a URL or /vsicurl/... path as FILE\n"
               "                 or as a VRT's source, and its network formats; each request\n"
               "                 gives up after %s s (%s s to connect) and is not retried\n"
               "  --force        replace the files DIR has already; without it the generated\n"
               "                 landscape writes only the files DIR lacks, and an import\n"
               "                 refuses to replace heightmap.raw or ba.jpg\n"
               "  --progress-lines\n"
               "                 for a program that runs the import: the share of it done, 0 to\n"
               "                 1, on standard output, one number a line as it rises, in place\n"
               "                 of the report\n"
               "  --help         this text\n"
               "  --version      the version\n"
               "\n"
               "The heights: one sample step is one world unit and a level is 1/20 of one, so\n"
               "at exaggeration X a level is (ground distance of a step) / 20 / X of height. In\n"
               "heightmap16.raw a sample is a signed 16-bit level, sea level at sample 0 when\n"
               "the range -32768..32767 allows and otherwise moved as little as it must; the\n"
               "relief fits when (highest - lowest) * 20 * X / step <= 65535. Without\n"
               "--vertical-exaggeration X is 1, true scale, where the relief fits, and else the\n"
               "largest X that fits (the report says why). heightmap.raw, for the readers that\n"
               "know only it, has the same X where the relief fits its 256 levels, sea level at\n"
               "byte 98 when the range allows, and else the area's lowest height at byte 0 and\n"
               "its highest at 255. placement.txt records both scales: exaggeration and\n"
               "sea_level_sample for heightmap16.raw, metres_per_byte and sea_level_byte for\n"
               "heightmap.raw, and the samples that hold the area (area_samples).\n"
               "\n"
               "The area: the viewer draws every second sample of columns and rows 100..1946,\n"
               "so the raster is warped into that square, north up (a turned grid too); a\n"
               "geographic raster (degrees) is warped to an azimuthal equidistant projection\n"
               "centred on it. The rim around the area is padding at the lowest height,\n"
               "painted grey. Only the raster's window under the area is read, thinned to\n"
               "4096 x 4096 samples when it has more. Samples without data (the nodata value,\n"
               "NaN, infinite) in holes enclosed by data are filled by GDAL's interpolation;\n"
               "those reaching the area's edge (around a survey, beyond a turned grid) are\n"
               "left as no data, flat at the lowest height and grey like the rim. The sky is\n"
               "generated from the seed unless DIR already has sky.bmp.\n"
               "\n"
               "The files are written into a new folder beside DIR, which then takes DIR's\n"
               "place in one rename, DIR's other files linked across: whenever make_terrain\n"
               "stops, DIR holds its old files or the new ones, and the next run removes what\n"
               "was left beside it. A second make_terrain writing DIR waits for the first.\n"
               "\n"
               "What a raster may reach: FILE is opened by GDAL's drivers %s only;\n"
               "a VRT, which names other files, with --allow-references; and\n"
               "PNG, JPEG, GIF, BMP and WEBP, as pictures (see --allow-picture). Whatever the\n"
               "options, GDAL opens only regular files, none in /proc, /sys or /dev, and\n"
               "without --allow-references-anywhere only in the folder of FILE (or --image's)\n"
               "or below it, its side files (.aux.xml, world files, .ovr) too; it reads no\n"
               "standard input and runs no program or code a file holds; without\n"
               "--allow-network it reaches no network. The viewer runs the import with none\n"
               "of the --allow options: a raster dropped on it or named to it gets these\n"
               "defaults.\n"
               "\n"
               "Exit status: 0 written; 2 bad usage or a bad input (a file GDAL cannot open or\n"
               "read, no band N, an area of one sample, no data at all, a complex band, blocks\n"
               "over 256 MB, an exaggeration that does not fit, existing files without\n"
               "--force), nothing written; 1 the output could not be written (the message\n"
               "gives the system's reason), DIR left as it was.\n"
               "\n"
               "Example: %s --dem N46E007.hgt --out terrain\n",
               program, program, static_cast<unsigned>(maketerrain::kDefaultSeed), maketerrain::kResamplingNames,
               maketerrain::kEnlargingResampling, maketerrain::kShrinkingResampling,
               std::to_string(maketerrain::kHttpTimeoutSeconds).c_str(),
               std::to_string(maketerrain::kHttpConnectTimeoutSeconds).c_str(),
               Names(maketerrain::kElevationDrivers).c_str(), program);
}

// The name the package installs the tool under: as that, it writes where the
// installed viewer looks for its user's data, not into the working directory.
constexpr char kInstalledName[] = "quarvel-make-terrain";

// $XDG_DATA_HOME/quarvel/terrain (an absolute XDG_DATA_HOME only), else
// ~/.local/share/quarvel/terrain; "terrain" when there is no home either.
std::string PerUserFolder() {
  // A relative or empty value fails the test on the first character and falls through to HOME:
  // /srv/data gives /srv/data/quarvel/terrain, while srv/data is passed over. The null test has to
  // come first, because getenv returns null for a variable that is not set.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/quarvel/terrain";
  // HOME has to be absolute as well, so a relative one also ends at "terrain", which is taken from
  // the working directory.
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/quarvel/terrain";
  return "terrain";
}

// Accepts the text only if all of it is one decimal number that fits 32 bits. from_chars skips no
// blanks and takes no plus sign, and for an unsigned type no minus either, so " 7", "+7" and "-7"
// fail; 4294967296 fails as out of range. For "12x" it stops at the x, short of end, and the
// result is false although value already holds 12, so a caller must not use value after a failure.
bool ReadNumber(const char* text, std::uint32_t& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && stop != text;
}

// The same whole-text rule for a floating-point number, with fractions and exponents allowed:
// "1.5" and "2e-1" pass, "1,5" stops at the comma and fails. The decimal point does not depend on
// the locale.
bool ReadNumber(const char* text, double& value) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  // from_chars also reads "inf" and "nan" as numbers, so the finite test is what turns them away;
  // a NaN would otherwise slip past a caller's x <= 0, which is false for it.
  return error == std::errc() && stop == end && stop != text && std::isfinite(value);
}

}  // namespace

// Reads the options in one pass, checks the one rule that spans several of them, and then either
// imports a raster or generates a landscape. Each path ends in its own return with the exit status
// that the help text lists.
int main(int argc, char** argv) {
  // Only the last component of the path counts, so /usr/bin/quarvel-make-terrain is recognised as
  // the installed name below. The pointer in name refers to this string's own buffer, which is why
  // program is const and lives as long as main.
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "make_terrain";
  const char* name = program.c_str();
  // This is just the starting value; --out replaces it, whatever name the tool runs under.
  std::string out = program == kInstalledName ? PerUserFolder() : "terrain";
  std::uint32_t seed = maketerrain::kDefaultSeed;
  maketerrain::DemRequest dem;
  // importing records that --dem was given, demOption that an option was given which has a meaning
  // only with it. They are kept apart so that the options may come in any order.
  bool importing = false, demOption = false, force = false, progressLines = false;
  // Reports a usage error and yields exit status 2, so that a check can be written as one return
  // statement.
  const auto bad = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    return 2;
  };
  // Options take effect from left to right, and a repeated one replaces its earlier value. --help
  // and --version return as soon as they are reached: an error to their left wins, and whatever
  // stands to their right is not looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout, name);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", name, QUARVEL_VERSION);
      return 0;
    }
    // Every option whose branch below reads argv[++i] has to be named here. The test that follows
    // is what keeps that read inside the arguments: for a last argument "--seed", i + 1 equals
    // argc, and argv[argc] is a null pointer, from which no string may be made.
    const bool takesValue = arg == "--out" || arg == "--seed" || arg == "--dem" || arg == "--band" ||
                            arg == "--resampling" || arg == "--height-unit" || arg == "--vertical-exaggeration" ||
                            arg == "--image";
    if (takesValue && i + 1 >= argc) return bad(arg + " needs a value");
    // A value is taken as it stands, even if it looks like an option: "--out --force" names a
    // folder called --force and leaves force false.
    if (arg == "--out") {
      out = argv[++i];
      if (out.empty()) return bad("--out needs a folder name");
    } else if (arg == "--seed") {
      const char* text = argv[++i];
      if (!ReadNumber(text, seed))
        return bad(std::string("--seed wants a whole number 0..4294967295, not '") + text + "'");
    } else if (arg == "--dem") {
      // The flag, not the text, selects the import, so an empty file name still goes to ImportDem
      // instead of quietly generating a landscape.
      dem.dem = argv[++i];
      importing = true;
    } else if (arg == "--band") {
      const char* text = argv[++i];
      std::uint32_t band = 0;
      // Reading into an unsigned type already refuses a minus sign, and the upper limit makes the
      // cast to int below lossless. Bands count from 1, so 0 is refused too. Whether the raster
      // has that band shows only once it is opened.
      if (!ReadNumber(text, band) || band < 1 || band > 65535) {
        return bad(std::string("--band wants a band number 1, 2, ..., not '") + text + "'");
      }
      dem.band = static_cast<int>(band);
      demOption = true;
    } else if (arg == "--fit" || arg == "--crop") {
      // Both options write the same flag, so the later one decides: "--crop --fit" fits.
      dem.crop = arg == "--crop";
      demOption = true;
    } else if (arg == "--resampling") {
      dem.resampling = argv[++i];
      // Checked while the options are read, so a misspelt name ends the run before any raster is
      // opened.
      if (!maketerrain::IsResampling(dem.resampling)) {
        return bad("--resampling wants one of " + std::string(maketerrain::kResamplingNames) + ", not '" +
                   dem.resampling + "'");
      }
      demOption = true;
    } else if (arg == "--fill-all") {
      dem.fillAll = true;
      demOption = true;
    } else if (arg == "--height-unit") {
      // The unit is a single argument, so a name with blanks such as US survey feet has to be
      // quoted in the shell; otherwise "survey" would be read as the next option.
      dem.heightUnit = argv[++i];
      if (!maketerrain::IsHeightUnit(dem.heightUnit)) {
        return bad("--height-unit wants m, metres, ft, feet or US survey feet, not '" + dem.heightUnit + "'");
      }
      demOption = true;
    } else if (arg == "--vertical-exaggeration") {
      const char* text = argv[++i];
      double x = 0;
      // ReadNumber lets zero and negative numbers through, since they are finite, so the sign is
      // tested here. Whether the relief fits at this X depends on the raster and cannot be judged
      // yet.
      if (!ReadNumber(text, x) || x <= 0) {
        return bad(std::string("--vertical-exaggeration wants a number above 0, not '") + text + "'");
      }
      dem.exaggeration = x;
      demOption = true;
    } else if (arg == "--image") {
      dem.image = argv[++i];
      demOption = true;
    } else if (arg == "--allow-picture") {
      dem.allowPicture = true;
      demOption = true;
    } else if (arg == "--allow-references") {
      dem.allowReferences = true;
      demOption = true;
    } else if (arg == "--allow-references-anywhere") {
      // Nothing here makes the two reference options exclude each other; given both, both flags
      // reach ImportDem.
      dem.referencesAnywhere = true;
      demOption = true;
    } else if (arg == "--allow-network") {
      dem.allowNetwork = true;
      demOption = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--progress-lines") {
      // Counted among the options that need --dem because the generating path below reports no
      // share done.
      progressLines = true;
      demOption = true;
    } else {
      // Arguments without a leading dash land here as well, since the tool takes no positional
      // ones: a raster has to be named with --dem.
      std::fprintf(stderr, "%s: unknown option '%s'\n", name, arg.c_str());
      Usage(stderr, name);
      return 2;
    }
  }
  // This can be judged only after the loop, because --dem may follow the options that need it:
  // "--band 2 --dem FILE" is valid. Without the test the generator would run and silently ignore
  // them.
  if (demOption && !importing)
    return bad(
        "--band, --fit, --crop, --resampling, --fill-all, --height-unit, --vertical-exaggeration, --image, "
        "--allow-picture, --allow-references(-anywhere), --allow-network and --progress-lines need --dem");

  // Progress and notes go to standard error, the report to standard output.
  maketerrain::WriteHooks writing;
  // Both paths use these hooks: the import gets them inside its ImportProgress, the generator
  // directly.
  writing.note = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  };
  writing.stopAt = StopPointFromEnvironment();
  if (importing) {
    // These three apply to both paths and are copied after the loop, so it makes no difference
    // whether they stood before or after --dem.
    dem.out = out;
    dem.seed = seed;
    dem.force = force;
    maketerrain::ImportProgress progress;
    // The object carries the step's start time and its count of dots from one call to the next, so
    // that state lives on in progress. It prints nothing if standard error is not a terminal.
    progress.step = TerminalSteps(stderr);
    // Standard output then carries the numbers alone, for a program to parse; the report is held
    // back below for the same reason.
    if (progressLines) progress.done = ProgressLines(stdout);
    progress.writing = writing;
    const maketerrain::ImportResult result = maketerrain::ImportDem(dem, progress);
    if (!result.ok()) {
      std::fprintf(stderr, "%s: %s\n", name, result.outcome.error.c_str());
      // The status is chosen by the import, which can tell a bad input from a failed write, and is
      // passed on unchanged.
      return result.outcome.status;
    }
    if (!progressLines) PrintReport(stdout, result.report);
    return 0;
  }
  const maketerrain::WriteOutcome written = maketerrain::WriteDataFolder(out, seed, force, writing);
  if (!written.ok()) {
    std::fprintf(stderr, "%s: %s\n", name, written.error.c_str());
    // A refusal counts as bad usage and gives 2; any other failure gives 1, so a script can tell
    // the two apart.
    return written.refused ? 2 : 1;
  }
  std::string files;
  // The outcome is asked only for what was kept, so the files written are found by elimination:
  // with GroundFile alone in kept, the line names HeightmapFile and SkyFile. A file name not
  // listed here does not appear among those written.
  for (const char* file : {Format::HeightmapFile, Format::GroundFile, Format::SkyFile}) {
    if (std::find(written.kept.begin(), written.kept.end(), file) == written.kept.end()) {
      files += (files.empty() ? "" : ", ") + std::string(file);
    }
  }
  std::string kept;
  // Taken from the outcome itself, so it shows every name in kept, in the order given there.
  for (const std::string& file : written.kept) kept += (kept.empty() ? "" : ", ") + file;
  // The bracketed part appears only if something was kept, as in "wrote terrain: A, B (C kept)".
  // Its text is a temporary that lasts until printf returns, so it must not be pulled out into a
  // stored pointer.
  std::printf("wrote %s: %s%s\n", out.c_str(), files.c_str(), kept.empty() ? "" : (" (" + kept + " kept)").c_str());
  return 0;
}
