// The library's side of the single-picture page: the saved copy and its large preview, the tags
// box, the tag editor, the rating stars and the vote sender, and the database commands of the
// Tools menu.

#include "shell/form_main.h"

#include "library/local_copy_view.h"
#include "library/picture_tags.h"
#include "library/rating_stars.h"
#include "library/ratings.h"
#include "library/ratings_vote_line.h"
#include "library/tag_editor_panel.h"
#include "library/vote_thread.h"
#include "pipeline/download_session.h"
#include "pipeline/pipeline.h"
#include "pipeline/saver/img_src.h"
#include "platform/named_mutex.h"
#include "platform/shell_commands.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/page_kind_panels.h"
#include "recognition/web_browser_k.h"
#include "support/sanitizer.h"
#include "support/thread_string_list.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// Another instance may still queue pictures whose lines a repair would have to keep.
const QString kOtherInstanceRunsText =
    QStringLiteral("Another instance of Pictavo is running. Please close it before repairing the database");

} // namespace

// Wires the picture page to the library. pageKindPanels, browserHandlers_, gbImageLocalBig and
// panelEditTags are dereferenced without checks, so they must already be built. The voting thread
// is started last.
void TFormMain::buildPicturePage()
{
  PageKindPanels *p = pageKindPanels;
  p->edImageTags->setAccessibleName(tr("My tags"));
  p->bEditTags->setAccessibleName(tr("edit tags"));
  p->bEditTags->setFocusPolicy(Qt::StrongFocus);
  p->bEditTags->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  p->Label10->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
  // bEditTags is a label with a link, and activating the link by mouse or by keyboard opens the
  // tag editor.
  connect(p->bEditTags, &QLabel::linkActivated, this, &TFormMain::bEditTagsClick);

  LocalCopyView::Sources sources;
  // These lambdas dereference pipeline_ and browserHandlers_ each time they are called, not when
  // they are set up.
  sources.findLocalFile = [this](const QString &id) { return pipeline_->picturesDb().FindLocalFile(id); };
  sources.queued = [this](const QString &id) {
    // queue_temp too: a picture whose saver has not reached q1 yet is already on its way.
    const QString page = browserHandlers_->currentImageData.PageUrl;
    PipelineQueues &q = pipeline_->queues();
    // The empty-page test keeps an unknown page address from matching entries in q2 or queue_temp.
    // An id found in q1 counts as queued whatever the page is.
    return q.Q1Contains(id) || (!page.isEmpty() && (q.Q2Contains(page) || q.QueueTempContains(page)));
  };
  localCopyView = new LocalCopyView(p, gbImageLocalBig, std::move(sources), this);
  browserHandlers_->ShowLocalCopy = [this](const QString &id) { ShowLocalCopy(id); };
  connect(browserHandlers_, &MainBrowserHandlers::picturePanelReset, localCopyView, &LocalCopyView::Clear);

  tagEditor = new TagEditorPanel(panelEditTags->content());
  auto *editorLayout = new QVBoxLayout(panelEditTags->content());
  editorLayout->setContentsMargins(4, 4, 4, 4);
  editorLayout->addWidget(tagEditor);
  // A provisional size. OpenTagEditor sets the width again to the loaded picture's width plus 400.
  panelEditTags->resize(400 + TagEditorPanel::kPictureHeight, panelEditTags->captionHeight() + 190);
  connect(tagEditor, &TagEditorPanel::updateRequested, this, &TFormMain::bUpdateTagsClick);
  connect(tagEditor, &TagEditorPanel::closeRequested, panelEditTags, &QWidget::hide);
  connect(tagEditor, &TagEditorPanel::pictureClicked, this, [this] {
    const QString last = pipeline_->picturesDb().LastSavedFn();
    // Nothing is opened when no picture has been saved yet.
    if (!last.isEmpty())
      ShellOpen(last);
  });

  ratingStars = new RatingStars(p->panelRecommend);
  // The stars go to the top only when the recommend panel's layout is a vertical box. Otherwise
  // they are parented to the panel but laid out by no layout.
  if (auto *box = qobject_cast<QVBoxLayout *>(p->panelRecommend->layout()))
    box->insertWidget(0, ratingStars);
  connect(ratingStars, &RatingStars::starClicked, this, &TFormMain::imageStarClick);
  connect(browserHandlers_, &MainBrowserHandlers::pictureRecognised, this, &TFormMain::showPictureRating);

  // Without a "tsDebug" child, imageLast stays null, and ImageDownloaded checks for that before
  // using it.
  if (auto *debugForm = findChild<QWidget *>(QStringLiteral("tsDebug"))) {
    imageLast = new QLabel(debugForm);
    imageLast->setObjectName(QStringLiteral("imageLast"));
    imageLast->setAccessibleName(tr("Last saved picture"));
    imageLast->setMinimumSize(160, 120);
    if (auto *form = qobject_cast<QFormLayout *>(debugForm->layout()))
      form->addRow(tr("Last saved:"), imageLast);
  }
  startVotingThread();
}

void TFormMain::startVotingThread()
{
  // The vote lines that imageStarClick adds are read by the voting thread from this shared list.
  votesQueue_ = std::make_unique<TThreadStringList>();
  VoteSettings settings;
  settings.servicesAddress = servicesPrefix_;
  settings.cookies = cookieJar_;
  VoteHooks hooks;
  // "THANK YOU!" only on the page of the picture voted for: an answer that comes after the user
  // moved on to another picture does not thank for that one.
  hooks.voteDone = [this](const QString &line, bool sent) {
    if (!sent)
      return;
    // The key is the first field of the vote line, or empty when SplitVoteLine returns nothing, in
    // which case it matches no page.
    const QString key = SplitVoteLine(line).value_or(QStringList()).value(0);
    // The work is posted with InvokeQueued, and destroyed_ is checked there before any widget is
    // touched.
    InvokeQueued(this, [this, key] {
      if (destroyed_)
        return;
      const QString shown =
          pageKindPanels->edImageID->text() + u'_' + pageKindPanels->edImageSecretID->text();
      // The key has the form id_secret: for example, id "123" and secret "ab" give "123_ab", which
      // must equal the fields of the page now shown.
      if (key == shown)
        pageKindPanels->Label10->show();
    });
  };
  hooks.heartbeat = [this] {
    InvokeQueued(this, [this] {
      if (destroyed_ || !debugMode_)
        return;
      // Alternates the indicator between blue and white on each heartbeat, only in debug mode.
      heartbeatLit_ = !heartbeatLit_;
      shapeThread2->setStyleSheet(heartbeatLit_ ? QStringLiteral("background: blue; border-radius: 6px;")
                                                : QStringLiteral("background: white; border-radius: 6px;"));
    });
  };
  // Created suspended: nothing is sent before the user's first rating.
  votingThread_ = std::make_unique<TThreadVote>(*votesQueue_, std::move(settings), std::move(hooks));
}

void TFormMain::ShowLocalCopy(const QString &imageId)
{
  // Does nothing until the view and the pipeline exist, or when the id is empty.
  if (localCopyView && pipeline_ && !imageId.isEmpty())
    localCopyView->ShowLocalCopy(imageId);
}

QString TFormMain::localPictureFn() const
{
  return localCopyView ? localCopyView->localPictureFn() : QString();
}

int TFormMain::currentRating() const
{
  // 0 stands for no rating, and also for no stars widget.
  return ratingStars ? ratingStars->currentRating() : 0;
}

void TFormMain::bEditTagsClick()
{
  const QString path = localPictureFn();
  if (path.isEmpty()) {
    ShowInfo(QStringLiteral("local_image_filename is empty"));
    return;
  }
  OpenTagEditor(path);
}

void TFormMain::OpenTagEditor(const QString &path)
{
  // Load returns an empty string on success, or otherwise the text to show to the user.
  const QString refused = tagEditor->Load(path);
  if (!refused.isEmpty()) {
    ShowInfo(refused);
    return;
  }
  panelEditTags->resize(tagEditor->pictureWidth() + 400, panelEditTags->height());
  // Centred only when opening. A panel that is already visible keeps its place. qMax clamps to 0:
  // with a form 800 px wide and a panel 1000 px wide, x becomes 0 instead of -100.
  if (panelEditTags->isHidden()) {
    panelEditTags->move(qMax(0, (width() - panelEditTags->width()) / 2),
                        qMax(0, (height() - panelEditTags->height()) / 2));
    panelEditTags->show();
  }
  panelEditTags->raise();
  tagEditor->ed_NewTags->setFocus();
}

void TFormMain::bUpdateTagsClick()
{
  const QString oldPath = tagEditor->editingPath();
  const TagRename renamed = RenameWithTags(oldPath, tagEditor->typedTags());
  if (!renamed.ok) {
    // The editor stays open with what was typed, so the user can change it and try again.
    ShowError(renamed.message);
    return;
  }
  // When the tags leave the name unchanged, no view, database or signal update is needed and the
  // editor just closes.
  if (renamed.newPath != oldPath) {
    localCopyView->FollowRename(oldPath, renamed.newPath, renamed.tags);
    if (pipeline_)
      pipeline_->picturesDb().RenameFile(oldPath, renamed.newPath);
    emit pictureRenamed(oldPath, renamed.newPath, renamed.tags);
  }
  panelEditTags->hide();
}

void TFormMain::showPictureRating(const TImageData &data)
{
  // Clears the stars first, then shows the rating stored for this picture.
  ratingStars->ShowStars(0);
  ratingStars->setCurrentRating(ReadRating(dataFolder_, data.ImageIdX));
}

void TFormMain::imageStarClick(int n)
{
  const TImageData &data = browserHandlers_->currentImageData;
  const QString key = pageKindPanels->edImageID->text() + u'_' + pageKindPanels->edImageSecretID->text();
  // The stars follow the click even when no vote is sent.
  ratingStars->setCurrentRating(n);
  // Clicking the rating already stored sends nothing again.
  if (ReadRating(dataFolder_, key) == n)
    return;
  VoteFields vote;
  vote.imageIdX = key;
  vote.stars = n;
  vote.pageUrl = wbMainBrowser ? wbMainBrowser->Get_LastUrl() : QString();
  vote.accountName = browserHandlers_->context.siteUserName;
  vote.imageUrl = PictureSrcOfImagesStr(data.ImagesStr);
  vote.imageName = pageKindPanels->edImageName->text();
  // The rating is stored before the vote is queued. If storing fails, nothing is sent, so the
  // stored rating and the votes sent stay in step.
  if (!WriteRating(dataFolder_, key, n)) {
    LogMessage(QStringLiteral("could not store the rating of ") + key);
    return;
  }
  votesQueue_->Add(BuildVoteLine(vote));
  // Resumes the thread that was created suspended, after the line is queued, so the thread has
  // work when it runs.
  votingThread_->Resume();
}

void TFormMain::miScanFilesClick()
{
  if (!pipeline_)
    return;
  pipeline_->picturesDb().RescanPicturesFolder();
  ShowInfo(pipeline_->picturesDb().RescanReport());
}

bool TFormMain::otherInstanceRunning() const
{
  // Checks every session slot from 1 to kSessionSlots except the form's own for a named mutex. Any
  // slot found means another instance is running.
  const int own = pipeline_->session().slot();
  for (int n = 1; n <= kSessionSlots; ++n)
    if (n != own && MutexExists(DownloadSession::SessionNameOf(n)))
      return true;
  return false;
}

void TFormMain::miCheckDBIntegrityClick()
{
  if (!pipeline_)
    return;
  bool otherRuns = false;
  // The predicate records otherRuns as a side effect. If CheckDatabase never calls it, otherRuns
  // stays false and the database's own message is shown.
  const PicturesDb::CheckResult result = pipeline_->picturesDb().CheckDatabase([this, &otherRuns] {
    otherRuns = otherInstanceRunning();
    return pipeline_->queues().bothEmpty() && !otherRuns;
  });
  // No database file means no message.
  if (result.outcome == PicturesDb::CheckOutcome::NoFile)
    return;
  if (result.outcome == PicturesDb::CheckOutcome::QueueNotEmpty && otherRuns)
    ShowInfo(kOtherInstanceRunsText);
  else
    ShowInfo(result.message);
}

} // namespace pictavo
