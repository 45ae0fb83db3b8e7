// FolderSwap.cpp - the new set beside the folder, then one rename.
//
// Under the lock file .NAME.lock beside the folder NAME:
//   1. what a killed run left beside it is removed (.NAME.new-*), or put back
//      when it is the folder itself, moved aside by the fallback (.NAME.old-*);
//   2. the set's files in the folder are looked at: kept, replaced, refused;
//   3. the new files are written into .NAME.new-XXXXXX and everything else
//      in the folder is linked across;
//   4. the two folders are exchanged, and the old one, now under the
//      temporary name, is taken apart: what appeared in it while the set
//      was written moves into the new one, the rest goes (OldFolder.h).
// Until 4 the folder is untouched; after it, it is complete. Nothing is
// written into a folder with another filesystem mounted inside it: the
// mount would stay with the old folder.
#include "import/FolderSwap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "OldFolder.h"

namespace maketerrain {
namespace {

namespace fs = std::filesystem;
using swap::Carried;
using swap::Entries;
using swap::Mount;

std::string Why(int error) { return std::strerror(error); }

// The folder as the user named it, for the messages, and as it is on disk:
// a link to a folder is followed, so the folder it names is the one replaced.
struct Place {
  std::string shown;
  fs::path folder, parent;
  std::string name;

  fs::path Beside(const std::string& suffix) const { return parent / ("." + name + suffix); }
  std::string Shown(const std::string& file) const { return (fs::path(shown) / file).string(); }
};

std::string Locate(const fs::path& folder, Place& p) {
  p.shown = folder.string();
  std::error_code error, missing;
  fs::path real = fs::absolute(folder, error);
  if (!error && fs::is_symlink(fs::symlink_status(folder, missing))) real = fs::canonical(folder, error);
  if (error) return "cannot create folder " + p.shown + ": " + error.message();
  real = real.lexically_normal();
  if (real.filename().empty()) real = real.parent_path();
  p.folder = real;
  p.parent = real.parent_path();
  p.name = real.filename().string();
  if (p.name.empty() || p.parent == real) return "cannot write into " + p.shown + ": there is no folder around it";
  fs::create_directories(p.parent, error);
  if (error) return "cannot create folder " + p.shown + ": " + error.message();
  return {};
}

// The lock file beside the folder, held while the set is written. It is
// removed as it is let go, so one that is there without a holder is what a
// killed run left (a lock dies with its process).
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
  }

  std::string Take(const Place& p, const WriteHooks& hooks) {
    path_ = p.Beside(".lock");
    bool said = false;
    for (;;) {
      int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EACCES) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return "cannot make the lock file " + path_.string() + ": " + Why(errno);
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held && !said && hooks.note) {
          hooks.note("waiting for another make_terrain to finish writing " + p.shown);
          said = true;
        }
        int locked = held ? ::flock(fd, LOCK_EX) : -1;
        while (locked != 0 && held && errno == EINTR) locked = ::flock(fd, LOCK_EX);
        if (locked != 0) {
          const int why = errno;
          ::close(fd);
          return "cannot lock " + path_.string() + ": " + Why(why);
        }
      }
      // The one that held it removed it as it let go: lock the one there now.
      struct stat held {
      }, there{};
      if (::fstat(fd, &held) == 0 && ::stat(path_.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
          held.st_ino == there.st_ino) {
        fd_ = fd;
        return {};
      }
      ::close(fd);
    }
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// The set's files and the temporary files an earlier version of this
// writer left in the folder: the writer's own names.
std::vector<std::string> OwnNames(const std::vector<SetFile>& files) {
  std::vector<std::string> names;
  for (const SetFile& f : files) {
    names.push_back(f.name);
    names.push_back(f.name + ".part");
  }
  return names;
}

// An old folder that could not be emptied without losing a file stays
// beside the folder, and the user hears what it holds.
void SayWhatStays(const Place& p, const fs::path& old, const swap::Cleared& cleared, const WriteHooks& hooks) {
  if (hooks.note) {
    for (const std::string& file : cleared.overNew) {
      hooks.note("kept " + p.Shown(file) + ", written there while make_terrain replaced " + p.shown +
                 ", in place of the new one");
    }
  }
  if (cleared.gone || !hooks.note) return;
  std::string files;
  for (const std::string& file : cleared.left) files += (files.empty() ? "" : ", ") + file;
  hooks.note("kept " + old.string() + " beside " + p.shown + ": it holds " + files + ", which " + p.shown +
             " lacks or holds otherwise; move them where they belong and remove it");
}

// What a killed run left beside the folder: a new set half made or an old
// one not yet removed, and, if it died between the fallback's two renames,
// the folder itself, which goes back. Only what the folder holds too, or
// the run's own files, goes.
void ClearLeftovers(const Place& p, const Mount& own, const std::vector<std::string>& ownNames,
                    const WriteHooks& hooks) {
  const std::string made = "." + p.name + ".new-", aside = "." + p.name + ".old-";
  std::error_code error;
  for (const fs::path& entry : Entries(p.parent, error)) {
    const std::string n = entry.filename().string();
    if (!n.starts_with(made) && !n.starts_with(aside)) continue;
    std::error_code ignored;
    if (n.starts_with(aside) && !fs::exists(fs::symlink_status(p.folder, ignored))) {
      fs::rename(entry, p.folder, ignored);
      if (!ignored) continue;
    }
    SayWhatStays(p, entry, swap::ClearOld(entry, p.folder, own, ownNames, nullptr), hooks);
  }
}

// Refuses a folder with another filesystem mounted in it, or on it: its
// files would be copied across and the mount left with the old folder.
std::string RefuseMounts(const Place& p, const Mount& own) {
  Mount folder;
  if (!swap::MountOf(p.folder, folder)) return "cannot look at " + p.shown + ": " + Why(errno);
  if (!(folder == own)) {
    return "cannot replace " + p.shown + ": it is a mount point (another filesystem mounted there); write into a " +
           "folder inside it, or unmount it, first";
  }
  const std::string inside = swap::MountInside(p.folder, own);
  if (inside.empty()) return {};
  return "cannot replace " + p.shown + ": " + p.Shown(inside) + " is a mount point (another filesystem mounted in " +
         p.shown + "); unmount it, or move it out of " + p.shown + ", first";
}

// Whether the folder has file `name` of the set; an error when something
// else is in its place (a folder, a FIFO, a dangling link).
std::string Look(const Place& p, const std::string& name, bool& present) {
  const fs::path path = p.folder / name;
  struct stat st {};
  present = false;
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? "" : "cannot look at " + p.Shown(name) + ": " + Why(errno);
  struct stat target {};
  const bool regular = S_ISREG(st.st_mode) ||
                       (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode));
  if (!regular)
    return "cannot write " + p.Shown(name) + ": " + (S_ISDIR(st.st_mode) ? Why(EISDIR) : "it is not a regular file");
  present = true;
  return {};
}

std::string SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Why(errno);
  const int synced = ::fsync(fd), why = errno;
  ::close(fd);
  return synced == 0 ? "" : Why(why);
}

// Writes `bytes` as the new file `path`, to the disk; the system's reason
// when it cannot.
std::string WriteNew(const fs::path& path, const std::vector<std::uint8_t>& bytes, const std::string& name,
                     const WriteHooks& hooks) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Why(errno);
  const auto put = [&](std::size_t from, std::size_t to) {
    while (from < to) {
      const ssize_t wrote = ::write(fd, bytes.data() + from, to - from);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return wrote < 0 ? errno : EIO;
      from += static_cast<std::size_t>(wrote);
    }
    return 0;
  };
  int failed = put(0, bytes.size() / 2);
  if (failed == 0 && hooks.stopAt) hooks.stopAt("writing " + name);
  if (failed == 0) failed = put(bytes.size() / 2, bytes.size());
  if (failed == 0 && ::fsync(fd) != 0) failed = errno;
  if (::close(fd) != 0 && failed == 0) failed = errno;
  return failed == 0 ? "" : Why(failed);
}

// Puts `from`, an entry of the old folder at `rel`, at `to` in the new one:
// a hard link, so nothing is copied and the old folder keeps its own; a copy
// where the filesystem refuses the link; a folder entry by entry. Each file
// goes into `carried` as the old folder has it then and the new one got it.
std::string CarryFile(const fs::path& from, const fs::path& to, const struct stat& st) {
  if (::link(from.c_str(), to.c_str()) == 0) return {};
  const int refused = errno;
  std::error_code error;
  if (S_ISREG(st.st_mode)) {
    fs::copy_file(from, to, error);
  } else if (S_ISLNK(st.st_mode)) {
    fs::copy_symlink(from, to, error);
  } else {
    return Why(refused);
  }
  return error ? error.message() : "";
}

std::string Carry(const fs::path& from, const fs::path& to, const std::string& rel, const Mount& own,
                  Carried& carried) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return Why(errno);
  Mount mount;
  if (!swap::MountOf(from, mount) || !(mount == own)) return "another filesystem is mounted there";
  std::error_code error;
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), S_IRWXU) != 0) return Why(errno);
    for (const fs::path& entry : Entries(from, error)) {
      const std::string name = entry.filename().string();
      if (std::string why = Carry(entry, to / name, rel + "/" + name, own, carried); !why.empty()) return why;
    }
    if (error) return error.message();
    return ::chmod(to.c_str(), st.st_mode & 07777) == 0 ? "" : Why(errno);
  }
  if (std::string why = CarryFile(from, to, st); !why.empty()) return why;
  struct stat after {
  }, placed{};
  if (::lstat(from.c_str(), &after) == 0) carried.seen[rel] = swap::StampOf(after);
  if (::lstat(to.c_str(), &placed) == 0) carried.placed[rel] = placed.st_ino;
  return {};
}

// The new folder beside the old one while it is made, removed with what it
// holds if the writing ends before the exchange.
struct NewFolder {
  fs::path path;
  Mount own;
  ~NewFolder() {
    if (!path.empty()) swap::RemoveMade(path, own);
  }
};

// The folder and the new one change places; `aside` is where the old one
// went, to be removed.
std::string Exchange(const Place& p, bool existed, const NewFolder& made, fs::path& aside) {
  if (!existed) return ::rename(made.path.c_str(), p.folder.c_str()) == 0 ? "" : Why(errno);
  if (::renameat2(AT_FDCWD, made.path.c_str(), AT_FDCWD, p.folder.c_str(), RENAME_EXCHANGE) == 0) {
    aside = made.path;
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Why(errno);
  // No exchange on this filesystem: the old folder aside, then the new in.
  aside = p.Beside(".old-" + made.path.filename().string().substr(p.name.size() + 6));
  if (::rename(p.folder.c_str(), aside.c_str()) != 0) return Why(errno);
  if (::rename(made.path.c_str(), p.folder.c_str()) == 0) return {};
  const int why = errno;
  ::rename(aside.c_str(), p.folder.c_str());
  aside.clear();
  return Why(why);
}

WriteOutcome Failed(std::string why) {
  WriteOutcome out;
  out.error = std::move(why);
  return out;
}

}  // namespace

WriteOutcome WriteFilesTogether(const fs::path& folder, const std::vector<SetFile>& files, const WriteHooks& hooks) {
  const auto stopAt = [&hooks](const char* point) {
    if (hooks.stopAt) hooks.stopAt(point);
  };
  WriteOutcome out;
  Place p;
  if (out.error = Locate(folder, p); !out.error.empty()) return out;
  FolderLock lock;
  if (out.error = lock.Take(p, hooks); !out.error.empty()) return out;
  stopAt("locked");
  Mount own;
  if (!swap::MountOf(p.parent, own)) return Failed("cannot look at " + p.parent.string() + ": " + Why(errno));
  const std::vector<std::string> ownNames = OwnNames(files);
  ClearLeftovers(p, own, ownNames, hooks);

  struct stat old {};
  const bool existed = ::lstat(p.folder.c_str(), &old) == 0;
  if (!existed && errno != ENOENT) return Failed("cannot look at " + p.shown + ": " + Why(errno));
  if (existed && !S_ISDIR(old.st_mode)) return Failed("cannot create folder " + p.shown + ": not a folder");
  std::vector<const SetFile*> toWrite;
  Carried carried;  // the set's files as the folder has them now, before anyone else writes them
  for (const SetFile& f : files) {
    bool present = false;
    if (existed) {
      if (out.error = Look(p, f.name, present); !out.error.empty()) return out;
    }
    struct stat st {};
    if (present && ::lstat((p.folder / f.name).c_str(), &st) == 0) carried.seen[f.name] = swap::StampOf(st);
    if (present && f.ifPresent == IfPresent::kRefuse) {
      out.refused = true;
      out.error = p.Shown(f.name) + " already exists; --force replaces it";
      return out;
    }
    if (present && f.ifPresent == IfPresent::kKeep) {
      out.kept.push_back(f.name);
    } else {
      toWrite.push_back(&f);
    }
  }
  if (toWrite.empty()) return out;
  if (existed) {
    if (out.error = RefuseMounts(p, own); !out.error.empty()) return out;
  }

  NewFolder made;
  made.own = own;
  std::string name = p.Beside(".new-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    return Failed("cannot make a folder beside " + p.shown + " for the new files: " + Why(errno));
  }
  made.path = name;
  for (const SetFile* f : toWrite) {
    if (!f->bytes) continue;  // not carried across below either: it goes
    const fs::path path = made.path / f->name;
    if (std::string why = WriteNew(path, f->bytes(), f->name, hooks); !why.empty()) {
      return Failed("cannot write " + p.Shown(f->name) + ": " + why);
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) carried.placed[f->name] = st.st_ino;
  }
  stopAt("written");
  // Everything else the folder holds comes along, but not the writer's own
  // files: the set's, and the temporary files an earlier version left.
  std::error_code error;
  for (const fs::path& entry : existed ? Entries(p.folder, error) : std::vector<fs::path>{}) {
    const std::string n = entry.filename().string();
    const bool ours = std::find(ownNames.begin(), ownNames.end(), n) != ownNames.end();
    if (ours && std::find(out.kept.begin(), out.kept.end(), n) == out.kept.end()) {
      // A set file is as it was when looked at above, or it is someone else's.
      const bool setFile = std::any_of(files.begin(), files.end(), [&](const SetFile& f) { return f.name == n; });
      struct stat st {};
      if (!setFile && ::lstat(entry.c_str(), &st) == 0) carried.seen[n] = swap::StampOf(st);
      continue;
    }
    if (std::string why = Carry(entry, made.path / n, n, own, carried); !why.empty()) {
      return Failed("cannot keep " + p.Shown(n) + " in the new folder: " + why);
    }
  }
  if (error) return Failed("cannot read folder " + p.shown + ": " + error.message());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::chmod(made.path.c_str(), existed ? old.st_mode & 07777 : 0777 & ~mask) != 0) {
    return Failed("cannot make a folder beside " + p.shown + " for the new files: " + Why(errno));
  }
  if (existed && ::geteuid() == 0 && ::chown(made.path.c_str(), old.st_uid, old.st_gid) != 0) {
    return Failed("cannot give the new folder the owner of " + p.shown + ": " + Why(errno));
  }
  if (std::string why = SyncFolder(made.path); !why.empty()) return Failed("cannot write into " + p.shown + ": " + why);
  stopAt("carried");

  fs::path aside;
  if (std::string why = Exchange(p, existed, made, aside); !why.empty()) {
    return Failed("cannot put the new files in place of " + p.shown + ": " + why);
  }
  made.path.clear();     // the folder now, or the old one
  SyncFolder(p.parent);  // the exchange is done either way; this only hastens it to the disk
  stopAt("swapped");
  if (!aside.empty()) SayWhatStays(p, aside, swap::ClearOld(aside, p.folder, own, ownNames, &carried), hooks);
  stopAt("cleaned");
  return out;
}

}  // namespace maketerrain
