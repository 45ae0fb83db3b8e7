// main.cpp - reads the command line, opens the one window; the timers and
// handlers do the rest.
#include <QApplication>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/DataPlaces.h"
#include "app/DataSource.h"
#include "app/Display.h"
#include "app/KeyTable.h"
#include "app/Platform.h"
#include "app/Window.h"

namespace {

void Usage(std::FILE* to) {
  std::fputs(
      "usage: quarvel [PATH]\n"
      "Opens a window in which you fly over a lit, textured, fogged landscape under a\n"
      "sky dome, read from a data folder: heightmap.raw and ba.jpg, and sky.bmp if\n"
      "the folder has one (else the one in terrain beside the executable).\n"
      "\n"
      "PATH is a data folder, read instead of the folders below, or an elevation\n"
      "raster in any format GDAL reads (GeoTIFF, SRTM .hgt, ASCII grid, ...), imported\n"
      "as quarvel-make-terrain --dem imports it (the whole area fitted in, the heights\n"
      "over all 256 levels) while the window shows the import's progress.\n"
      "In the window, Ctrl+O (a file dialog) or a drop opens another data folder or\n"
      "raster in place of the one flown over; the title then names its file or\n"
      "folder, as it names PATH.\n"
      "\n"
      "A raster that looks like a picture, not elevation (three or four bands of\n"
      "bytes, or a picture format, without a georeference: a photo) is refused with\n"
      "that reason, unless --allow-picture.\n"
      "\n"
      "Options:\n"
      "  --allow-picture  import a raster that looks like a picture as heights all\n"
      "                   the same (also one dropped later)\n"
      "  --help           this text\n"
      "  --version        the version\n"
      "\n"
      "Without PATH the data folder is the first of these that holds heightmap.raw\n"
      "and ba.jpg: terrain in the working directory; terrain beside the executable;\n"
      "$XDG_DATA_HOME/quarvel/terrain (by default ~/.local/share/quarvel/terrain),\n"
      "where quarvel-make-terrain writes; the package's own, share/quarvel/terrain\n"
      "in the installation. When none does, a message names every folder looked in.\n"
      "\n"
      "An imported raster is kept in $XDG_CACHE_HOME/quarvel/imports (by default\n"
      "~/.cache/quarvel/imports), under a key made from the file's path, size,\n"
      "modification time and inode, and reused while the file stays as it was; each\n"
      "entry is written whole or not at all. Delete the folder to free the space.\n"
      "\n"
      "Exit status: 0 when the window is closed; 1 when the data cannot be used (a\n"
      "box and a line on standard error say why: a raster the import refuses, a\n"
      "folder without the data, a broken data file), there is no display, or the\n"
      "connection to it is lost; 2 bad usage (an unknown option, more than one PATH).\n"
      "\n"
      "Example: quarvel N46E007.hgt\n"
      "\n"
      "Keys and mouse (F1 in the window lists them too):\n",
      to);
  std::fputs(Form1::KeyTableText().c_str(), to);
}

// The options and the one path; -1 to go on, else the exit status.
int ReadCommandLine(int argc, char* argv[]) {
  std::vector<std::string> paths;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && (arg == "--help" || arg == "-h")) {
      Usage(stdout);
      return 0;
    }
    if (options && arg == "--version") {
      std::printf("quarvel %s\n", QUARVEL_VERSION);
      return 0;
    }
    if (options && arg == "--allow-picture") {
      Form1::ImportPictures = true;
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(stderr, "quarvel: unknown option '%s'\n", arg.c_str());
      Usage(stderr);
      return 2;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() > 1) {
    std::fprintf(stderr, "quarvel: one PATH at most, not %zu\n", paths.size());
    Usage(stderr);
    return 2;
  }
  if (!paths.empty()) Form1::StartPath = paths.front();
  return -1;
}

// One malloc arena for every thread. Start-up's first frame is drawn on the
// window's thread and leaves its working memory free there; with an arena of
// its own the render thread would hold a second such working set (28 MB at the
// start view). Contention is low: the window's thread is idle between ticks.
// And a fixed threshold above which blocks are mapped of their own: a scene's
// pictures and heights (8 to 12 MB each) go back to the system when a reload
// frees them, where glibc's moving threshold would keep them in the heap
// after the first (about 21 MB more for each of the first reloads).
void TuneMalloc() {
#ifdef M_ARENA_MAX
  mallopt(M_ARENA_MAX, 1);
#endif
#ifdef M_MMAP_THRESHOLD
  constexpr int MappedFrom = 128 * 1024;  // glibc's own starting threshold
  mallopt(M_MMAP_THRESHOLD, MappedFrom);
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
  TuneMalloc();
  if (const int status = ReadCommandLine(argc, argv); status >= 0) return status;
  // Qt is handed no arguments of the user's: a data file named like one of
  // its options stays the viewer's.
  int qtArgc = argc > 0 ? 1 : 0;
  Form1::Platform::PrepareDisplay();
  const std::unique_ptr<QApplication> app = Form1::Platform::OpenApplication(qtArgc, argv);
  QApplication::setApplicationName(QStringLiteral("Quarvel"));
  Form1::Window window;
  window.show();
  return QApplication::exec();
}
