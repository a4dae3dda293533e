#pragma once
// TFrameX: one picture of a thumbnail strip. It shows the picture's thumbnail (Image1x, 150 pixels
// high at (3, 3), as wide as the picture's proportions give) and under it the picture's tags
// (StaticText1x, on a light blue ground, left out when the name carries no tags), on a ground whose
// colour tells whether the frame is the selected one, the one under the pointer, or neither.
//
// The frame paints its parts itself instead of carrying an image and an edit control: a strip of
// 500 pictures then costs 500 widgets, not 1500, and a new frame costs one placement.
//
// The thumbnail arrives later, from the strips' thumbnail worker; until then the frame keeps the
// image's designed width (105) and paints an empty image area. When the picture arrives the frame
// takes its width, and the strip places the frames after it again.
//
// For screen readers and GUI automation the frame is a graphic named by the picture's title and
// tags, its description the rest of its hint; Enter opens the picture, the menu key or Shift+F10
// opens its menu.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace pictavo {

class TFrameX : public QWidget {
  Q_OBJECT
public:
  static constexpr int kImageLeft = 3;
  static constexpr int kImageTop = 3;
  static constexpr int kImageWidth = 105;

  // CreateFrame: a frame for the picture file frameFilename, its thumbnail frameHeight pixels high.
  // thumbsDir is the thumbnail cache folder the picture comes from.
  TFrameX(const QString &frameFilename, const QString &thumbsDir, int frameHeight, QWidget *parent = nullptr);

  // The full path of the picture file shown.
  QString frameFn;
  QString thumbsDir() const { return _thumbsDir; }

  // StaticText1x: the tags under the picture, left out when empty.
  void SetComment(const QString &s);
  QString comment() const { return _comment; }
  bool commentShown() const { return !_comment.isEmpty(); }

  // Image1x's hint: "title CR LF time CR LF CR LF (right-click for options)". The first line names the
  // frame for screen readers, the rest describes it.
  void setHint(const QString &hint);
  QString hint() const { return hint_; }

  // The picture, fitted by the worker; the frame takes its width.
  void setThumbnail(const QImage &picture);
  bool hasThumbnail() const { return !picture_.isNull(); }
  const QImage &thumbnail() const { return picture_; }

  // The ground colour: normalColor, hoveredColor or selectedColor.
  void setColor(const QColor &color);
  QColor color() const { return color_; }

  // Where Image1x and StaticText1x lie in the frame.
  QRect imageRect() const;
  QRect textRect() const;

  // The hint's first line: the title of the file name (the name itself when it has neither title nor
  // tags), and ", " and the tags when it has tags.
  static QString TitleOf(const QString &path);
  // TitleOf, CR LF, the file's last-write time in the user's format, CR LF, CR LF,
  // "(right-click for options)".
  static QString HintOf(const QString &path);

  static QColor normalColor() { return QColor(Qt::white); }
  static QColor hoveredColor() { return QColor(138, 148, 250); }
  static QColor selectedColor() { return QColor(68, 68, 250); }
  static QColor textColor() { return QColor(202, 228, 255); }

signals:
  // Image1xMouseDown (any button), Image1xMouseEnter, Image1xDblClick, and the request for the
  // picture menu (a right click, the menu key or Shift+F10) at a global position.
  void imageMouseDown(TFrameX *frame);
  void imageEntered(TFrameX *frame);
  void imageDoubleClicked(TFrameX *frame);
  void menuRequested(TFrameX *frame, const QPoint &globalPos);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  void updateSize();
  int textHeight() const;

  QString _comment;
  QString _thumbsDir;
  QString hint_;
  QImage picture_;
  QColor color_;
  int imageWidth_ = kImageWidth;
  int imageHeight_ = 150;
  bool pointerOnImage_ = false;
};

} // namespace pictavo
