// Layout.cpp - the window's controls as one table: where each lies (in twips,
// within the window or one of its three frames), how it starts, and what
// assistive technology is told of it.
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

#include "app/Accessibility.h"
#include "app/Controls.h"
#include "app/Form1.h"
#include "app/MapView.h"
#include "app/ViewWidget.h"
#include "app/Window.h"

namespace Form1 {
namespace {

// What each kind of control starts with, and the member of the window that holds it.
struct View {
  // A pointer to a member names the slot in Window without needing a window, so the table can be
  // constant and serve whichever window is passed in. Each kind below calls this field `member`,
  // and Made relies on that shared name.
  ViewWidget* Window::*member;
};
struct Frame {
  QGroupBox* Window::*member;
  // May be empty, as it is for Frame1 and Frame2; what is told of a frame comes from its row's
  // Told and not from here.
  const char* caption;
};
struct Label {
  QLabel* Window::*member;
  const char* caption;  // UTF-8
  // Left out, it means a normal label; the greyed ones pass Dim here.
  bool enabled = true;
};
struct Counter {
  // The same widget class as Label, but a type of its own: the type is what picks the maker in
  // Make, and a counter has no caption to give it.
  QLabel* Window::*member;
};
struct Text {
  QLineEdit* Window::*member;
  // What the box holds at the start, until something writes to it.
  const char* text;
};
struct Check {
  QCheckBox* Window::*member;
  const char* caption;
  // Neither has a default, so a row must give both, in this order. Check12 is the one row that
  // passes true for enabled; the other boxes start greyed and keep the tick they are given here.
  bool enabled, ticked;
};
struct Button {
  QPushButton* Window::*member;
  const char* caption;
};
struct Scroll {
  QScrollBar* Window::*member;
  // The order matters, as three plain ints can be swapped without an error. HScroll1 has 30000,
  // 500, 15000: it reaches up to 30000 and starts in the middle, which its description counts as
  // an offset of 0.
  int max, largeChange, value;
  // HScroll4 is the one row that turns this off.
  bool enabled = true;
};
struct Shape {
  QFrame* Window::*member;
  // False gives the bare outline, as for Shape1; true also gives the light blue fill, as for
  // Shape2, which starts at the same corner and is 375 twips wide against the outline's 8175.
  bool filled;
};
struct PictureBox {
  // Drawn by a QLabel like Label and Counter, yet a separate type, so that Make gives it a
  // background and no text.
  QLabel* Window::*member;
};
struct Map {
  MapView* Window::*member;
};

using Control = std::variant<View, Frame, Label, Counter, Text, Check, Button, Scroll, Shape, PictureBox, Map>;

// The container a control lies in; nullptr is the window itself.
using Container = QGroupBox* Window::*;
// A null member pointer must be compared and never followed; Make tests for it before it looks up
// a frame.
constexpr Container InWindow = nullptr;
// These name the slots and not the frames, so they are valid before a frame exists; following one
// is right only after that frame's own row has been made.
constexpr Container InFrame1 = &Window::Frame1;
constexpr Container InFrame2 = &Window::Frame2;
constexpr Container InFrame3 = &Window::Frame3;

// False because it is passed as Label's `enabled`: Label{..., Dim} reads as a greyed label.
constexpr bool Dim = false;  // a label shown greyed
// For the last field of Row. A hidden control is still made and its member set, so code may use it
// like the others.
constexpr bool Hidden = true;

// What assistive technology is told of a control: its name, what it is for,
// and the label beside it, which is then named after it.
struct Told {
  // Given to assistive technology in place of Row's name, which is the name the widget is made
  // with.
  const char* name;         // UTF-8; OwnCaption: the control's own caption names it
  // Null makes DescribeControls pass over the whole row, so a name without a description would not
  // be told either.
  const char* description;  // UTF-8; nullptr: nothing is told
  // Text1's row points to Label3, for example, and Label3's own row is AsCaption. Keep such pairs
  // together: a label marked AsCaption that no other row points to would get nothing from this
  // table.
  QLabel* Window::*caption = nullptr;
};
// Check12 uses it and goes by "Fix height". Check11 does not: its own name, "Ambient Light
// switch", keeps it apart from the bar HScroll8, which is called "Ambient light".
constexpr const char* OwnCaption = nullptr;
// A label beside a control: the row of what it labels names and describes it.
constexpr Told AsCaption{nullptr, nullptr};
// Hidden, or the loading bar's fill: kept out of the tree, so nothing to tell.
constexpr Told Untold{nullptr, nullptr};

// The switches the viewer does not let go of, and the boxes it never writes.
constexpr const char* FixedOn = "a fixed setting of the view, shown greyed: on";
// The wording has to agree with the row's `ticked`: Check6 starts unticked and takes this one,
// while the ticked greyed boxes take FixedOn.
constexpr const char* FixedOff = "a fixed setting of the view, shown greyed: off";
// True only while nothing writes to the box; a box that comes into use needs a description of its
// own.
constexpr const char* Unused = "not in use: it always shows the same";

constexpr const char* WindowDescription = "terrain viewer: the view on the right, the control panel on the left";

// One control as plain data. BuildControls reads all of it but `told`, which waits for
// DescribeControls, because a row may point to a label that is made further down the table.
struct Row {
  const char* name;
  // Its frame's row must come earlier in the table, since Make reads the frame's pointer from the
  // window to use it as the parent.
  Container in;
  // Counted from the container's corner. HScroll7 has top 360 in Frame3, whose own top is 7200, so
  // it lies 7560 twips below the window's top; moving a frame moves what is in it.
  int left, top, width, height;  // twips
  // The alternative held here decides which widget is made and which member of the window receives
  // it.
  Control control;
  Told told;
  // Comes last and has a default, so that only the rows to be hidden mention it.
  bool hidden = false;
};

// In the order they are made: the view first, then a frame before what lies
// in it, an outline before the fill drawn over it.
const Row Rows[] = {
    {"Pic1", InWindow, 2880, 120, 8295, 6255, View{&Window::Pic1},
     Told{"Terrain view",
          "the landscape from the eye. Click it to steer: Up and Down arrows move forward and "
          "back, Left and Right step sideways, Page Up and Page Down rise and sink, keypad 8, 2, "
          "4 and 6 move north, south, west and east, right Shift makes it all five times faster; "
          "over imported data minus and plus halve and double the speed, E and Shift+E step the vertical "
          "exaggeration; "
          "the pointer's offset from the view's centre sets the heading and the pitch"}},

    // The read-outs and the switches.
    {"Frame2", InWindow, 0, 0, 2895, 6135, Frame{&Window::Frame2, ""},
     Told{"Position and settings", "the eye's angles and position, and the view's settings"}},
    {"Label3", InFrame2, 1080, 240, 615, 255, Label{&Window::Label3, "Xangle", Dim}, AsCaption},
    {"Label4", InFrame2, 1080, 600, 615, 255, Label{&Window::Label4, "Yangle", Dim}, AsCaption},
    {"Label5", InFrame2, 1080, 960, 495, 255, Label{&Window::Label5, "height", Dim}, AsCaption},
    {"Label6", InFrame2, 1080, 1440, 375, 255, Label{&Window::Label6, "Z", Dim}, AsCaption},
    {"Label7", InFrame2, 120, 1800, 855, 255, Label{&Window::Label7, "X", Dim},
     Told{"X (under Position X)", "a caption that the Position X box covers"}},
    {"Label9", InFrame2, 1080, 1800, 255, 255, Label{&Window::Label9, "X", Dim}, AsCaption},
    {"Label8", InFrame2, 1080, 2160, 255, 255, Label{&Window::Label8, "Y", Dim}, AsCaption},
    {"Label10", InFrame2, 1080, 5760, 615, 255, Label{&Window::Label10, "heightT", Dim}, AsCaption},
    {"Text1", InFrame2, 120, 240, 855, 285, Text{&Window::Text1, "0"},
     Told{"Pitch", "degrees; positive looks down", &Window::Label3}},
    {"Text2", InFrame2, 120, 600, 855, 285, Text{&Window::Text2, "0"}, Told{"Heading", "degrees", &Window::Label4}},
    {"Text3", InFrame2, 120, 960, 855, 285, Text{&Window::Text3, "0"},
     Told{"Height", "stored height: the eye's height negated, world units", &Window::Label5}},
    {"Text4", InFrame2, 120, 1440, 855, 285, Text{&Window::Text4, "0"},
     Told{"Position Z", "stored z: the eye's z negated, world units", &Window::Label6}},
    {"Text5", InFrame2, 120, 1800, 855, 285, Text{&Window::Text5, "0"},
     Told{"Position X", "stored x: the eye's x negated, world units", &Window::Label9}},
    {"Text6", InFrame2, 120, 2160, 855, 285, Text{&Window::Text6, "0"},
     Told{"Position Y", "stored height again, as Height: the eye's height negated, world units", &Window::Label8}},
    {"Text7", InFrame2, 120, 5640, 855, 285, Text{&Window::Text7, "0"},
     Told{"Unused height box", Unused, &Window::Label10}},
    {"Text16", InFrame2, 1920, 360, 735, 285, Text{&Window::Text16, "Text16"},
     Told{"Light angle", "radians; the arcsine of the light's x / z offset; 9999999 where undefined"}},
    {"Check12", InFrame2, 120, 2400, 1500, 255, Check{&Window::Check12, "Fix height", true, false},
     Told{OwnCaption, "keeps the eye 98 units above the ground found at the map position"}},
    {"Check1", InFrame2, 120, 2640, 1500, 255, Check{&Window::Check1, "Texture", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check2", InFrame2, 120, 2880, 1500, 255, Check{&Window::Check2, "Lighting", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check3", InFrame2, 120, 3120, 1500, 255, Check{&Window::Check3, "Gouraud", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check4", InFrame2, 120, 3360, 1500, 255, Check{&Window::Check4, "CullFace", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check5", InFrame2, 120, 3600, 1500, 255, Check{&Window::Check5, "Z buffer", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check6", InFrame2, 120, 3840, 1500, 255, Check{&Window::Check6, "Polygon Smooth", false, false},
     Told{OwnCaption, FixedOff}},
    {"Check7", InFrame2, 120, 4080, 1500, 255, Check{&Window::Check7, "Fog", false, true}, Told{OwnCaption, FixedOn}},
    {"Check8", InFrame2, 120, 4320, 1500, 255, Check{&Window::Check8, "MultiTexture", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check9", InFrame2, 120, 4560, 1500, 255, Check{&Window::Check9, "Polygon Fill", false, true},
     Told{OwnCaption, FixedOn}},
    {"Check10", InFrame2, 120, 4800, 1500, 255, Check{&Window::Check10, "Sky", false, true}, Told{OwnCaption, FixedOn}},
    {"Check11", InFrame2, 120, 5040, 1500, 255, Check{&Window::Check11, "Ambient Light", false, true},
     Told{"Ambient Light switch", FixedOn}},
    {"Check13", InFrame2, 120, 5280, 1500, 255, Check{&Window::Check13, "Tree", false, true},
     Told{OwnCaption, FixedOn}},

    // The frame-rate counters and the zoom buttons.
    {"Frame1", InWindow, 0, 6120, 2895, 735, Frame{&Window::Frame1, ""},
     Told{"Frame rate and zoom", "the frame counters and the buttons that size the view"}},
    {"Label1", InFrame1, 120, 120, 495, 255, Counter{&Window::Label1},
     Told{"Frames this second", "frames drawn so far in the running second"}},
    {"Label2", InFrame1, 120, 360, 495, 255, Counter{&Window::Label2},
     Told{"Frames per second", "frames drawn in the last whole second: the frame rate"}},
    {"Command1", InFrame1, 480, 240, 495, 375, Button{&Window::Command1, "+"},
     Told{"Enlarge view",
          "makes the view 1.2 times larger, growing right and down, and the window with it, while it fits on the "
          "screen"}},
    {"Command2", InFrame1, 1080, 240, 495, 375, Button{&Window::Command2, "-"},
     Told{"Shrink view", "makes the view 1.2 times smaller"}},

    // The light and the fog.
    {"Frame3", InWindow, 0, 7200, 2895, 3135, Frame{&Window::Frame3, "Lighting"},
     Told{"Lighting and fog", "the light's colours and position, and the fog's range"}},
    {"HScroll7", InFrame3, 120, 360, 1815, 255, Scroll{&Window::HScroll7, 1000, 200, 800},
     Told{"Diffuse light", "the light's brightness: 0 to 1000, dark to full", &Window::Label13}},
    {"HScroll8", InFrame3, 120, 600, 1815, 255, Scroll{&Window::HScroll8, 1000, 200, 800},
     Told{"Ambient light", "the light's ambient brightness: 0 to 1000, dark to full", &Window::Label14}},
    {"HScroll9", InFrame3, 120, 840, 1815, 255, Scroll{&Window::HScroll9, 1000, 200, 0},
     Told{"Specular light", "the light's highlight colour: 0 to 1000; the ground reflects none of it",
          &Window::Label15}},
    {"HScroll10", InFrame3, 120, 1080, 1815, 255, Scroll{&Window::HScroll10, 1000, 200, 0},
     Told{"Emissive glow", "a reddish glow of the ground itself: 0 to 1000, none to full", &Window::Label16}},
    {"HScroll1", InFrame3, 120, 1680, 1815, 255, Scroll{&Window::HScroll1, 30000, 500, 15000},
     Told{"Light position X", "the light's offset from you along the map's x axis: the value less 15000, world units"}},
    {"HScroll2", InFrame3, 120, 1920, 1815, 255, Scroll{&Window::HScroll2, 30000, 500, 1000},
     Told{"Light position Y", "the light's height above you: the value plus 200, world units"}},
    {"HScroll3", InFrame3, 120, 2160, 1815, 255, Scroll{&Window::HScroll3, 30000, 500, 1000},
     Told{"Light position Z", "the light's offset from you along the map's z axis: the value less 15000, world units"}},
    {"HScroll5", InFrame3, 120, 2520, 1815, 255, Scroll{&Window::HScroll5, 30000, 200, 10},
     Told{"Fog start", "where the fog begins, in 1/60 world units", &Window::Label18}},
    {"HScroll6", InFrame3, 120, 2760, 1815, 255, Scroll{&Window::HScroll6, 30000, 200, 30000},
     Told{"Fog end", "where the fog is complete, in 1/60 world units", &Window::Label20}},
    {"Label13", InFrame3, 2040, 360, 735, 255, Label{&Window::Label13, "Diffuse"}, AsCaption},
    {"Label14", InFrame3, 2040, 600, 735, 255, Label{&Window::Label14, "Ambient"}, AsCaption},
    {"Label15", InFrame3, 2040, 840, 735, 255, Label{&Window::Label15, "Specular"}, AsCaption},
    {"Label16", InFrame3, 2040, 1080, 735, 255, Label{&Window::Label16, "Emissive"}, AsCaption},
    {"Label17", InFrame3, 120, 1440, 2295, 255, Label{&Window::Label17, "Light position    X Y Z"},
     Told{"Light position X Y Z", "the caption of the three light position bars below it"}},
    {"Label18", InFrame3, 2040, 2520, 735, 255, Label{&Window::Label18, "Fog"}, AsCaption},
    {"Label20", InFrame3, 2040, 2760, 735, 255, Label{&Window::Label20, "Fog"}, AsCaption},

    // On the window itself: the picture decoder's box, the clock, the help
    // line, the loading bar and the map read-outs.
    {"Texpic", InWindow, 6600, 9120, 480, 480, PictureBox{&Window::Texpic}, Untold, Hidden},
    {"HScroll4", InWindow, 120, 6840, 1815, 255, Scroll{&Window::HScroll4, 1000, 200, 500, false},
     Told{"Time of day setting",
          "greyed; the time of day the clock starts from: 0 to 1000 for 0 to 24 hours, 500 is noon"}},
    {"Text15", InWindow, 2040, 6840, 855, 285, Text{&Window::Text15, "Text15"},
     Told{"Time of day", "hours; starts at noon and keeps counting past 24"}},
    {"Label19", InWindow, 3000, 6480, 7575, 375,
     Label{&Window::Label19,
           "Kattints a képre, fordulás az egérrel, mozgés a kurzor billentyűkkel, le,fel=page up down"},
     Told{"Instructions",
          "in Hungarian: click the picture, turn with the mouse, move with the cursor keys, down "
          "and up with Page Up and Page Down"}},
    {"Shape1", InWindow, 3000, 7080, 8175, 255, Shape{&Window::Shape1, false},
     Told{"Terrain loading", "fills while the terrain mesh is built; full once it is ready"}},
    {"Shape2", InWindow, 3000, 7080, 375, 255, Shape{&Window::Shape2, true}, Untold},
    {"Label11", InWindow, 4080, 7920, 615, 255, Label{&Window::Label11, "X", Dim},
     Told{"X (map caption)", "a fixed caption above the map position boxes"}},
    {"Label12", InWindow, 4080, 8160, 615, 255, Label{&Window::Label12, "Y", Dim},
     Told{"Y (map caption)", "a fixed caption above the map position boxes"}},
    {"Text10", InWindow, 3120, 8280, 735, 285, Text{&Window::Text10, "0"}, Told{"Unused yellow box", Unused}},
    {"Text14", InWindow, 3120, 8640, 735, 285, Text{&Window::Text14, "Text14"}, Told{"Unused box Text14", Unused}},
    {"Text13", InWindow, 3120, 9000, 735, 285, Text{&Window::Text13, "Text13"}, Told{"Unused box Text13", Unused}},
    {"Text8", InWindow, 3960, 8640, 855, 285, Text{&Window::Text8, "0"},
     Told{"Map X", "the map position: 600 less X / 90, on a coarse map where one step is 90 world units"}},
    {"Text9", InWindow, 3960, 9000, 855, 285, Text{&Window::Text9, "0"},
     Told{"Map Z", "the map position: 600 less Z / 90, on a coarse map where one step is 90 world units"}},
    {"Text11", InWindow, 3840, 9600, 855, 285, Text{&Window::Text11, "Text11"}, Untold, Hidden},
    {"Text12", InWindow, 3840, 9840, 855, 285, Text{&Window::Text12, "Text12"}, Untold, Hidden},
    {"Command3", InWindow, 3120, 9600, 615, 495, Button{&Window::Command3, "move0"}, Untold, Hidden},

    // In the free room under the loading bar and as wide as it, above the map
    // read-outs: the status line, two rows high (ShowStatus).
    {"StatusLine", InWindow, 3000, 7410, 8175, 420, Label{&Window::StatusLine, ""},
     Told{"Status", "what the viewer last did: the file a picture of the view was saved to with Ctrl+S, or why not"}},
    // Under the status line, right of the map read-outs, in the window's own room.
    {"Map", InWindow, 5040, 7920, 2400, 2400, Map{&Window::Map},
     Told{"Map",
          "the area's ground picture from above, with your place, your heading and the view's reach on the ground; "
          "click or drag on it to move there at your present height"}},
};

// Joins several lambdas into one object whose call operators form a single overload set, so
// std::visit picks the lambda by the type the variant holds. The template arguments are deduced
// from the braces.
template <typename... F>
struct Overload : F... {
  using F::operator()...;
};

// Makes the widget of one row under its container and stores it in the window's member, which is
// how the later rows and the other functions here find it. The parent owns the widget, so nothing
// here deletes it. Calling it twice for a row would make a second widget and leave the member
// pointing to that one.
QWidget* Make(Window& w, const Row& row) {
  // The cast gives both branches a common type; Window* and QGroupBox* do not convert to each
  // other.
  QWidget* parent = row.in == InWindow ? static_cast<QWidget*>(&w) : w.*row.in;
  // The one place where the table's twips are converted, so the makers below all receive a
  // finished rectangle.
  const QRect at = Twips(row.left, row.top, row.width, row.height);
  const char* name = row.name;
  // There is one lambda for each type in Control, and leaving one out does not compile, so a new
  // kind needs its lambda here. All of them state QWidget* as their result because std::visit
  // demands the same type from each, while the assignment inside still keeps the exact widget type
  // in the member.
  return std::visit(
      Overload{
          [&](const View& c) -> QWidget* { return w.*c.member = Place(new ViewWidget(parent), name, at); },
          [&](const Frame& c) -> QWidget* { return w.*c.member = MakeFrame(parent, name, at, c.caption); },
          [&](const Label& c) -> QWidget* {
            // Decoded explicitly because Label19's Hungarian text has accented letters; the
            // captions and texts of the other kinds are plain ASCII and are passed on as they are.
            return w.*c.member = MakeLabel(parent, name, at, QString::fromUtf8(c.caption), c.enabled);
          },
          [&](const Counter& c) -> QWidget* { return w.*c.member = MakeCounter(parent, name, at); },
          [&](const Text& c) -> QWidget* { return w.*c.member = MakeText(parent, name, at, c.text); },
          [&](const Check& c) -> QWidget* {
            // Two bools side by side: swapped, they would still compile, and the fixed settings
            // would turn into live, unticked boxes.
            return w.*c.member = MakeCheck(parent, name, at, c.caption, c.enabled, c.ticked);
          },
          [&](const Button& c) -> QWidget* { return w.*c.member = MakeButton(parent, name, at, c.caption); },
          [&](const Scroll& c) -> QWidget* {
            QScrollBar* bar = MakeScroll(parent, name, at, c.max, c.largeChange, c.value);
            // Set afterwards, as MakeScroll is given no such argument.
            bar->setEnabled(c.enabled);
            return w.*c.member = bar;
          },
          [&](const Shape& c) -> QWidget* {
            QFrame* shape = Place(new QFrame(parent), name, at);
            // A flat, unshaded border on both shapes, so the fill's edge looks like the outline it
            // grows in.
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
            // No picture is set here; until one is, the box shows only its background.
            return w.*c.member = box;
          },
          [&](const Map& c) -> QWidget* { return w.*c.member = Place(new MapView(parent), name, at); },
      },
      row.control);
}

// The control a row makes, once it is made.
QWidget* Made(Window& w, const Row& row) {
  // One generic lambda serves every kind, since each has a `member`. It only reads the pointer, so
  // the row must have been through Make first.
  return std::visit([&](const auto& c) -> QWidget* { return w.*c.member; }, row.control);
}

}  // namespace

// Has to run before SetTabOrder and DescribeControls, which use the pointers it fills in. It goes
// through the table from top to bottom; among controls with the same parent, a later one lies over
// an earlier one, so the order of the rows is also the stacking order.
void BuildControls(Window& w) {
  for (const Row& row : Rows) {
    QWidget* control = Make(w, row);
    // An explicit hide lasts: showing the window later brings up its other children but not this
    // one.
    if (row.hidden) control->hide();
  }

  // What the table does not say of a single control.
  w.Label19->setWordWrap(true);
  w.Text10->setAlignment(Qt::AlignCenter);
  // Base is the palette role a line edit paints its background with, so the colour goes there and
  // not to the window role.
  SetColour(w.Text10, QPalette::Base, LightYellow);
  w.Text5->raise();  // Label7 lies under it
  // The status line: a file's name in it is no markup, and a long text takes its two rows.
  w.StatusLine->setTextFormat(Qt::PlainText);
  w.StatusLine->setWordWrap(true);

  // The only events with handlers.
  QObject::connect(w.Command1, &QPushButton::clicked, &w, [] { Command1_Click(); });
  QObject::connect(w.Command2, &QPushButton::clicked, &w, [] { Command2_Click(); });
  // The button's row hides it, so the user cannot click it while it stays hidden; the handler is
  // connected all the same.
  QObject::connect(w.Command3, &QPushButton::clicked, &w, [] { Command3_Click(); });
  // sliderMoved comes only from the user dragging the slider. Setting the value from code does not
  // emit it, so moving the bar that way does not run the handler.
  QObject::connect(w.HScroll4, &QScrollBar::sliderMoved, &w, [] { HScroll4_Scroll(); });
}

// Links the controls into the chain that Tab follows, starting at the view and ending at the map.
// The pointers must be set, so it comes after BuildControls. HScroll4 is not in the list; its row
// starts it disabled, and a disabled control takes no focus.
void SetTabOrder(Window& w) {
  QWidget* const order[] = {w.Pic1,      w.Command1, w.Command2, w.Check12,  w.HScroll7, w.HScroll8, w.HScroll9,
                            w.HScroll10, w.HScroll3, w.HScroll2, w.HScroll1, w.HScroll5, w.HScroll6, w.Map};
  // Each call ties one control to the one before it, so 14 entries need 13 calls and the loop
  // starts at 1. A control added to the list is linked by its place in it.
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// A second walk over the table, apart from the making: HScroll7, for example, refers to Label13,
// whose row comes later, so its label exists only once every row has been made.
void DescribeControls(Window& w) {
  // The window has no row of its own, so it is described here, with null for its name just as
  // OwnCaption gives for a control.
  Accessibility::Describe(&w, nullptr, WindowDescription);
  for (const Row& row : Rows) {
    const Told& told = row.told;
    // Leaves out the AsCaption and Untold rows. A label marked AsCaption is reached through the
    // row of the control it belongs to.
    if (told.description == nullptr) continue;
    // The caption is followed only when the row names one; otherwise a null label is passed on.
    Accessibility::Describe(Made(w, row), told.name, told.description,
                            told.caption != nullptr ? w.*told.caption : nullptr);
  }
}

}  // namespace Form1
