// The thumbnail strips and the library search in the main window, driven as a user drives them:
// a picture saved from a demo picture page appears in "Session pictures"; "my library" typed into
// the search box fills "All pictures" with exactly the matching files; the 500-frame limits;
// "Locate in FlickR" from a frame's menu; the wheel over a strip, and the session strip following
// new pictures only while the user stays at its right end.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "library/error_pictures.h"
#include "library/frame_x.h"
#include "library/library_search.h"
#include "library/library_search_command.h"
#include "library/pictures_db.h"
#include "library/thumbnail_strips.h"
#include "library/tag_editor_panel.h"
#include "pipeline/pipeline.h"
#include "recognition/page_kind_panels.h"
#include "shell/form_main.h"
#include "support/message_boxes.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

using namespace pictavo;

namespace {

// Waited for a demo page to be parsed, a search to finish or the thumbnails to arrive.
constexpr int kPageTimeoutMs = 30000;
// Longer than the page wait, because a save has to pass through the download pipeline before a
// frame shows up in the session strip.
constexpr int kSaveTimeoutMs = 120000;

// Creates any missing parent folders, then writes a solid-colour picture, 200 by 150 unless a size
// is given; passing nullptr as the format lets QImage::save pick one from the file suffix.
void writePicture(const QString &path, QSize size = QSize(200, 150))
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  // There is no GIF writer; what a ".gif" holds does not matter, the strips never show one.
  QVERIFY2(image.save(path, path.endsWith(u".gif") ? "PNG" : nullptr), qPrintable(path));
}

// Picks an item the way a user does: it opens the popup with a click, then presses the arrow keys
// one step at a time from the current index. For example, going from index 0 to 1 takes one
// Key_Down.
void chooseComboItem(QComboBox *box, int index)
{
  QTest::mouseClick(box, Qt::LeftButton);
  QAbstractItemView *view = box->view();
  QTRY_VERIFY(view->isVisible());
  // The step direction is worked out again on each pass, so the loop stops exactly on the index
  // and never passes it in either direction.
  for (int i = box->currentIndex(); i != index; i += i < index ? 1 : -1)
    QTest::keyClick(view, i < index ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  // The popup closes and commits its choice after the Return key, not during it, so the index is
  // polled rather than read at once.
  QTRY_COMPARE(box->currentIndex(), index);
}

// A turn of the wheel where the pointer is, as the window system delivers it.
void turnWheel(QWidget *under, int delta)
{
  // The wheel event is aimed at the widget's centre, and sendEvent delivers it at once. A delta of
  // 120 is one notch: positive scrolls towards the left end, negative towards the right.
  const QPoint local = under->rect().center();
  QWheelEvent event(local, under->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(under, &event);
}

// Returns the frames' file paths in the strip's own order, so tests can compare the order as well
// as the members.
QStringList frameFiles(const TThumbnailStrips::TStrip &strip)
{
  QStringList out;
  for (const TFrameX *frame : strip.FramesXAr)
    out << frame->frameFn;
  return out;
}

// True once every frame holds a thumbnail; an empty strip also counts as true, because std::all_of
// returns true for an empty range.
bool allPicturesIn(const TThumbnailStrips::TStrip &strip)
{
  return std::all_of(strip.FramesXAr.begin(), strip.FramesXAr.end(),
                     [](const TFrameX *f) { return f->hasThumbnail(); });
}

} // namespace

// Each test gets a fresh environment and demo site from init(), so files, databases and received
// requests never carry over from one test to the next.
class TestThumbnailStrips : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void savedPictureAppearsInSessionPictures();
  void myLibrarySearchShowsTheMatchingFiles_data();
  void myLibrarySearchShowsTheMatchingFiles();
  void unreadablePictureShowsTheErrorPicture();
  void typingPauseRunsTheSearch();
  void renamedPictureFollowsInBothStrips();
  void stripsHoldAtMost500Frames();
  void locateInFlickrOpensThePicturePage_data();
  void locateInFlickrOpensThePicturePage();
  void sessionStripFollowsOnlyAtItsRightEnd_data();
  void sessionStripFollowsOnlyAtItsRightEnd();

private:
  // An empty pagePath keeps the page that formConfig sets up.
  std::unique_ptr<TFormMain> openWindow(const QString &pagePath = QString());
  void search(TFormMain &form, const QString &text);

  std::unique_ptr<ShellTestEnv> env_;
  std::unique_ptr<DemoSite> site_;
  // The test's pictures folder. openWindow hands it to the pipeline, and every file the tests
  // write goes under it.
  QString pictures_;
  // Collects the text of plain messages and of message boxes alike, so a test can check that
  // nothing was reported, or exactly what was.
  QStringList messages_;
};

// Both hooks write into messages_. The box presenter always answers Ok, so no modal dialog can
// stall a test.
void TestThumbnailStrips::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  site_ = std::make_unique<DemoSite>();
  QVERIFY(site_->start());
  pictures_ = env_->path(QStringLiteral("pictures"));
  messages_.clear();
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
  SetMessageBoxPresenter([this](const MessageBoxRequest &request) {
    messages_ << request.text;
    return QMessageBox::Ok;
  });
}

// The hooks are unset before the site and the environment are destroyed, so nothing recorded
// afterwards reaches a test object that is being torn down.
void TestThumbnailStrips::cleanup()
{
  SetMessageBoxPresenter({});
  SetMessageHandler({});
  site_.reset();
  env_.reset();
}

// Returns nullptr when the window never gets exposed; callers QVERIFY the result. The pictures
// folder is set after show, pointing saves and scans at the test's folder.
std::unique_ptr<TFormMain> TestThumbnailStrips::openWindow(const QString &pagePath)
{
  TFormMain::Config config = formConfig(*env_, site_->sitePrefix());
  config.options.services = site_->servicesPrefix();
  if (!pagePath.isEmpty())
    config.samplePagePath = pagePath;
  auto form = std::make_unique<TFormMain>(config);
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get()))
    return nullptr;
  form->pipeline()->setFolders(pictures_, QString());
  return form;
}

// Clears the box with select-all and Delete, then types the text. It switches the scope combo to
// item 1 only if it is not already there, and Return starts the search.
void TestThumbnailStrips::search(TFormMain &form, const QString &text)
{
  form.edSearchTerm->setFocus();
  form.edSearchTerm->selectAll();
  QTest::keyClick(form.edSearchTerm, Qt::Key_Delete);
  QTest::keyClicks(form.edSearchTerm, text);
  if (form.cbSearchIn->currentIndex() != 1)
    chooseComboItem(form.cbSearchIn, 1);
  QTest::keyClick(form.edSearchTerm, Qt::Key_Return);
}

void TestThumbnailStrips::savedPictureAppearsInSessionPictures()
{
  const DemoPicture &picture = demoCatalogue().pictures.first();
  auto form = openWindow(QUrl(site_->picturePageUrl(picture)).path());
  QVERIFY(form);
  TThumbnailStrips *strips = form->thumbnailStrips;
  // Size index 1 of the bottom splitter is the strip area; while it is 0, the area is collapsed.
  QCOMPARE(form->splitterBottom->sizes().value(1), 0); // hidden until there is something to show
  QCOMPARE(strips->sboxSession->accessibleName(), u"Session pictures"_qs);
  QCOMPARE(strips->sboxSearch->accessibleName(), u"All pictures"_qs);
  QVERIFY(!strips->bCloseSearch->accessibleName().isEmpty());

  QPushButton *save = form->pageKindPanels->bSaveImage;
  // Waiting for the page's own ID as well as an enabled button makes sure the click saves the demo
  // picture and not an earlier page.
  QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled() && form->pageKindPanels->edImageID->text() == picture.id,
                           kPageTimeoutMs);
  QTest::mouseClick(save, Qt::LeftButton);

  const TThumbnailStrips::TStrip &session = strips->strip(TThumbnailStrips::SessionStrip);
  QTRY_VERIFY_WITH_TIMEOUT(session.FramesXAr.size() == 1, kSaveTimeoutMs);
  // The strip's frame has to name the same file the pictures database recorded as saved last.
  const QString saved = form->pipeline()->picturesDb().LastSavedFn();
  TFrameX *frame = session.FramesXAr.first();
  QCOMPARE(frame->frameFn, saved);
  QCOMPARE(frame->comment(), QString()); // saved without tags
  QCOMPARE(form->pcBottom->currentWidget(), strips->tsSessionPictures);
  // Once it has something to show, the strip area opens to at least 172 pixels.
  QVERIFY(form->splitterBottom->sizes().value(1) >= 172);
  // Screen readers hear the title and the tags; the hint adds the time and the menu's hint.
  QAccessibleInterface *a = QAccessible::queryAccessibleInterface(frame);
  QVERIFY(a);
  QCOMPARE(a->text(QAccessible::Name), TFrameX::TitleOf(saved));
  QVERIFY2(a->text(QAccessible::Name).contains(picture.title.left(4)),
           qPrintable(a->text(QAccessible::Name)));
  QVERIFY(frame->toolTip().endsWith(u"\r\n\r\n(right-click for options)"_qs));
  // The thumbnail comes from the worker, 150 pixels high, and is cached.
  QTRY_VERIFY_WITH_TIMEOUT(frame->hasThumbnail(), kPageTimeoutMs);
  QCOMPARE(frame->thumbnail().height(), 150);
  // A frame is 6 pixels wider than its thumbnail.
  QCOMPARE(frame->width(), frame->thumbnail().width() + 6);
  QTRY_VERIFY(!filesUnder(pictures_ + u"/thumbs"_qs, QDir::Files).isEmpty());
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

// The rows, traced against the six files: "sea" matches inside "Quiet-seaside" but not the .gif; "
// sea" drops "Quiet-seaside", since "-" stands before "sea" there, yet keeps "Sea" because case is
// ignored; "sub/" matches the folder part of the path.
void TestThumbnailStrips::myLibrarySearchShowsTheMatchingFiles_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");
  // The text is used as typed: a leading blank must match too; the case of letters does not count.
  QTest::newRow("word of titles") << u"sea"_qs
                                  << QStringList{
                                         u"111_aaa Blue sea_L.jpg"_qs, u"222_bbb Quiet-seaside_L.jpg"_qs,
                                         u"333_ccc Sea [tags] harbour_L.png"_qs, u"sub/666_fff Sea_L.jpg"_qs};
  QTest::newRow("blank and word") << u" sea"_qs
                                  << QStringList{u"111_aaa Blue sea_L.jpg"_qs,
                                                 u"333_ccc Sea [tags] harbour_L.png"_qs,
                                                 u"sub/666_fff Sea_L.jpg"_qs};
  // Matched against the tag "harbour" in lowercase, which shows that case is ignored for tags as
  // well.
  QTest::newRow("tag") << u"HARBOUR"_qs << QStringList{u"333_ccc Sea [tags] harbour_L.png"_qs};
  QTest::newRow("folder name") << u"sub/"_qs << QStringList{u"sub/666_fff Sea_L.jpg"_qs};
  // When nothing matches, the strip is still expected to be empty, not left holding earlier
  // results.
  QTest::newRow("no match") << u"desert"_qs << QStringList{};
}

void TestThumbnailStrips::myLibrarySearchShowsTheMatchingFiles()
{
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  // The list includes a .gif that matches "sea" by name, plus one file in a subfolder, so the rows
  // can show which files a search leaves out and which ones it reaches.
  for (const char16_t *name :
       {u"111_aaa Blue sea_L.jpg", u"222_bbb Quiet-seaside_L.jpg", u"333_ccc Sea [tags] harbour_L.png",
        u"444_ddd sea gif_L.gif", u"555_eee Mountains_L.jpg", u"sub/666_fff Sea_L.jpg"})
    writePicture(pictures_ + u'/' + QString::fromUtf16(name));
  auto form = openWindow();
  QVERIFY(form);
  // The rescan fills the files list, which is what the search reads, before any search runs.
  form->pipeline()->picturesDb().RescanPicturesFolder();
  TThumbnailStrips *strips = form->thumbnailStrips;
  // The finished signal is the only dependable sign that the search has completed, because results
  // are filled in asynchronously.
  QSignalSpy finished(form->librarySearch, &LibrarySearchCommand::finished);

  search(*form, text);
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
  QVERIFY(!form->panelSearching->isVisible());
  QStringList want;
  for (const QString &name : expected)
    want << pictures_ + u'/' + name;
  QStringList got = frameFiles(strips->strip(TThumbnailStrips::SearchStrip));
  // Both lists are sorted because the test does not assert the order of the results.
  got.sort();
  want.sort();
  QCOMPARE(got, want);
  QCOMPARE(form->pcBottom->currentWidget(), strips->tsAllPictures);
  QVERIFY(form->splitterBottom->sizes().value(1) >= 172);
  // The frames may arrive before their thumbnails, so the test waits for the thumbnails
  // separately.
  QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(strips->strip(TThumbnailStrips::SearchStrip)), kPageTimeoutMs);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));

  // A text of blanks searches nothing and leaves the results; the "x" closes them, and with no
  // session pictures the strip area goes.
  search(*form, u"   "_qs);
  // A search made only of blanks leaves the previous result count unchanged and shows no searching
  // panel.
  QCOMPARE(frameFiles(strips->strip(TThumbnailStrips::SearchStrip)).size(), want.size());
  QVERIFY(!form->panelSearching->isVisible());
  QTest::mouseClick(strips->bCloseSearch, Qt::LeftButton);
  QCOMPARE(form->pcBottom->currentWidget(), strips->tsSessionPictures);
  QCOMPARE(form->splitterBottom->sizes().value(1), 0);
}

void TestThumbnailStrips::unreadablePictureShowsTheErrorPicture()
{
  // Both files have picture suffixes but contents that cannot be decoded, one as a bitmap and one
  // as a JPEG.
  const QString bmp = pictures_ + u"/777_abc Broken_L.bmp"_qs;
  const QString jpeg = pictures_ + u"/888_abc Cut short_L.jpg"_qs;
  QVERIFY(QDir().mkpath(pictures_));
  for (const QString &path : {bmp, jpeg}) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(path.endsWith(u".jpg") ? QByteArray("\xFF\xD8\xFF\xE0 not much more") : QByteArray("BM?"));
  }
  auto form = openWindow();
  QVERIFY(form);
  // A null image means no preview is supplied, so the strip has to load each file itself and run
  // into the error.
  form->ImageDownloaded(bmp, QImage());
  form->ImageDownloaded(jpeg, QImage());
  const TThumbnailStrips::TStrip &session = form->thumbnailStrips->strip(TThumbnailStrips::SessionStrip);
  QCOMPARE(frameFiles(session), (QStringList{bmp, jpeg}));
  QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(session), kPageTimeoutMs);
  // An unreadable bitmap: the built-in error image; an undecodable JPEG: "ERROR101" (lower than the
  // strip, so not enlarged).
  QCOMPARE(session.FramesXAr[0]->thumbnail(), BuiltInErrorImage());
  // Only the size is compared for the JPEG case, since it gets a different error picture than the
  // bitmap.
  QCOMPARE(session.FramesXAr[1]->thumbnail().size(), ErrorPicture().size());
  // The frames after a picture that arrived wider or narrower are placed again.
  QCOMPARE(session.FramesXAr[1]->x(), session.FramesXAr[0]->width() + 3);
  QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(u'\n')));
}

void TestThumbnailStrips::typingPauseRunsTheSearch()
{
  writePicture(pictures_ + u"/111_aaa Blue sea_L.jpg"_qs);
  writePicture(pictures_ + u"/555_eee Mountains_L.jpg"_qs);
  auto form = openWindow();
  QVERIFY(form);
  form->pipeline()->picturesDb().RescanPicturesFolder();
  QSignalSpy finished(form->librarySearch, &LibrarySearchCommand::finished);
  // The combo is set before any typing, so the last key press is the final input and is the one
  // that starts the pause timer.
  chooseComboItem(form->cbSearchIn, 1);
  form->edSearchTerm->setFocus();
  QTest::keyClicks(form->edSearchTerm, u"mountain"_qs);
  // No Enter: a second after the last key the search runs by itself, once.
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
  QCOMPARE(frameFiles(form->thumbnailStrips->strip(TThumbnailStrips::SearchStrip)),
           QStringList{pictures_ + u"/555_eee Mountains_L.jpg"_qs});
  // The timer is no longer active after it fires, which is why the search runs only once.
  QVERIFY(!form->TimerSearch->isActive());
}

void TestThumbnailStrips::renamedPictureFollowsInBothStrips()
{
  const QString oldPath = pictures_ + u"/123_abc Sea [tags] blue sky_L.jpg"_qs;
  const QString newPath = pictures_ + u"/123_abc Sea _L[tags]red.jpg"_qs;
  writePicture(oldPath);
  auto form = openWindow();
  QVERIFY(form);
  form->pipeline()->picturesDb().RescanPicturesFolder();
  form->ImageDownloaded(oldPath, QImage());
  QSignalSpy finished(form->librarySearch, &LibrarySearchCommand::finished);
  search(*form, u"blue sky"_qs);
  QTRY_COMPARE(finished.count(), 1);
  TThumbnailStrips *strips = form->thumbnailStrips;
  TFrameX *found = strips->strip(TThumbnailStrips::SearchStrip).FramesXAr.value(0);
  TFrameX *saved = strips->strip(TThumbnailStrips::SessionStrip).FramesXAr.value(0);
  QVERIFY(found && saved);
  QCOMPARE(found->comment(), u"blue sky"_qs);
  // The click lands on the picture's own rectangle, so the frame counts as selected.
  QTest::mouseClick(found, Qt::LeftButton, {}, found->imageRect().center());
  QCOMPARE(strips->selectedFile(), oldPath);

  // The frame's menu: "Edit tags" opens the tag editor on the file; the new tags and Enter rename it.
  QTest::mouseClick(found, Qt::RightButton, {}, found->imageRect().center());
  QTRY_VERIFY(strips->pmPicture->isVisible());
  QCOMPARE(strips->piAddTag->text(), u"Edit tags"_qs);
  QTest::mouseClick(strips->pmPicture, Qt::LeftButton, {},
                    strips->pmPicture->actionGeometry(strips->piAddTag).center());
  QTRY_VERIFY(form->panelEditTags->isVisible());
  QLineEdit *tags = form->tagEditor->ed_NewTags;
  QCOMPARE(tags->text(), u"blue sky"_qs);
  QTRY_COMPARE(QApplication::focusWidget(), tags);
  // Select-all followed by typing replaces the tags, the same way a user would overwrite them.
  tags->selectAll();
  QTest::keyClicks(tags, u"red"_qs);
  QTest::keyClick(tags, Qt::Key_Return);
  QTRY_VERIFY(QFileInfo::exists(newPath));
  QVERIFY(!QFileInfo::exists(oldPath));
  // The rename is expected to reach the pictures database's files list too, not just the disk.
  QVERIFY(form->pipeline()->picturesDb().FilesDbLines().contains(newPath));
  QVERIFY(!form->pipeline()->picturesDb().FilesDbLines().contains(oldPath));
  QCOMPARE(strips->selectedFile(), newPath);
  // The frame in the search strip and the frame in the session strip point to the same file, so
  // both have to take the new name, the new tags and the new accessible name, which is the title,
  // a comma, then the tags.
  for (TFrameX *frame : {found, saved}) {
    QCOMPARE(frame->frameFn, newPath);
    QCOMPARE(frame->comment(), u"red"_qs);
    QCOMPARE(QAccessible::queryAccessibleInterface(frame)->text(QAccessible::Name), u"Sea, red"_qs);
  }
}

void TestThumbnailStrips::stripsHoldAtMost500Frames()
{
  QStringList files;
  // 520 matches exceed the 500 limit; 8 by 6 pictures keep writing the files quick.
  for (int i = 0; i < 520; ++i) {
    files << pictures_ + u"/%1_abc Lake %2_L.jpg"_qs.arg(1000 + i).arg(i);
    writePicture(files.last(), QSize(8, 6));
  }
  auto form = openWindow();
  QVERIFY(form);
  form->pipeline()->picturesDb().RescanPicturesFolder();
  TThumbnailStrips *strips = form->thumbnailStrips;
  QSignalSpy finished(form->librarySearch, &LibrarySearchCommand::finished);

  // The search strip: the first 500 matches, and the message once.
  search(*form, u"lake"_qs);
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kPageTimeoutMs);
  QCOMPARE(strips->strip(TThumbnailStrips::SearchStrip).FramesXAr.size(), 500);
  // 520 files match, yet the message comes only once, which shows the strip stops adding at the
  // limit instead of trying each remaining file.
  QCOMPARE(messages_, QStringList{StripFullMessage()});
  QCOMPARE(messages_.constFirst(), u"cannot Add more than 500 frames"_qs);

  // The session strip: the 501st saved picture starts it over.
  for (int i = 0; i < 501; ++i)
    form->ImageDownloaded(files[i], QImage());
  const TThumbnailStrips::TStrip &session = strips->strip(TThumbnailStrips::SessionStrip);
  QCOMPARE(frameFiles(session), QStringList{files[500]});
  QCOMPARE(session.FramesXAr.first()->x(), 0);
  QCOMPARE(messages_.size(), 1);
}

void TestThumbnailStrips::locateInFlickrOpensThePicturePage_data()
{
  QTest::addColumn<bool>("recorded");
  QTest::addColumn<QString>("tags");
  QTest::newRow("recorded page") << true << u" [tags] boats"_qs;
  QTest::newRow("no record: zoom page") << false << QString();
}

void TestThumbnailStrips::locateInFlickrOpensThePicturePage()
{
  QFETCH(bool, recorded);
  QFETCH(QString, tags);
  // Index 3 is used so this test does not share a picture with the tests that use the first one.
  const DemoPicture &picture = demoCatalogue().pictures.at(3);
  const QString key = picture.id + u'_' + picture.secret;
  const QString file = pictures_ + u'/' + key + u" Harbour view"_qs + tags + u"_L.jpg"_qs;
  writePicture(file);
  writePicture(pictures_ + u"/9999_other Other_L.jpg"_qs);
  auto form = openWindow();
  QVERIFY(form);
  if (recorded)
    QVERIFY(form->pipeline()->picturesDb().AddPictureRecord(key, site_->picturePageUrl(picture)));
  form->ImageDownloaded(file, QImage());
  form->ImageDownloaded(pictures_ + u"/9999_other Other_L.jpg"_qs, QImage());
  TThumbnailStrips *strips = form->thumbnailStrips;
  const TThumbnailStrips::TStrip &session = strips->strip(TThumbnailStrips::SessionStrip);
  QCOMPARE(session.FramesXAr.size(), 2);
  TFrameX *frame = session.FramesXAr.first();
  TFrameX *other = session.FramesXAr.last();
  QTRY_VERIFY(frame->isVisible());

  // A right click selects the frame and opens its menu, whose tags item says what it will do.
  QTest::mouseClick(frame, Qt::RightButton, {}, frame->imageRect().center());
  QTRY_VERIFY(strips->pmPicture->isVisible());
  QCOMPARE(strips->selectedFrame(), frame);
  QCOMPARE(frame->color(), TFrameX::selectedColor());
  QCOMPARE(strips->piAddTag->text(), tags.isEmpty() ? u"Add tags"_qs : u"Edit tags"_qs);
  // The pointer passing over another frame on the way to the menu changes nothing it acts on.
  QTest::mouseMove(other, other->imageRect().center());
  QCOMPARE(strips->selectedFile(), file);
  QTest::mouseClick(strips->pmPicture, Qt::LeftButton, {},
                    strips->pmPicture->actionGeometry(strips->piLocateInFlickr).center());

  // With a record, Locate opens the stored page address. Without one, it builds the zoom address
  // from the picture's ID and also shows a message.
  const QString expected = recorded ? site_->picturePageUrl(picture)
                                    : site_->sitePrefix() + u"/photo_zoom.gne?id="_qs + picture.id +
                                          u"&context=photostream&size=o"_qs;
  QTRY_COMPARE(form->edURL->text(), expected);
  QCOMPARE(messages_,
           recorded ? QStringList{}
                    : QStringList{u"Could not find URL for picture. Will try to locate it directly."_qs});

  // The keyboard reaches the same menu: the frame with the focus, Shift+F10, "Add tags"/"Edit tags".
  QSignalSpy editTags(strips, &TThumbnailStrips::editTagsRequested);
  other->setFocus();
  // Shift+F10 opens the context menu for the frame that has focus, and selects that frame as well.
  QTest::keyClick(other, Qt::Key_F10, Qt::ShiftModifier);
  QTRY_VERIFY(strips->pmPicture->isVisible());
  QCOMPARE(strips->selectedFrame(), other);
  QCOMPARE(strips->piAddTag->text(), u"Add tags"_qs);
  QTest::mouseClick(strips->pmPicture, Qt::LeftButton, {},
                    strips->pmPicture->actionGeometry(strips->piAddTag).center());
  QTRY_COMPARE(editTags.count(), 1);
  QCOMPARE(editTags.first().first().toString(), pictures_ + u"/9999_other Other_L.jpg"_qs);
}

// Example with one notch back: the strip ends up 120 pixels short of its end, so it does not
// follow. Two notches back and then forty forward stop at the end, because scrolling is clamped,
// so it follows again.
void TestThumbnailStrips::sessionStripFollowsOnlyAtItsRightEnd_data()
{
  QTest::addColumn<int>("notchesLeft");  // wheel turns away from the user before the new picture
  QTest::addColumn<int>("notchesRight"); // then towards the user
  QTest::addColumn<bool>("follows");
  QTest::newRow("left at the end") << 0 << 0 << true;
  QTest::newRow("scrolled back one notch") << 1 << 0 << false;
  QTest::newRow("scrolled back, then to the end again") << 2 << 40 << true;
}

void TestThumbnailStrips::sessionStripFollowsOnlyAtItsRightEnd()
{
  QFETCH(int, notchesLeft);
  QFETCH(int, notchesRight);
  QFETCH(bool, follows);
  QStringList files;
  // 21 files: twenty fill the strip before the wheel is turned, and the last one is the new
  // picture that the strip may or may not follow.
  for (int i = 0; i < 21; ++i) {
    files << pictures_ + u"/%1_abc Hill %2_L.jpg"_qs.arg(2000 + i).arg(i);
    writePicture(files.last());
  }
  auto form = openWindow();
  QVERIFY(form);
  TThumbnailStrips *strips = form->thumbnailStrips;
  const TThumbnailStrips::TStrip &session = strips->strip(TThumbnailStrips::SessionStrip);
  for (int i = 0; i < 20; ++i)
    form->ImageDownloaded(files[i], QImage());
  QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(session), kPageTimeoutMs);
  QScrollBar *bar = strips->sboxSession->horizontalScrollBar();
  // A maximum above 1000 means the strip is wider than the view, so the wheel actually has room to
  // scroll it.
  QTRY_VERIFY(bar->maximum() > 1000);
  // While nothing else moves it, the session strip keeps its view at the right end as frames are
  // added.
  QTRY_COMPARE(bar->value(), bar->maximum());

  // The wheel scrolls the strip under the pointer, wherever the focus is.
  form->edURL->setFocus();
  QWidget *under = strips->sboxSession->viewport();
  for (int i = 0; i < notchesLeft; ++i) {
    const int before = bar->value();
    turnWheel(under, 120);
    // Each notch moves the strip exactly 120 pixels; none of the notches back starts from the
    // clamped end.
    QCOMPARE(bar->value(), before - 120);
  }
  for (int i = 0; i < notchesRight; ++i)
    turnWheel(under, -120);
  // Turning the wheel must not take the focus away from the address box.
  QVERIFY(form->edURL->hasFocus());
  const int position = bar->value();

  form->ImageDownloaded(files[20], QImage());
  QTRY_VERIFY_WITH_TIMEOUT(allPicturesIn(session), kPageTimeoutMs);
  if (follows) {
    QTRY_COMPARE(bar->value(), bar->maximum());
    // Following has to move the view past where it was, since the new frame makes the maximum
    // larger.
    QVERIFY(bar->value() > position);
  } else {
    QCOMPARE(bar->value(), position);
    QVERIFY(bar->value() < bar->maximum());
  }
}

// Control passes to RunWindowTests, which runs the test class and returns its exit code.
int main(int argc, char **argv)
{
  return RunWindowTests<TestThumbnailStrips>(argc, argv);
}
#include "test_thumbnail_strips.moc"
