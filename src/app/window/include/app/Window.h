// Window.h - the main window Form1: its control panel, the view Pic1, and
// what it flies and draws (ViewState).
//
// Every control is a child widget whose objectName is its control name and is
// reachable as the public member of that name. Places and sizes are given in
// twips (Layout.cpp) and shown at 15 twips to the pixel, and stay there when
// the window's size follows the view's as the zoom buttons size it. The
// controls' values are read and written in WindowPanel.cpp.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "app/Form1.h"
#include "app/Platform.h"
#include "app/ViewState.h"
#include "app/ViewWidget.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QScrollBar;

namespace Form1 {
class MapView;
}

namespace Form1 {

class Window : public QWidget {
 public:
  // Tests hold the timers and call the handlers themselves.
  enum class Timers { StartOnShow, Held };

  explicit Window(Timers timers = Timers::StartOnShow);
  ~Window() override;

  // The window's size that shows a view of `view` pixels at Pic1's place
  // whole: the size it opens with, grown right and down where the view would
  // pass its edge, with the margin the view has on the right at the start.
  QSize SizeHolding(QSize view) const;
  // The size the window opens with.
  static QSize StartSize();

  // The window's title: the program's name, followed by the name of the file
  // or folder at `path` when one was given (none for the landscape found
  // without being asked for).
  void NameData(const std::string& path);

  // Controls read.
  std::int16_t ScrollValue(int bar) const;  // HScroll<bar>, bar 1..10
  std::int16_t CheckValue(int box) const;   // Check<box>: 0 or 1
  // The view's inner size in pixels: the logical ones of its mouse events.
  float Pic1ScaleWidth() const;
  float Pic1ScaleHeight() const;
  // The same in the device pixels GL draws into, more of them on a scaled
  // (high-DPI) screen: what the viewport and the projection take.
  float Pic1PixelWidth() const;
  float Pic1PixelHeight() const;
  // Controls written.
  void SetText16(float value);       // shown as number text
  void SetShape2Width(float twips);  // the loading bar
  // The hidden picture box Texpic keeps the last decoded ground picture.
  void SetTexpicPicture(const Image::Picture& picture);
  // The map shows the scene flown over: its ground picture (Texpic's) and its area.
  void ShowSceneOnMap();
  // A frame drawn into the view's back buffer, shown: on the thread that
  // drew it, with the view's context current there. Nothing reaches the
  // screen when `exposed` is false (a hidden or minimised view). Tests
  // watch the frames here.
  virtual void PresentFrame(bool exposed);
  // The view's context released, once nothing draws with it any more.
  virtual void ReleaseContext();

  // What the window flies and draws.
  ViewState state;

  // Containers.
  QGroupBox *Frame2, *Frame1, *Frame3;
  // The view and the hidden picture decoder.
  ViewWidget* Pic1;
  QLabel* Texpic;
  // Scroll bars.
  QScrollBar *HScroll1, *HScroll2, *HScroll3, *HScroll4, *HScroll5, *HScroll6, *HScroll7, *HScroll8, *HScroll9,
      *HScroll10;
  // Text boxes.
  QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11, *Text12, *Text13,
      *Text14, *Text15, *Text16;
  // Labels.
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11, *Label12,
      *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20;
  // Check boxes.
  QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9, *Check10, *Check11,
      *Check12, *Check13;
  // Buttons.
  QPushButton *Command1, *Command2, *Command3;
  // The loading bar: its outline and its fill.
  QFrame *Shape1, *Shape2;
  // The status line under the loading bar (ShowStatus).
  QLabel* StatusLine;
  // The map under it, right of the map read-outs.
  MapView* Map;
  // Frame tick (10 ms) and frame-rate read-out (1000 ms).
  Platform::IntervalTimer *Timer1, *Timer2;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A raster or a data folder dropped on the window (Drop.h).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  Timers timers_;
  bool timersStarted_ = false;
  std::array<QScrollBar*, 11> scrollBars_{};  // by number, 1..10
  std::array<QCheckBox*, 14> checkBoxes_{};   // by number, 1..13
  QImage texpicImage_;                        // the last decoded picture, kept by Texpic
};

}  // namespace Form1
