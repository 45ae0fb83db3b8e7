// Reach.cpp - the guard over GDAL's file layer and its network while an
// import runs (see Reach.h).
#include "Reach.h"

#include "Gdal.h"

#include "import/DemImport.h"

#include <cpl_conv.h>
#include <cpl_vsi_virtual.h>
#include <gdal_priv.h>
#include <ogr_srs_api.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

namespace maketerrain::dem {
namespace {

namespace fs = std::filesystem;

// The drivers that reach the network themselves, kept unregistered while it
// is off: their requests do not go through the file systems guarded below.
constexpr const char* kNetworkDrivers[] = {
    "HTTP",   "WMS",        "WMTS",          "WCS",     "PLMOSAIC",      "DAAS",       "EEDAI", "EEDA",
    "OGCAPI", "NGW",        "STACTA",        "STACIT",  "PostGISRaster", "PostgreSQL", "WFS",   "CSW",
    "Carto",  "AmigoCloud", "Elasticsearch", "CouchDB", "MSSQLSpatial",  "MySQL",      "ODBC",  "GNMDatabase"};

// GDAL_SKIP's value: those of them this GDAL has (it warns of the others).
std::string NetworkDriversPresent() {
  std::string names;
  for (const char* d : kNetworkDrivers) {
    if (GDALGetDriverByName(d) != nullptr) names += (names.empty() ? "" : " ") + std::string(d);
  }
  return names;
}

// GDAL's network file systems; any other prefix whose handler says it is
// not local is refused with them.
constexpr const char* kNetworkPrefixes[] = {"/vsicurl/",
                                            "/vsicurl_streaming/",
                                            "/vsis3/",
                                            "/vsis3_streaming/",
                                            "/vsigs/",
                                            "/vsigs_streaming/",
                                            "/vsiaz/",
                                            "/vsiaz_streaming/",
                                            "/vsiadls/",
                                            "/vsioss/",
                                            "/vsioss_streaming/",
                                            "/vsiswift/",
                                            "/vsiswift_streaming/",
                                            "/vsiwebhdfs/",
                                            "/vsihdfs/"};

// Standard input would hold the import until whoever runs it writes.
constexpr const char* kStdinPrefix = "/vsistdin/";

// System folders whose files are no data, whatever a check of them says.
constexpr const char* kSystemFolders[] = {"/proc", "/sys", "/dev"};

struct Policy {
  ReachRules rules;
  std::vector<fs::path> roots;  // the named rasters' folders, resolved, and GDAL's data
  std::vector<fs::path> named;  // the named rasters, resolved
  std::string lastRefusal;
};

std::mutex policyMutex;
std::vector<Policy*> policies;  // the guards alive, innermost last

bool Within(const fs::path& file, const fs::path& folder) {
  const auto [f, end] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return f == folder.end();
}

// Why `path` may not be opened under `policy`; empty when it may.
std::string Problem(const std::string& path, const Policy& policy) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return {};  // nothing there: GDAL's open fails by itself
  for (const char* folder : kSystemFolders) {
    if (Within(real, folder)) return real.string() + " is a system file, not data";
  }
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return real.string() + " is not a regular file";
  if (policy.rules.anywhere) return {};
  if (std::find(policy.named.begin(), policy.named.end(), real) != policy.named.end()) return {};
  for (const fs::path& root : policy.roots) {
    if (Within(real, root)) return {};
  }
  return real.string() + " lies outside the raster's folder";
}

// GDAL's local file system, with each open checked against the innermost
// guard's policy; everything else as GDAL does it.
class CheckedFiles final : public VSIFilesystemHandler {
 public:
  explicit CheckedFiles(VSIFilesystemHandler* local) : local_(local) {}

  VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override {
    if (std::string why = Refuse(name); !why.empty()) {
      errno = EACCES;
      if (setError) VSIError(VSIE_FileError, "%s", why.c_str());
      return nullptr;
    }
    return local_->Open(name, access, setError, options);
  }
  int Stat(const char* name, VSIStatBufL* buf, int flags) override { return local_->Stat(name, buf, flags); }
  int Unlink(const char* name) override { return local_->Unlink(name); }
  int Mkdir(const char* name, long mode) override { return local_->Mkdir(name, mode); }
  int Rmdir(const char* name) override { return local_->Rmdir(name); }
  char** ReadDir(const char* name) override { return local_->ReadDir(name); }
  char** ReadDirEx(const char* name, int most) override { return local_->ReadDirEx(name, most); }
  char** SiblingFiles(const char* name) override { return local_->SiblingFiles(name); }
  int Rename(const char* from, const char* to) override { return local_->Rename(from, to); }
  int IsCaseSensitive(const char* name) override { return local_->IsCaseSensitive(name); }
  GIntBig GetDiskFreeSpace(const char* name) override { return local_->GetDiskFreeSpace(name); }
  int SupportsSparseFiles(const char* name) override { return local_->SupportsSparseFiles(name); }
  VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override {
    return local_->OpenDir(name, depth, options);
  }
  bool IsLocal(const char* name) override { return local_->IsLocal(name); }
  bool SupportsSequentialWrite(const char* name, bool temp) override {
    return local_->SupportsSequentialWrite(name, temp);
  }
  bool SupportsRandomWrite(const char* name, bool temp) override { return local_->SupportsRandomWrite(name, temp); }

 private:
  static std::string Refuse(const char* name) {
    const std::lock_guard lock(policyMutex);
    if (policies.empty()) return {};
    std::string why = Problem(name, *policies.back());
    if (!why.empty()) policies.back()->lastRefusal = why;
    return why;
  }

  VSIFilesystemHandler* local_;
};

// A network file system (or standard input), refusing every request while a
// guard that does not allow it lives.
class ClosedFiles final : public VSIFilesystemHandler {
 public:
  ClosedFiles(VSIFilesystemHandler* open, bool network) : open_(open), network_(network) {}

  VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override {
    if (Closed(name)) {
      errno = EACCES;
      if (setError) VSIError(VSIE_FileError, "%s is on the network, which is off", name);
      return nullptr;
    }
    return open_->Open(name, access, setError, options);
  }
  int Stat(const char* name, VSIStatBufL* buf, int flags) override {
    if (Closed(name)) return -1;
    return open_->Stat(name, buf, flags);
  }
  char** ReadDirEx(const char* name, int most) override {
    return Closed(name) ? nullptr : open_->ReadDirEx(name, most);
  }
  char** SiblingFiles(const char* name) override { return Closed(name) ? nullptr : open_->SiblingFiles(name); }
  VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override {
    return Closed(name) ? nullptr : open_->OpenDir(name, depth, options);
  }
  bool IsLocal(const char* name) override { return open_->IsLocal(name); }

 private:
  bool Closed(const char* name) const {
    const std::lock_guard lock(policyMutex);
    if (policies.empty()) return false;
    if (network_ && policies.back()->rules.network) return false;
    policies.back()->lastRefusal = std::string(name) +
                                   (network_ ? " is on the network, which is off" : " is read only by a program");
    return true;
  }

  VSIFilesystemHandler* open_;
  bool network_;
};

// Once a process: the handlers installed over GDAL's own, which they pass
// through while no guard lives, and MEM's opening of a raster at an address
// in memory ("MEM:::DATAPOINTER=...") taken away; the import makes its MEM
// rasters itself.
void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    char** prefixes = VSIFileManager::GetPrefixes();
    for (char** p = prefixes; p != nullptr && *p != nullptr; ++p) {
      const std::string prefix = *p;
      VSIFilesystemHandler* handler = VSIFileManager::GetHandler(prefix.c_str());
      const bool listed = std::any_of(std::begin(kNetworkPrefixes), std::end(kNetworkPrefixes),
                                      [&](const char* n) { return prefix == n; });
      if (prefix == kStdinPrefix) VSIFileManager::InstallHandler(prefix, new ClosedFiles(handler, false));
      else if (listed || !handler->IsLocal(prefix.c_str())) {
        VSIFileManager::InstallHandler(prefix, new ClosedFiles(handler, true));
      }
    }
    CSLDestroy(prefixes);
    VSIFileManager::InstallHandler("", new CheckedFiles(VSIFileManager::GetHandler("/")));
    if (GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM")) mem->pfnOpen = nullptr;
  });
}

// A configuration option set while a guard lives, then as it was.
class ConfigOption {
 public:
  ConfigOption(const char* key, const char* value) : key_(key) {
    if (const char* before = CPLGetConfigOption(key, nullptr)) before_ = before;
    CPLSetConfigOption(key, value);
  }
  ~ConfigOption() { CPLSetConfigOption(key_, before_ ? before_->c_str() : nullptr); }
  ConfigOption(const ConfigOption&) = delete;
  ConfigOption& operator=(const ConfigOption&) = delete;

 private:
  const char* key_;
  std::optional<std::string> before_;
};

struct GuardState {
  Policy policy;
  std::vector<std::unique_ptr<ConfigOption>> options;
};

std::vector<std::unique_ptr<GuardState>> guardStates;  // one per ReachGuard alive, under policyMutex

}  // namespace

ReachGuard::ReachGuard(const ReachRules& rules, const std::vector<fs::path>& named) {
  RegisterGdalDrivers();  // MEM and the file systems, to install over
  InstallHandlers();
  auto state = std::make_unique<GuardState>();
  state->policy.rules = rules;
  for (const fs::path& file : named) {
    if (file.empty()) continue;
    std::error_code error;
    const fs::path folder = fs::canonical(fs::absolute(file, error).parent_path(), error);
    if (!error) state->policy.roots.push_back(folder);
    const fs::path real = fs::canonical(file, error);
    if (!error) state->policy.named.push_back(real);
  }
  // GDAL's own tables, which it reads as it opens a raster.
  if (const char* table = CPLFindFile("gdal", "gdalvrt.xsd")) {
    std::error_code error;
    const fs::path folder = fs::canonical(fs::path(table).parent_path(), error);
    if (!error) state->policy.roots.push_back(folder);
  }
  auto& options = state->options;
  options.push_back(std::make_unique<ConfigOption>("GDAL_VRT_ENABLE_PYTHON", "NO"));
  if (rules.network) {
    options.push_back(std::make_unique<ConfigOption>("GDAL_HTTP_TIMEOUT", std::to_string(kHttpTimeoutSeconds).c_str()));
    options.push_back(
        std::make_unique<ConfigOption>("GDAL_HTTP_CONNECTTIMEOUT", std::to_string(kHttpConnectTimeoutSeconds).c_str()));
    options.push_back(std::make_unique<ConfigOption>("GDAL_HTTP_MAX_RETRY", "0"));
  } else {
    options.push_back(std::make_unique<ConfigOption>("GDAL_SKIP", NetworkDriversPresent().c_str()));
    SetProjNetwork(false);
  }
  RegisterGdalDrivers();  // the network drivers left out, or back
  const std::lock_guard lock(policyMutex);
  policies.push_back(&state->policy);
  guardStates.push_back(std::move(state));
}

ReachGuard::~ReachGuard() {
  std::unique_ptr<GuardState> state;
  {
    const std::lock_guard lock(policyMutex);
    policies.pop_back();
    state = std::move(guardStates.back());
    guardStates.pop_back();
  }
  state.reset();  // the options as they were
  RegisterGdalDrivers();
}

std::string FileProblem(const std::string& path) {
  const std::lock_guard lock(policyMutex);
  return policies.empty() ? std::string() : Problem(path, *policies.back());
}

std::string ReachGuard::LastRefusal() const {
  const std::lock_guard lock(policyMutex);
  return policies.empty() ? std::string() : policies.back()->lastRefusal;
}

}  // namespace maketerrain::dem
