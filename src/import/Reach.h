// Reach.h - what GDAL may reach while an import runs: the network, and files
// other than the rasters named.
//
// While a ReachGuard lives, every file GDAL opens through its own file layer
// (the raster, its side files, a VRT's sources, a format's spill files, on
// any of GDAL's threads) must be a regular file, outside /proc, /sys and
// /dev, in the folder tree of a raster named (or GDAL's own data), unless
// references may lie anywhere. GDAL's network file systems refuse every
// request and its network drivers are not registered unless the network is
// allowed, and then each request has a time limit. Nothing GDAL could run
// from a data file (a VRT's Python) runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace maketerrain::dem {

struct ReachRules {
  bool references = false;  // a file may name others to read
  bool anywhere = false;    // those may lie outside the named rasters' folders
  bool network = false;
};

class ReachGuard {
 public:
  // `named`: the rasters the user named, whose folders are the trees read.
  ReachGuard(const ReachRules& rules, const std::vector<std::filesystem::path>& named);
  ~ReachGuard();
  ReachGuard(const ReachGuard&) = delete;
  ReachGuard& operator=(const ReachGuard&) = delete;

  // The last file refused while this guard lived, and why; empty: none.
  std::string LastRefusal() const;
};

// Why the innermost guard alive refuses to open `path`; empty when it does not.
std::string FileProblem(const std::string& path);

// Why a path a user names may not be opened as it is (a network address, a
// GDAL virtual file system); empty when it may.
std::string NamedPathProblem(const std::string& path, const ReachRules& rules);

// Why `file`, a VRT, may not be read: the first of its sources (and theirs)
// that names something other than a plain file the rules allow; empty when
// none does.
std::string VrtSourceProblem(const std::filesystem::path& file, const ReachRules& rules);

// Whether `file` starts as a VRT does.
bool LooksLikeVrt(const std::filesystem::path& file);

}  // namespace maketerrain::dem
