/*
 * Shows a picture's saved local copy in the page's panels: a small fitted image, a larger preview
 * panel shown on hover, and read-only tags. When no copy exists it shows editable tags and the
 * save controls instead. localPictureFn_ is the shared state: empty means no copy is shown, and
 * the menu, clicks, preview and rename tracking all act on its path. The Sources callbacks
 * findLocalFile and queued are each checked before use, so either may be empty.
 */
#include "library/local_copy_view.h"

#include "library/error_pictures.h"
#include "library/image_holder.h"
#include "library/picture_fit.h"
#include "library/picture_tags.h"
#include "platform/shell_commands.h"
#include "recognition/page_kind_panels.h"
#include "support/alerts.h"
#include "widgets/caption_panel.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// A files-list scan slower than this is worth a notice: the list has grown past what it should hold.
constexpr qint64 kSlowScanMs = 1000;

QImage fitted(const QString &path, QSize size, int mode, int *w = nullptr, int *h = nullptr)
{
  // The holder starts at the requested size.
  ImageHolder holder(size.width(), size.height());
  // When loading fails, the built-in error image is fitted into the requested size with fitBox
  // instead.
  if (!LoadPictureFitted(holder, path, mode).ok()) {
    holder.resize(size);
    FitPicture(holder, BuiltInErrorImage(), BuiltInErrorImage().size(), fitBox);
  }
  // The fitted picture's size when the holder recorded one (above 0), otherwise the holder's own
  // size.
  if (w)
    *w = holder.lastFitWidth > 0 ? holder.lastFitWidth : holder.width();
  if (h)
    *h = holder.lastFitHeight > 0 ? holder.lastFitHeight : holder.height();
  return holder.picture();
}

// Title, tags, date, as a strip frame's hint says them.
QString pictureHint(const QString &path)
{
  // Unlike TFrameX::TitleOf, the tags here are read from the full path given, and the title from
  // its file name.
  const QString tags = GetTagsFromFileName(path).trimmed();
  QString title = GetTitleFromFileName(QFileInfo(path).fileName());
  if (title.trimmed().isEmpty() && tags.isEmpty())
    title = QFileInfo(path).fileName();
  if (!tags.isEmpty())
    title += QStringLiteral(", ") + tags;
  const QString when = QLocale().toString(QFileInfo(path).lastModified(), QLocale::ShortFormat);
  return title + QStringLiteral("\r\n") + when + QStringLiteral("\r\n\r\n(right-click for options)");
}

} // namespace

LocalCopyView::LocalCopyView(PageKindPanels *panels, TCaptionPanelK *gbImageLocalBig, Sources sources,
                             QObject *parent)
    : QObject(parent), panels_(panels), big_(gbImageLocalBig), sources_(std::move(sources))
{
  // The event filter below turns hover, left click and context menu on this label into the
  // preview, opening and the menu.
  panels->imageLocal->setCursor(Qt::PointingHandCursor);
  panels->imageLocal->setAccessibleName(tr("Saved copy"));
  panels->imageLocal->setAlignment(Qt::AlignCenter);
  panels->imageLocal->installEventFilter(this);
  panels->gbImageLocal->setAccessibleName(tr("Saved copy"));

  big_->setAccessibleName(tr("Saved copy, large"));
  imageLocalBig = new QLabel(big_->content());
  imageLocalBig->setObjectName(QStringLiteral("imageLocalBig"));
  imageLocalBig->setAccessibleName(tr("Saved copy, large"));
  imageLocalBig->setCursor(Qt::PointingHandCursor);
  imageLocalBig->setAlignment(Qt::AlignCenter);
  auto *layout = new QVBoxLayout(big_->content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(imageLocalBig);
  // big_ is filtered for Leave, so the preview hides when the pointer leaves it. The large label
  // is filtered for clicks.
  big_->installEventFilter(this);
  imageLocalBig->installEventFilter(this);

  popupImageLocal = new QMenu(big_);
  popupImageLocal->setObjectName(QStringLiteral("popupImageLocal"));
  QAction *open = popupImageLocal->addAction(tr("Open"), this, [this] { openLocalPicture(); });
  QAction *locate = popupImageLocal->addAction(tr("Locate on disk"), this, [this] {
    if (!localPictureFn_.isEmpty())
      ShowInExplorer(localPictureFn_);
  });
  // Re-evaluated each time the menu opens, since localPictureFn_ changes as pages change.
  connect(popupImageLocal, &QMenu::aboutToShow, this, [this, open, locate] {
    open->setEnabled(!localPictureFn_.isEmpty());
    locate->setEnabled(!localPictureFn_.isEmpty());
  });
}

void LocalCopyView::ShowLocalCopy(const QString &imageId)
{
  PageKindPanels &p = *panels_;
  // All three are hidden first, so each branch below shows only its own parts.
  p.labelLocalExists->hide();
  p.imageLocal->hide();
  p.gbImageLocal->hide();

  QElapsedTimer clock;
  clock.start();
  const QString copy = sources_.findLocalFile ? sources_.findLocalFile(imageId) : QString();
  // Only findLocalFile is timed. Over 1000 ms, an alert reports the elapsed milliseconds.
  if (clock.elapsed() > kSlowScanMs)
    Alert(QStringLiteral("GetDirectoryFiles 3: %1 ms").arg(clock.elapsed()));

  if (copy.isEmpty()) {
    localPictureFn_.clear();
    showTagsEditable();
    p.cbImageSizeToSave->show();
    p.bSaveImage->show();
    p.showSheet(p.ts1);
    // A picture already queued for saving swaps the size box and save button for labelLocalExists.
    if (sources_.queued && sources_.queued(imageId)) {
      p.cbImageSizeToSave->hide();
      p.bSaveImage->hide();
      p.labelLocalExists->show();
    }
    return;
  }

  p.gbImageLocal->show();
  p.imageLocal->show();
  p.showSheet(p.ts1);
  int w = 0;
  int h = 0;
  const QImage small = fitted(copy, kSmallSize, fitBox, &w, &h);
  p.imageLocal->setPixmap(QPixmap::fromImage(small));
  // Clamped to at least 1 pixel, so an empty fit does not give the label a zero size.
  p.imageLocal->setFixedSize(qMax(1, w), qMax(1, h));
  // Fitted to kBigHeight high, at most twice that wide.
  const QImage large = fitted(copy, QSize(kBigHeight * 2, kBigHeight), fitHeight);
  imageLocalBig->setPixmap(QPixmap::fromImage(large));
  // big_ is the picture size plus 4 pixels, with at least 40 per side, plus the caption height.
  // For example, a 0×0 picture gives 44 wide and the caption height plus 44 high.
  big_->resize(qMax(large.width(), 40) + 4, big_->captionHeight() + qMax(large.height(), 40) + 4);
  // The group box is 10 pixels wider than the small image.
  p.gbImageLocal->setFixedWidth(qMax(1, w) + 10);

  p.labelLocalExists->hide();
  p.cbImageSizeToSave->hide();
  p.bSaveImage->hide();
  showTagsReadOnly(GetTagsFromFileName(copy).trimmed());
  p.bEditTags->show();

  localPictureFn_ = copy;
  imageLocalBig->setToolTip(pictureHint(copy));
  p.imageLocal->setToolTip(pictureHint(copy));
}

void LocalCopyView::Clear()
{
  localPictureFn_.clear();
  // Both pointers are checked, so Clear can run even when a panel is missing.
  if (big_)
    big_->hide();
  if (panels_)
    showTagsReadOnly(QString());
}

void LocalCopyView::FollowRename(const QString &oldPath, const QString &newPath, const QString &tags)
{
  // Follows only when the renamed file is the one shown. Other renames leave the view as it is.
  if (localPictureFn_.isEmpty() || localPictureFn_ != oldPath)
    return;
  localPictureFn_ = newPath;
  showTagsReadOnly(tags.trimmed());
  imageLocalBig->setToolTip(pictureHint(newPath));
  panels_->imageLocal->setToolTip(pictureHint(newPath));
}

void LocalCopyView::showTagsEditable()
{
  QLineEdit *tags = panels_->edImageTags;
  tags->setReadOnly(false);
  tags->setFrame(true);
  tags->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(255, 255, 217); }"));
  tags->setFocusPolicy(Qt::StrongFocus);
}

void LocalCopyView::showTagsReadOnly(const QString &tags)
{
  QLineEdit *box = panels_->edImageTags;
  box->setText(tags);
  box->setReadOnly(true);
  box->setFrame(false);
  // The title field's background: the tags read like the other facts of the page.
  box->setStyleSheet(QString());
  // Copying the title field's palette after clearing the stylesheet gives the tags the same
  // background as the title.
  box->setPalette(panels_->edImageName->palette());
}

void LocalCopyView::showBigPreview()
{
  if (localPictureFn_.isEmpty() || !big_ || !big_->parentWidget())
    return;
  QLabel *small = panels_->imageLocal;
  // The small image's centre is mapped into big_'s parent. big_ is centred there, clamped at 0 so
  // it never starts left of or above the parent.
  const QPoint centre = small->mapTo(big_->parentWidget(), small->rect().center());
  big_->move(qMax(0, centre.x() - big_->width() / 2), qMax(0, centre.y() - big_->height() / 2));
  big_->show();
  big_->raise();
}

void LocalCopyView::openLocalPicture() const
{
  if (!localPictureFn_.isEmpty())
    ShellOpen(localPictureFn_);
}

bool LocalCopyView::eventFilter(QObject *watched, QEvent *event)
{
  // Looked at only for the events handled here: a panel being destroyed still sends others
  // (Destroy, ChildRemoved) when it is no longer a PageKindPanels and must not be read as one.
  const auto small = [&] { return panels_ && watched == panels_->imageLocal; };
  const auto large = [&] { return watched == imageLocalBig; };
  switch (event->type()) {
  case QEvent::Enter:
    if (small())
      showBigPreview();
    break;
  case QEvent::Leave:
    if (watched == big_)
      big_->hide();
    break;
  case QEvent::MouseButtonRelease:
    // A left-button release on either image opens the copy. Returning true stops the label from
    // handling it too.
    if ((small() || large()) && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      openLocalPicture();
      return true;
    }
    break;
  case QEvent::ContextMenu:
    if (small() || large() || watched == big_) {
      // Opens the menu at the event's screen position, whether the request came from the mouse or
      // the keyboard.
      popupImageLocal->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
      return true;
    }
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace pictavo
