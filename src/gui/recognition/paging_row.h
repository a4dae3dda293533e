#pragma once
// The paging row at the top of the selection panel and its page menu: what the paginator of the
// listing shown says, and the commands that move the main browser through the listing's pages.
//
//   bPage_Prev "<" | lblCurrentPage | bPage_Next ">" | bGotoPage "v" (popupPages) | lblTotalImages
//   | bSubmitPage2 (the page report, while no page template was found) | bReload "refresh"
//
// popupPages: "Goto First page", "Goto page" (one item per page), "Goto Last page (m)", "Save pages
// 1 to c", "Save pages c to m", "Save all pages". bPage_First and bPage_Last are hidden; the menu
// reaches their commands. The row reads and updates the paging fields it is given (the window's
// record of the last paginator) and asks its owner to navigate, save pages, report or re-read.

#include "recognition/paginator.h"
#include "recognition/paging_commands.h"
#include "recognition/paging_fields.h"

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace pictavo {

class TLinkLabel;

class TPagingRow : public QWidget {
  Q_OBJECT
public:
  // Which pages the save items queue.
  enum class SavePages { Before, After, All };

  // fields: the window's paging fields, read by the commands and updated as they leave them.
  // sitePrefix: "http://" and the photo site's host, asked at each command.
  TPagingRow(PagingFields *fields, std::function<QString()> sitePrefix, QWidget *parent = nullptr);

  // Shows what ReadPaginator computed: the reset part always, each optional part when the read got
  // that far. The "Goto page" submenu is rebuilt.
  void ApplyPaginator(const PaginatorControls &controls);

  QPushButton *bPage_Prev = nullptr;
  QLabel *lblCurrentPage = nullptr;
  QPushButton *bPage_Next = nullptr;
  QToolButton *bGotoPage = nullptr;
  QPushButton *bPage_First = nullptr;
  QPushButton *bPage_Last = nullptr;
  QLabel *lblTotalImages = nullptr;
  QPushButton *bSubmitPage2 = nullptr;
  TLinkLabel *bReload = nullptr;
  QMenu *popupPages = nullptr;
  QAction *piFirstPage = nullptr;
  QMenu *piGotoPage = nullptr;
  QAction *piLastPage = nullptr;
  QAction *piSavePagesBefore = nullptr;
  QAction *piSavePagesAfter = nullptr;
  QAction *piSavePagesAll = nullptr;

  // Paging commands.
  void bPage_PrevClick();
  void bPage_NextClick();
  void bPage_FirstClick();
  void bPage_LastClick();
  void bGotoPageClick();
  void piGotoPageNClick(const QString &caption);

signals:
  void navigate(const QString &address);
  // A save item; shift: Shift was held (the current page only).
  void savePages(SavePages which, bool shift);
  void submitPage();
  void reload();

private:
  void go(PagingCommand command);

  PagingFields *fields_;
  std::function<QString()> sitePrefix_;
};

} // namespace pictavo
