#pragma once
// The favorites: pages the user keeps, one row each in lvFavorites (the address; a comment, the
// page's title when added; the time it was added), shown in the floating panel panelFavorites.
// The rows live in the first settings file as "lvFavorites.Items"; every change is saved at once,
// so the file always matches the list, also when the program later dies.
//
// The panel is given by the window (a captioned floating panel); this class fills it with the list
// and its commands and answers them. What lies outside - the address box, the page's title,
// opening an address, the settings file - comes through the hooks.

#include <QObject>
#include <QString>

#include <functional>

class QPushButton;

namespace pictavo {

class TCaptionPanelK;
class TLinkLabel;
class TListViewEx;

inline const QString kUrlAlreadyInFavorites = QStringLiteral("URL is already in your favorites");
inline const QString kDeleteFavoriteQuestion =
    QStringLiteral("You are about to delete the selected item. Click OK to continue.");

class FavoritesPanel : public QObject {
  Q_OBJECT
public:
  struct Hooks {
    std::function<QString()> addressBoxText;
    std::function<QString()> pageTitle;
    // Puts the address into the address box and runs "Go".
    std::function<void(const QString &address)> open;
    // Writes the first settings file.
    std::function<void()> save;
  };

  FavoritesPanel(TCaptionPanelK *panelFavorites, Hooks hooks);

  TCaptionPanelK *panelFavorites;
  TListViewEx *lvFavorites = nullptr;
  TLinkLabel *bFavotite_EditComment = nullptr;
  TLinkLabel *bFavorite_MoveUp = nullptr;
  TLinkLabel *bFavorite_MoveDown = nullptr;
  TLinkLabel *bFavorite_Delete = nullptr;
  QPushButton *bOpenFavorite = nullptr;
  QPushButton *bCloseFavorites = nullptr;

  // bFavoritesClick, miFavoritesClick: centred and brought up when hidden; nothing when visible.
  void ShowFavorites();
  // The address box's text as a new row, unless a row holds it already (then the user is told).
  // Gives whether a row was added.
  bool bAddToFavoritesClick();
  void lvFavoritesDblClick();
  void bOpenFavoriteClick();
  void bFavotite_EditCommentClick();
  void bFavorite_MoveUpClick();
  void bFavorite_MoveDownClick();
  void bFavorite_DeleteClick();
  void bCloseFavoritesClick();

private:
  void moveSelected(int direction);

  Hooks hooks_;
};

} // namespace pictavo
