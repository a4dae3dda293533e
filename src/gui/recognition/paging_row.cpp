/*
 * Builds the paging row's widgets and its page menu, each named for control-state persistence, and
 * turns clicks into signals for the owner. Paging commands derive their target from the shared
 * paging fields and a site prefix asked anew at each command, and emit navigate only when an
 * address results. ApplyPaginator refreshes captions, enabled states and the "Goto page" submenu
 * after each paginator read. The constructor applies default controls once, so the row never shows
 * unset captions.
 */
#include "recognition/paging_row.h"

#include "widgets/link_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace pictavo {

namespace {

// autoDefault is off, so the button never becomes the default button that Enter presses when it
// has focus in a dialog.
QPushButton *pageButton(const QString &name, const QString &caption, const QString &accessible,
                        QWidget *parent)
{
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setAccessibleName(accessible);
  b->setMaximumWidth(70);
  return b;
}

// Shift held when the item was chosen, by keyboard or mouse.
bool shiftHeld()
{
  // The modifiers are asked from the application when the item fires, not taken from the
  // triggering event, so a keyboard or mouse choice both work.
  return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

// Only the pointer to fields is kept, so the paging fields must outlive the row; sitePrefix is
// called at each command, not once here.
TPagingRow::TPagingRow(PagingFields *fields, std::function<QString()> sitePrefix, QWidget *parent)
    : QWidget(parent), fields_(fields), sitePrefix_(std::move(sitePrefix))
{
  setObjectName(QStringLiteral("panelPaging"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  bPage_Prev =
      pageButton(QStringLiteral("bPage_Prev"), QStringLiteral("<"), QStringLiteral("Previous page"), this);
  lblCurrentPage = new QLabel(this);
  lblCurrentPage->setObjectName(QStringLiteral("lblCurrentPage"));
  lblCurrentPage->setAccessibleName(QStringLiteral("Current page"));
  lblCurrentPage->setMinimumWidth(24);
  lblCurrentPage->setAlignment(Qt::AlignCenter);
  bPage_Next =
      pageButton(QStringLiteral("bPage_Next"), QStringLiteral(">"), QStringLiteral("Next page"), this);
  bGotoPage = new QToolButton(this);
  bGotoPage->setObjectName(QStringLiteral("bGotoPage"));
  bGotoPage->setText(QStringLiteral("v"));
  bGotoPage->setAccessibleName(QStringLiteral("Pages"));
  bGotoPage->setToolTip(QStringLiteral("Goto page, save pages"));
  bPage_First =
      pageButton(QStringLiteral("bPage_First"), QStringLiteral("page1"), QStringLiteral("First page"), this);
  // Hidden yet still created, connected and updated by ApplyPaginator, so showing them needs no
  // other change.
  bPage_First->hide();
  bPage_Last =
      pageButton(QStringLiteral("bPage_Last"), QStringLiteral(">|"), QStringLiteral("Last page"), this);
  bPage_Last->hide();
  lblTotalImages = new QLabel(this);
  lblTotalImages->setObjectName(QStringLiteral("lblTotalImages"));
  lblTotalImages->setAccessibleName(QStringLiteral("Total images"));
  bSubmitPage2 = new QPushButton(QStringLiteral("Report this page"), this);
  bSubmitPage2->setObjectName(QStringLiteral("bSubmitPage2"));
  bSubmitPage2->setAutoDefault(false);
  bSubmitPage2->setToolTip(
      QStringLiteral("The program did not identify any additional pages. Click here to report this page."));
  bReload = new TLinkLabel(QStringLiteral("refresh"), this);
  bReload->setObjectName(QStringLiteral("bReload"));
  bReload->setAccessibleName(QStringLiteral("refresh"));
  // TabFocus lets the keyboard reach the link while a mouse click does not take focus.
  bReload->setFocusPolicy(Qt::TabFocus);

  row->addWidget(bPage_Prev);
  row->addWidget(lblCurrentPage);
  row->addWidget(bPage_Next);
  row->addWidget(bGotoPage);
  row->addWidget(bPage_First);
  row->addWidget(bPage_Last);
  // The spacing sets the count apart from the paging controls, and the stretch pushes the report
  // button and "refresh" to the right end.
  row->addSpacing(8);
  row->addWidget(lblTotalImages);
  row->addStretch(1);
  row->addWidget(bSubmitPage2);
  row->addWidget(bReload);

  // The menu is not attached to bGotoPage; bGotoPageClick pops it up, so the button's enabled
  // state alone decides whether it can open.
  popupPages = new QMenu(this);
  popupPages->setObjectName(QStringLiteral("popupPages"));
  piFirstPage = popupPages->addAction(QStringLiteral("Goto First page"));
  piFirstPage->setObjectName(QStringLiteral("piFirstPage"));
  piGotoPage = popupPages->addMenu(QStringLiteral("Goto page"));
  piGotoPage->setObjectName(QStringLiteral("piGotoPage"));
  piLastPage = popupPages->addAction(QStringLiteral("Goto Last page"));
  piLastPage->setObjectName(QStringLiteral("piLastPage"));
  popupPages->addSeparator();
  // These captions hold only until ApplyPaginator gets the before and after captions from a
  // paginator read.
  piSavePagesBefore = popupPages->addAction(QStringLiteral("Save pages 1"));
  piSavePagesBefore->setObjectName(QStringLiteral("piSavePagesBefore"));
  piSavePagesAfter = popupPages->addAction(QStringLiteral("Save pages 2"));
  piSavePagesAfter->setObjectName(QStringLiteral("piSavePagesAfter"));
  popupPages->addSeparator();
  piSavePagesAll = popupPages->addAction(QStringLiteral("Save all pages"));
  piSavePagesAll->setObjectName(QStringLiteral("piSavePagesAll"));

  connect(bPage_Prev, &QPushButton::clicked, this, &TPagingRow::bPage_PrevClick);
  connect(bPage_Next, &QPushButton::clicked, this, &TPagingRow::bPage_NextClick);
  connect(bPage_First, &QPushButton::clicked, this, &TPagingRow::bPage_FirstClick);
  connect(bPage_Last, &QPushButton::clicked, this, &TPagingRow::bPage_LastClick);
  connect(bGotoPage, &QToolButton::clicked, this, &TPagingRow::bGotoPageClick);
  // The menu's first and last items run the same slots as the hidden buttons.
  connect(piFirstPage, &QAction::triggered, this, &TPagingRow::bPage_FirstClick);
  connect(piLastPage, &QAction::triggered, this, &TPagingRow::bPage_LastClick);
  // Each save item passes on whether Shift was held; which pages are then queued is left to the
  // owner.
  connect(piSavePagesBefore, &QAction::triggered, this,
          [this] { emit savePages(SavePages::Before, shiftHeld()); });
  connect(piSavePagesAfter, &QAction::triggered, this,
          [this] { emit savePages(SavePages::After, shiftHeld()); });
  connect(piSavePagesAll, &QAction::triggered, this, [this] { emit savePages(SavePages::All, shiftHeld()); });
  connect(bSubmitPage2, &QPushButton::clicked, this, &TPagingRow::submitPage);
  connect(bReload, &TLinkLabel::clicked, this, &TPagingRow::reload);

  // Default controls give the row its reset state before any listing is read.
  ApplyPaginator(PaginatorControls{});
}

void TPagingRow::ApplyPaginator(const PaginatorControls &c)
{
  bPage_Prev->setEnabled(c.prevEnabled);
  bPage_Prev->setText(c.prevCaption);
  bPage_Next->setEnabled(c.nextEnabled);
  bPage_Next->setText(c.nextCaption);
  lblCurrentPage->setText(c.currentPageText);
  // The menu opens from the button only once a page template exists; until then the button is off.
  bGotoPage->setEnabled(c.gotoPageEnabled && c.gotoPageMenuAttached);
  bSubmitPage2->setVisible(c.submitPageVisible);
  // QMenu::clear deletes the actions the submenu owns, and with them the connections made for them
  // below, so items from an earlier listing never fire.
  piGotoPage->clear();
  for (const QString &caption : c.gotoPageItems) {
    QAction *item = piGotoPage->addAction(caption);
    // The caption is captured by value and handed to GotoPageAddress with the page template read
    // at click time, so the item's text itself selects the page.
    connect(item, &QAction::triggered, this, [this, caption] { piGotoPageNClick(caption); });
  }
  // An optional part that the read did not reach stays unset, and the control keeps its previous
  // caption or state.
  if (c.lastButtonCaption)
    bPage_Last->setText(*c.lastButtonCaption);
  if (c.firstEnabled)
    bPage_First->setEnabled(*c.firstEnabled);
  if (c.lastEnabled)
    bPage_Last->setEnabled(*c.lastEnabled);
  if (c.lastPageItemCaption)
    piLastPage->setText(*c.lastPageItemCaption);
  if (c.totalImagesText)
    lblTotalImages->setText(*c.totalImagesText);
  if (c.savePagesBeforeCaption)
    piSavePagesBefore->setText(*c.savePagesBeforeCaption);
  if (c.savePagesAfterCaption)
    piSavePagesAfter->setText(*c.savePagesAfterCaption);
}

void TPagingRow::go(PagingCommand command)
{
  // The address is worked out from the fields at each call; an empty one means the command has no
  // target and nothing is emitted.
  const QString address = PagingCommandAddress(command, *fields_, sitePrefix_());
  if (!address.isEmpty())
    emit navigate(address);
}

void TPagingRow::bPage_PrevClick()
{
  go(PagingCommand::Prev);
}
void TPagingRow::bPage_NextClick()
{
  go(PagingCommand::Next);
}
void TPagingRow::bPage_FirstClick()
{
  go(PagingCommand::First);
}
void TPagingRow::bPage_LastClick()
{
  go(PagingCommand::Last);
}

void TPagingRow::bGotoPageClick()
{
  // The slot is public, so a direct call on a disabled button must not open the menu either.
  if (!bGotoPage->isEnabled())
    return;
  // The point (0, height) is the button's bottom-left corner: for a button 24 pixels high the menu
  // opens at its left edge, just below it.
  popupPages->popup(bGotoPage->mapToGlobal(QPoint(0, bGotoPage->height())));
}

void TPagingRow::piGotoPageNClick(const QString &caption)
{
  // GotoPageAddress may give no address, and then the item does nothing.
  if (const auto address = GotoPageAddress(caption, fields_->pageUrlTemplate, sitePrefix_()))
    emit navigate(*address);
}

} // namespace pictavo
