// Scene.cpp - a landscape read from its data folder and built into the view's context.
#include "engine/Scene.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "base/Files.h"
#include "format/DataFormat.h"
#include "gl/OGL1.h"
#include "image/BitmapFile.h"
#include "image/PictureDecoder.h"
#include "terrain/HeightMapStore.h"
#include "terrain/SkyDome.h"

namespace Motor {

namespace {

// The folder beside the executable whose sky stands in for a missing one.
constexpr char DefaultFolder[] = "terrain";

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;  // links followed, as a user names it
}

// The data folder's sky; without one, the sky beside the executable, as a
// folder of one's own may hold only the land. Where neither is, the data
// folder's is named as missing.
std::string SkyFile(const SceneFolders& folders) {
  const std::string own = folders.data + "/sky.bmp";
  if (Exists(own)) return own;
  const std::string beside = folders.programFolder + "/" + DefaultFolder + "/sky.bmp";
  return Exists(beside) ? beside : own;
}

// The sky, or a notice of why it is drawn untextured: the viewer runs on.
void ReadSky(SceneSource& source, std::int32_t maxTexture) {
  if (!Exists(source.skyFile)) {
    source.notices.push_back({"Missing Texture: " + source.skyFile, "Texture Load Error", {}});
    return;
  }
  Image::Picture sky;
  std::string error;
  if (!Image::ReadBitmapFile(source.skyFile, maxTexture, sky, error)) {
    source.notices.push_back({{}, {}, {source.skyFile, error}});
    return;
  }
  source.sky = std::move(sky);
}

// placement.txt holds a coordinate system's WKT, a few kilobytes at most.
constexpr std::uint64_t MaxPlacementBytes = 1 << 20;

// The placement, when the folder has one: read with a limit, so that no
// file in its place costs more than that.
std::optional<ScenePlacement> ReadPlacement(const std::string& folder) {
  ScenePlacement placement{folder + "/" + Format::PlacementFileName, std::nullopt, {}, {}};
  if (Files::NotARegularFile(placement.file) == "does not exist") return std::nullopt;
  // One byte more than is taken tells a file that is too long.
  const std::optional<std::vector<std::uint8_t>> bytes = Files::ReadFileBytes(placement.file, MaxPlacementBytes + 1,
                                                                              placement.problem);
  if (bytes && bytes->size() > MaxPlacementBytes) {
    placement.problem = "it is longer than " + std::to_string(MaxPlacementBytes) + " bytes";
  } else if (bytes) {
    placement.record = Format::ReadPlacementText({bytes->begin(), bytes->end()}, placement.problem);
  }
  return placement;
}

bool Fail(LoadProblem& problem, const std::string& file, const std::string& why) {
  problem = {file, why};
  return false;
}

// The ground picture: the scene cannot do without it.
bool ReadGround(SceneSource& source, std::int32_t maxTexture, LoadProblem& problem) {
  // In a box too: a viewer started from a desktop menu has no terminal.
  if (!Exists(source.groundFile)) return Fail(problem, source.groundFile, "the terrain picture does not exist");
  std::string error;
  if (!Image::DecodePicture(source.groundFile, maxTexture, source.ground, error)) {
    return Fail(problem, source.groundFile, error);
  }
  return true;
}

}  // namespace

std::optional<SceneSource> ReadScene(const SceneFolders& folders, std::int32_t maxTexture, LoadProblem& problem) {
  // Once, before any file in it is looked for: in an unusable folder every
  // file would seem missing, and the folder's own problem would go unsaid.
  const std::string unusable = Files::NotAUsableFolder(folders.data);
  if (!unusable.empty()) {
    problem = {folders.data, unusable};
    return std::nullopt;
  }
  SceneSource source;
  source.folder = folders.data;
  source.groundFile = folders.data + "/ba.jpg";
  source.skyFile = SkyFile(folders);
  if (!ReadGround(source, maxTexture, problem)) return std::nullopt;
  ReadSky(source, maxTexture);
  std::string error;
  std::optional<Terrain::HeightGrid> heights = Terrain::ReadFolderHeights(
      folders.data + "/" + Format::HeightmapFile, folders.data + "/" + Format::WideHeightmapFile, source.heightFile,
      error);
  if (!heights) {
    problem = {source.heightFile, error};
    return std::nullopt;
  }
  source.heights = std::move(*heights);
  source.placement = ReadPlacement(folders.data);
  if (source.placement && source.placement->record) {
    // Each file has its own scale: the bytes' of heightmap.raw, the samples' of heightmap16.raw.
    const Format::PlacementRecord& r = *source.placement->record;
    const bool wide = source.heightFile.ends_with(std::string("/") + Format::WideHeightmapFile);
    source.placement->scale = wide ? HeightScale{r.MetresPerSample(), r.seaLevelSample}
                                   : HeightScale{r.metresPerByte, r.seaLevelByte - Format::ZeroByte};
  }
  return source;
}

SceneBuild::SceneBuild(SceneSource source, int chunksPerSide)
    : source_(std::move(source)), scene_(std::make_unique<Scene>()), chunksPerSide_(chunksPerSide) {
  scene_->folder = source_.folder;
}

SceneBuild::~SceneBuild() = default;

bool SceneBuild::Step(Terrain::LoadProgress& progress) {
  if (!scene_) return false;
  OGL1::SceneLists& lists = scene_->lists;
  std::string unused;
  switch (stage_) {
    case 0: {
      // Each list binds its texture by the name its slot holds when the list
      // is compiled, so both textures come before both lists.
      const Image::Picture& g = source_.ground;
      OGL1::UploadTexture(lists, OGL1::GroundTextureSlot, g.width, g.height, g.rows.data(), 1, unused);
      source_.ground = {};  // the pixels are the texture's now
      ++stage_;
      return true;
    }
    case 1:
      if (source_.sky) {
        const Image::Picture& s = *source_.sky;
        OGL1::UploadTexture(lists, OGL1::SkyTextureSlot, s.width, s.height, s.rows.data(), 1, unused);
        source_.sky.reset();
      }
      scene_->heights = std::move(source_.heights);
      scene_->placement = std::move(source_.placement);
      FitScene(*scene_);
      terrain_.emplace(scene_->heights, lists, chunksPerSide_);
      ++stage_;
      return true;
    case 2:
      if (terrain_->Step(progress)) return true;
      terrain_.reset();
      Terrain::BuildSkyDome(lists);
      ++stage_;
      return false;
    default: return false;
  }
}

std::unique_ptr<Scene> SceneBuild::Take() { return stage_ > 2 ? std::move(scene_) : nullptr; }

void SceneBuild::Abandon() {
  if (!scene_) return;
  terrain_.reset();
  ReleaseScene(*scene_);
  scene_.reset();
}

std::unique_ptr<Scene> LoadScene(const SceneFolders& folders, std::int32_t maxTexture, Terrain::LoadProgress& progress,
                                 std::vector<LoadNotice>& notices, LoadProblem& problem) {
  std::optional<SceneSource> source = ReadScene(folders, maxTexture, problem);
  if (!source) return nullptr;
  notices = source->notices;
  SceneBuild build(std::move(*source));
  while (build.Step(progress)) {
  }
  return build.Take();
}

void ReleaseScene(Scene& scene) { OGL1::ReleaseSceneLists(scene.lists); }

}  // namespace Motor
