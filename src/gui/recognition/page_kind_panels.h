#pragma once
// The page-kind panels of the window's top bar: what the window shows after a page was read.
//
//   panelStatus   the status indicator: red from a navigation start, blue once the page is parsed
//   labelWorking  "--WORKING--" while a parse runs
//   pcTopPageType the page control with hidden tabs, one sheet per page kind:
//     ts1  the picture sheet: panel_flickr_page with the picture's id, secret and title
//          (edImageID, edImageSecretID, edImageName "Title:"), its tags (edImageTags, bEditTags),
//          the local copy (gbImageLocal, imageLocal, labelLocalExists "(in queue)"), the size choice
//          cbImageSizeToSave ("Current", "Large", "Original"), bSaveImage ("Save picture"),
//          cbAllSizesAvailable ("all-sizes available") and the rating panel panelRecommend
//          (with its "THANK YOU!" label Label10)
//     ts2  panel_unrecognized_page: "Please navigate to a single picture page\r\nor to a thumbnails
//          view." and the report button bSubmitPage1; on a restricted picture's page, that the
//          picture needs the user's approval in the page first (no report button)
//     ts4  the listing sheet: bSaveMultiple ("Save pictures")
//
// Every control carries its name as objectName, so control-state persistence finds it. The owner
// connects the buttons (bSaveImage -> bSaveImageClick, bSaveMultiple -> bSaveMultipleClick,
// bSubmitPage1 -> bSubmitPage2Click, bEditTags -> bEditTagsClick) and fills panelRecommend with the
// rating stars; the library's ShowLocalCopy fills the local-copy controls.
//
// "Visible" for these panels means "not hidden by the program" (QWidget::isHidden() false): a
// panel on a sheet that is not in front is still visible in that sense, as in the old window.

#include "recognition/unrecognised_page_hint.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pictavo {

class PageKindPanels : public QWidget {
  Q_OBJECT
public:
  explicit PageKindPanels(QWidget *parent = nullptr);

  enum class Status { Red, Blue };

  // Controls, in the order of the description above.
  QFrame *panelStatus = nullptr;
  QLabel *labelWorking = nullptr;
  QStackedWidget *pcTopPageType = nullptr;
  QWidget *ts1 = nullptr;
  QWidget *ts2 = nullptr;
  QWidget *ts4 = nullptr;
  QFrame *panel_flickr_page = nullptr;
  QLineEdit *edImageID = nullptr;
  QLineEdit *edImageSecretID = nullptr;
  QLineEdit *edImageName = nullptr;
  QLineEdit *edImageTags = nullptr;
  QLabel *bEditTags = nullptr; // a link: "edit tags"
  QGroupBox *gbImageLocal = nullptr;
  QLabel *imageLocal = nullptr;
  QLabel *labelLocalExists = nullptr;
  QComboBox *cbImageSizeToSave = nullptr;
  QPushButton *bSaveImage = nullptr;
  QCheckBox *cbAllSizesAvailable = nullptr;
  QFrame *panelRecommend = nullptr;
  QLabel *Label10 = nullptr;
  QFrame *panel_unrecognized_page = nullptr;
  QLabel *labelUnrecognized = nullptr;
  QPushButton *bSubmitPage1 = nullptr;
  QPushButton *bSaveMultiple = nullptr;

  // What ts2 says about a page without a picture or a listing: the text, and the report button only
  // for a page the program may have failed to read.
  void ShowUnrecognisedHint(const UnrecognisedPageHint &hint);

  // The state before any page was parsed: picture panel hidden, unrecognised panel shown on ts2.
  // (The owner then runs ResetPicturePanel.)
  void ShowInitialState();

  void setStatus(Status status);
  Status status() const { return status_; }
  static QColor statusColor(Status status);

  // Brings a sheet to front.
  void showSheet(QWidget *sheet);
  QWidget *currentSheet() const;

  // "--WORKING--" shown and painted at once (the parse that follows blocks the event loop).
  void showWorking();
  void hideWorking();

  // The picture fields and controls of ResetPicturePanel that live on these panels: ids, title and
  // tags emptied (tags read-only), "edit tags", the local copy and "(in queue)" hidden, "Save
  // picture" and the size choice disabled, all-sizes unchecked, the rating panel and "THANK YOU!"
  // hidden, the status red and visible, "Save pictures" hidden.
  void ClearPictureFields();

private:
  Status status_ = Status::Red;
};

} // namespace pictavo
