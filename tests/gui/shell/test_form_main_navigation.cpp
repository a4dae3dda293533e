// The top bar driven as a user drives it: typed addresses, "Paste and Go", Shift+Go into a copy of
// the program of its own, back and forward, the site search and "Sign In" against the demo site,
// and the favorites from the first one added to a restart.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "pipeline/frame_thumbnail.h"
#include "pipeline/selection_panel.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "recognition/favorites_panel.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/web_browser_k.h"
#include "settings/settings_panel.h"
#include "support/ini_text.h"
#include "support/message_boxes.h"
#include "support/orvane_project_text.h"
#include "support/text_files.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"
#include "widgets/link_label.h"
#include "widgets/list_view_ex.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace pictavo;

namespace {

constexpr int kPageTimeoutMs = 30000;

QString pagePath(const DemoPicture &picture)
{
  return QStringLiteral("/photos/%1/%2/").arg(picture.account, picture.id);
}

// Into the address box as a user gets there: a click (everything in it is selected a moment
// later), then typing over the selection.
void typeAddress(TFormMain &form, const QString &text)
{
  if (form.edURL->hasFocus())
    QTest::mouseClick(form.edSearchTerm, Qt::LeftButton);
  QTest::mouseClick(form.edURL, Qt::LeftButton);
  QTRY_COMPARE(form.edURL->selectedText(), form.edURL->text());
  QTest::keyClicks(form.edURL, text);
}

void typeSearch(TFormMain &form, const QString &text)
{
  QTest::mouseClick(form.edSearchTerm, Qt::LeftButton);
  QTest::keyClick(form.edSearchTerm, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(form.edSearchTerm, text);
}

void clickRow(TListViewEx *list, int row, bool twice = false)
{
  const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  if (twice)
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QStringList captions(const TListViewEx *list)
{
  QStringList out;
  for (int i = 0; i < list->Count(); ++i)
    out << list->Caption(i);
  return out;
}

// Answers the next input box as a user does: checks what it asks and offers, types over the
// offered text and presses Enter.
void answerInputBox(const QString &title, const QString &prompt, const QString &offered, const QString &text)
{
  QTimer::singleShot(0, [=] {
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QInputDialog *>(QApplication::activeModalWidget()), 10000);
    auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->labelText(), prompt);
    auto *box = dialog->findChild<QLineEdit *>();
    QVERIFY(box);
    QCOMPARE(box->text(), offered);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  });
}

} // namespace

class TestFormMainNavigation : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void typedAddressOpensWhatItNames_data();
  void typedAddressOpensWhatItNames();
  void addressBoxSelectsAllOnEnteringAndDoubleClick();
  void pasteAndGo_data();
  void pasteAndGo();
  void shiftGoOpensTheAddressInASecondInstance();
  void siteSearchOpensTheListing();
  void signInBackAndForward();
  void favoritesAreKeptThroughEveryChangeAndARestart();
  void controlsHaveAccessibleNames();

private:
  std::unique_ptr<TFormMain> openWindow(const QString &site, const QString &pagePath = QString());
  // What the first settings file holds as favorites now.
  QList<ListViewItemText> savedFavorites() const;

  std::unique_ptr<ShellTestEnv> env_;
  std::unique_ptr<DemoSite> site_;
  QStringList messages_;
  QStringList questions_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;
  // Addresses the main browser was asked to open, in order.
  QStringList requested_;
};

void TestFormMainNavigation::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  site_ = std::make_unique<DemoSite>();
  QVERIFY(site_->start());
  messages_.clear();
  questions_.clear();
  requested_.clear();
  answer_ = QMessageBox::Ok;
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
  SetMessageBoxPresenter([this](const MessageBoxRequest &request) {
    questions_ << request.text;
    return answer_;
  });
}

void TestFormMainNavigation::cleanup()
{
  SetShellLauncher(DefaultShellLauncher());
  SetMessageBoxPresenter({});
  SetMessageHandler({});
  site_.reset();
  env_.reset();
}

std::unique_ptr<TFormMain> TestFormMainNavigation::openWindow(const QString &site, const QString &path)
{
  TFormMain::Config config = formConfig(*env_, site);
  if (!path.isEmpty())
    config.samplePagePath = path;
  auto form = std::make_unique<TFormMain>(config);
  QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
  form->show();
  form->activateWindow();
  if (!QTest::qWaitForWindowActive(form.get()) ||
      !QTest::qWaitFor([&] { return form->programInitialized(); }))
    return nullptr;
  // The first page read (the browser's error page where nothing answers), so the address box no
  // longer follows the browser's first load while the test types into it.
  if (!QTest::qWaitFor([&] { return parsed.count() > 0; }, kPageTimeoutMs))
    return nullptr;
  // The first start opens the settings panel; the user closes it.
  if (form->panelSettings->isVisible())
    QTest::mouseClick(form->panelSettings->captionButton(), Qt::LeftButton);
  connect(form->wbMainBrowser, &TWebBrowserK::BeforeNavigate2, this,
          [this](const QString &url, bool isMainFrame, bool *) {
            if (isMainFrame)
              requested_ << url;
          });
  return form;
}

QList<ListViewItemText> TestFormMainNavigation::savedFavorites() const
{
  const QString file = env_->dataFolder() + QCoreApplication::applicationName().toLower() + u".ini"_qs;
  const QString text = TryReadTextFile(file).value_or(QString());
  return DecodeListViewItems(
      UnescapeSettingValue(ReadIniSectionText(text.split(u"\r\n"_qs), u"lvFavorites.Items"_qs, false)));
}

void TestFormMainNavigation::typedAddressOpensWhatItNames_data()
{
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("opened"); // after the site prefix when it starts with "/"
  QTest::newRow("host") << u"www.example.com"_qs << u"http://www.example.com"_qs;
  QTest::newRow("host and path") << u"www.example.com/a/b.html"_qs << u"http://www.example.com/a/b.html"_qs;
  QTest::newRow("site path") << u"/photos/x"_qs << u"/photos/x"_qs;
  QTest::newRow("site path without slash") << u"photos/x.y/z"_qs << u"/photos/x.y/z"_qs;
  QTest::newRow("https") << u"https://secure.example.com/p?q=1"_qs << u"https://secure.example.com/p?q=1"_qs;
}

void TestFormMainNavigation::typedAddressOpensWhatItNames()
{
  QFETCH(QString, typed);
  QFETCH(QString, opened);
  auto form = openWindow(kNowhere);
  QVERIFY(form);
  // Nothing leaves the machine: every navigation is seen and stopped before it goes out.
  connect(form->wbMainBrowser, &TWebBrowserK::BeforeNavigate2, this,
          [](const QString &, bool, bool *cancel) { *cancel = true; });
  const QString expected = opened.startsWith(u'/') ? kNowhere + opened : opened;
  typeAddress(*form, typed);
  QTest::keyClick(form->edURL, Qt::Key_Return);
  QCOMPARE(form->edURL->text(), expected);
  // The browser spells a bare host with the root path.
  QUrl wanted(expected);
  if (wanted.path().isEmpty())
    wanted.setPath(u"/"_qs);
  QTRY_VERIFY2(std::any_of(requested_.begin(), requested_.end(),
                           [&](const QString &url) { return QUrl(url) == wanted; }),
               qPrintable(requested_.join(u", ")));
}

void TestFormMainNavigation::addressBoxSelectsAllOnEnteringAndDoubleClick()
{
  auto form = openWindow(kNowhere);
  QVERIFY(form);
  const QString address = form->edURL->text();
  QVERIFY(address.contains(u"/photos/"_qs));
  // A click into the box places the cursor; a moment later everything is selected.
  QTest::mouseClick(form->edSearchTerm, Qt::LeftButton);
  QTest::mouseClick(form->edURL, Qt::LeftButton, Qt::NoModifier, QPoint(20, form->edURL->height() / 2));
  QTRY_COMPARE(form->edURL->selectedText(), address);
  // A double click on a word of the address selects all of it, not the word.
  QTest::keyClick(form->edURL, Qt::Key_End);
  QVERIFY(form->edURL->selectedText().isEmpty());
  QTest::mouseDClick(form->edURL, Qt::LeftButton, Qt::NoModifier, QPoint(40, form->edURL->height() / 2));
  QCOMPARE(form->edURL->selectedText(), address);
}

void TestFormMainNavigation::pasteAndGo_data()
{
  // "%1": the demo site's prefix after its "http".
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("opened"); // after the site prefix; none: nothing is opened
  const QString account = demoCatalogue().pictures.at(1).account;
  QTest::newRow("address") << u"http%1/photos/"_qs + account + u'/' << u"/photos/"_qs + account + u'/';
  QTest::newRow("capitals, blanks") << u"  HTTP%1/photos/"_qs + account + u"/ "_qs
                                    << u"/photos/"_qs + account + u'/';
  QTest::newRow("text without the word") << u"harbour at night"_qs << QString();
}

void TestFormMainNavigation::pasteAndGo()
{
  QFETCH(QString, pasted);
  QFETCH(QString, opened);
  pasted = pasted.arg(site_->sitePrefix().mid(4));
  auto form = openWindow(site_->sitePrefix(), pagePath(demoCatalogue().pictures.at(0)));
  QVERIFY(form);
  const QUrl before = form->wbMainBrowser->url();
  QGuiApplication::clipboard()->setText(pasted);
  QTest::mouseClick(form->bPasteUrl, Qt::LeftButton);
  if (opened.isEmpty()) {
    // The text is in the box, and the browser stays where it was.
    QCOMPARE(form->edURL->text(), pasted);
    QCOMPARE(form->wbMainBrowser->url(), before);
    QVERIFY(requested_.isEmpty());
    return;
  }
  const QUrl expected(site_->sitePrefix() + opened);
  QTRY_VERIFY_WITH_TIMEOUT(!requested_.isEmpty(), kPageTimeoutMs);
  QCOMPARE(QUrl(requested_.first()), expected);
  QTRY_COMPARE_WITH_TIMEOUT(form->wbMainBrowser->url(), expected, kPageTimeoutMs);
}

void TestFormMainNavigation::shiftGoOpensTheAddressInASecondInstance()
{
  QList<QStringList> started;
  ShellLauncher recorder;
  recorder.startDetached = [&](const QString &program, const QStringList &args, const QString &) {
    started << (QStringList{program} + args);
    return qint64(4242);
  };
  SetShellLauncher(recorder);
  auto form = openWindow(kNowhere);
  QVERIFY(form);
  const QString second = kNowhere + u"/photos/someone/777/"_qs;

  // Shift held on "Go": a copy of the program, told the address and to skip the single-instance
  // check; this window's browser stays where it is.
  typeAddress(*form, u"/photos/someone/777/"_qs);
  QTest::mouseClick(form->bOpenURL, Qt::LeftButton, Qt::ShiftModifier);
  QCOMPARE(started.size(), 1);
  QCOMPARE(started[0], (QStringList{ExeFilePath(), u"url="_qs + second, u"nomutex"_qs}));
  // Both settings files were written first, so the copy reads this window's state: the address
  // box's text is in the second one.
  QVERIFY(TryReadTextFile(env_->dataFolder() + u"pictavo2.ini"_qs)
              .value_or(QString())
              .contains(u"/photos/someone/777/"_qs));
  QVERIFY(QFile::exists(env_->dataFolder() + QCoreApplication::applicationName().toLower() + u".ini"_qs));
  // Shift+Enter in the address box is "Go" with Shift too. An address with blanks stays one
  // argument.
  typeAddress(*form, u"www.example.com/a b"_qs);
  QTest::keyClick(form->edURL, Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(started.size(), 2);
  QCOMPARE(started[1], (QStringList{ExeFilePath(), u"url=http://www.example.com/a b"_qs, u"nomutex"_qs}));
  // This window's browser was not sent to either (it only ever opened its first page).
  for (const QString &url : std::as_const(requested_))
    QVERIFY2(!url.contains(u"777"_qs) && !url.contains(u"example"_qs), qPrintable(url));
  QVERIFY(!form->wbMainBrowser->url().toString().contains(u"777"_qs));
}

void TestFormMainNavigation::siteSearchOpensTheListing()
{
  const DemoCatalogue &catalogue = demoCatalogue();
  auto form = openWindow(site_->sitePrefix(), pagePath(catalogue.pictures.at(0)));
  QVERIFY(form);
  const QString start = form->edURL->text();
  // The first target is the photo site, by its domain name.
  QCOMPARE(form->cbSearchIn->currentIndex(), 0);
  QCOMPARE(form->cbSearchIn->itemText(0), u"photos.localhost"_qs);
  QCOMPARE(form->cbSearchIn->itemText(1), u"my library"_qs);

  // Blanks only: nothing happens.
  typeSearch(*form, u"   "_qs);
  QTest::keyClick(form->edSearchTerm, Qt::Key_Return);
  QCOMPARE(form->edURL->text(), start);

  typeSearch(*form, u"boats"_qs);
  QTest::keyClick(form->edSearchTerm, Qt::Key_Return);
  QCOMPARE(form->edURL->text(), site_->sitePrefix() + u"/search/?q=boats&w=all"_qs);
  // The results, which only a browser renders, are recognised as a listing.
  const QList<int> boats = catalogue.search(u"boats"_qs);
  const int shown = int(qMin<qsizetype>(boats.size(), kDemoSearchPerPage));
  QVERIFY(shown > 1);
  QTRY_VERIFY_WITH_TIMEOUT(form->panelSelectPictures->isVisible() &&
                               int(form->selectionPanel->frames().size()) == shown,
                           kPageTimeoutMs);
  for (int i = 0; i < shown; ++i)
    QCOMPARE(form->selectionPanel->frames()[size_t(i)]->title(), catalogue.pictures[boats[i]].title);

  // The target list takes no typing; Enter in it searches, as does the Search button.
  typeSearch(*form, u"fishing boats"_qs);
  QTest::keyClick(form->edSearchTerm, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form->cbSearchIn);
  QTest::keyClicks(form->cbSearchIn, u"my"_qs);
  QCOMPARE(form->cbSearchIn->currentIndex(), 0);
  QTest::keyClick(form->cbSearchIn, Qt::Key_Return);
  QCOMPARE(form->edURL->text(), site_->sitePrefix() + u"/search/?q=fishing%20boats&w=all"_qs);
  typeSearch(*form, u"night market"_qs);
  QTest::mouseClick(form->bSearch, Qt::LeftButton);
  QCOMPARE(form->edURL->text(), site_->sitePrefix() + u"/search/?q=night%20market&w=all"_qs);
  const QList<int> market = catalogue.search(u"night market"_qs);
  QVERIFY(!market.isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(!form->selectionPanel->frames().empty() &&
                               form->selectionPanel->frames().front()->title() ==
                                   catalogue.pictures[market.first()].title,
                           kPageTimeoutMs);
}

void TestFormMainNavigation::signInBackAndForward()
{
  const QString picture = site_->sitePrefix() + pagePath(demoCatalogue().pictures.at(0));
  auto form = openWindow(site_->sitePrefix(), QUrl(picture).path());
  QVERIFY(form);
  QVERIFY(!form->bGoBack->isEnabled());
  QVERIFY(!form->bGoForward->isEnabled());

  clickLink(form->btnSignIn);
  const QString signIn = site_->sitePrefix() + u"/signin/"_qs;
  QCOMPARE(form->edURL->text(), signIn);
  QTRY_VERIFY_WITH_TIMEOUT(form->bGoBack->isEnabled(), kPageTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(form->wbMainBrowser->url().toString(), signIn, kPageTimeoutMs);

  QTest::mouseClick(form->bGoBack, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(form->edURL->text(), picture, kPageTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(form->bGoForward->isEnabled(), kPageTimeoutMs);
  QTest::mouseClick(form->bGoForward, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(form->edURL->text(), signIn, kPageTimeoutMs);
  QTRY_VERIFY_WITH_TIMEOUT(!form->bGoForward->isEnabled(), kPageTimeoutMs);
}

void TestFormMainNavigation::favoritesAreKeptThroughEveryChangeAndARestart()
{
  const QList<DemoPicture> &pictures = demoCatalogue().pictures;
  const QString a = site_->sitePrefix() + pagePath(pictures.at(0));
  const QString b = site_->sitePrefix() + pagePath(pictures.at(1));
  const QString c = site_->sitePrefix() + pagePath(pictures.at(2));
  const auto titleOf = [](const DemoPicture &p) { return p.title + u" on photos.localhost"_qs; };
  auto form = openWindow(site_->sitePrefix(), QUrl(a).path());
  QVERIFY(form);
  const auto goTo = [&](const QString &address, const QString &title) {
    typeAddress(*form, address);
    QTest::keyClick(form->edURL, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->browserHandlers()->pageTitle, title, kPageTimeoutMs);
  };
  TListViewEx *list = form->lvFavorites;
  FavoritesPanel *fav = form->favorites;
  const QRegularExpression stamp(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_qs);
  QTRY_COMPARE_WITH_TIMEOUT(form->browserHandlers()->pageTitle, titleOf(pictures.at(0)), kPageTimeoutMs);

  // "Favorites" brings the panel up in the middle of the window.
  QVERIFY(form->panelFavorites->isHidden());
  QTest::mouseClick(form->bFavorites, Qt::LeftButton);
  QVERIFY(form->panelFavorites->isVisible());
  QCOMPARE(form->panelFavorites->caption(), u"Favorites"_qs);
  QCOMPARE(form->panelFavorites->x(), (form->width() - form->panelFavorites->width()) / 2);
  QCOMPARE(form->panelFavorites->y(), (form->height() - form->panelFavorites->height()) / 2);

  // Added: the address, the page's title and the time; on disk at once.
  QTest::mouseClick(form->bAddToFavorites, Qt::LeftButton);
  QCOMPARE(list->Count(), 1);
  QCOMPARE(list->Caption(0), a);
  QCOMPARE(list->SubItem(0, 0), titleOf(pictures.at(0)));
  QVERIFY2(stamp.match(list->SubItem(0, 1)).hasMatch(), qPrintable(list->SubItem(0, 1)));
  QCOMPARE(savedFavorites().size(), 1);
  QCOMPARE(savedFavorites().first().caption, a);

  // The same address again, also in other letters' case and with blanks around it: refused.
  QTest::mouseClick(form->bAddToFavorites, Qt::LeftButton);
  typeAddress(*form, u"  "_qs + a.toUpper() + u" "_qs);
  QTest::mouseClick(form->bAddToFavorites, Qt::LeftButton);
  QCOMPARE(messages_, (QStringList{kUrlAlreadyInFavorites, kUrlAlreadyInFavorites}));
  QCOMPARE(list->Count(), 1);
  messages_.clear();

  goTo(b, titleOf(pictures.at(1)));
  QTest::mouseClick(form->bAddToFavorites, Qt::LeftButton);
  goTo(c, titleOf(pictures.at(2)));
  // A note after the address, as the user may write one.
  QTest::mouseClick(form->edSearchTerm, Qt::LeftButton);
  QTest::mouseClick(form->edURL, Qt::LeftButton);
  QTest::keyClick(form->edURL, Qt::Key_End);
  QTest::keyClicks(form->edURL, u" - evening boats"_qs);
  QTest::mouseClick(form->bAddToFavorites, Qt::LeftButton);
  const QString cNoted = c + u" - evening boats"_qs;
  QCOMPARE(captions(list), (QStringList{a, b, cNoted}));

  // Move up twice to the top, where a third does nothing; the row stays selected; saved each time.
  clickRow(list, 2);
  clickLink(fav->bFavorite_MoveUp);
  QCOMPARE(captions(list), (QStringList{a, cNoted, b}));
  QCOMPARE(list->SelectedRow(), 1);
  QCOMPARE(savedFavorites().at(1).caption, cNoted);
  clickLink(fav->bFavorite_MoveUp);
  clickLink(fav->bFavorite_MoveUp);
  QCOMPARE(captions(list), (QStringList{cNoted, a, b}));
  QCOMPARE(list->SelectedRow(), 0);
  clickLink(fav->bFavorite_MoveDown);
  QCOMPARE(captions(list), (QStringList{a, cNoted, b}));
  QCOMPARE(list->SelectedRow(), 1);
  QCOMPARE(savedFavorites().at(0).caption, a);
  QCOMPARE(savedFavorites().at(1).subItems.value(0), titleOf(pictures.at(2)));

  // The comment, offered for editing as it stands.
  clickRow(list, 2);
  answerInputBox(u"Edit comment"_qs, u"Comment"_qs, titleOf(pictures.at(1)), u"the red boat"_qs);
  clickLink(fav->bFavotite_EditComment);
  QTRY_COMPARE(list->SubItem(2, 0), u"the red boat"_qs);
  QCOMPARE(savedFavorites().at(2).subItems.value(0), u"the red boat"_qs);

  // Delete asks first; Cancel keeps the row.
  clickRow(list, 0);
  answer_ = QMessageBox::Cancel;
  clickLink(fav->bFavorite_Delete);
  QCOMPARE(questions_, QStringList{kDeleteFavoriteQuestion});
  QCOMPARE(list->Count(), 3);
  answer_ = QMessageBox::Ok;
  clickLink(fav->bFavorite_Delete);
  QCOMPARE(captions(list), (QStringList{cNoted, b}));
  QCOMPARE(savedFavorites().size(), 2);

  // "Open selected" opens the address without the note; a double click opens its row.
  clickRow(list, 0);
  QTest::mouseClick(fav->bOpenFavorite, Qt::LeftButton);
  QCOMPARE(form->edURL->text(), c);
  QTRY_COMPARE_WITH_TIMEOUT(form->browserHandlers()->pageTitle, titleOf(pictures.at(2)), kPageTimeoutMs);
  clickRow(list, 1, true);
  QCOMPARE(form->edURL->text(), b);
  QTRY_COMPARE_WITH_TIMEOUT(form->browserHandlers()->pageTitle, titleOf(pictures.at(1)), kPageTimeoutMs);

  // "Close", the menu item, and the caption bar's button.
  QTest::mouseClick(fav->bCloseFavorites, Qt::LeftButton);
  QVERIFY(form->panelFavorites->isHidden());
  form->miFavorites->trigger();
  QVERIFY(form->panelFavorites->isVisible());
  QTest::mouseClick(form->panelFavorites->captionButton(), Qt::LeftButton);
  QVERIFY(form->panelFavorites->isHidden());
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));

  // A new window on the same settings has them all.
  const QList<ListViewRow> rows = list->Rows();
  form.reset();
  form = openWindow(site_->sitePrefix(), QUrl(a).path());
  QVERIFY(form);
  QCOMPARE(form->lvFavorites->Rows(), rows);
}

void TestFormMainNavigation::controlsHaveAccessibleNames()
{
  auto form = openWindow(kNowhere);
  QVERIFY(form);
  const QList<std::pair<QString, QString>> names{
      {u"edURL"_qs, u"Address"_qs},
      {u"bOpenURL"_qs, u"Go"_qs},
      {u"bPasteUrl"_qs, u"Paste and Go"_qs},
      {u"bGoBack"_qs, u"Back"_qs},
      {u"bGoForward"_qs, u"Forward"_qs},
      {u"edSearchTerm"_qs, u"Search"_qs},
      {u"bSearch"_qs, u"Search"_qs},
      {u"btnSignIn"_qs, u"Sign In"_qs},
      {u"bFavorites"_qs, u"Favorites"_qs},
      {u"bAddToFavorites"_qs, u"Add"_qs},
      {u"lvFavorites"_qs, u"Favorites"_qs},
      {u"bFavotite_EditComment"_qs, u"Edit comment"_qs},
      {u"bFavorite_MoveUp"_qs, u"Move up"_qs},
      {u"bFavorite_MoveDown"_qs, u"Move down"_qs},
      {u"bFavorite_Delete"_qs, u"Delete"_qs},
      {u"bOpenFavorite"_qs, u"Open selected"_qs},
      {u"bCloseFavorites"_qs, u"Close"_qs},
  };
  for (const auto &[objectName, name] : names) {
    auto *w = form->findChild<QWidget *>(objectName);
    QVERIFY2(w, qPrintable(objectName));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    QVERIFY2(a, qPrintable(objectName));
    QCOMPARE(a->text(QAccessible::Name), name);
  }
  // The search target, labelled "in" after the search box; its name where the platform takes one.
  QAccessibleInterface *target = QAccessible::queryAccessibleInterface(form->cbSearchIn);
  const auto labels = target->relations(QAccessible::Label);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels.first().first->text(QAccessible::Name), u"in"_qs);
  QCOMPARE(form->cbSearchIn->accessibleName(), u"Search in"_qs);
  // The hints of the top bar.
  QCOMPARE(form->bOpenURL->toolTip(), u"Go"_qs);
  QCOMPARE(form->bPasteUrl->toolTip(), u"Paste and Go"_qs);
  QCOMPARE(form->bGoBack->toolTip(), u"Go back"_qs);
  QCOMPARE(form->bGoForward->toolTip(), u"Go forward"_qs);
  QCOMPARE(form->bFavorites->toolTip(), u"View list of favorite pages"_qs);
  QCOMPARE(form->bAddToFavorites->toolTip(), u"Add current page to favorites"_qs);
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestFormMainNavigation>(argc, argv);
}

#include "test_form_main_navigation.moc"
