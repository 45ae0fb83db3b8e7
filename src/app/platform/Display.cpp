// Display.cpp - the display checked before the application object is made,
// and Qt's fatal message on one it cannot reach turned into one line.
#include "app/Display.h"

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/DisplayLost.h"
#include "app/Platform.h"

namespace Form1::Platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value after `option` on the command line; Qt takes "--name" as "-name".
bool OptionValue(int argc, char** argv, std::string_view option, std::string& value) {
  for (int k = 1; k + 1 < argc; ++k) {
    std::string_view arg = argv[k];
    if (arg.substr(0, 2) == "--") arg.remove_prefix(1);
    if (arg == option) {
      value = argv[k + 1];
      return true;
    }
  }
  return false;
}

// A message Qt gave while opening the display, kept to be passed on.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};

std::vector<HeldMessage> Held;
QtMessageHandler Before = nullptr;

// Qt's fatal message while it opens the display is the end of the run: the
// first message before it (Qt's warning "could not connect to display :7")
// says why, the rest is advice that does not apply.
void HoldWhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const QString reason = Held.empty() ? text.section(QLatin1Char('\n'), 0, 0) : Held.front().text;
    std::cerr << NoDisplayLine(reason.toStdString()) << std::endl;
    End(1);
  }
  Held.push_back({type, context.file != nullptr ? context.file : "",
                  context.function != nullptr ? context.function : "",
                  context.category != nullptr ? context.category : "", context.line, text});
}

void PassOnHeld() {
  for (const HeldMessage& m : Held) {
    const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
    Before(m.type, context, m.text);
  }
  Held.clear();
}

}  // namespace

DisplaySetting DisplaySettingOf(int argc, char** argv) {
  DisplaySetting setting;
  if (!OptionValue(argc, argv, "-platform", setting.platform)) setting.platform = Environment("QT_QPA_PLATFORM");
  if (!OptionValue(argc, argv, "-display", setting.display)) setting.display = Environment("DISPLAY");
  setting.waylandDisplay = Environment("WAYLAND_DISPLAY");
  return setting;
}

std::string MissingDisplay(const DisplaySetting& setting) {
  // "xcb:option" names the X platform with an option of its own.
  const std::string platform = setting.platform.substr(0, setting.platform.find(':'));
  if (!platform.empty() && platform != "xcb") return {};
  if (!setting.display.empty()) return {};
  if (platform.empty() && !setting.waylandDisplay.empty()) return {};
  return "DISPLAY is not set";
}

std::string NoDisplayLine(const std::string& reason) {
  return "quarvel: no display to open the window on (" + reason + ")";
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
  const std::string missing = MissingDisplay(DisplaySettingOf(argc, argv));
  if (!missing.empty()) {
    std::cerr << NoDisplayLine(missing) << std::endl;
    End(1);
  }
  Before = qInstallMessageHandler(HoldWhileOpening);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(Before);
  PassOnHeld();
  EndWhenDisplayLost(*app);
  return app;
}

}  // namespace Form1::Platform
