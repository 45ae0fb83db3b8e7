// Scene.cpp - the scene's resources, loaded once at the end of start-up.
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Files.h"
#include "base/Panel.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "terrain/BitmapReader.h"
#include "terrain/Mesh.h"
#include "terrain/SkyDome.h"

namespace Motor {

namespace {

// The heightmap and the ground picture are read from this folder under the
// working directory, the sky from the one of that name beside the executable.
constexpr char DataFolder[] = "terrain";

// In full: a viewer started from a desktop menu has a working directory that
// its user never chose.
std::string FullPath(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(folder, error);
  return error ? folder : full.lexically_normal().string();
}

// Once, before any file in them is looked for: in an unusable folder every
// file would seem missing, and the folder's own problem would go unsaid. The
// data folder is needed; without the sky's folder the sky is drawn
// untextured, as without the sky itself. Says whether the sky can be read.
bool CheckDataFolders() {
  Form1::Panel& p = Form1::panel();
  const std::string data = FullPath(DataFolder);
  const std::string problem = Files::NotAUsableFolder(data);
  if (!problem.empty()) Form1::FailStartup(data, problem);
  const std::string sky = p.ProgramFolder() + "/" + DataFolder;
  const std::string skyProblem = Files::NotAUsableFolder(sky);
  if (skyProblem.empty()) return true;
  p.ReportError(sky, skyProblem, true);
  return false;
}

}  // namespace

void LoadScene() {
  const bool skyFolderUsable = CheckDataFolders();
  // Each list binds its texture by the name its slot holds when the list is
  // compiled, so both textures come before both lists.
  OGL1::LoadPictureTexture(OGL1::GroundTextureSlot, "terrain/ba.jpg", 1);
  if (skyFolderUsable) Terrain::LoadBitmapTexture(OGL1::SkyTextureSlot, "terrain/sky.bmp", 1);
  Terrain::BuildTerrain("terrain/heightmap.raw");
  Terrain::BuildSkyDome();
}

}  // namespace Motor
