// The single-picture page's library side, driven as a user drives it: tags typed before saving, the
// saved copy shown instead of "Save picture", "(in queue)", the tag editor's rename, the stars and
// their votes to the demo services, and the database commands of the Tools menu.

#include "demo_catalogue.h"
#include "demo_site.h"
#include "form_test_support.h"
#include "library/local_copy_view.h"
#include "library/rating_stars.h"
#include "library/tag_editor_panel.h"
#include "pipeline/download_session.h"
#include "pipeline/pipeline.h"
#include "platform/named_mutex.h"
#include "recognition/page_kind_panels.h"
#include "support/user_messages.h"
#include "widgets/caption_panel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace pictavo;

namespace {

QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeJpeg(const QString &path)
{
  QDir().mkpath(QFileInfo(path).path());
  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(30, 90, 160));
  QVERIFY(picture.save(path, "JPG"));
}

} // namespace

class TestPicturePage : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void typedTagsReachTheSavedFileAndItsCopyIsShown();
  void tagEditorRenamesTheCopy_data();
  void tagEditorRenamesTheCopy();
  void starsStoreAndSendEachNewRating();
  void databaseCommands();

private:
  // A window on the first demo picture's page, its pictures going to the test's folder.
  std::unique_ptr<TFormMain> openPicturePage();
  // Opens the page again and waits until it is parsed.
  void reopen(TFormMain &form);
  // A copy of the demo picture in the pictures folder, known to the files list.
  QString placeSavedCopy(TFormMain &form, const QString &tags);

  DemoSite site_;
  std::unique_ptr<ShellTestEnv> env_;
  QStringList messages_;
  const DemoPicture *picture_ = nullptr;
};

void TestPicturePage::initTestCase()
{
  QVERIFY(site_.start());
  picture_ = &demoCatalogue().pictures.first();
}

void TestPicturePage::init()
{
  env_ = std::make_unique<ShellTestEnv>();
  messages_.clear();
  SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
  site_.clearReceived();
}

void TestPicturePage::cleanup()
{
  SetMessageHandler({});
  env_.reset();
}

std::unique_ptr<TFormMain> TestPicturePage::openPicturePage()
{
  TFormMain::Config config = formConfig(*env_, site_.sitePrefix());
  config.runServicesPrefix = site_.servicesPrefix();
  config.samplePagePath = QUrl(site_.picturePageUrl(*picture_)).path();
  auto form = std::make_unique<TFormMain>(config);
  QSignalSpy parsed(form.get(), &TFormMain::firstPageParsed);
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get()))
    return nullptr;
  if (!QTest::qWaitFor([&] { return parsed.count() == 1; }, 30000))
    return nullptr;
  form->pipeline()->setFolders(env_->path(u"pictures"_qs), QString());
  return form;
}

void TestPicturePage::reopen(TFormMain &form)
{
  // By way of another picture, as a user comes back to a page (the same address again would be a
  // reload, which leaves the page's reading as it is).
  const DemoPicture *found = nullptr;
  for (const DemoPicture &candidate : demoCatalogue().pictures)
    if (!found && candidate.id != picture_->id && !candidate.isPrivate)
      found = &candidate;
  QVERIFY(found);
  const DemoPicture &other = *found;
  form.Navigate(site_.picturePageUrl(other));
  QTRY_VERIFY_WITH_TIMEOUT(form.pageKindPanels->edImageID->text() == other.id, 30000);
  form.Navigate(site_.picturePageUrl(*picture_));
  QTRY_VERIFY_WITH_TIMEOUT(form.pageKindPanels->edImageID->text() == picture_->id, 30000);
}

QString TestPicturePage::placeSavedCopy(TFormMain &form, const QString &tags)
{
  const QString path = env_->path(u"pictures"_qs) + u'/' + picture_->id + u'_' + picture_->secret +
                       u" Harbour [tags] "_qs + tags + u"_L.jpg"_qs;
  writeJpeg(path);
  // What the download worker hands over for a saved picture.
  form.pipeline()->picturesDb().ImageDownloaded(path);
  return path;
}

void TestPicturePage::typedTagsReachTheSavedFileAndItsCopyIsShown()
{
  auto form = openPicturePage();
  QVERIFY(form);
  PageKindPanels *p = form->pageKindPanels;
  QCOMPARE(p->edImageTags->accessibleName(), u"My tags"_qs);
  QVERIFY(!p->bSaveImage->isHidden());
  QVERIFY(p->gbImageLocal->isHidden());

  QTest::mouseClick(p->edImageTags, Qt::LeftButton);
  QTest::keyClicks(p->edImageTags, u"harbour boats"_qs);
  QCOMPARE(p->edImageTags->text(), u"harbour boats"_qs);
  QTest::mouseClick(p->bSaveImage, Qt::LeftButton);
  // Queued: no second "Save picture", "(in queue)" instead, until the file is there.
  QVERIFY(p->bSaveImage->isHidden());
  QVERIFY(!p->labelLocalExists->isHidden());

  const QString pictures = env_->path(u"pictures"_qs);
  QTRY_VERIFY_WITH_TIMEOUT(!p->gbImageLocal->isHidden(), 60000);
  const QString saved = picturesUnder(pictures).value(0);
  QVERIFY2(QFileInfo(saved).fileName().contains(u" [tags] harbour boats"_qs), qPrintable(saved));
  QCOMPARE(form->localPictureFn(), saved);
  QVERIFY(p->labelLocalExists->isHidden());
  QVERIFY(p->bSaveImage->isHidden());
  QVERIFY(p->edImageTags->isReadOnly());
  QCOMPARE(p->edImageTags->text(), u"harbour boats"_qs);
  QVERIFY(!p->bEditTags->isHidden());
  // The download worker's preview reached the window, 120 pixels high.
  QCOMPARE(form->imageLast->pixmap().height(), 120);

  // Back on the page later: the copy again, and no "Save picture".
  reopen(*form);
  QVERIFY(!p->gbImageLocal->isHidden());
  QVERIFY(p->bSaveImage->isHidden());
  QCOMPARE(form->localPictureFn(), saved);

  // Resting on the small copy shows the large one over it; leaving the large one hides it.
  QTest::mouseMove(p->imageLocal);
  QTRY_VERIFY(!form->gbImageLocalBig->isHidden());
  QVERIFY(form->gbImageLocalBig->geometry().contains(
      p->imageLocal->mapTo(form.get(), p->imageLocal->rect().center())));
  QTest::mouseMove(form->gbImageLocalBig, QPoint(5, 5));
  const QPoint away(2, form->height() - 2);
  QVERIFY(!form->gbImageLocalBig->geometry().contains(away));
  QTest::mouseMove(form.get(), away);
  QTRY_VERIFY(form->gbImageLocalBig->isHidden());
}

void TestPicturePage::tagEditorRenamesTheCopy_data()
{
  QTest::addColumn<bool>("byEnter");
  QTest::addColumn<bool>("targetTaken");
  QTest::newRow("Enter") << true << false;
  QTest::newRow("Update Tags") << false << false;
  QTest::newRow("target name taken") << true << true;
}

void TestPicturePage::tagEditorRenamesTheCopy()
{
  QFETCH(bool, byEnter);
  QFETCH(bool, targetTaken);
  auto form = openPicturePage();
  QVERIFY(form);
  const QString oldPath = placeSavedCopy(*form, u"blue sky"_qs);
  const QString newPath = env_->path(u"pictures"_qs) + u'/' + picture_->id + u'_' + picture_->secret +
                          u" Harbour _L[tags]red sea.jpg"_qs;
  if (targetTaken) {
    QFile other(newPath);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("another picture");
  }
  reopen(*form);
  QCOMPARE(form->localPictureFn(), oldPath);
  QCOMPARE(form->pageKindPanels->edImageTags->text(), u"blue sky"_qs);

  QSignalSpy renamed(form.get(), &TFormMain::pictureRenamed);
  clickLink(form->pageKindPanels->bEditTags);
  TagEditorPanel *editor = form->tagEditor;
  QTRY_VERIFY(!form->panelEditTags->isHidden());
  QCOMPARE(editor->ed_NewTags->text(), u"blue sky"_qs);
  QCOMPARE(editor->edFilename->text(), QFileInfo(oldPath).fileName());
  QVERIFY(editor->ed_NewTags->hasFocus());
  QTest::keyClick(editor->ed_NewTags, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor->ed_NewTags, u"red_sea"_qs); // "_" is not kept in a name: a blank
  if (byEnter)
    QTest::keyClick(editor->ed_NewTags, Qt::Key_Return);
  else
    QTest::mouseClick(editor->bUpdateTags, Qt::LeftButton);

  if (targetTaken) {
    QCOMPARE(renamed.count(), 0);
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(readFile(newPath), QByteArray("another picture"));
    QVERIFY(QFileInfo::exists(oldPath));
    QVERIFY(!form->panelEditTags->isHidden());
    QCOMPARE(form->localPictureFn(), oldPath);
    return;
  }
  QCOMPARE(renamed.count(), 1);
  QCOMPARE(renamed.first(), (QVariantList{oldPath, newPath, u"red sea"_qs}));
  QVERIFY(!QFileInfo::exists(oldPath));
  QVERIFY(QFileInfo::exists(newPath));
  QVERIFY(form->panelEditTags->isHidden());
  QCOMPARE(form->localPictureFn(), newPath);
  QCOMPARE(form->pageKindPanels->edImageTags->text(), u"red sea"_qs);
  const QStringList files = form->pipeline()->picturesDb().FilesDbLines();
  QVERIFY(files.contains(newPath) && !files.contains(oldPath));
  QVERIFY(!QString::fromUtf8(readFile(env_->dataFolder() + u"pd_files.db"_qs)).contains(oldPath));
}

void TestPicturePage::starsStoreAndSendEachNewRating()
{
  auto form = openPicturePage();
  QVERIFY(form);
  RatingStars *stars = form->ratingStars;
  QCOMPARE(stars->star(1)->accessibleName(), u"1 star"_qs);
  QCOMPARE(stars->star(4)->accessibleName(), u"4 stars"_qs);
  QCOMPARE(stars->litStars(), 0);

  // Resting on the fourth star lights four; leaving shows the stored rating (none) again.
  QTest::mouseMove(stars->star(4));
  QTRY_COMPARE(stars->litStars(), 4);
  QTest::mouseMove(form->pageKindPanels->edImageName);
  QTRY_COMPARE(stars->litStars(), 0);

  const QString key = picture_->id + u'_' + picture_->secret;
  QTest::mouseClick(stars->star(4), Qt::LeftButton);
  QVERIFY(QString::fromUtf8(readFile(env_->dataFolder() + u"pd_ratings.db"_qs)).contains(key + u"=4"_qs));
  QTest::mouseClick(stars->star(4), Qt::LeftButton); // the same rating: nothing stored or sent
  // From the keyboard: back two stars, Enter.
  QTest::keyClick(stars->star(4), Qt::Key_Backtab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), stars->star(2));
  QTest::keyClick(stars->star(2), Qt::Key_Return);

  QVERIFY(site_.waitForReceived(2, 30000));
  QStringList sent;
  for (const DemoReceivedRequest &r : site_.received()) {
    QCOMPARE(r.path, u"/FlickrImageVote.aspx"_qs);
    QCOMPARE(r.field(u"image_idX"_qs), key);
    sent << r.field(u"rating"_qs);
  }
  QCOMPARE(sent, (QStringList{u"4"_qs, u"2"_qs}));
  QTRY_VERIFY(!form->pageKindPanels->Label10->isHidden());
  QCOMPARE(stars->currentRating(), 2);

  // Back on the page: the stored stars.
  reopen(*form);
  QCOMPARE(stars->litStars(), 2);
}

void TestPicturePage::databaseCommands()
{
  auto form = openPicturePage();
  QVERIFY(form);
  placeSavedCopy(*form, u"blue"_qs);
  const QString imagesDb = env_->dataFolder() + u"pd_images.db"_qs;
  {
    QFile db(imagesDb);
    QVERIFY(db.open(QIODevice::Append));
    db.write("1_a|http://x/photos/a/1/|2020-01-01 00:00:00.000\r\nbroken line\r\n");
  }
  const QByteArray before = readFile(imagesDb);

  form->miScanFiles->trigger();
  QCOMPARE(messages_.value(0), u"Library files updated from "_qs + form->pipeline()->picturesFolder() +
                                   u"\r\nFiles located: 1"_qs);

  // Another instance holds a session: its queues may hold pictures, so no repair.
  const int other = form->pipeline()->session().slot() == 1 ? 2 : 1;
  MutexHandle otherInstance = SetMutex(DownloadSession::SessionNameOf(other));
  QVERIFY(otherInstance.isValid());
  form->miCheckDBIntegrity->trigger();
  QVERIFY2(messages_.value(1).startsWith(u"Another instance of Pictavo is running"_qs),
           qPrintable(messages_.join(u'|')));
  QCOMPARE(readFile(imagesDb), before);

  otherInstance.release();
  form->miCheckDBIntegrity->trigger();
  QCOMPARE(messages_.value(2), u"Database repaired. Problems found: 1"_qs);
  QVERIFY(!readFile(imagesDb).contains("broken line"));
}

int main(int argc, char **argv)
{
  return RunWindowTests<TestPicturePage>(argc, argv);
}
#include "test_picture_page.moc"
