// Whether there is a display to open the window on, told before Qt is asked:
// only where Qt could not open one either, never where it could.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "app/Display.h"

namespace {

using Form1::Platform::DisplaySetting;
using Form1::Platform::DisplaySettingOf;
using Form1::Platform::MissingDisplay;

TEST(DisplayTest, OnlyTheXPlatformWithoutADisplayIsRefusedBeforeQtTries) {
  const std::string refused = "DISPLAY is not set";
  const struct {
    DisplaySetting setting;
    std::string missing;
  } cases[] = {
      {{"", "", ""}, refused},
      {{"xcb", "", ""}, refused},
      {{"xcb:nograb", "", ""}, refused},
      {{"xcb", "", "wayland-0"}, refused},  // the X platform named: Wayland does not help it
      {{"", ":0", ""}, ""},
      {{"xcb", "localhost:10.0", ""}, ""},
      {{"", "", "wayland-0"}, ""},  // Qt may take Wayland by default
      {{"offscreen", "", ""}, ""},
      {{"minimal", "", ""}, ""},
      {{"wayland", "", ""}, ""},
      {{"wayland;xcb", "", ""}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MissingDisplay(c.setting), c.missing)
        << "platform \"" << c.setting.platform << "\", display \"" << c.setting.display << "\", Wayland \""
        << c.setting.waylandDisplay << "\"";
  }
}

// Sets an environment variable (unsets it for nullopt) for the test's length.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Qt reads "-platform" and "-display" (also with two dashes) before the
// environment, so the check does too.
TEST(DisplayTest, TheCommandLineNamesThePlatformAndTheDisplayBeforeTheEnvironment) {
  const ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
  const ScopedEnvironment display("DISPLAY", std::nullopt);
  const ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-1");
  const struct {
    std::vector<const char*> args;
    DisplaySetting setting;
  } cases[] = {
      {{"quarvel"}, {"xcb", "", "wayland-1"}},
      {{"quarvel", "-platform", "offscreen"}, {"offscreen", "", "wayland-1"}},
      {{"quarvel", "--platform", "minimal"}, {"minimal", "", "wayland-1"}},
      {{"quarvel", "-display", ":5"}, {"xcb", ":5", "wayland-1"}},
      {{"quarvel", "--display", ":6", "-platform", "xcb"}, {"xcb", ":6", "wayland-1"}},
      {{"quarvel", "-platform"}, {"xcb", "", "wayland-1"}},  // no value: Qt ignores it
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    const DisplaySetting got = DisplaySettingOf(static_cast<int>(argv.size()), argv.data());
    const std::string line = c.args.size() > 1 ? c.args[1] : "(no options)";
    EXPECT_EQ(got.platform, c.setting.platform) << line;
    EXPECT_EQ(got.display, c.setting.display) << line;
    EXPECT_EQ(got.waylandDisplay, c.setting.waylandDisplay) << line;
  }
}

// What reached the handler installed before the application was made, and
// whether OpenApplication had returned by then.
std::string Passed;
bool Returned = false;

// Only the messages this test brings about: others depend on the environment.
void Record(QtMsgType, const QMessageLogContext& context, const QString& text) {
  if (!text.contains(QLatin1String("nowhere")) && !text.contains(QLatin1String("after the application"))) return;
  Passed += std::string(Returned ? "after: " : "while opening: ") + (context.category ? context.category : "") + ": " +
            text.section(QLatin1Char('\n'), 0, 0).toStdString() + "\n";
}

// Qt's messages while it opens a display it can open are held back only to
// tell a fatal one from the rest: they are passed on, as they came, to the
// handler there was, which is then the handler again. In a child: the
// application object is made once a process.
TEST(DisplayTest, MessagesWhileOpeningADisplayAreHeldAndPassedOn) {
  EXPECT_EQ(test::RunInChild([] {
              ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
              qInstallMessageHandler(Record);
              std::vector<char*> argv = {const_cast<char*>("quarvel"), const_cast<char*>("-style"),
                                         const_cast<char*>("nowhere"), nullptr};
              int argc = 3;
              const auto app = Form1::Platform::OpenApplication(argc, argv.data());
              Returned = true;
              qWarning("after the application");
              const bool restored = qInstallMessageHandler(nullptr) == Record;
              return Passed + (restored ? "restored" : "not restored");
            }).value_or("the child failed"),
            "while opening: default: QApplication: invalid style override 'nowhere' passed, ignoring it.\n"
            "after: default: after the application\nrestored");
}

}  // namespace
