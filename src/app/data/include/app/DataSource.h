// DataSource.h - what a path handed to the viewer (its argument, a drop on
// the window) gives: a data folder to read, or the reason it cannot be used.
#pragma once

#include <functional>
#include <string>

namespace Form1 {

struct DataChoice {
  std::string folder;   // absolute; empty when refused
  std::string refusal;  // one line, naming the path; empty when taken

  bool taken() const { return refusal.empty(); }
};

// Whether a raster that looks like a picture (a photo's bands of bytes or a
// picture format, without a georeference) is imported as heights all the
// same; else it is refused, with that reason. --allow-picture sets it.
inline bool ImportPictures = false;

// A data folder as it is, or a raster imported into (or found in) the
// per-user cache by the importer beside the viewer, run as a child process.
// `progress` hears 0..1 on the window's thread, whose events go on meanwhile.
DataChoice OpenDataPath(const std::string& path, const std::function<void(float)>& progress);

// Kills the import running, if one is: its OpenDataPath then returns a
// refusal at once, whatever the import was waiting for. For the window's
// close, before the program ends.
void CancelImports();

}  // namespace Form1
