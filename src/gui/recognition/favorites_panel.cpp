/*
 * Builds and runs the favorites panel: a three-column list of saved addresses with a row of
 * commands below it. Each command works on the selected row, and every change that alters the list
 * (add, comment edit, exchange, delete) calls hooks_.save afterwards. The hooks supply the address
 * box text and page title for a new favorite, open the chosen address and save the list. The panel
 * widget is this object's parent, so the object lives as long as the panel.
 */
#include "recognition/favorites_panel.h"

#include "recognition/navigation_addresses.h"
#include "support/control_helpers.h"
#include "support/message_boxes.h"
#include "support/stamps_numbers.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"
#include "widgets/link_label.h"
#include "widgets/list_view_ex.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// The sub-items of a favorite.
constexpr int kComment = 0;

// The object name lets the link be found by name, and the accessible name repeats the caption.
TLinkLabel *commandLink(QWidget *parent, const QString &name, const QString &caption)
{
  auto *link = new TLinkLabel(caption, parent);
  link->setObjectName(name);
  link->setAccessibleName(caption);
  return link;
}

} // namespace

FavoritesPanel::FavoritesPanel(TCaptionPanelK *panel, Hooks hooks)
    : QObject(panel), panelFavorites(panel), hooks_(std::move(hooks))
{
  QWidget *c = panel->content();
  auto *v = new QVBoxLayout(c);
  v->setContentsMargins(4, 4, 4, 4);
  lvFavorites = new TListViewEx(c);
  lvFavorites->setObjectName(QStringLiteral("lvFavorites"));
  lvFavorites->setAccessibleName(QStringLiteral("Favorites"));
  // The Location column is the item's caption; Comments and Date added are sub-items 0 and 1,
  // which is why kComment is 0.
  lvFavorites->SetColumns({{QStringLiteral("Location"), 300},
                           {QStringLiteral("Comments"), 200},
                           {QStringLiteral("Date added"), 120}});
  v->addWidget(lvFavorites, 1);

  auto *row = new QHBoxLayout;
  bFavotite_EditComment =
      commandLink(c, QStringLiteral("bFavotite_EditComment"), QStringLiteral("Edit comment"));
  bFavorite_MoveUp = commandLink(c, QStringLiteral("bFavorite_MoveUp"), QStringLiteral("Move up"));
  bFavorite_MoveDown = commandLink(c, QStringLiteral("bFavorite_MoveDown"), QStringLiteral("Move down"));
  bFavorite_Delete = commandLink(c, QStringLiteral("bFavorite_Delete"), QStringLiteral("Delete"));
  bOpenFavorite = new QPushButton(QStringLiteral("Open selected"), c);
  bOpenFavorite->setObjectName(QStringLiteral("bOpenFavorite"));
  bCloseFavorites = new QPushButton(QStringLiteral("Close"), c);
  bCloseFavorites->setObjectName(QStringLiteral("bCloseFavorites"));
  for (QWidget *w : {static_cast<QWidget *>(bFavotite_EditComment), static_cast<QWidget *>(bFavorite_MoveUp),
                     static_cast<QWidget *>(bFavorite_MoveDown), static_cast<QWidget *>(bFavorite_Delete)})
    row->addWidget(w);
  row->addStretch(1);
  row->addWidget(bOpenFavorite);
  row->addWidget(bCloseFavorites);
  v->addLayout(row);
  panel->resize(660, 320);

  connect(lvFavorites, &TListViewEx::rowDoubleClicked, this, &FavoritesPanel::lvFavoritesDblClick);
  connect(bOpenFavorite, &QPushButton::clicked, this, &FavoritesPanel::bOpenFavoriteClick);
  connect(bFavotite_EditComment, &TLinkLabel::clicked, this, &FavoritesPanel::bFavotite_EditCommentClick);
  connect(bFavorite_MoveUp, &TLinkLabel::clicked, this, &FavoritesPanel::bFavorite_MoveUpClick);
  connect(bFavorite_MoveDown, &TLinkLabel::clicked, this, &FavoritesPanel::bFavorite_MoveDownClick);
  connect(bFavorite_Delete, &TLinkLabel::clicked, this, &FavoritesPanel::bFavorite_DeleteClick);
  connect(bCloseFavorites, &QPushButton::clicked, this, &FavoritesPanel::bCloseFavoritesClick);
  // Both the Close button and the caption panel's own button only hide the panel.
  connect(panel, &TCaptionPanelK::buttonClick, this, &FavoritesPanel::bCloseFavoritesClick);
}

void FavoritesPanel::ShowFavorites()
{
  if (panelFavorites->isVisible())
    return;
  // Nothing happens while the panel is shown, so a second call neither re-centers nor re-raises
  // it.
  CenterPanel(panelFavorites, 0, 0);
  panelFavorites->show();
  panelFavorites->raise();
}

// Returns false and adds nothing when IndexOf_CI finds the address among the captions. Otherwise
// the page title is stored as the comment sub-item and the current time, formatted by FormatStamp,
// as the date, and then the list is saved.
bool FavoritesPanel::bAddToFavoritesClick()
{
  const QString address = hooks_.addressBoxText();
  QStringList captions;
  for (int i = 0; i < lvFavorites->Count(); ++i)
    captions << lvFavorites->Caption(i);
  if (IndexOf_CI(captions, address) >= 0) {
    ShowInfo(kUrlAlreadyInFavorites);
    return false;
  }
  lvFavorites->AddItem(address, {hooks_.pageTitle(), FormatStamp(QDateTime::currentDateTime())});
  hooks_.save();
  return true;
}

void FavoritesPanel::lvFavoritesDblClick()
{
  bOpenFavoriteClick();
}

void FavoritesPanel::bOpenFavoriteClick()
{
  const int row = lvFavorites->SelectedRow();
  // With no selection or an empty caption nothing opens; the caption goes through FavoriteAddress
  // before reaching the open hook.
  if (row < 0 || lvFavorites->Caption(row).isEmpty())
    return;
  hooks_.open(FavoriteAddress(lvFavorites->Caption(row)));
}

void FavoritesPanel::bFavotite_EditCommentClick()
{
  const int row = lvFavorites->SelectedRow();
  if (row < 0)
    return;
  bool ok = false;
  // The dialog starts with the row's current comment, which is the page title until it is edited;
  // cancelling leaves the row as it was and saves nothing.
  const QString comment = QInputDialog::getText(panelFavorites->window(), QStringLiteral("Edit comment"),
                                                QStringLiteral("Comment"), QLineEdit::Normal,
                                                lvFavorites->SubItem(row, kComment), &ok);
  if (!ok)
    return;
  lvFavorites->SetSubItem(row, kComment, comment);
  hooks_.save();
}

void FavoritesPanel::bFavorite_MoveUpClick()
{
  moveSelected(-1);
}

void FavoritesPanel::bFavorite_MoveDownClick()
{
  moveSelected(1);
}

void FavoritesPanel::moveSelected(int direction)
{
  // The list is saved only when ExchangeListRows reports that rows were exchanged.
  if (ExchangeListRows(lvFavorites, direction) == ExchangeResult::Exchanged)
    hooks_.save();
}

void FavoritesPanel::bFavorite_DeleteClick()
{
  const int row = lvFavorites->SelectedRow();
  if (row < 0)
    return;
  // Only Ok deletes; Cancel or closing the dialog keeps the row and saves nothing.
  if (MessageDialog(kDeleteFavoriteQuestion, DialogKind::Confirmation,
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  lvFavorites->DeleteRow(row);
  hooks_.save();
}

void FavoritesPanel::bCloseFavoritesClick()
{
  // Hiding keeps the list and its selection for the next ShowFavorites.
  panelFavorites->hide();
}

} // namespace pictavo
