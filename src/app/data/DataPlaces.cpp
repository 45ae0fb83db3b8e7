// DataPlaces.cpp - the folders the viewer looks in, and the import cache's keys.
#include "app/DataPlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/Platform.h"
#include "base/Files.h"

namespace Form1 {

namespace {

namespace fs = std::filesystem;

// The folder of that name in each place the viewer looks.
constexpr char DataFolderName[] = "terrain";

// An unset variable and an empty one both come back as "", and Absolute() rejects both, so callers
// need not tell them apart.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// `xdg` when it is absolute, else `fallback` under the home; then /quarvel.
std::string UserFolder(const std::string& xdg, const std::string& home, const char* fallback) {
  if (Absolute(xdg)) return (fs::path(xdg) / "quarvel").lexically_normal().string();
  if (Absolute(home)) return (fs::path(home) / fallback / "quarvel").lexically_normal().string();
  // With neither path absolute there is no user folder; DataFolderCandidates leaves out an empty
  // base.
  return {};
}

// FNV-1a over the bytes, 64 bits: stable across runs, builds and machines.
std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast keeps the hash the same whether char is signed or not: a signed byte 0xE9 would be
    // widened to a negative number and flip the upper bits as well. The multiplication wraps
    // modulo 2^64, which is well defined for unsigned numbers.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

DataPlaces CurrentPlaces() {
  DataPlaces places;
  std::error_code error;
  // The error_code form does not throw when the working folder has been deleted, for example.
  // workingFolder then stays empty and is not searched.
  const fs::path working = fs::current_path(error);
  if (!error) places.workingFolder = working.string();
  places.programFolder = Platform::ProgramFolder();
  places.dataHome = Variable("XDG_DATA_HOME");
  places.cacheHome = Variable("XDG_CACHE_HOME");
  places.home = Variable("HOME");
  // Derived from programFolder, which must therefore be set before it.
  places.packageData = InstalledPackageData(places.programFolder);
  return places;
}

// Finds the prefix by taking the installed program folder's parts off the end of the program's
// real folder. If the installed folder were lib/quarvel, /usr/lib/quarvel would give /usr, and
// /opt/quarvel would give an empty string because "opt" is not "lib". Empty means that the program
// does not run from an installed place.
std::string InstallationPrefix(const std::string& programFolder) {
  fs::path program = fs::path(programFolder).lexically_normal();
  if (program.has_parent_path() && program.filename().empty()) program = program.parent_path();  // "q/" is "q"
  const fs::path installed = fs::path(QUARVEL_INSTALLED_PROGRAM_DIR).lexically_normal();
  auto p = std::prev(program.end()), i = std::prev(installed.end());
  if (program.empty() || installed.empty()) return {};
  // The folder's last parts must be the installed program folder's, part for part.
  for (;; --p, --i) {
    if (*p != *i) return {};
    if (i == installed.begin()) break;
    // The program's path has run out of parts while the installed one still has some, so it cannot
    // end in it.
    if (p == program.begin()) return {};
  }
  fs::path prefix;
  // `p` stands on the first matched part, so the prefix is all that comes before it.
  for (auto k = program.begin(); k != p; ++k) prefix /= *k;
  return prefix.empty() ? std::string() : prefix.string();
}

std::string InstalledPackageData(const std::string& programFolder) {
  const std::string prefix = InstallationPrefix(programFolder);
  return prefix.empty() ? std::string() : (fs::path(prefix) / QUARVEL_PACKAGE_DATA).string();
}

std::string UserDataFolder(const DataPlaces& places) {
  return UserFolder(places.dataHome, places.home, ".local/share");
}

std::string UserCacheFolder(const DataPlaces& places) { return UserFolder(places.cacheHome, places.home, ".cache"); }

// The order is the search order, as FirstDataFolder takes the first usable folder. Paths are
// normalised before they are compared, so a working folder that is also the program folder is
// listed once; symbolic links are not resolved. packageData is added as it is, with no terrain
// folder below it.
std::vector<std::string> DataFolderCandidates(const DataPlaces& places) {
  std::vector<std::string> folders;
  const auto addFolder = [&](const fs::path& path) {
    const std::string folder = path.lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  const auto add = [&](const std::string& base, const std::string& below) {
    if (Absolute(base)) addFolder(fs::path(base) / below);
  };
  add(places.workingFolder, DataFolderName);
  add(places.programFolder, DataFolderName);
  add(UserDataFolder(places), DataFolderName);
  if (Absolute(places.packageData)) addFolder(places.packageData);
  return folders;
}

std::string NotADataFolder(const std::string& folder) {
  const std::string problem = Files::NotAUsableFolder(folder);
  if (!problem.empty()) return problem;
  for (const char* name : NeededFiles) {
    struct stat st {};
    // Only presence is tested, and the first missing file is the one named. stat follows symbolic
    // links, so a link to an existing file counts.
    if (::stat((fs::path(folder) / name).c_str(), &st) != 0) return std::string("holds no ") + name;
  }
  return {};
}

std::string OpenToOthers(const std::string& folder) {
  std::error_code error;
  // Resolving links first makes the walk go through the real parent folders, not those of a link.
  // The result is absolute, so the loop is sure to reach the root.
  const fs::path real = fs::canonical(folder, error);
  if (error) return {};  // not there to be read: its own problem says why
  const uid_t me = ::geteuid();
  // The folder and its parent: another user who can write either can put
  // the data in place, a sticky folder too (its files are its owners', but
  // anyone may make one). Above them, a folder anyone may write unless it is sticky.
  constexpr int OwnAndParent = 2;
  int level = 0;
  for (fs::path at = real;; at = at.parent_path(), ++level) {
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0) return at.string() + " cannot be examined: " + std::strerror(errno);
    // Only this user and root are accepted as owners, at each level up to the root.
    if (st.st_uid != me && st.st_uid != 0) {
      return at.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    // For /tmp/terrain, a sticky /tmp is the parent at level 1 and is refused. For /tmp/a/terrain
    // it is at level 2 and its sticky bit lets it pass.
    if ((st.st_mode & S_IWOTH) != 0 && (level < OwnAndParent || (st.st_mode & S_ISVTX) == 0)) {
      return at.string() + " is writable by other users";
    }
    if (at == at.root_path()) return {};
  }
}

std::string NotASearchedDataFolder(const std::string& folder) {
  // Ownership and permissions are judged before the contents. A folder that does not exist passes
  // this step, and NotADataFolder then gives the reason.
  const std::string open = OpenToOthers(folder);
  if (!open.empty()) return "skipped: " + open;
  return NotADataFolder(folder);
}

// `problems` is filled in step with `candidates`, an empty entry marking the folder that was
// chosen. The search stops there, so later candidates have no entry; NoDataMessage allows for such
// a shorter list.
std::optional<std::string> FirstDataFolder(const std::vector<std::string>& candidates,
                                           const std::function<std::string(const std::string&)>& problem,
                                           std::vector<std::string>& problems) {
  problems.clear();
  for (const std::string& folder : candidates) {
    problems.push_back(problem(folder));
    if (problems.back().empty()) return folder;
  }
  return std::nullopt;
}

std::string NoDataMessage(const std::vector<std::string>& candidates, const std::vector<std::string>& problems) {
  std::string text = "no data folder (one holding heightmap.raw and ba.jpg) was found; looked in, in order:";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    text += "\n  " + candidates[i] + ": " + (i < problems.size() ? problems[i] : std::string("not looked in"));
  }
  return text;
}

std::optional<FileIdentity> IdentityOf(const std::string& path, std::string& problem) {
  std::error_code error;
  // Resolves symbolic links, so a file reached through a link and by its real path gets the same
  // identity and the same import key.
  const fs::path canonical = fs::canonical(path, error);
  if (error) {
    problem = error == std::errc::no_such_file_or_directory ? "does not exist"
                                                            : "cannot be examined: " + error.message();
    return std::nullopt;
  }
  struct stat st {};
  // Checked again because the file can vanish between the two calls.
  if (::stat(canonical.c_str(), &st) != 0) {
    problem = std::string("cannot be examined: ") + std::strerror(errno);
    return std::nullopt;
  }
  FileIdentity id;
  id.path = canonical.string();
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

// A file changed in size or time, or replaced by another inode at the same path, gets a different
// text to hash and so, barring a collision, a new key.
std::string ImportKey(const FileIdentity& identity) {
  // Each part ends with a byte no number holds, so no two identities run
  // together into the same text.
  std::string text = identity.path;
  for (const std::uint64_t part :
       {identity.size, static_cast<std::uint64_t>(identity.modifiedSeconds),
        static_cast<std::uint64_t>(identity.modifiedNanoseconds), identity.device, identity.inode}) {
    text += '\0' + std::to_string(part);
  }
  // Sixteen hexadecimal digits and the terminating null. Padding with zeros gives each key the
  // same length, even for a small hash.
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(Hash(text)));
  return key;
}

}  // namespace Form1
