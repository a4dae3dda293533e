// The Live Update window's pages: status, download and install.

#include "services/form_upgrade.h"

#include "services/service_transfer.h"
#include "support/control_helpers.h"
#include "widgets/link_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pictavo {
namespace {

// Makes a word-wrapped label; an empty accessibleName leaves the label's accessible name
// untouched.
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent, const QString &accessibleName = {})
{
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  if (!accessibleName.isEmpty())
    l->setAccessibleName(accessibleName);
  return l;
}

// Makes a read-only box for release notes, at least 60 pixels tall so it stays visible when its
// page is squeezed.
QPlainTextEdit *makeNotes(const QString &name, QWidget *parent)
{
  auto *m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setReadOnly(true);
  m->setAccessibleName(QStringLiteral("Release notes"));
  m->setMinimumHeight(60);
  return m;
}

// Makes a bar running from 0 to maximum, with its text hidden. The check bar uses 20 timer steps
// and the download bar uses 100, one per percent.
QProgressBar *makeProgress(const QString &name, const QString &accessibleName, int maximum, QWidget *parent)
{
  auto *p = new QProgressBar(parent);
  p->setObjectName(name);
  p->setAccessibleName(accessibleName);
  p->setRange(0, maximum);
  p->setTextVisible(false);
  return p;
}

// The leading stretch pushes the buttons to the right edge, in the order given. The caller adds
// the returned layout and so takes ownership of it.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton *b : buttons)
    row->addWidget(b);
  return row;
}

} // namespace

TFormUpgrade::TFormUpgrade(UpdateWindowSettings settings, bool showProgress, const QString &responseStr,
                           QWidget *parent)
    : QDialog(parent), settings_(std::move(settings)), showProgress_(showProgress), responseStr_(responseStr)
{
  setObjectName(QStringLiteral("FormUpgrade"));
  setWindowTitle(QStringLiteral("Live Update"));
  // close() deletes the window. TOrvaneUpgrade holds it through a QPointer, which turns null then.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::Window, true);
  latestVersionUrl_ = settings_.upgradeUrl;
  // transfer_ is a child of this window, so deleting the window destroys it, and its destructor
  // stops the work and waits for the thread. Its signals arrive on the window's thread.
  transfer_ = new ServiceTransfer(this);
  connect(transfer_, &ServiceTransfer::finished, this, &TFormUpgrade::transferEnded);
  connect(transfer_, &ServiceTransfer::progress, this, &TFormUpgrade::downloadProgress);
  // The timer is only created here and not started. Its slot uses progressCheck_, which
  // buildWindow creates below.
  timerProgress_ = new QTimer(this);
  timerProgress_->setObjectName(QStringLiteral("TimerProgress"));
  timerProgress_->setInterval(settings_.progressStepMs);
  connect(timerProgress_, &QTimer::timeout, this, [this] {
    // Each tick moves the check bar one step and stops at its maximum. With 20 steps and a
    // progressStepMs of 250, the bar fills in 5 s and then stays full.
    progressCheck_->setValue(qMin(progressCheck_->maximum(), progressCheck_->value() + 1));
  });
  buildWindow();
  resize(520, 400);
}

// The pages go into the stack as status, download, install, and the status page is shown first.
void TFormUpgrade::buildWindow()
{
  auto *v = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("pcUpgrade"));
  pageStatus_ = buildStatusPage();
  pageDownload_ = buildDownloadPage();
  pageInstall_ = buildInstallPage();
  for (QWidget *page : {pageStatus_, pageDownload_, pageInstall_})
    pages_->addWidget(page);
  v->addWidget(pages_);
  showPage(pageStatus_);
}

QWidget *TFormUpgrade::buildStatusPage()
{
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("tsStatus"));
  auto *v = new QVBoxLayout(page);
  // Fills the template with the configured title: a title "X" gives "LiveUpdate - X".
  labelTitle_ = makeLabel(QStringLiteral("labelTitle"),
                          QStringLiteral("LiveUpdate - %program_name%")
                              .replace(QStringLiteral("%program_name%"), settings_.windowTitle),
                          page);
  QFont big = labelTitle_->font();
  big.setBold(true);
  // Makes the title 1.3 times the label's size: 10 pt becomes 13 pt.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  labelTitle_->setFont(big);
  v->addWidget(labelTitle_);

  auto *grid = new QGridLayout;
  labelYourVersion_ = makeLabel(QStringLiteral("labelYourVersion"), QStringLiteral("-"), page,
                                QStringLiteral("Your version"));
  labelLatestVersion_ = makeLabel(QStringLiteral("labelLatestVersion"), QStringLiteral("-"), page,
                                  QStringLiteral("Latest version"));
  labelUrl_ = makeLabel(QStringLiteral("labelUrl"), QStringLiteral("-"), page, QStringLiteral("Download address"));
  // The address can be selected with the mouse so the user can copy it.
  labelUrl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Each row puts a caption in column 0 and its value label in column 1. The buddy links the
  // caption to its value label.
  const QList<std::pair<QString, QLabel *>> rows{{QStringLiteral("your version:"), labelYourVersion_},
                                                  {QStringLiteral("latest version:"), labelLatestVersion_},
                                                  {QStringLiteral("url:"), labelUrl_}};
  for (int i = 0; i < rows.size(); ++i) {
    auto *caption = new QLabel(rows[i].first, page);
    caption->setBuddy(rows[i].second);
    grid->addWidget(caption, i, 0);
    grid->addWidget(rows[i].second, i, 1);
  }
  // Only the value column takes the spare width.
  grid->setColumnStretch(1, 1);
  v->addLayout(grid);

  progressCheck_ = makeProgress(QStringLiteral("ProgressBar1"), QStringLiteral("Update check progress"), 20, page);
  v->addWidget(progressCheck_);
  labelStatus_ = makeLabel(QStringLiteral("labelStatus"), QString(), page, QStringLiteral("Update status"));
  QFont bold = labelStatus_->font();
  bold.setBold(true);
  labelStatus_->setFont(bold);
  v->addWidget(labelStatus_);
  memoNotes_ = makeNotes(QStringLiteral("memoNotes"), page);
  // Stretch factor 1 gives the notes all spare height, so the labels above keep their natural
  // size.
  v->addWidget(memoNotes_, 1);
  linkManualDownload_ = new TLinkLabel(QStringLiteral("If you have problems downloading click here"), page);
  linkManualDownload_->setObjectName(QStringLiteral("linkManualDownload"));
  linkManualDownload_->setAccessibleName(QStringLiteral("If you have problems downloading click here"));
  linkManualDownload_->hide();
  connect(linkManualDownload_, &TLinkLabel::clicked, this, &TFormUpgrade::linkManualDownloadClick);
  v->addWidget(linkManualDownload_);

  // The Download button starts hidden; only Close is visible on a fresh status page.
  bDownload_ = MakeButton(QStringLiteral("bDownload"), QStringLiteral("Download"), page);
  bDownload_->hide();
  bClose_ = MakeButton(QStringLiteral("bClose"), QStringLiteral("Close"), page);
  connect(bDownload_, &QPushButton::clicked, this, &TFormUpgrade::bDownloadClick);
  // Close deletes the window, because of WA_DeleteOnClose, and with it any transfer under way.
  connect(bClose_, &QPushButton::clicked, this, &QWidget::close);
  v->addLayout(buttonRow({bDownload_, bClose_}));
  return page;
}

QWidget *TFormUpgrade::buildDownloadPage()
{
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("tsDownload"));
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeLabel(QStringLiteral("labelDownloading"), QStringLiteral("Downloading"), page));
  progressDownload_ = makeProgress(QStringLiteral("ProgressBar2"), QStringLiteral("Download progress"), 100, page);
  v->addWidget(progressDownload_);
  auto *row = new QHBoxLayout;
  auto *caption = new QLabel(QStringLiteral("Status:"), page);
  labelDownloadStatus_ = makeLabel(QStringLiteral("labelDownloadStatus"), QStringLiteral("--"), page,
                                   QStringLiteral("Download status"));
  caption->setBuddy(labelDownloadStatus_);
  labelPercent_ = makeLabel(QStringLiteral("labelPercent"), QStringLiteral("0%"), page,
                            QStringLiteral("Percent downloaded"));
  // Not wrapped, so "100%" stays on one line while the status label next to it takes the stretch.
  labelPercent_->setWordWrap(false);
  row->addWidget(caption);
  row->addWidget(labelDownloadStatus_, 1);
  row->addWidget(labelPercent_);
  v->addLayout(row);
  memoNotesDownload_ = makeNotes(QStringLiteral("memoNotesDownload"), page);
  v->addWidget(memoNotesDownload_, 1);
  bCancel_ = MakeButton(QStringLiteral("bCancel"), QStringLiteral("Cancel"), page);
  bCloseDownload_ = MakeButton(QStringLiteral("bCloseDownload"), QStringLiteral("Close"), page);
  // Cancel only closes the window. Deleting the window destroys transfer_, which stops the
  // download and waits for it.
  connect(bCancel_, &QPushButton::clicked, this, &QWidget::close);
  connect(bCloseDownload_, &QPushButton::clicked, this, &QWidget::close);
  v->addLayout(buttonRow({bCancel_, bCloseDownload_}));
  return page;
}

QWidget *TFormUpgrade::buildInstallPage()
{
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("tsInstall"));
  auto *v = new QVBoxLayout(page);
  v->addWidget(makeLabel(QStringLiteral("labelReady"),
                         QStringLiteral("The program has been downloaded and it is ready to be installed."), page));
  auto *notesCaption = new QLabel(QStringLiteral("Release notes"), page);
  v->addWidget(notesCaption);
  memoNotesInstall_ = makeNotes(QStringLiteral("memoNotesInstall"), page);
  notesCaption->setBuddy(memoNotesInstall_);
  v->addWidget(memoNotesInstall_, 1);
  labelInstallStatus_ = makeLabel(QStringLiteral("labelInstallStatus"), QString(), page, QStringLiteral("Install status"));
  v->addWidget(labelInstallStatus_);
  bInstall_ = MakeButton(QStringLiteral("bInstall"), QStringLiteral("Install"), page);
  bCloseInstall_ = MakeButton(QStringLiteral("bCloseInstall"), QStringLiteral("Close"), page);
  connect(bInstall_, &QPushButton::clicked, this, &TFormUpgrade::bInstallClick);
  connect(bCloseInstall_, &QPushButton::clicked, this, &QWidget::close);
  v->addLayout(buttonRow({bInstall_, bCloseInstall_}));
  return page;
}

void TFormUpgrade::showPage(QWidget *page)
{
  pages_->setCurrentWidget(page);
}

// Names the visible page. Any page that is neither download nor install, the status page included,
// is reported as "status".
QString TFormUpgrade::currentPageName() const
{
  const QWidget *page = pages_->currentWidget();
  if (page == pageDownload_)
    return QStringLiteral("download");
  if (page == pageInstall_)
    return QStringLiteral("install");
  return QStringLiteral("status");
}

} // namespace pictavo
