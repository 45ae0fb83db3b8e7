// make_terrain - writes a default data folder: heightmap.raw, ba.jpg and sky.bmp.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "DataFolder.h"

namespace {

// The caller picks the stream: requested help goes to standard output, help after an unknown
// option to standard error.
void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: make_terrain [--out DIR] [--seed N]\n"
               "Writes a landscape for the viewer into DIR (default: terrain):\n"
               "  heightmap.raw  2048 x 2048 heights, one byte each\n"
               "  ba.jpg         the ground picture laid over it\n"
               "  sky.bmp        the sky dome's picture\n"
               "The same seed (default %u, any number 0..4294967295) gives the same files.\n",
               static_cast<unsigned>(maketerrain::kDefaultSeed));
}

}  // namespace

// Exits with 0 on success or help, 1 when writing fails, 2 for a bad command line. A repeated
// option overrides the earlier one.
int main(int argc, char** argv) {
  std::string out = "terrain";
  std::uint32_t seed = maketerrain::kDefaultSeed;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    // Checked before either branch steps i on, so argv[++i] never reaches the null pointer at
    // argv[argc].
    if ((arg == "--out" || arg == "--seed") && i + 1 >= argc) {
      std::fprintf(stderr, "make_terrain: %s needs a value\n", arg.c_str());
      return 2;
    }
    if (arg == "--out") {
      out = argv[++i];
      if (out.empty()) {
        std::fprintf(stderr, "make_terrain: --out needs a folder name\n");
        return 2;
      }
    } else if (arg == "--seed") {
      const char* text = argv[++i];
      const char* end = text + std::strlen(text);
      const auto [stop, error] = std::from_chars(text, end, seed);
      // Parsing must use up the whole text: "12x" stops at the x, and "-1", "+1" or " 1" fail at
      // once. 4294967296 overflows 32 bits and comes back as an error, not wrapped to 0.
      if (error != std::errc() || stop != end || stop == text) {
        std::fprintf(stderr, "make_terrain: --seed wants a whole number 0..4294967295, not '%s'\n", text);
        return 2;
      }
    } else {
      std::fprintf(stderr, "make_terrain: unknown option '%s'\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }

  // Reached only once every argument has parsed; an empty string back means success.
  if (const std::string failed = maketerrain::WriteDataFolder(out, seed); !failed.empty()) {
    std::fprintf(stderr, "make_terrain: %s\n", failed.c_str());
    return 1;
  }
  return 0;
}
