// FolderSwap.h - a set of files written into a data folder as one: the new
// set is written into a folder of its own beside it, which then takes the
// folder's place in a single rename.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace maketerrain {

// What becomes of a file of the set that the folder has already.
enum class IfPresent {
  kReplace,  // written anew
  kKeep,     // kept as it is; written only when missing
  kRefuse,   // nothing is written at all
};

struct SetFile {
  std::string name;
  IfPresent ifPresent = IfPresent::kReplace;
  // Called only when the file is written; empty: the set has no such file,
  // and the folder's copy goes (under kReplace).
  std::function<std::vector<std::uint8_t>()> bytes;
};

struct WriteOutcome {
  std::string error;              // empty when the set is in place
  bool refused = false;           // a file of kRefuse was there: nothing written
  std::vector<std::string> kept;  // the set's files the folder had, and keeps
  bool ok() const { return error.empty(); }
};

// What the writing tells, and where a test stops it; either may be empty.
struct WriteHooks {
  // A line for the user: that it waits for another writer of the folder.
  std::function<void(const std::string&)> note;
  // Called at each point of the writing: "locked", "writing NAME" (half of
  // file NAME written), "written", "carried", "swapped" and "cleaned", so a
  // test can stop or kill the process there and look at the folder.
  std::function<void(const std::string&)> stopAt;
};

// Writes `files` into `folder` (made, with its parents, if missing) so that
// whatever instant the process dies, the folder holds either everything it
// held before or the new set with everything else it held (other files are
// hard-linked across, copied where links are refused), and the next call
// removes what a killed one left beside it. Two calls for one folder take
// turns: the second says through `hooks.note` that it waits, and
// decides what is present only once it is its turn. Nothing is written when
// every file is kept. A failure names the file or folder and the system's
// reason, and leaves the folder as it was.
//
// A filesystem that cannot exchange two folders (renameat2 with
// RENAME_EXCHANGE) gets two renames instead: between them the folder is
// missing for an instant, and the next call puts the old one back if the
// process died there.
WriteOutcome WriteFilesTogether(const std::filesystem::path& folder, const std::vector<SetFile>& files,
                                const WriteHooks& hooks);

}  // namespace maketerrain
