// MapView.h - the map under the status line: the ground picture of the area
// scaled down once per scene, with the eye's place, its heading and the
// view's reach on the ground drawn over it. It is redrawn only when what it
// marks moves by a pixel or more, and a click or a drag on it asks for the
// eye to be moved there. No GL.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRectF>
#include <QWidget>

#include <functional>

#include "base/ObjectTable.h"
#include "format/PlacementFile.h"

namespace Form1 {

// What the map marks, in its own pixels.
struct MapMarks {
  QPoint eye, headingTip;
  QPolygon reach;  // the view's footprint on the ground, before clipping to the map
  bool operator==(const MapMarks&) const = default;
};

// The view the marks are found for: the eye's stored state (the eye negated),
// the view's width over its height and the ground level its reach is cut at.
struct MapEye {
  Motor::ObjState viewer{};
  float aspect = 1;
  float groundLevel = 0;
};

// The area's world rectangle (x along columns, z along rows) of `area`.
QRectF MapWorldArea(const Format::SampleArea& area);
// The marks of `eye` on a map that shows `world` in the pixel rectangle
// `shown`; none while it shows no area.
MapMarks MarksOf(const MapEye& eye, const QRectF& world, const QRectF& shown);

class MapView : public QWidget {
 public:
  // Where a click or a drag asks the eye to go, in world x and z.
  using MoveTo = std::function<void(float x, float z)>;

  explicit MapView(QWidget* parent);

  // A new scene: its ground picture, which covers the whole grid, and the
  // samples of its area, which the map shows; scaled down here, once.
  void ShowScene(const QImage& ground, const Format::SampleArea& area);
  // The eye as it is now: the map is redrawn only if a mark moved.
  void ShowEye(const MapEye& eye);
  void OnMove(MoveTo move) { move_ = std::move(move); }
  // Where the eye is, in words, for assistive technology on request.
  void OnPlaceText(std::function<QString()> place) { place_ = std::move(place); }
  QString PlaceText() const { return place_ ? place_() : QString(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The part of the widget that shows the area, its sides in the area's proportions.
  QRectF Shown() const;
  void Rescale();
  void MoveToPoint(QPointF at);

  QImage ground_;  // the area's part of the ground picture, as read
  QImage scaled_;  // the same at the map's size
  QRectF world_;   // the area, in world x and z
  MapEye eye_;
  MapMarks marks_;  // as last drawn
  MoveTo move_;
  std::function<QString()> place_;
};

}  // namespace Form1
