// Instruction counts for the two ratio targets, for valgrind's callgrind: wall
// times on a shared machine with a software renderer vary by 5 to 10 %, counts
// do not. tools/bench-instructions.sh runs it and prints the ratios.
//
//   startup: LoadScene() against the same files, uploads and a precomputed
//            vertex stream compiled with no other work (Baseline()).
//   frame:   three full frames (FullFrames()) against three bare calls of the
//            terrain list under the same camera with a buffer swap (BareFrames()).
#include <QGuiApplication>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchScene.h"
#include "engine/Motor.h"
#include "gl/OGL1.h"
#include "terrain/Terrain.h"

namespace {

std::vector<Terrain::MeshVertex> stream;
test::GLTestPanel* view = nullptr;

extern "C" __attribute__((noinline)) void StartUp() {
  Motor::LoadScene();
  glFinish();
}

extern "C" __attribute__((noinline)) void Baseline() {
  OGL1::LoadPictureTexture(1, "terrain/ba.jpg", 1);
  Terrain::LoadBitmapTexture(5, "terrain/sky.bmp", 1);
  Terrain::StoreHeightMap(Terrain::ReadHeightMapFile("terrain/heightmap.raw"));
  glNewList(Terrain::TerrainList, GL_COMPILE);
  glColor4f(1, 1, 1, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(OGL1::TexSlot[1]));
  for (int i = 0; i < Terrain::StripCount; ++i) {
    Terrain::SendStrip(stream.data() + static_cast<std::size_t>(i) * Terrain::StripVertices, Terrain::StripVertices);
  }
  glEndList();
  Terrain::BuildSkyDome();
  glFinish();
}

extern "C" __attribute__((noinline)) void FullFrames() {
  for (int i = 0; i < 3; ++i) {
    OGL1::RenderFrame();
    glFinish();
  }
}

extern "C" __attribute__((noinline)) void BareFrames() {
  const Motor::ObjState& v = Motor::Obj[0];
  for (int i = 0; i < 3; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glRotatef(v.angleX, 1, 0, 0);
    glRotatef(v.angleY, 0, 1, 0);
    glTranslatef(v.x, v.y, v.z);
    glCallList(Terrain::TerrainList);
    view->SwapBuffers(0);
    glFinish();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool frame = argc > 1 && std::strcmp(argv[1], "frame") == 0;
  bench::DataFolder data;
  if (!data.ok()) {
    std::fputs("instruction_probe: no default data; build the project first\n", stderr);
    return 1;
  }
  test::GLTestPanel panel;
  panel.folder = data.folder();
  view = &panel;
  if (frame) {
    Motor::InitEngine();
    Motor::Obj[0].angleX = 10;
    OGL1::RenderFrame();  // the first frame compiles the renderer's shaders
    glFinish();
    FullFrames();
    BareFrames();
  } else {
    Terrain::LoadHeightMap("terrain/heightmap.raw");
    stream = Terrain::VertexStream();
    Motor::StartView();
    StartUp();
    OGL1::DeleteGLContext();
    Motor::StartView();
    Baseline();
    OGL1::DeleteGLContext();
  }
  return 0;
}
