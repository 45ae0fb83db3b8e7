// OldFolder.h - the folder a set replaces: looked at for mounts before it is
// replaced, and taken apart after, removing only what the new folder holds
// too, so that nothing the writing did not see is lost with it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace maketerrain::swap {

// A folder's entries, in no order.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder, std::error_code& error);

// An entry as it was when the writing looked at it: the same inode, not
// changed since (a link, a write or a rename of it changes ctime).
struct Stamp {
  ino_t ino = 0;
  std::int64_t ctimeSeconds = 0, ctimeNanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const struct stat& st);

// The filesystem an entry lies on, as a mount: a bind mount of the same
// disk shares its st_dev, but not its mount id.
struct Mount {
  dev_t dev = 0;
  std::uint64_t id = 0;
  bool operator==(const Mount&) const = default;
};
bool MountOf(const std::filesystem::path& path, Mount& mount);  // the link itself, not what it names

// The first entry under `folder` that is another mount (a path relative to
// it), or "" when the whole tree lies on the folder's own.
std::string MountInside(const std::filesystem::path& folder, const Mount& own);

// What the writing saw of the old folder as it carried it across, and what
// it put into the new one, by paths relative to either ("maps/a.png").
struct Carried {
  std::map<std::string, Stamp> seen;    // the old folder's files, after carrying
  std::map<std::string, ino_t> placed;  // the new folder's files, as written or carried
};

// What became of an old folder.
struct Cleared {
  std::vector<std::string> left;     // still in it: nowhere to put them without losing one
  std::vector<std::string> overNew;  // put in place of the new folder's file of that name
  bool gone = false;                 // nothing left: the old folder is removed
};

// Empties `old` into `folder`, its replacement: an entry the folder holds
// too (the same inode), or one the writing saw unchanged, or one with the
// same bytes as the folder's, goes; any other (it appeared or changed while
// the set was written) moves into the folder. With `carried`, the writer's
// own old folder, such an entry takes the place of one the writer put
// there. Without it, what a killed run left, the files named `ownNames` at
// its top are the run's own, old or half written, and go. Never crosses
// into another filesystem.
Cleared ClearOld(const std::filesystem::path& old, const std::filesystem::path& folder, const Mount& own,
                 const std::vector<std::string>& ownNames, const Carried* carried);

// Removes `made`, a new folder never put in place, with what the writing
// put in it, but not what another filesystem mounted in it holds.
void RemoveMade(const std::filesystem::path& made, const Mount& own);

}  // namespace maketerrain::swap
