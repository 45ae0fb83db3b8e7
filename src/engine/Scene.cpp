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

// The folder read when none was set, under the working directory; the sky
// is looked for in the one of that name beside the executable too.
constexpr char DefaultFolder[] = "terrain";

// In full: a viewer started from a desktop menu has a working directory that
// its user never chose.
std::string FullPath(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(folder, error);
  return error ? folder : full.lexically_normal().string();
}

// Once, before any file in it is looked for: in an unusable folder every
// file would seem missing, and the folder's own problem would go unsaid.
std::string CheckedDataFolder() {
  const std::string data = DataFolder.empty() ? FullPath(DefaultFolder) : DataFolder;
  const std::string problem = Files::NotAUsableFolder(data);
  if (!problem.empty()) Form1::FailStartup(data, problem);
  return data;
}

// The data folder's sky; without one, the sky beside the executable, as a
// folder of one's own may hold only the land. Where neither is, the data
// folder's is named as missing.
std::string SkyFile(const std::string& data) {
  Form1::Panel& p = Form1::panel();
  const std::string own = data + "/sky.bmp";
  if (p.FileExists(own)) return own;
  const std::string beside = p.ProgramFolder() + "/" + DefaultFolder + "/sky.bmp";
  return p.FileExists(beside) ? beside : own;
}

}  // namespace

void LoadScene() {
  const std::string data = CheckedDataFolder();
  // Each list binds its texture by the name its slot holds when the list is
  // compiled, so both textures come before both lists.
  OGL1::LoadPictureTexture(OGL1::GroundTextureSlot, data + "/ba.jpg", 1);
  Terrain::LoadBitmapFile(OGL1::SkyTextureSlot, SkyFile(data), 1);
  Terrain::BuildTerrain(data + "/heightmap.raw");
  Terrain::BuildSkyDome();
}

}  // namespace Motor
