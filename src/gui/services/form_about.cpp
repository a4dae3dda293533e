/*
 * Builds the About dialog from an AboutInfo: selectable labels for the title, the version and both
 * dates, a link that opens the website through ShellOpen, and a Close button. Ctrl+S opens the
 * data folder given at construction. The dialog deletes itself when closed. Escape (reject), the
 * Close button and the title bar all end in close(), which closeEvent always accepts.
 */
#include "services/form_about.h"

#include "platform/shell_commands.h"
#include "widgets/link_label.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace pictavo {
namespace {

// Each text label gets its object name and can be selected with the mouse so its text can be
// copied, but it cannot be edited.
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

} // namespace

TFormAbout::TFormAbout(const AboutInfo &info, const QString &dataFolder, QWidget *parent)
    : QDialog(parent), info_(info), dataFolder_(dataFolder)
{
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("About ") + info.productTitle);
  // The dialog frees itself once it closes, so a caller must not use the pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);

  auto *v = new QVBoxLayout(this);
  QLabel *title = makeLabel(QStringLiteral("labelProduct"), info.productTitle, this);
  QFont big = title->font();
  big.setBold(true);
  // The title is 1.6 times the default point size; for example, 9 pt becomes 14.4 pt.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  title->setFont(big);
  v->addWidget(title);
  v->addWidget(makeLabel(QStringLiteral("labelVersion"), info.versionText, this));
  v->addWidget(makeLabel(QStringLiteral("labelProgramDate"), info.programDate, this));
  v->addWidget(makeLabel(QStringLiteral("labelInstallationDate"), info.installationDate, this));

  auto *link = new TLinkLabel(QStringLiteral("Orvane Software on the web"), this);
  link->setObjectName(QStringLiteral("linkWebsite"));
  link->setAccessibleName(QStringLiteral("Orvane Software on the web"));
  link->setToolTip(info.websiteUrl);
  // Without a services address there is no site to go to.
  link->setVisible(!info.websiteUrl.isEmpty());
  // The lambda reads the member copy info_, not the constructor argument, which may be gone by the
  // time of the click.
  connect(link, &TLinkLabel::clicked, this, [this] { ShellOpen(info_.websiteUrl); });
  v->addWidget(link);
  v->addStretch(1);

  auto *row = new QHBoxLayout;
  auto *bClose = new QPushButton(QStringLiteral("Close"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->setAccessibleName(QStringLiteral("Close"));
  bClose->setDefault(true);
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
  row->addStretch(1);
  row->addWidget(bClose);
  v->addLayout(row);

  auto *openData = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(openData, &QShortcut::activated, this, [this] { OpenInExplorer(dataFolder_); });
  resize(380, 220);
}

void TFormAbout::closeEvent(QCloseEvent *event)
{
  event->accept();
}

// Escape takes the same path as the Close button, through closeEvent, instead of QDialog's own
// reject handling.
void TFormAbout::reject()
{
  close();
}

} // namespace pictavo
