// The floating panels: each a captioned panel that floats over the browser, created hidden, with the
// caption-bar button the panel's owner gives it, pulled back on screen after a drag. The queue panel
// and the short-notice panel are built here in full; the others get their content from their own
// subsystems.

#include "shell/form_main.h"

#include "pipeline/page_expansion_worker.h"
#include "pipeline/pipeline.h"
#include "settings/settings_panel.h"
#include "support/control_helpers.h"
#include "support/message_boxes.h"
#include "support/messages_panel.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace pictavo {

// Builds a panel parented to the form and hidden, so the caller must show it itself. The object
// name is what floatingPanel searches for later, and `button` only sets whether the caption bar
// shows its button. The panel is appended to floatingPanels_ along with the panels registered by
// hand.
TCaptionPanelK *TFormMain::createFloatingPanel(const QString &name, const QString &caption, bool button)
{
  auto *panel = new TCaptionPanelK(this);
  panel->setObjectName(name);
  panel->setCaption(caption);
  panel->setCaptionButtonVisible(button);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setAutoFillBackground(true);
  panel->hide();
  floatingPanels_ << panel;
  return panel;
}

// A linear search of floatingPanels_ by object name. If two panels share a name, the one
// registered first is returned, and nullptr comes back when no name matches. The panels added by
// hand (messages, settings) are found only through the object name they set themselves.
TCaptionPanelK *TFormMain::floatingPanel(const QString &name) const
{
  for (TCaptionPanelK *p : floatingPanels_) {
    if (p->objectName() == name)
      return p;
  }
  return nullptr;
}

// The order of construction matters. panelFavorites must exist before buildFavorites hands it to
// the favorites panel. buildQueuePanel must run before wirePanelButtons, which connects to
// panelQueueStatus and to every other panel that has a caption button.
void TFormMain::buildFloatingPanels()
{
  // The messages panel comes whole with its memo and its caption button.
  panelMessages = new TMessagesPanel(this);
  panelMessages->resize(420, 260);
  panelMessages->hide();
  // Not made by createFloatingPanel, so it is hidden and registered here by hand to be found like
  // the others.
  floatingPanels_ << panelMessages;

  // The short-notice panel has no caption button. It is closed only by timerHideQueueMessage,
  // which ShowQueueMessage starts.
  panelQueueMessage = createFloatingPanel(QStringLiteral("panelQueueMessage"), QStringLiteral("Queue Manager"), false);
  panelQueueMessage->resize(320, 90);
  auto *qv = new QVBoxLayout(panelQueueMessage->content());
  labelQueueMessage = new QLabel(panelQueueMessage->content());
  labelQueueMessage->setObjectName(QStringLiteral("labelQueueMessage"));
  labelQueueMessage->setWordWrap(true);
  labelQueueMessage->setAlignment(Qt::AlignCenter);
  qv->addWidget(labelQueueMessage);

  // The incomplete-session panel. OfferIncompleteSession and bSessionResumeOrDiscardClick look up
  // its label and list again by the object names "StaticText2" and "lbResumeSession" and
  // dereference the result, so renaming either one breaks them.
  panelQueueMessage2 = createFloatingPanel(QStringLiteral("panelQueueMessage2"), QStringLiteral("Queue Manager"), true);
  panelQueueMessage2->resize(480, 260);
  auto *sv = new QVBoxLayout(panelQueueMessage2->content());
  auto *staticText2 = new QLabel(panelQueueMessage2->content());
  staticText2->setObjectName(QStringLiteral("StaticText2"));
  auto *lbResume = new QListWidget(panelQueueMessage2->content());
  lbResume->setObjectName(QStringLiteral("lbResumeSession"));
  auto *sb = new QHBoxLayout;
  auto *bResume = new QPushButton(QStringLiteral("Resume"), panelQueueMessage2->content());
  bResume->setObjectName(QStringLiteral("bSessionResume"));
  auto *bDiscard = new QPushButton(QStringLiteral("Discard"), panelQueueMessage2->content());
  bDiscard->setObjectName(QStringLiteral("bSessionDiscard"));
  sb->addStretch(1);
  sb->addWidget(bResume);
  sb->addWidget(bDiscard);
  sv->addWidget(staticText2);
  sv->addWidget(lbResume, 1);
  sv->addLayout(sb);
  // Resume passes true and Discard passes false into the same handler, which clears the list and
  // hides the panel in both cases.
  connect(bResume, &QPushButton::clicked, this, [this] { bSessionResumeOrDiscardClick(true); });
  connect(bDiscard, &QPushButton::clicked, this, [this] { bSessionResumeOrDiscardClick(false); });
  connect(lbResume, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
    const QString first = item->text().section(u'|', 0, 0).trimmed();
    if (item->text().contains(u"http"))
      Navigate(first);
  });

  // Only the frame is made here; buildPicturePage puts the tag editor into its content and sizes
  // it again.
  panelEditTags = createFloatingPanel(QStringLiteral("panelEditTags"), QStringLiteral("Edit tags"), false);
  panelEditTags->resize(380, 160);

  buildQueuePanel();

  // The settings panel comes whole from the settings; its button and "Close" validate and close it.
  panelSettings = new SettingsPanel(this, settings_);
  // Like the messages panel, the settings panel is hidden and registered by hand.
  panelSettings->hide();
  floatingPanels_ << panelSettings;
  panelSettings->TrimNotes();

  panelSelectPictures = createFloatingPanel(QStringLiteral("panelSelectPictures"),
                                            QStringLiteral("Download Multiple Pictures"), true);
  panelSelectPictures->resize(700, 400);

  panelFavorites = createFloatingPanel(QStringLiteral("panelFavorites"), QStringLiteral("Favorites"), true);
  buildFavorites();

  // The private-picture panel. Its two buttons are the only way out, because its caption button
  // shows a hint and does not close it.
  cpanelPrivatePicture = createFloatingPanel(QStringLiteral("cpanelPrivatePicture"), QStringLiteral("Queue Manager"), true);
  cpanelPrivatePicture->resize(420, 150);
  auto *pv = new QVBoxLayout(cpanelPrivatePicture->content());
  labelPrivatePicture = new QLabel(cpanelPrivatePicture->content());
  labelPrivatePicture->setObjectName(QStringLiteral("labelPrivatePicture"));
  labelPrivatePicture->setWordWrap(true);
  auto *pb = new QHBoxLayout;
  auto *bOpenPage = new QPushButton(QStringLiteral("Open page"), cpanelPrivatePicture->content());
  bOpenPage->setObjectName(QStringLiteral("bPrivateOpenPage"));
  auto *bSkip = new QPushButton(QStringLiteral("Skip picture"), cpanelPrivatePicture->content());
  bSkip->setObjectName(QStringLiteral("bPrivateSkip"));
  pb->addStretch(1);
  pb->addWidget(bOpenPage);
  pb->addWidget(bSkip);
  pv->addWidget(labelPrivatePicture, 1);
  pv->addLayout(pb);
  // privatePictureUrl_ is read at click time, so it holds the address from the latest
  // ShowPrivatePanel.
  connect(bOpenPage, &QPushButton::clicked, this, [this] { Navigate(privatePictureUrl_); });
  connect(bSkip, &QPushButton::clicked, this, [this] {
    // The skip request is dropped silently when there is no pipeline or no page worker.
    if (pipeline_ && pipeline_->pageWorker())
      pipeline_->pageWorker()->RequestSkip();
  });

  panelSearching = createFloatingPanel(QStringLiteral("panelSearching"), QStringLiteral("Searching"), true);
  panelSearching->resize(360, 120);

  // A plain panel: the large preview of a saved picture, without a caption bar.
  gbImageLocalBig = createFloatingPanel(QStringLiteral("gbImageLocalBig"), QString(), false);
  // An empty caption alone still leaves the bar visible, so the bar is hidden outright.
  gbImageLocalBig->captionBar()->hide();
  gbImageLocalBig->resize(420, 320);

  wirePanelButtons();

  // Fires once per notice: the handler stops the timer. Each ShowQueueMessage restarts it, so a
  // new notice gets the full 2000 ms again.
  timerHideQueueMessage = new QTimer(this);
  timerHideQueueMessage->setObjectName(QStringLiteral("timerHideQueueMessage"));
  timerHideQueueMessage->setInterval(2000);
  connect(timerHideQueueMessage, &QTimer::timeout, this, &TFormMain::timerHideQueueMessageTimer);
}

// Builds the queue panel: a row of buttons and a status label above a table bound to queueList_.
// The model is a member of the form, not owned by the view.
void TFormMain::buildQueuePanel()
{
  panelQueueStatus = createFloatingPanel(QStringLiteral("panelQueueStatus"), QStringLiteral("Queue status"), true);
  panelQueueStatus->resize(600, 260);
  QWidget *c = panelQueueStatus->content();
  auto *v = new QVBoxLayout(c);
  v->setContentsMargins(4, 4, 4, 4);
  auto *buttons = new QHBoxLayout;
  const auto button = [c](const QString &name, const QString &caption, const QString &hint) {
    auto *b = new QPushButton(caption, c);
    b->setObjectName(name);
    b->setToolTip(hint);
    // No button in this row is auto-default.
    b->setAutoDefault(false);
    return b;
  };
  bPauseQueue = button(QStringLiteral("bPauseQueue"), QStringLiteral("pause"), QString());
  bCancelDownload = button(QStringLiteral("bCancelDownload"), QStringLiteral("cancel"), QString());
  // Starts hidden. ShowDownloadStatus shows it while either queue has entries and hides it when
  // both are empty.
  bCancelDownload->hide();
  bReQueue = button(QStringLiteral("bReQueue"), QStringLiteral("r"), QStringLiteral("Requeue failed"));
  bCleanupQueue2 = button(QStringLiteral("bCleanupQueue2"), QStringLiteral("c"), QStringLiteral("Cleanup canceled and failed"));
  bCleanupQueue = button(QStringLiteral("bCleanupQueue"), QStringLiteral("c1"), QStringLiteral("Cleanup completed"));
  bRemoveFromQueue = button(QStringLiteral("bRemoveFromQueue"), QStringLiteral("delete"), QString());
  // The one- and two-letter buttons are capped at 36 px, and their tooltips carry the meaning.
  for (QPushButton *b : {bReQueue, bCleanupQueue2, bCleanupQueue})
    b->setMaximumWidth(36);
  labelDownloading = new QLabel(c);
  labelDownloading->setObjectName(QStringLiteral("labelDownloading"));
  labelDownloading->hide();
  buttons->addWidget(bPauseQueue);
  buttons->addWidget(bCancelDownload);
  // Stretch factor 1 lets the label take all the width the buttons leave over.
  buttons->addWidget(labelDownloading, 1);
  buttons->addWidget(bReQueue);
  buttons->addWidget(bCleanupQueue2);
  buttons->addWidget(bCleanupQueue);
  buttons->addWidget(bRemoveFromQueue);
  v->addLayout(buttons);

  lvQueue = new QTreeView(c);
  lvQueue->setObjectName(QStringLiteral("lvQueue"));
  lvQueue->setModel(&queueList_);
  lvQueue->setRootIsDecorated(false);
  lvQueue->setUniformRowHeights(true);
  lvQueue->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvQueue->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Column widths come from the model's column constants, so the columns can be reordered in the
  // model without touching this code.
  lvQueue->header()->resizeSection(QueueListModel::PictureColumn, 230);
  lvQueue->header()->resizeSection(QueueListModel::StatusColumn, 70);
  v->addWidget(lvQueue, 1);

  connect(bPauseQueue, &QPushButton::clicked, this, &TFormMain::bPauseQueueClick);
  connect(bCancelDownload, &QPushButton::clicked, this, &TFormMain::bCancelDownloadClick);
  connect(bReQueue, &QPushButton::clicked, this, &TFormMain::bReQueueClick);
  connect(bCleanupQueue2, &QPushButton::clicked, this, &TFormMain::bCleanupQueue2Click);
  connect(bCleanupQueue, &QPushButton::clicked, this, &TFormMain::bCleanupQueueClick);
  connect(bRemoveFromQueue, &QPushButton::clicked, this, &TFormMain::bRemoveFromQueueClick);
  connect(lvQueue, &QTreeView::doubleClicked, this, &TFormMain::lvQueueDblClick);
  // The panel comes up with the first row, wherever the row came from.
  connect(&queueList_, &QAbstractItemModel::rowsInserted, this, [this] {
    bPauseQueue->show();
    if (!panelQueueStatus->isVisible()) {
      panelQueueStatus->show();
      panelQueueStatus->raise();
    }
  });
}

// Connects the caption buttons of panels whose owners handle them here. Every panel named in this
// method must already exist.
void TFormMain::wirePanelButtons()
{
  connect(panelQueueMessage2, &TCaptionPanelK::buttonClick, this, &TFormMain::panelQueueMessage2ButtonClick);
  connect(panelQueueStatus, &TCaptionPanelK::buttonClick, this, &TFormMain::panelQueueStatusButtonClick);
  connect(cpanelPrivatePicture, &TCaptionPanelK::buttonClick, this, &TFormMain::cpanelPrivatePictureButtonClick);
  connect(panelSearching, &TCaptionPanelK::buttonClick, this, &TFormMain::panelSearchingButtonClick);
  // Until its owner hangs its own close command here, this panel closes on its button.
  connect(panelSelectPictures, &TCaptionPanelK::buttonClick, panelSelectPictures, &QWidget::hide);
}

// The caption button asks before discarding. Only Ok discards; Cancel or closing the dialog leaves
// the session and the panel as they are.
void TFormMain::panelQueueMessage2ButtonClick()
{
  const auto answer = MessageDialog(QStringLiteral("Discard incomplete session?"), DialogKind::Confirmation,
                                    QMessageBox::Ok | QMessageBox::Cancel);
  if (answer == QMessageBox::Ok)
    bSessionResumeOrDiscardClick(false);
}

// Hides the panel only. The next inserted queue row shows it again.
void TFormMain::panelQueueStatusButtonClick() { panelQueueStatus->hide(); }

// Deliberately does not close the panel, so the user has to choose to open the page or to skip the
// picture.
void TFormMain::cpanelPrivatePictureButtonClick()
{
  ShowInfo(QStringLiteral("Please click \"open page\" or \"skip picture\""));
}

void TFormMain::panelSearchingButtonClick()
{
  panelMessages->panelMessagesButtonClick();
}

// Stops the timer first, so each notice hides only once.
void TFormMain::timerHideQueueMessageTimer()
{
  timerHideQueueMessage->stop();
  panelQueueMessage->hide();
}

// Centres and raises the panel on every call. Calling again while a notice is up replaces its text
// and restarts the two-second hide.
void TFormMain::ShowQueueMessage(const QString &text)
{
  labelQueueMessage->setText(text);
  CenterPanel(panelQueueMessage);
  panelQueueMessage->show();
  panelQueueMessage->raise();
  timerHideQueueMessage->start();
}

} // namespace pictavo

namespace pictavo {

void TFormMain::ShowPrivatePanel(const QString &url)
{
  // Stored for the "Open page" button, which reads it when clicked.
  privatePictureUrl_ = url;
  labelPrivatePicture->setText(QStringLiteral("This picture needs your approval before it can be saved:\n") + url);
  CenterPanel(cpanelPrivatePicture);
  cpanelPrivatePicture->show();
  cpanelPrivatePicture->raise();
}

void TFormMain::HidePrivatePanel()
{
  // Only hides the panel. privatePictureUrl_ keeps the last address.
  cpanelPrivatePicture->hide();
}

} // namespace pictavo
