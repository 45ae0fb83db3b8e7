// References.cpp - the names a VRT gives its sources, checked before GDAL
// follows them: a plain file the rules allow, nothing GDAL would open
// another way (a URL, a virtual file system, a driver's own syntax, a VRT
// written inline).
#include <cpl_minixml.h>
#include <cpl_port.h>

#include <cctype>
#include <fstream>
#include <set>

#include "Reach.h"

namespace maketerrain::dem {
namespace {

namespace fs = std::filesystem;

// GDAL knows a VRT by this in the first bytes it reads of a file.
constexpr char kVrtMark[] = "<VRTDataset";
constexpr std::size_t kVrtHeaderBytes = 1024;
// Deeper than this, VRTs naming VRTs are refused; GDAL stops sooner.
constexpr int kDeepestNesting = 16;

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

bool IsNetworkName(const std::string& name) {
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    if (STARTS_WITH_CI(name.c_str(), scheme)) return true;
  }
  for (const char* prefix :
       {"/vsicurl", "/vsis3", "/vsigs", "/vsiaz", "/vsiadls", "/vsioss", "/vsiswift", "/vsiwebhdfs", "/vsihdfs"}) {
    if (StartsWith(name, prefix)) return true;
  }
  return false;
}

// A driver's own name for a raster: "MEM:::...", "NETCDF:file:var", ...
bool HasDriverPrefix(const std::string& name) {
  std::size_t i = 0;
  while (i < name.size() && (std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_')) ++i;
  return i > 0 && i < name.size() && name[i] == ':';
}

// Why `name`, a source as the VRT spells it, is no plain file name; empty when it is.
std::string NameProblem(const std::string& name, const ReachRules& rules) {
  if (IsNetworkName(name)) return rules.network ? std::string() : "is on the network; --allow-network reads it";
  if (name.find("://") != std::string::npos || StartsWith(name, "/vsi") || StartsWith(name, "<") ||
      HasDriverPrefix(name)) {
    return "is not a file GDAL opens as a file";
  }
  return {};
}

struct Walk {
  const ReachRules& rules;
  std::set<fs::path> seen;

  std::string Check(const fs::path& vrt, int depth) {
    std::error_code error;
    const fs::path real = fs::canonical(vrt, error);
    if (error || !seen.insert(real).second) return {};  // GDAL tells a VRT that names itself
    if (depth > kDeepestNesting) return vrt.string() + " nests VRTs too deep";
    CPLXMLNode* tree = CPLParseXMLFile(vrt.c_str());
    if (tree == nullptr) return {};  // GDAL says why it cannot read it
    std::string problem = Sources(tree, vrt, depth);
    CPLDestroyXMLNode(tree);
    return problem;
  }

  std::string Sources(const CPLXMLNode* node, const fs::path& vrt, int depth) {
    for (; node != nullptr; node = node->psNext) {
      if (node->eType != CXT_Element) continue;
      if (EQUAL(node->pszValue, "SourceFilename") || EQUAL(node->pszValue, "SourceDataset")) {
        if (std::string p = Source(node, vrt, depth); !p.empty()) return p;
      }
      if (std::string p = Sources(node->psChild, vrt, depth); !p.empty()) return p;
    }
    return {};
  }

  // A relative name is checked both as GDAL takes it beside the VRT and as
  // from the working folder: which it is depends on the element.
  std::string Source(const CPLXMLNode* node, const fs::path& vrt, int depth) {
    const std::string name = CPLGetXMLValue(node, nullptr, "");
    const std::string told = "names " + name + ", which ";
    if (std::string p = NameProblem(name, rules); !p.empty()) return told + p;
    if (IsNetworkName(name)) return {};
    std::vector<fs::path> places{fs::path(name)};
    if (fs::path(name).is_relative()) places.push_back(vrt.parent_path() / name);
    for (const fs::path& place : places) {
      if (std::string p = FileProblem(place.string()); !p.empty()) {
        if (!rules.anywhere && p.find("lies outside") != std::string::npos)
          p += " (--allow-references-anywhere reads it)";
        return "names " + name + ": " + p;
      }
      if (LooksLikeVrt(place)) {
        if (std::string p = Check(place, depth + 1); !p.empty()) return p;
      }
    }
    return {};
  }
};

}  // namespace

std::string NamedPathProblem(const std::string& path, const ReachRules& rules) {
  if (rules.network) return {};
  if (StartsWith(path, "/vsi") || path.find("://") != std::string::npos) {
    return "names the network or a GDAL virtual file system, which is read only with --allow-network";
  }
  return {};
}

bool LooksLikeVrt(const std::filesystem::path& file) {
  if (!FileProblem(file.string()).empty()) return false;
  std::ifstream in(file, std::ios::binary);
  std::string head(kVrtHeaderBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head.find(kVrtMark) != std::string::npos;
}

std::string VrtSourceProblem(const std::filesystem::path& file, const ReachRules& rules) {
  Walk walk{rules, {}};
  return walk.Check(file, 0);
}

}  // namespace maketerrain::dem
