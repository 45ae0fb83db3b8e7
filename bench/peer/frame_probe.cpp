// frame_probe.cpp - what the terrain list costs under each piece of GL state.
//
// One view per depth request (the view's own 32 bits, 24 + 8 stencil, 24
// alone, 16; on Xvfb the last two get 32 bits too, as start-up prints), each
// of the view's pixel format otherwise, all sharing the scene's lists and
// textures, which start-up loads once in the first. Then rounds: in each
// round every variant draws a few frames, so the variants take turns and
// drift in the machine's speed falls on all alike.
//
//   frame_probe bench [rounds] [frames]   the table: median ms a frame, and
//                                         each variant's ratio to "list" in
//                                         its round (median, min..max)
//   frame_probe shots DIR                 the real frame at three cameras in
//                                         each view, raw RGB into DIR
//   frame_probe dump DIR                  the vertices and the ground picture
//                                         for peer_osg
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <valgrind/callgrind.h>

#include "GLTestView.h"
#include "base/ObjectTable.h"
#include "engine/Motor.h"
#include "engine/Scene.h"
#include "gl/OGL1.h"
#include "gl/TerrainChunks.h"
#include "terrain/Mesh.h"

namespace {

using test::ViewHeight;
using test::ViewWidth;

// One view: its window and its context.
struct Surface {
  const char* name;
  QWindow* window;
  QOpenGLContext* context;
};

// The view of the viewer's own pixel format (test::GLTestView), with the
// flight and the scene, and more views beside it that differ only in the
// depth and stencil buffers they ask for; the one selected is the one the
// frames draw in. Every context shares the first one's lists and textures.
class Probe {
 public:
  test::GLTestView view;
  std::unique_ptr<Motor::Scene> scene;
  std::vector<Surface> surfaces;
  std::size_t active = 0;
  std::vector<std::uint8_t>* capture = nullptr;  // the frame read back before it is presented

  Probe() { surfaces.push_back({"depth32", &view.window.window, view.window.context.get()}); }

  // Another view, its context current, with start-up's view state.
  void Add(const char* name, int depth, int stencil) {
    auto window = std::make_unique<QWindow>();
    QSurfaceFormat f = view.window.window.format();
    f.setDepthBufferSize(depth);
    f.setStencilBufferSize(stencil);
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(f);
    window->resize(ViewWidth, ViewHeight);
    window->show();
    while (!window->isExposed()) QGuiApplication::processEvents();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(f);
    context->setShareContext(view.window.context.get());
    if (!context->create()) {
      std::fprintf(stderr, "%s: no context\n", name);
      std::exit(1);
    }
    surfaces.push_back({name, window.get(), context.get()});
    windows_.push_back(std::move(window));
    contexts_.push_back(std::move(context));
    Select(surfaces.size() - 1);
    glViewport(0, 0, ViewWidth, ViewHeight);
    Motor::StartView(view.flight, test::StartControlsFor(ViewWidth, ViewHeight));
  }
  Surface& Active() { return surfaces[active]; }
  void Select(std::size_t i) {
    active = i;
    Active().context->makeCurrent(Active().window);
  }
  const OGL1::SceneLists& Lists() const { return scene->lists; }
  GLuint Ground() const { return static_cast<GLuint>(scene->lists.TexSlot[OGL1::GroundTextureSlot]); }

  // The frame as the viewer draws it, from the flight and the scene's lists.
  void FullFrame() {
    view.Draw(Lists());
    Present();
  }
  void Present() {
    if (capture != nullptr) *capture = test::GLTestWindow::ReadPixels();
    Active().context->swapBuffers(Active().window);
    Active().context->makeCurrent(Active().window);
  }

 private:
  std::vector<std::unique_ptr<QWindow>> windows_;
  std::vector<std::unique_ptr<QOpenGLContext>> contexts_;
};

// The terrain list again, its vertices sent another way.
constexpr GLuint FloatList = 50, ArrayList = 51;

void BeginCopy(GLuint list, GLuint ground) {
  glNewList(list, GL_COMPILE);
  glColor4f(1.0f, 1.0f, 1.0f, 0.6f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glBindTexture(GL_TEXTURE_2D, ground);
}

void CompileCopies(const Probe& p) {
  const std::vector<Terrain::MeshVertex> stream = Terrain::VertexStream(p.scene->heights);
  BeginCopy(FloatList, p.Ground());
  for (int r = 0; r < Terrain::StripCount; ++r) {
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < Terrain::StripVertices; ++i) {
      const Terrain::MeshVertex& v = stream[static_cast<std::size_t>(r * Terrain::StripVertices + i)];
      glNormal3f(v.normal.x, v.normal.y, v.normal.z);
      glTexCoord2f(v.s, v.t);
      glVertex3f(v.position.x, v.position.y, v.position.z);
    }
    glEnd();
  }
  glEndList();

  // One array draw a row inside the list, as a scene graph compiles its geometry.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  const auto stride = static_cast<GLsizei>(sizeof(Terrain::MeshVertex));
  glNormalPointer(GL_FLOAT, stride, &stream[0].normal);
  glTexCoordPointer(2, GL_FLOAT, stride, &stream[0].s);
  glVertexPointer(3, GL_FLOAT, stride, &stream[0].position);
  BeginCopy(ArrayList, p.Ground());
  for (int r = 0; r < Terrain::StripCount; ++r)
    glDrawArrays(GL_QUAD_STRIP, r * Terrain::StripVertices, Terrain::StripVertices);
  glEndList();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The frame's camera and light, and one list: the benchmark's bare frame.
void BareFrame(Probe& p, GLuint list, bool bracket) {
  const Motor::ObjState& v = p.view.flight.Obj[0];
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glLoadIdentity();
  glRotatef(v.angleX, 1, 0, 0);
  glRotatef(v.angleY, 0, 1, 0);
  glRotatef(v.angleZ, 0, 0, 1);
  glTranslatef(v.x, v.y, v.z);
  if (bracket) glPushAttrib(0xFFFFF);
  glCallList(list);
  if (bracket) glPopAttrib();
  p.Present();
}

// The ground texture's levels, read back once, to upload again in another format.
struct Levels {
  std::vector<std::vector<std::uint8_t>> bgr;
  std::vector<int> sizes;
};

Levels ReadGroundLevels(GLuint ground) {
  Levels l;
  glBindTexture(GL_TEXTURE_2D, ground);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int level = 0;; ++level) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    if (w == 0) break;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(w) * 3);
    glGetTexImage(GL_TEXTURE_2D, level, 0x80E0 /* GL_BGR */, GL_UNSIGNED_BYTE, px.data());
    l.bgr.push_back(std::move(px));
    l.sizes.push_back(w);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return l;
}

void UploadGround(GLuint ground, const Levels& l, GLint internal, GLenum format) {
  glBindTexture(GL_TEXTURE_2D, ground);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (std::size_t i = 0; i < l.sizes.size(); ++i) {
    std::vector<std::uint8_t> px = l.bgr[i];
    if (format == GL_RGBA) {  // BGR to RGBA
      std::vector<std::uint8_t> rgba(px.size() / 3 * 4);
      for (std::size_t k = 0; k < px.size() / 3; ++k) {
        rgba[4 * k] = px[3 * k + 2];
        rgba[4 * k + 1] = px[3 * k + 1];
        rgba[4 * k + 2] = px[3 * k];
        rgba[4 * k + 3] = 255;
      }
      px.swap(rgba);
    }
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internal, l.sizes[i], l.sizes[i], 0, format, GL_UNSIGNED_BYTE,
                 px.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

struct Variant {
  std::string name;
  std::size_t surface;
  std::function<void()> on, off;  // state changes around the variant's frames
  std::function<void(Probe&)> frame;
};

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void SetCamera(Motor::ObjState& viewer, int which) {
  viewer = Motor::ViewerStart;
  if (which == 0) viewer.angleX = 10;  // the start view, the benchmark's pitch
  if (which == 1) viewer.angleX = 90;  // looking straight down
  if (which == 2) {                    // high up, looking down the slope of the land
    viewer.y = -450;
    viewer.angleX = 35;
    viewer.angleY = 30;
  }
}

int Bench(Probe& p, int rounds, int frames) {
  const GLuint ground = p.Ground(), terrain = p.Lists().terrainList;
  const Levels levels = ReadGroundLevels(ground);
  auto bare = [](GLuint list, bool bracket = false) { return [=](Probe& probe) { BareFrame(probe, list, bracket); }; };
  auto full = [](Probe& probe) { probe.FullFrame(); };
  auto none = [] {};
  auto hint = [](GLenum h) { return [=] { glHint(GL_FOG_HINT, h); }; };
  auto shininess = [](float s) { return [=] { glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s); }; };
  auto cap = [](GLenum c, bool on) { return [=] { on ? glEnable(c) : glDisable(c); }; };
  auto model = [](GLenum m, GLint v) { return [=] { glLightModeli(m, v); }; };
  auto minFilter = [=](GLint f) {
    return [=] {
      glBindTexture(GL_TEXTURE_2D, ground);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    };
  };
  std::vector<Variant> vs = {
      {"list (view: depth 32)", 0, none, none, bare(terrain)},
      {"full frame (view: depth 32)", 0, none, none, full},
      {"list, depth 24 + stencil 8", 1, none, none, bare(terrain)},
      {"list, depth 24 + stencil 8, stencil test off", 1, cap(GL_STENCIL_TEST, false), cap(GL_STENCIL_TEST, true),
       bare(terrain)},
      {"list, depth 24", 2, none, none, bare(terrain)},
      {"list, depth 16", 3, none, none, bare(terrain)},
      {"full frame, depth 24", 2, none, none, full},
      {"list in glPushAttrib(0xFFFFF)", 0, none, none, bare(terrain, true)},
      {"list, float vertices", 0, none, none, bare(FloatList)},
      {"list, glDrawArrays a row", 0, none, none, bare(ArrayList)},
      {"fog hint GL_DONT_CARE", 0, hint(GL_DONT_CARE), hint(GL_NICEST), bare(terrain)},
      {"shininess 0", 0, shininess(0), shininess(128), bare(terrain)},
      {"local viewer", 0, model(GL_LIGHT_MODEL_LOCAL_VIEWER, 1), model(GL_LIGHT_MODEL_LOCAL_VIEWER, 0), bare(terrain)},
      {"GL_NORMALIZE", 0, cap(GL_NORMALIZE, true), cap(GL_NORMALIZE, false), bare(terrain)},
      {"texture GL_RGBA8", 0, [&] { UploadGround(ground, levels, GL_RGBA8, GL_RGBA); },
       [&] { UploadGround(ground, levels, 3, 0x80E0); }, bare(terrain)},
      {"(cost) min filter GL_LINEAR", 0, minFilter(GL_LINEAR), minFilter(GL_LINEAR_MIPMAP_NEAREST), bare(terrain)},
      {"(cost) no fog", 0, cap(GL_FOG, false), cap(GL_FOG, true), bare(terrain)},
      {"(cost) no lighting", 0, cap(GL_LIGHTING, false), cap(GL_LIGHTING, true), bare(terrain)},
      {"(cost) no texture", 0, cap(GL_TEXTURE_2D, false), cap(GL_TEXTURE_2D, true), bare(terrain)},
      {"(cost) no depth test", 0, cap(GL_DEPTH_TEST, false), cap(GL_DEPTH_TEST, true), bare(terrain)},
  };
  if (const char* only = std::getenv("PROBE_ONLY")) {
    std::vector<Variant> kept;
    for (auto& v : vs)
      if (v.name.find(only) != std::string::npos || &v == &vs[0]) kept.push_back(v);
    vs = kept;
  }
  // Wall time, and the drawing thread's own CPU time: the vertex work and
  // the triangle setup run on it, and other processes on the machine do not
  // lengthen it.
  std::vector<std::vector<double>> ms(vs.size()), ratio(vs.size()), cpu(vs.size()), cpuRatio(vs.size());
  // Under callgrind (run.sh count): one dump of each variant's measured
  // frames, named after it; instruction counts do not drift with the load.
  CALLGRIND_START_INSTRUMENTATION;
  for (int r = 0; r < rounds; ++r) {
    std::vector<double> roundMs(vs.size()), roundCpu(vs.size());
    for (std::size_t i = 0; i < vs.size(); ++i) {
      p.Select(vs[i].surface);
      vs[i].on();
      vs[i].frame(p);  // one frame unmeasured: the state settles
      glFinish();
      std::vector<double> t, c;
      CALLGRIND_ZERO_STATS;
      for (int f = 0; f < frames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuMs();
        vs[i].frame(p);
        glFinish();
        c.push_back(ThreadCpuMs() - c0);
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
      CALLGRIND_DUMP_STATS_AT(vs[i].name.c_str());
      vs[i].off();
      glFinish();
      roundMs[i] = Median(t);
      roundCpu[i] = Median(c);
      ms[i].push_back(roundMs[i]);
      cpu[i].push_back(roundCpu[i]);
    }
    for (std::size_t i = 0; i < vs.size(); ++i) {
      ratio[i].push_back(roundMs[i] / roundMs[0]);
      cpuRatio[i].push_back(roundCpu[i] / roundCpu[0]);
    }
  }
  std::printf("%d rounds of %d frames; median (min..max) over the rounds\n", rounds, frames);
  std::printf("%-46s %21s %21s %18s %21s\n", "variant", "wall ms", "wall ratio", "thread cpu ms", "cpu ratio");
  auto cell = [](const std::vector<double>& v, const char* f) {
    const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
    std::printf(f, Median(v), *mn, *mx);
  };
  for (std::size_t i = 0; i < vs.size(); ++i) {
    std::printf("%-46s", vs[i].name.c_str());
    cell(ms[i], " %6.1f (%5.1f..%5.1f)");
    cell(ratio[i], " %5.3f (%5.3f..%5.3f)");
    cell(cpu[i], " %6.1f (%5.1f..%5.1f)");
    cell(cpuRatio[i], " %5.3f (%5.3f..%5.3f)");
    std::printf("\n");
  }
  return 0;
}

int Shots(Probe& p, const std::string& dir) {
  for (std::size_t s = 0; s < p.surfaces.size(); ++s) {
    p.Select(s);
    for (int camera = 0; camera < 3; ++camera) {
      SetCamera(p.view.flight.Obj[0], camera);
      p.view.flight.counters = {};
      std::vector<std::uint8_t> rgb;
      p.capture = &rgb;
      p.FullFrame();
      p.capture = nullptr;
      const std::string file = dir + "/" + p.surfaces[s].name + "-camera" + std::to_string(camera) + ".rgb";
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
      std::printf("%s\n", file.c_str());
    }
  }
  return 0;
}

// The terrain's vertices and the ground picture's first level, for the
// side-by-side program (peer_osg.cpp): the same strips drawn by another renderer.
int Dump(const Probe& p, const std::string& dir) {
  const std::vector<Terrain::MeshVertex> stream = Terrain::VertexStream(p.scene->heights);
  std::ofstream(dir + "/vertices.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()),
             static_cast<std::streamsize>(stream.size() * sizeof(Terrain::MeshVertex)));
  const Levels levels = ReadGroundLevels(p.Ground());
  std::ofstream(dir + "/ground.bgr", std::ios::binary)
      .write(reinterpret_cast<const char*>(levels.bgr[0].data()), static_cast<std::streamsize>(levels.bgr[0].size()));
  std::printf("%zu vertices, ground %d x %d\n", stream.size(), levels.sizes[0], levels.sizes[0]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_probe bench [rounds] [frames] | shots DIR | dump DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  Probe p;
  // Start-up on the default data in the first view; the others start their
  // view state the same way and draw the same lists.
  test::Loaded loaded = test::StartUpOn(p.view);
  for (const Motor::LoadNotice& n : loaded.notices)
    std::fprintf(stderr, "notice: %s%s %s\n", n.text.c_str(), n.problem.file.c_str(), n.problem.problem.c_str());
  if (!loaded.scene) {
    std::fprintf(stderr, "no scene: %s: %s\n", loaded.problem.file.c_str(), loaded.problem.problem.c_str());
    return 1;
  }
  p.scene = std::move(loaded.scene);
  p.Add("depth24s8", 24, 8);
  p.Add("depth24", 24, 0);
  p.Add("depth16", 16, 0);
  for (std::size_t s = 0; s < p.surfaces.size(); ++s) {
    p.Select(s);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    std::fprintf(stderr, "%s: depth %d, stencil %d\n", p.surfaces[s].name, depth, stencil);
  }
  p.Select(0);
  CompileCopies(p);
  // Each view draws once under the frame's camera, light and fog; the bare
  // frames then keep that state.
  for (std::size_t s = 0; s < p.surfaces.size(); ++s) {
    p.Select(s);
    SetCamera(p.view.flight.Obj[0], 0);
    p.FullFrame();
  }
  if (mode == "bench") return Bench(p, argc > 2 ? std::atoi(argv[2]) : 5, argc > 3 ? std::atoi(argv[3]) : 3);
  if (mode == "shots" && argc > 2) return Shots(p, argv[2]);
  if (mode == "dump" && argc > 2) return Dump(p, argv[2]);
  return 2;
}
