// DataPlaces.h - where the viewer looks for its data: the folders it tries
// in turn when it is given none, the per-user folders, and the key under
// which an imported raster is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Form1 {

// The path the viewer was started with (a data folder or a raster); empty
// when it was given none.
inline std::string StartPath;

// The files a folder must hold to be taken as a data folder; the sky is optional.
inline constexpr const char* NeededFiles[] = {"heightmap.raw", "ba.jpg"};

// What the search depends on, all absolute (empty where unknown).
struct DataPlaces {
  std::string workingFolder;  // the working directory
  std::string programFolder;  // the executable's folder
  std::string dataHome;       // $XDG_DATA_HOME as set
  std::string cacheHome;      // $XDG_CACHE_HOME as set
  std::string home;           // $HOME
  std::string packageData;    // the package's data folder; empty when not installed
};

// The folder of the installation that holds an executable in
// `programFolder`, where an installation puts it (PREFIX/libexec/quarvel):
// PREFIX; empty for an executable anywhere else (a copy in /tmp/x has no
// installation, and nothing beside it stands for the package's files).
std::string InstallationPrefix(const std::string& programFolder);
// The package's data folder of that installation: PREFIX/share/quarvel/terrain.
std::string InstalledPackageData(const std::string& programFolder);

// The places of this run: the environment, the working directory and the
// executable's folder.
DataPlaces CurrentPlaces();

// $XDG_DATA_HOME/quarvel, else ~/.local/share/quarvel; $XDG_CACHE_HOME/quarvel,
// else ~/.cache/quarvel. A relative XDG value is ignored, as the base
// directory rules say. Empty when there is no absolute home either.
std::string UserDataFolder(const DataPlaces& places);
std::string UserCacheFolder(const DataPlaces& places);

// The folders tried in turn: `terrain` under the working directory, `terrain`
// beside the executable, the per-user folder, the package's folder; each
// once, normalised.
std::vector<std::string> DataFolderCandidates(const DataPlaces& places);

// Why `folder` is no data folder ("does not exist", "holds no ba.jpg", ...);
// empty when it is one. A data file of another kind counts as held: its
// reader says what is wrong with it.
std::string NotADataFolder(const std::string& folder);

// Why another user could have put the data in `folder` (resolved as the
// system resolves it): "/tmp is writable by other users", "/tmp/x belongs to
// another user (uid 1001)"; empty when only this user and root can, or when
// it is not there. The folder or its parent writable by others, or any folder
// above them writable by others and not sticky, or any of them owned by
// another user.
std::string OpenToOthers(const std::string& folder);

// For the search, which the user did not point anywhere: "skipped: " and why
// when the folder is open to others, else NotADataFolder's answer.
std::string NotASearchedDataFolder(const std::string& folder);

// The first candidate for which `problem` says nothing; each candidate's
// problem is kept in `problems`, in order, up to the one taken.
std::optional<std::string> FirstDataFolder(const std::vector<std::string>& candidates,
                                           const std::function<std::string(const std::string&)>& problem,
                                           std::vector<std::string>& problems);

// The message when no candidate is a data folder: every folder looked in,
// in order, with its problem.
std::string NoDataMessage(const std::vector<std::string>& candidates, const std::vector<std::string>& problems);

// What tells one version of a file from another.
struct FileIdentity {
  std::string path;  // canonical
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The identity of the file at `path` (links followed); nothing, with the
// system's reason, when it cannot be examined.
std::optional<FileIdentity> IdentityOf(const std::string& path, std::string& problem);

// The name of a raster's entry in the import cache: 16 hex digits, the same
// for the same identity, another when any part of it changes.
std::string ImportKey(const FileIdentity& identity);

}  // namespace Form1
