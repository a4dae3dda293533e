#pragma once
// TFrameThumbnail: one picture of a listing in the selection panel. It shows the listing's
// thumbnail inside a coloured border that tells the picture's state (saved, queued, ticked) and
// holds the ticked state itself.
//
// The frame paints its parts (the border panelBorder, the image ImageThumb, the "loading" label
// edLoading and the status label edFrameStatus) instead of carrying a child widget for each: a
// listing of 500 pictures then costs 500 widgets, not 2500, and fills in a few milliseconds.
//
// For screen readers and GUI automation the frame is a check box named by the picture's title,
// its ticked state the checked state, "saved" or "queued" its description; Space ticks it like a
// click on its image.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace pictavo {

class TFrameThumbnail : public QWidget {
  Q_OBJECT
public:
  // Sizes of one display kind of the listing readers: the frame's side, the border's side, and the
  // size of the panel the frames flow in with the frames per row its height rule counts.
  struct Geometry {
    int frame = 0;
    int border = 0;
    QSize flowPanel;
    int perRow = 0;
  };
  // Display kinds 1 to 3; std::nullopt for any other.
  static std::optional<Geometry> GeometryOf(int displayKind);

  TFrameThumbnail(const Geometry &geometry, QWidget *parent = nullptr);

  // The picture page's address as the listing wrote it, its key in the pictures database (empty
  // until found), whether its saved file exists, and that file.
  QString PhotoUrl;
  QString ImageIdx;
  bool ImageAlreadyOnDisk = false;
  QString LocalFn;
  // The thumbnail picture's address and the picture's title as people read it (the image's hint).
  QString thumbnailUrl() const { return thumbnailUrl_; }
  QString title() const { return title_; }
  void setLine(const QString &thumbnailUrl, const QString &title);

  // cbSelected: the ticked state.
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  // The look by state: the border colour, then "saved", else "queued" (queued: the page is in a
  // queue), else the ticked colour with the status hidden.
  void UpdateFrame(bool queued);
  QColor borderColor() const { return border_; }
  // edFrameStatus: "saved", "queued", or empty while hidden.
  QString statusText() const { return status_; }
  // edLoading is shown until the thumbnail arrives.
  bool isLoading() const { return picture_.isNull(); }
  void setThumbnail(const QImage &picture);
  const QImage &thumbnail() const { return picture_; }
  // Where the image sits in the frame: the border's square, centred.
  QRect imageRect() const;

  static QColor savedColor() { return QColor(0xFF, 0xFF, 0x80); }
  static QColor queuedColor() { return QColor(Qt::red); }
  static QColor tickedColor() { return QColor(0x80, 0x80, 0xFF); }

signals:
  // ImageThumbClick: a click on the image, or Space while the frame has the focus.
  void imageClicked(TFrameThumbnail *frame);
  // ImageThumbMouseEnter: the pointer came onto the image.
  void imageEntered(TFrameThumbnail *frame);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  void updateAccessibleText();

  Geometry geometry_;
  QString thumbnailUrl_;
  QString title_;
  bool selected_ = false;
  bool pressedOnImage_ = false;
  bool pointerOnImage_ = false;
  QColor border_;
  QString status_;
  QImage picture_;
};

} // namespace pictavo
