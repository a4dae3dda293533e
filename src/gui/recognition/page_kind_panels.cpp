/*
 * Builds the page-kind area: a small status square and a working label above a stacked widget with
 * three sheets, ts1 for a recognised picture, ts2 for an unrecognised page with its report button,
 * and ts4 with the button for saving a listing's pictures. Each widget made in the constructor
 * that is stored in a field gets an object name equal to that field's name through named(). The
 * constructor ends in the initial state, with ts2 in front and the status red. The other methods
 * switch sheets, show or hide parts and reset the picture fields; which of them to call is decided
 * by the caller.
 */
#include "recognition/page_kind_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// Returns the widget it names, so creation and naming fit in one expression.
template <typename W> W *named(W *widget, const char *name)
{
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The picture's id, secret and title are shown, not typed.
QLineEdit *readOnlyField(const char *name)
{
  auto *edit = named(new QLineEdit, name);
  edit->setReadOnly(true);
  return edit;
}

} // namespace

PageKindPanels::PageKindPanels(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("panelPageKind"));

  panelStatus = named(new QFrame, "panelStatus");
  panelStatus->setFixedSize(10, 10);
  // Without background filling the frame would not paint its palette's Window colour, and the
  // square would not show the colour setStatus sets.
  panelStatus->setAutoFillBackground(true);

  labelWorking = named(new QLabel(QStringLiteral("--WORKING--")), "labelWorking");
  labelWorking->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
  // Hidden until showWorking.
  labelWorking->hide();

  pcTopPageType = named(new QStackedWidget, "pcTopPageType");

  // ts1: the picture sheet.
  ts1 = named(new QWidget, "ts1");
  panel_flickr_page = named(new QFrame, "panel_flickr_page");
  edImageID = readOnlyField("edImageID");
  edImageSecretID = readOnlyField("edImageSecretID");
  edImageName = readOnlyField("edImageName");
  edImageTags = named(new QLineEdit, "edImageTags");
  // A link label, not a button; nothing here reacts to its link.
  bEditTags = named(new QLabel(QStringLiteral("<a href=\"#\">edit tags</a>")), "bEditTags");
  gbImageLocal = named(new QGroupBox, "gbImageLocal");
  imageLocal = named(new QLabel, "imageLocal");
  labelLocalExists = named(new QLabel(QStringLiteral("(in queue)")), "labelLocalExists");
  cbImageSizeToSave = named(new QComboBox, "cbImageSizeToSave");
  cbImageSizeToSave->addItems(
      {QStringLiteral("Current"), QStringLiteral("Large"), QStringLiteral("Original")});
  bSaveImage = named(new QPushButton(QStringLiteral("Save picture")), "bSaveImage");
  // Enter saves as Space does, for a user who tabbed here from the size box.
  bSaveImage->setAutoDefault(true);
  cbAllSizesAvailable = named(new QCheckBox(QStringLiteral("all-sizes available")), "cbAllSizesAvailable");
  cbAllSizesAvailable->setEnabled(false); // shows what the page offers; not a choice
  panelRecommend = named(new QFrame, "panelRecommend");
  Label10 = named(new QLabel(QStringLiteral("THANK YOU!")), "Label10");

  auto *ids = new QHBoxLayout;
  ids->addWidget(new QLabel(QStringLiteral("Id:")));
  ids->addWidget(edImageID);
  ids->addWidget(new QLabel(QStringLiteral("Secret:")));
  ids->addWidget(edImageSecretID);
  auto *tags = new QHBoxLayout;
  tags->addWidget(edImageTags, 1);
  tags->addWidget(bEditTags);
  auto *save = new QHBoxLayout;
  save->addWidget(cbImageSizeToSave);
  save->addWidget(bSaveImage);
  save->addWidget(cbAllSizesAvailable);
  save->addWidget(labelLocalExists);
  save->addStretch(1);
  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("Picture:"), ids);
  form->addRow(QStringLiteral("Title:"), edImageName);
  form->addRow(QStringLiteral("My tags:"), tags);
  form->addRow(save);
  auto *localLayout = new QVBoxLayout(gbImageLocal);
  localLayout->setContentsMargins(2, 2, 2, 2);
  localLayout->addWidget(imageLocal);
  auto *recommendLayout = new QVBoxLayout(panelRecommend);
  recommendLayout->setContentsMargins(0, 0, 0, 0);
  recommendLayout->addWidget(Label10);
  auto *pictureLayout = new QHBoxLayout(panel_flickr_page);
  pictureLayout->setContentsMargins(0, 0, 0, 0);
  pictureLayout->addLayout(form, 1);
  pictureLayout->addWidget(gbImageLocal);
  pictureLayout->addWidget(panelRecommend);
  auto *ts1Layout = new QVBoxLayout(ts1);
  ts1Layout->setContentsMargins(0, 0, 0, 0);
  ts1Layout->addWidget(panel_flickr_page);

  // ts2: the unrecognised page.
  ts2 = named(new QWidget, "ts2");
  panel_unrecognized_page = named(new QFrame, "panel_unrecognized_page");
  // The initial text is replaced by ShowUnrecognisedHint.
  labelUnrecognized = named(new QLabel(kUnrecognisedPageText), "labelUnrecognized");
  labelUnrecognized->setWordWrap(true);
  bSubmitPage1 = named(new QPushButton(QStringLiteral("Report this page")), "bSubmitPage1");
  bSubmitPage1->setToolTip(QStringLiteral(
      "The program did not identify any pictures on this page. Click here to report this page."));
  auto *unrecognizedLayout = new QHBoxLayout(panel_unrecognized_page);
  unrecognizedLayout->addWidget(labelUnrecognized, 1);
  unrecognizedLayout->addWidget(bSubmitPage1);
  auto *ts2Layout = new QVBoxLayout(ts2);
  ts2Layout->setContentsMargins(0, 0, 0, 0);
  ts2Layout->addWidget(panel_unrecognized_page);

  // ts4: the listing sheet.
  ts4 = named(new QWidget, "ts4");
  bSaveMultiple = named(new QPushButton(QStringLiteral("Save pictures")), "bSaveMultiple");
  auto *ts4Layout = new QHBoxLayout(ts4);
  ts4Layout->addWidget(bSaveMultiple);
  ts4Layout->addStretch(1);

  // showSheet selects by widget, so the sheets are never chosen by their position in the stack.
  pcTopPageType->addWidget(ts1);
  pcTopPageType->addWidget(ts2);
  pcTopPageType->addWidget(ts4);

  auto *top = new QHBoxLayout;
  top->addWidget(panelStatus, 0, Qt::AlignTop);
  top->addWidget(labelWorking, 0, Qt::AlignTop);
  top->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(pcTopPageType, 1);

  // ShowInitialState puts ts2 in front; setStatus then paints the square red and shows it.
  ShowInitialState();
  setStatus(Status::Red);
}

void PageKindPanels::ShowInitialState()
{
  panel_flickr_page->hide();
  panel_unrecognized_page->show();
  showSheet(ts2);
}

void PageKindPanels::ShowUnrecognisedHint(const UnrecognisedPageHint &hint)
{
  labelUnrecognized->setText(hint.text);
  // The report button shows only for a hint marked reportable.
  bSubmitPage1->setVisible(hint.reportable);
}

QColor PageKindPanels::statusColor(Status status)
{
  // Any status other than Blue is red.
  return status == Status::Blue ? QColor(Qt::blue) : QColor(Qt::red);
}

void PageKindPanels::setStatus(Status status)
{
  status_ = status;
  QPalette palette = panelStatus->palette();
  palette.setColor(QPalette::Window, statusColor(status));
  panelStatus->setPalette(palette);
  // Setting a status also shows the square.
  panelStatus->show();
}

void PageKindPanels::showSheet(QWidget *sheet)
{
  pcTopPageType->setCurrentWidget(sheet);
}

QWidget *PageKindPanels::currentSheet() const
{
  return pcTopPageType->currentWidget();
}

void PageKindPanels::showWorking()
{
  labelWorking->show();
  // repaint paints at once; the parse that follows runs on the GUI thread without returning to the
  // event loop, so a queued update would only appear after it.
  labelWorking->repaint();
}

void PageKindPanels::hideWorking()
{
  labelWorking->hide();
}

// Besides the picture fields, this makes the tags box read-only again, sets the status to red and
// hides the listing's save button.
void PageKindPanels::ClearPictureFields()
{
  edImageID->clear();
  edImageSecretID->clear();
  edImageName->clear();
  edImageTags->clear();
  edImageTags->setReadOnly(true);
  bEditTags->hide();
  labelLocalExists->hide();
  imageLocal->hide();
  gbImageLocal->hide();
  bSaveImage->setEnabled(false);
  cbImageSizeToSave->setEnabled(false);
  cbAllSizesAvailable->setChecked(false);
  panelRecommend->hide();
  Label10->hide();
  setStatus(Status::Red);
  bSaveMultiple->hide();
}

} // namespace pictavo
