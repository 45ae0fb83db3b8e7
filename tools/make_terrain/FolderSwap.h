// FolderSwap.h - a set of files written into a data folder as one: the new
// set is written into a folder of its own beside it, which then takes the
// folder's place in a single rename.
#pragma once

#include <cstdint>
#include <cstdio>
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

// Writes `files` into `folder` (made, with its parents, if missing) so that
// whatever instant the process dies, the folder holds either everything it
// held before or the new set with everything else it held (other files are
// hard-linked across, copied where links are refused), and the next call
// removes what a killed one left beside it. Two calls for one folder take
// turns: the second says on `progress` (unless null) that it waits, and
// decides what is present only once it is its turn. Nothing is written when
// every file is kept. A failure names the file or folder and the system's
// reason, and leaves the folder as it was.
//
// A filesystem that cannot exchange two folders (renameat2 with
// RENAME_EXCHANGE) gets two renames instead: between them the folder is
// missing for an instant, and the next call puts the old one back if the
// process died there.
WriteOutcome WriteFilesTogether(const std::filesystem::path& folder, const std::vector<SetFile>& files,
                                std::FILE* progress);

// The environment variable that stops the writing at a named point, for the
// tests that kill it there: "locked", "writing NAME" (half of file NAME
// written), "written", "carried", "swapped" or "cleaned". At that point the
// process says so on standard error and stops itself (SIGSTOP). Unset, as it
// is outside those tests, nothing stops.
inline constexpr const char* kStopAtVariable = "MAKE_TERRAIN_TEST_STOP_AT";

}  // namespace maketerrain
