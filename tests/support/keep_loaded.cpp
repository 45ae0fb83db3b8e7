// keep_loaded.cpp - preloaded into the sanitizer test runs: dlclose() keeps
// every library loaded, so the leak report at exit can still name the library
// that made each allocation. Qt closes its X display when the application
// ends and the GL driver is unloaded with it; its leftovers would otherwise be
// reported as "<unknown module>" and no suppression could tell them from ours.
// Built by tools/test.sh; nothing here runs in the program itself.
extern "C" int dlclose(void*) { return 0; }
