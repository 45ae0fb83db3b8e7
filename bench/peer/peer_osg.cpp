// peer_osg.cpp - the same strips drawn by a scene-graph renderer, for the
// side-by-side timing (bench/peer/run.sh). Reads what "frame_probe dump"
// wrote: the vertices (normal, s, t, position; 1848 a strip) and the ground
// picture's first level (BGR). The state is the viewer's: light 0 at the
// same offset from the eye, diffuse and ambient 0.8, no specular; the
// material follows the colour (1, 1, 1, 0.6) for ambient and diffuse,
// shininess 128; linear fog 1/6 .. 500, grey 0.6; back faces culled;
// the texture's mipmaps with GL_LINEAR_MIPMAP_NEAREST; the start camera
// pitched 10 degrees down.
//
//   peer_osg DIR frames [list|vbo] [shininess] [free]
#include <osg/CullFace>
#include <osg/Fog>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Hint>
#include <osg/Light>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/Texture2D>
#include <osgViewer/Viewer>

#include <GL/gl.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Vertex {
  float nx, ny, nz, s, t, x, y, z;
};
constexpr int StripVertices = 1848;

template <class T>
std::vector<T> ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<T> v(static_cast<std::size_t>(in.tellg()) / sizeof(T));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
  return v;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Finish : osg::Camera::DrawCallback {
  void operator()(osg::RenderInfo&) const override { glFinish(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peer_osg DIR frames [list|vbo] [shininess] [free]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int frames = std::atoi(argv[2]);
  const bool vbo = argc > 3 && std::string(argv[3]) == "vbo";
  const float shininess = argc > 4 ? static_cast<float>(std::atof(argv[4])) : 128.0f;
  // "free": the scene graph's own threading and no glFinish after a frame, so
  // the next frame's culling and vertex work may overlap this one's pixels.
  const bool overlap = argc > 5 && std::string(argv[5]) == "free";

  const std::vector<Vertex> vertices = ReadAll<Vertex>(dir + "/vertices.bin");
  std::vector<unsigned char> ground = ReadAll<unsigned char>(dir + "/ground.bgr");
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(ground.size() / 3))));

  auto positions = new osg::Vec3Array, normals = new osg::Vec3Array;
  auto coords = new osg::Vec2Array;
  for (const Vertex& v : vertices) {
    positions->push_back({v.x, v.y, v.z});
    normals->push_back({v.nx, v.ny, v.nz});
    coords->push_back({v.s, v.t});
  }
  auto colours = new osg::Vec4Array;
  colours->push_back({1.0f, 1.0f, 1.0f, 0.6f});
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(positions);
  geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
  geometry->setTexCoordArray(0, coords, osg::Array::BIND_PER_VERTEX);
  geometry->setColorArray(colours, osg::Array::BIND_OVERALL);
  const int strips = static_cast<int>(vertices.size()) / StripVertices;
  for (int r = 0; r < strips; ++r)
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, r * StripVertices, StripVertices));
  geometry->setUseDisplayList(!vbo);
  geometry->setUseVertexBufferObjects(vbo);
  geometry->setCullingActive(false);

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry);
  osg::StateSet* ss = geode->getOrCreateStateSet();

  osg::ref_ptr<osg::Image> image = new osg::Image;
  auto* pixels = new unsigned char[ground.size()];
  std::copy(ground.begin(), ground.end(), pixels);
  image->setImage(side, side, 1, 3, GL_BGR, GL_UNSIGNED_BYTE, pixels, osg::Image::USE_NEW_DELETE);
  auto texture = new osg::Texture2D(image);
  texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_NEAREST);
  texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  texture->setUseHardwareMipMapGeneration(false);
  ss->setTextureAttributeAndModes(0, texture);

  auto material = new osg::Material;
  material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
  material->setSpecular(osg::Material::FRONT_AND_BACK, {0, 0, 0, 1});
  material->setEmission(osg::Material::FRONT_AND_BACK, {0, 0, 0, 1});
  material->setShininess(osg::Material::FRONT_AND_BACK, shininess);
  ss->setAttributeAndModes(material);
  ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK));
  auto fog = new osg::Fog;
  fog->setMode(osg::Fog::LINEAR);
  fog->setStart(10.0f / 60.0f);
  fog->setEnd(30000.0f / 60.0f);
  fog->setColor({0.6f, 0.6f, 0.6f, 1.0f});
  ss->setAttributeAndModes(fog);
  ss->setAttributeAndModes(new osg::Hint(GL_FOG_HINT, GL_NICEST));
  ss->setMode(GL_LIGHTING, osg::StateAttribute::ON);

  // The light at its offset from the eye along the world axes: (0, 1200, -14000) from (0, 172, 0).
  auto light = new osg::Light(0);
  light->setPosition({0.0f, 1372.0f, -14000.0f, 1.0f});
  light->setAmbient({0.8f, 0.8f, 0.8f, 1});
  light->setDiffuse({0.8f, 0.8f, 0.8f, 1});
  light->setSpecular({0, 0, 0, 1});
  osg::ref_ptr<osg::Group> root = new osg::Group;
  auto source = new osg::LightSource;
  source->setLight(light);
  root->addChild(source);
  root->addChild(geode);
  ss->setMode(GL_LIGHT0, osg::StateAttribute::ON);

  osgViewer::Viewer viewer;
  if (!overlap) viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
  viewer.setUpViewInWindow(0, 0, 553, 417);
  viewer.setLightingMode(osg::View::NO_LIGHT);
  viewer.setSceneData(root);
  viewer.realize();
  osg::Camera* camera = viewer.getCamera();
  camera->setClearColor({0, 0, 0, 0});
  camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
  camera->setCullingMode(osg::CullSettings::NO_CULLING);
  camera->setProjectionMatrixAsPerspective(55.0, 553.0 / 417.0, 1.0, 32000.0);
  camera->setViewMatrix(osg::Matrixd::translate(0.0, -172.0, 0.0) *
                        osg::Matrixd::rotate(osg::DegreesToRadians(10.0), osg::Vec3d(1, 0, 0)));
  if (!overlap) camera->setFinalDrawCallback(new Finish);

  for (int f = 0; f < 3; ++f) viewer.frame();  // the list compiled, the texture uploaded
  std::vector<double> wall, cpu;
  CALLGRIND_START_INSTRUMENTATION;  // run.sh count: the measured frames alone
  CALLGRIND_ZERO_STATS;
  for (int f = 0; f < frames; ++f) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    viewer.frame();
    cpu.push_back(ThreadCpuMs() - c0);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  CALLGRIND_DUMP_STATS_AT(vbo ? "peer vbo" : "peer list");
  viewer.stopThreading();
  std::printf("peer %s%s shininess %g: %zu vertices, median %.1f ms a frame (thread cpu %.1f ms), min %.1f max %.1f\n",
              vbo ? "vbo" : "list", overlap ? " free" : "", static_cast<double>(shininess), vertices.size(),
              Median(wall), Median(cpu), *std::min_element(wall.begin(), wall.end()),
              *std::max_element(wall.begin(), wall.end()));
  return 0;
}
