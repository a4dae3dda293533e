#pragma once
// A label whose text holds links in a simple mark-up: "<a>text</a>" or "<a href="target">text</a>".
// Everything outside the links is shown as plain text (a "<" there is shown, never interpreted), and a
// caption without any "<a" is one link as a whole ("Sign In", "Edit comment"). A click on a link
// emits linkClick with its target (its own text when it has no href) and clicked().

#include <QLabel>

namespace pictavo {

class TLinkLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
  explicit TLinkLabel(QWidget *parent = nullptr);
  explicit TLinkLabel(const QString &caption, QWidget *parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString &caption);

  // The rich text a caption becomes; exposed for the tests.
  static QString MarkupToRichText(const QString &caption);
  // What a click on the i-th link (from 0) of the caption emits; empty when there is none.
  static QString LinkTarget(const QString &caption, int index);

signals:
  void linkClick(const QString &target);
  void clicked();

private:
  QString caption_;
};

} // namespace pictavo
