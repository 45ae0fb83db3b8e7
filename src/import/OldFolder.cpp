// OldFolder.cpp - the replaced folder's mounts, and its entries put where
// they are not lost.
#include "OldFolder.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace maketerrain::swap {
namespace {

namespace fs = std::filesystem;

// An empty `rel` means the top folder, so the result has no leading slash: "" and "maps" give
// "maps", then "maps" and "a.png" give "maps/a.png". The lookups in `Carried` and `ownNames` match
// on exactly this form.
std::string Under(const std::string& rel, const std::string& name) { return rel.empty() ? name : rel + "/" + name; }

// A failed lookup counts as another mount, so the callers leave such an entry alone.
bool OnMount(const fs::path& path, const Mount& own) {
  Mount mount;
  return MountOf(path, mount) && mount == own;
}

bool SameBytes(const fs::path& a, const fs::path& b, const struct stat& sa, const struct stat& sb) {
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  std::ifstream ia(a, std::ios::binary), ib(b, std::ios::binary);
  std::array<char, 1 << 16> ba{}, bb{};
  while (ia && ib) {
    ia.read(ba.data(), ba.size());
    ib.read(bb.data(), bb.size());
    if (ia.gcount() != ib.gcount() || !std::equal(ba.begin(), ba.begin() + ia.gcount(), bb.begin())) return false;
  }
  // Two ends of file prove a full comparison; a failed open or a read error leaves eof unset and
  // counts as different. Two empty files compare equal.
  return ia.eof() && ib.eof();
}

// Moves `from` to `to` unless something is there already.
bool MoveIfFree(const fs::path& from, const fs::path& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

struct Clearing {
  Mount own;
  const std::vector<std::string>& ownNames;
  const Carried* carried;
  Cleared out;

  // Whether the file `from` (at `rel`) is held by the folder or was the writer's own.
  bool Redundant(const fs::path& from, const struct stat& f, const std::string& rel, const fs::path& to,
                 const struct stat* t) const {
    // Both names are links to one inode, so unlinking the old one loses no data.
    if (t != nullptr && t->st_dev == f.st_dev && t->st_ino == f.st_ino) return true;
    if (carried != nullptr) {
      const auto seen = carried->seen.find(rel);
      // A stamp that no longer matches is not final: the file can still go if its bytes equal
      // those at `to`.
      if (seen != carried->seen.end() && seen->second == StampOf(f)) return true;
    } else if (std::find(ownNames.begin(), ownNames.end(), rel) != ownNames.end()) {
      return true;
    }
    return t != nullptr && SameBytes(from, to, f, *t);
  }

  // Whether `to` is a file the writer put in the new folder, and no one has replaced since.
  bool Placed(const std::string& rel, const struct stat& t) const {
    if (carried == nullptr) return false;
    const auto placed = carried->placed.find(rel);
    return placed != carried->placed.end() && placed->second == t.st_ino && !S_ISDIR(t.st_mode);
  }

  // Returns whether `from` is empty now.
  bool Empty(const fs::path& from, const fs::path& to, const std::string& rel) {
    std::error_code error;
    bool empty = true;
    // The names are gathered before anything is moved or unlinked, so the loop does not change a
    // directory it is still reading.
    for (const fs::path& entry : Entries(from, error)) {
      const std::string name = entry.filename().string(), at = Under(rel, name);
      const fs::path there = to / name;
      struct stat f {
      }, t{};
      if (::lstat(entry.c_str(), &f) != 0 || !OnMount(entry, own)) {
        out.left.push_back(at);
        empty = false;
        continue;
      }
      const bool present = ::lstat(there.c_str(), &t) == 0;
      if (S_ISDIR(f.st_mode)) {
        // Two directories are merged entry by entry, and the old one goes once emptied. With
        // nothing at `there`, the whole directory moves in one rename and its contents are not
        // visited.
        if (present && S_ISDIR(t.st_mode) ? Empty(entry, there, at) && ::rmdir(entry.c_str()) == 0
                                          : !present && MoveIfFree(entry, there)) {
          continue;
        }
        // After a merge the recursive call has already listed what stayed, such as "maps/a.png",
        // so "maps" is not added as well.
        if (!present || !S_ISDIR(t.st_mode)) out.left.push_back(at);
        empty = false;
        continue;
      }
      if (Redundant(entry, f, at, there, present ? &t : nullptr)) {
        if (::unlink(entry.c_str()) == 0) continue;
      } else if (!present ? MoveIfFree(entry, there) : Placed(at, t) && ::rename(entry.c_str(), there.c_str()) == 0) {
        if (present) out.overNew.push_back(at);
        continue;
      }
      out.left.push_back(at);
      empty = false;
    }
    // A listing that broke off may have missed entries, so the folder does not count as empty.
    return empty && !error;
  }
};

// Works from lstat, so a link to a directory is unlinked rather than entered. A directory that
// still holds a mount survives because rmdir refuses it.
void RemoveOwn(const fs::path& folder, const Mount& own) {
  std::error_code error;
  for (const fs::path& entry : Entries(folder, error)) {
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !OnMount(entry, own)) continue;
    if (S_ISDIR(st.st_mode)) {
      RemoveOwn(entry, own);
      ::rmdir(entry.c_str());
    } else {
      ::unlink(entry.c_str());
    }
  }
}

}  // namespace

std::vector<fs::path> Entries(const fs::path& folder, std::error_code& error) {
  std::vector<fs::path> entries;
  // The error_code overloads keep a failed listing from throwing; the entries read up to then are
  // still returned.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

Stamp StampOf(const struct stat& st) { return {st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec}; }

bool MountOf(const fs::path& path, Mount& mount) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &st) != 0) return false;
  mount.dev = ::makedev(st.stx_dev_major, st.stx_dev_minor);
  // With the id 0 on both sides, comparing two mounts rests on `dev`.
  mount.id = (st.stx_mask & STATX_MNT_ID) != 0 ? st.stx_mnt_id : 0;  // older kernels: st_dev alone
  return true;
}

std::string MountInside(const fs::path& folder, const Mount& own) {
  std::error_code error;
  for (const fs::path& entry : Entries(folder, error)) {
    const std::string name = entry.filename().string();
    // Tested before descending, so the search does not walk into the other mount.
    if (!OnMount(entry, own)) return name;
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (std::string inside = MountInside(entry, own); !inside.empty()) return name + "/" + inside;
  }
  return {};
}

Cleared ClearOld(const fs::path& old, const fs::path& folder, const Mount& own,
                 const std::vector<std::string>& ownNames, const Carried* carried) {
  Clearing clearing{own, ownNames, carried, {}};
  // rmdir refuses a folder that gained an entry after the listing, so `gone` stays false and that
  // entry is kept.
  clearing.out.gone = clearing.Empty(old, folder, "") && ::rmdir(old.c_str()) == 0;
  return clearing.out;
}

void RemoveMade(const fs::path& made, const Mount& own) {
  RemoveOwn(made, own);
  ::rmdir(made.c_str());
}

}  // namespace maketerrain::swap
