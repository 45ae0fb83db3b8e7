// Layout.cpp - the panel's controls as one table: where each lies (in twips,
// within the window or one of its three frames) and how it starts.
#include "app/Layout.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <iterator>
#include <variant>

#include "app/Controls.h"
#include "app/Form1.h"
#include "app/Window.h"

namespace Form1 {
namespace {

// What each kind of control starts with, and the member of the window that holds it.
struct Frame {
  // A pointer to member names the slot in Window, not a widget: the table is filled before any
  // window exists, and Make later stores the new widget through it as w.*c.member.
  QGroupBox* Window::*member;
  const char* caption;
};
struct Label {
  QLabel* Window::*member;
  const char* caption;  // UTF-8
  // Left out in a row, this stays true; the rows for greyed labels pass Dim as their third value.
  bool enabled = true;
};
// Has no caption field because the rows give no starting text; what it shows at first is up to
// MakeCounter.
struct Counter {
  QLabel* Window::*member;
};
struct Text {
  QLineEdit* Window::*member;
  const char* text;
};
struct Check {
  QCheckBox* Window::*member;
  const char* caption;
  // Neither flag has a default, so each row spells out both, in this order: {"Fix height", true,
  // false} can be clicked and starts clear, {"Texture", false, true} is greyed and starts ticked.
  // Swapping them still compiles.
  bool enabled, ticked;
};
struct Button {
  QPushButton* Window::*member;
  const char* caption;
};
struct Scroll {
  QScrollBar* Window::*member;
  // Three plain ints that the compiler cannot tell apart, so the order matters: {30000, 500,
  // 15000} is a range up to 30000, a page step of 500 and a start at 15000.
  int max, largeChange, value;
  bool enabled = true;
};
// An unfilled shape is only an outline; a filled one also gets a light blue background and the
// repaint setting made in Make.
struct Shape {
  QFrame* Window::*member;
  bool filled;
};
struct PictureBox {
  QLabel* Window::*member;
};

using Control = std::variant<Frame, Label, Counter, Text, Check, Button, Scroll, Shape, PictureBox>;

// The container a control lies in; nullptr is the window itself.
using Container = QGroupBox* Window::*;
// A null pointer to member must not be applied to a window, so Make compares with this value
// before it dereferences Row::in.
constexpr Container InWindow = nullptr;
// The frame constants say where the parent will be found, not which widget it is; the member is
// read when a row is made, so its frame must have been stored by then.
constexpr Container InFrame1 = &Window::Frame1;
constexpr Container InFrame2 = &Window::Frame2;
constexpr Container InFrame3 = &Window::Frame3;

// Goes into Label::enabled, hence false: greying a label means disabling it.
constexpr bool Dim = false;  // a label shown greyed
// Goes into Row::hidden, the last field, so rows that leave it out start visible.
constexpr bool Hidden = true;

struct Row {
  const char* name;
  Container in;
  // Measured from the container's own corner, not the window's: Label1 at top 120 in Frame1, which
  // starts at 6120, lies at 6240 in the window. Moving a frame therefore moves its contents
  // without touching their rows.
  int left, top, width, height;  // twips
  Control control;
  bool hidden = false;
};

// In the order they are made: a frame before what lies in it, an outline
// before the fill drawn over it.
const Row Rows[] = {
    // The read-outs and the switches.
    {"Frame2", InWindow, 0, 0, 2895, 6135, Frame{&Window::Frame2, ""}},
    {"Label3", InFrame2, 1080, 240, 615, 255, Label{&Window::Label3, "Xangle", Dim}},
    {"Label4", InFrame2, 1080, 600, 615, 255, Label{&Window::Label4, "Yangle", Dim}},
    {"Label5", InFrame2, 1080, 960, 495, 255, Label{&Window::Label5, "height", Dim}},
    {"Label6", InFrame2, 1080, 1440, 375, 255, Label{&Window::Label6, "Z", Dim}},
    {"Label7", InFrame2, 120, 1800, 855, 255, Label{&Window::Label7, "X", Dim}},
    {"Label9", InFrame2, 1080, 1800, 255, 255, Label{&Window::Label9, "X", Dim}},
    {"Label8", InFrame2, 1080, 2160, 255, 255, Label{&Window::Label8, "Y", Dim}},
    {"Label10", InFrame2, 1080, 5760, 615, 255, Label{&Window::Label10, "heightT", Dim}},
    {"Text1", InFrame2, 120, 240, 855, 285, Text{&Window::Text1, "0"}},
    {"Text2", InFrame2, 120, 600, 855, 285, Text{&Window::Text2, "0"}},
    {"Text3", InFrame2, 120, 960, 855, 285, Text{&Window::Text3, "0"}},
    {"Text4", InFrame2, 120, 1440, 855, 285, Text{&Window::Text4, "0"}},
    {"Text5", InFrame2, 120, 1800, 855, 285, Text{&Window::Text5, "0"}},
    {"Text6", InFrame2, 120, 2160, 855, 285, Text{&Window::Text6, "0"}},
    {"Text7", InFrame2, 120, 5640, 855, 285, Text{&Window::Text7, "0"}},
    {"Text16", InFrame2, 1920, 360, 735, 285, Text{&Window::Text16, "Text16"}},
    {"Check12", InFrame2, 120, 2400, 1500, 255, Check{&Window::Check12, "Fix height", true, false}},
    {"Check1", InFrame2, 120, 2640, 1500, 255, Check{&Window::Check1, "Texture", false, true}},
    {"Check2", InFrame2, 120, 2880, 1500, 255, Check{&Window::Check2, "Lighting", false, true}},
    {"Check3", InFrame2, 120, 3120, 1500, 255, Check{&Window::Check3, "Gouraud", false, true}},
    {"Check4", InFrame2, 120, 3360, 1500, 255, Check{&Window::Check4, "CullFace", false, true}},
    {"Check5", InFrame2, 120, 3600, 1500, 255, Check{&Window::Check5, "Z buffer", false, true}},
    {"Check6", InFrame2, 120, 3840, 1500, 255, Check{&Window::Check6, "Polygon Smooth", false, false}},
    {"Check7", InFrame2, 120, 4080, 1500, 255, Check{&Window::Check7, "Fog", false, true}},
    {"Check8", InFrame2, 120, 4320, 1500, 255, Check{&Window::Check8, "MultiTexture", false, true}},
    {"Check9", InFrame2, 120, 4560, 1500, 255, Check{&Window::Check9, "Polygon Fill", false, true}},
    {"Check10", InFrame2, 120, 4800, 1500, 255, Check{&Window::Check10, "Sky", false, true}},
    {"Check11", InFrame2, 120, 5040, 1500, 255, Check{&Window::Check11, "Ambient Light", false, true}},
    {"Check13", InFrame2, 120, 5280, 1500, 255, Check{&Window::Check13, "Tree", false, true}},

    // The frame-rate counters and the zoom buttons.
    {"Frame1", InWindow, 0, 6120, 2895, 735, Frame{&Window::Frame1, ""}},
    {"Label1", InFrame1, 120, 120, 495, 255, Counter{&Window::Label1}},
    {"Label2", InFrame1, 120, 360, 495, 255, Counter{&Window::Label2}},
    {"Command1", InFrame1, 480, 240, 495, 375, Button{&Window::Command1, "+"}},
    {"Command2", InFrame1, 1080, 240, 495, 375, Button{&Window::Command2, "-"}},

    // The light and the fog.
    {"Frame3", InWindow, 0, 7200, 2895, 3135, Frame{&Window::Frame3, "Lighting"}},
    {"HScroll7", InFrame3, 120, 360, 1815, 255, Scroll{&Window::HScroll7, 1000, 200, 800}},
    {"HScroll8", InFrame3, 120, 600, 1815, 255, Scroll{&Window::HScroll8, 1000, 200, 800}},
    {"HScroll9", InFrame3, 120, 840, 1815, 255, Scroll{&Window::HScroll9, 1000, 200, 0}},
    {"HScroll10", InFrame3, 120, 1080, 1815, 255, Scroll{&Window::HScroll10, 1000, 200, 0}},
    {"HScroll1", InFrame3, 120, 1680, 1815, 255, Scroll{&Window::HScroll1, 30000, 500, 15000}},
    {"HScroll2", InFrame3, 120, 1920, 1815, 255, Scroll{&Window::HScroll2, 30000, 500, 1000}},
    {"HScroll3", InFrame3, 120, 2160, 1815, 255, Scroll{&Window::HScroll3, 30000, 500, 1000}},
    {"HScroll5", InFrame3, 120, 2520, 1815, 255, Scroll{&Window::HScroll5, 30000, 200, 10}},
    {"HScroll6", InFrame3, 120, 2760, 1815, 255, Scroll{&Window::HScroll6, 30000, 200, 30000}},
    {"Label13", InFrame3, 2040, 360, 735, 255, Label{&Window::Label13, "Diffuse"}},
    {"Label14", InFrame3, 2040, 600, 735, 255, Label{&Window::Label14, "Ambient"}},
    {"Label15", InFrame3, 2040, 840, 735, 255, Label{&Window::Label15, "Specular"}},
    {"Label16", InFrame3, 2040, 1080, 735, 255, Label{&Window::Label16, "Emissive"}},
    {"Label17", InFrame3, 120, 1440, 2295, 255, Label{&Window::Label17, "Light position    X Y Z"}},
    {"Label18", InFrame3, 2040, 2520, 735, 255, Label{&Window::Label18, "Fog"}},
    {"Label20", InFrame3, 2040, 2760, 735, 255, Label{&Window::Label20, "Fog"}},

    // On the window itself: the picture decoder's box, the clock, the help
    // line, the loading bar and the map read-outs.
    {"Texpic", InWindow, 6600, 9120, 480, 480, PictureBox{&Window::Texpic}, Hidden},
    {"HScroll4", InWindow, 120, 6840, 1815, 255, Scroll{&Window::HScroll4, 1000, 200, 500, false}},
    {"Text15", InWindow, 2040, 6840, 855, 285, Text{&Window::Text15, "Text15"}},
    {"Label19", InWindow, 3000, 6480, 7575, 375,
     Label{&Window::Label19,
           "Kattints a képre, fordulás az egérrel, mozgés a kurzor billentyűkkel, le,fel=page up down"}},
    {"Shape1", InWindow, 3000, 7080, 8175, 255, Shape{&Window::Shape1, false}},
    {"Shape2", InWindow, 3000, 7080, 375, 255, Shape{&Window::Shape2, true}},
    {"Label11", InWindow, 4080, 7920, 615, 255, Label{&Window::Label11, "X", Dim}},
    {"Label12", InWindow, 4080, 8160, 615, 255, Label{&Window::Label12, "Y", Dim}},
    {"Text10", InWindow, 3120, 8280, 735, 285, Text{&Window::Text10, "0"}},
    {"Text14", InWindow, 3120, 8640, 735, 285, Text{&Window::Text14, "Text14"}},
    {"Text13", InWindow, 3120, 9000, 735, 285, Text{&Window::Text13, "Text13"}},
    {"Text8", InWindow, 3960, 8640, 855, 285, Text{&Window::Text8, "0"}},
    {"Text9", InWindow, 3960, 9000, 855, 285, Text{&Window::Text9, "0"}},
    {"Text11", InWindow, 3840, 9600, 855, 285, Text{&Window::Text11, "Text11"}, Hidden},
    {"Text12", InWindow, 3840, 9840, 855, 285, Text{&Window::Text12, "Text12"}, Hidden},
    {"Command3", InWindow, 3120, 9600, 615, 495, Button{&Window::Command3, "move0"}, Hidden},
};

// Joins several lambdas into one callable. The using line brings their call operators into a
// single overload set, so std::visit picks the lambda by the type held in the variant. A new kind
// added to Control without a lambda in Make fails to compile rather than being skipped at run
// time.
template <typename... F>
struct Overload : F... {
  using F::operator()...;
};

// Creates the widget for one row, stores it in the window member the row names and returns it for
// the settings common to all kinds. A row inside a frame needs that frame's member already set,
// which the order of Rows guarantees.
QWidget* Make(Window& w, const Row& row) {
  // The cast gives both branches a common type, since Window* and QGroupBox* do not convert to
  // each other.
  QWidget* parent = row.in == InWindow ? static_cast<QWidget*>(&w) : w.*row.in;
  const QRect at = Twips(row.left, row.top, row.width, row.height);
  const char* name = row.name;
  // Each lambda states QWidget* as its return type because std::visit requires one type from all
  // of them, while the assignments yield QLabel*, QCheckBox* and so on.
  return std::visit(
      Overload{
          [&](const Frame& c) -> QWidget* { return w.*c.member = MakeFrame(parent, name, at, c.caption); },
          [&](const Label& c) -> QWidget* {
            return w.*c.member = MakeLabel(parent, name, at, QString::fromUtf8(c.caption), c.enabled);
          },
          [&](const Counter& c) -> QWidget* { return w.*c.member = MakeCounter(parent, name, at); },
          [&](const Text& c) -> QWidget* { return w.*c.member = MakeText(parent, name, at, c.text); },
          [&](const Check& c) -> QWidget* {
            return w.*c.member = MakeCheck(parent, name, at, c.caption, c.enabled, c.ticked);
          },
          [&](const Button& c) -> QWidget* { return w.*c.member = MakeButton(parent, name, at, c.caption); },
          [&](const Scroll& c) -> QWidget* {
            QScrollBar* bar = MakeScroll(parent, name, at, c.max, c.largeChange, c.value);
            // Applied after creation because MakeScroll is not given the flag; of the rows, only
            // HScroll4 passes false.
            bar->setEnabled(c.enabled);
            return w.*c.member = bar;
          },
          [&](const Shape& c) -> QWidget* {
            // The parent owns the frame, so nothing here deletes it. Shape1 and Shape2 share their
            // left and top, and the later sibling is stacked above: the 375 twip fill covers the
            // start of the 8175 twip outline.
            QFrame* shape = Place(new QFrame(parent), name, at);
            shape->setFrameStyle(QFrame::Box | QFrame::Plain);
            if (c.filled) {
              FillBackground(shape, LightBlue);
              // The loading bar's fill grows a pixel at a time: what it showed
              // stays where it was, so a resize repaints only the new part
              // (and the old right edge, see SetShape2Width).
              shape->setAttribute(Qt::WA_StaticContents);
            }
            return w.*c.member = shape;
          },
          [&](const PictureBox& c) -> QWidget* {
            QLabel* box = Place(new QLabel(parent), name, at);
            FillBackground(box, LightBlue);
            return w.*c.member = box;
          },
      },
      row.control);
}

}  // namespace

// Makes the controls in table order, then applies the exceptions and connects the signals. Pic1
// has no row, so it is not made here. It must run before SetTabOrder, which reads the members
// filled in here.
void BuildControls(Window& w) {
  for (const Row& row : Rows) {
    QWidget* control = Make(w, row);
    // An explicit hide is remembered by Qt, so the control stays out of sight when the window is
    // shown later; a child merely not shown yet would appear with its parent.
    if (row.hidden) control->hide();
  }

  // What the table does not say of a single control.
  w.Label19->setWordWrap(true);
  w.Text10->setAlignment(Qt::AlignCenter);
  SetColour(w.Text10, QPalette::Base, LightYellow);
  w.Text5->raise();  // Label7 lies under it

  // The only events with handlers.
  QObject::connect(w.Command1, &QPushButton::clicked, &w, [] { Command1_Click(); });
  // Passing &w as the context ends the connection with the window. The lambda takes no parameter,
  // which drops the checked flag that clicked carries.
  QObject::connect(w.Command2, &QPushButton::clicked, &w, [] { Command2_Click(); });
  QObject::connect(w.Command3, &QPushButton::clicked, &w, [] { Command3_Click(); });
  // sliderMoved comes only from the user dragging the slider, so setting the value from code does
  // not call the handler.
  QObject::connect(w.HScroll4, &QScrollBar::sliderMoved, &w, [] { HScroll4_Scroll(); });
}

// Needs Pic1 and the listed controls to exist already, as their pointers are copied out of the
// window here.
void SetTabOrder(Window& w) {
  // The order is not that of the layout: HScroll3, HScroll2 and HScroll1 are visited from the
  // bottom up (tops 2160, 1920, 1680). Controls that start disabled or hidden, such as HScroll4
  // and Command3, are not listed.
  QWidget* const order[] = {w.Pic1,      w.Command1, w.Command2, w.Check12,  w.HScroll7, w.HScroll8, w.HScroll9,
                            w.HScroll10, w.HScroll3, w.HScroll2, w.HScroll1, w.HScroll5, w.HScroll6};
  // Links neighbours from front to back, 12 calls for the 13 entries. Each call places the second
  // widget after the first, so running the pairs in reverse would move a widget away from the one
  // already linked behind it. Starting at 1 keeps order[i - 1] within the array.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace Form1
