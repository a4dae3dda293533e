// The update package on disk: checked against the announced size and SHA-256 (a bad one deleted),
// unpacked only when every entry is a plain file or folder below its folder, installed over a
// bundle folder file by file, and the clean-up marker handled at the next start.

#include "install/program_bundle.h"
#include "services/bundle_archive.h"
#include "services/update_marker.h"
#include "services/update_package.h"
#include "support/command_line.h"
#include "support/text_files.h"
#include "support/user_messages.h"

#include <archive.h>
#include <archive_entry.h>

#include <QtTest>

using namespace pictavo;

namespace {

// One entry of a hand-made archive: what the packer never makes, links and devices included.
struct RawEntry {
  // Handed to libarchive as it stands, so absolute and dot-dot paths reach the archive unaltered.
  QByteArray path;
  // AE_IFREG, AE_IFLNK or a device type; rawArchive reads 0 as a hard link.
  mode_t type = AE_IFREG;
  // Written as file data only when the type is AE_IFREG.
  QByteArray bytes;     // a file's content, or a link's target
};

// libarchive's write callback: appends each block to the QByteArray passed as client data and
// reports the full length as written, so the write never stops short.
la_ssize_t appendTo(archive *, void *client, const void *buffer, size_t length)
{
  static_cast<QByteArray *>(client)->append(static_cast<const char *>(buffer), qsizetype(length));
  return la_ssize_t(length);
}

// Builds a gzip-compressed restricted pax tar in memory from the given entries, with no
// validation, and gives each entry permission 0755. An empty list yields an archive with no
// entries, which the "empty archive" row relies on. The filter and the format are set before
// archive_write_open, which needs both.
QByteArray rawArchive(const QList<RawEntry> &entries)
{
  QByteArray out;
  archive *a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(a, &out, nullptr, appendTo, nullptr);
  for (const RawEntry &e : entries) {
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.constData());
    archive_entry_set_perm(entry, 0755);
    // A symbolic link stores its target from bytes and gets no size and no data.
    if (e.type == AE_IFLNK) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.bytes.constData());
    } else if (e.type == 0) { // a hard link to another entry
      // The hard-link entry carries only the link name: no size is set, and since its type 0 is
      // not AE_IFREG, no data is written below.
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_hardlink(entry, e.bytes.constData());
    } else {
      archive_entry_set_filetype(entry, e.type);
      // Only regular files get a size; device and folder entries have none.
      if (e.type == AE_IFREG)
        archive_entry_set_size(entry, e.bytes.size());
    }
    archive_write_header(a, entry);
    // Data follows the header only for a regular file with content; a link's bytes are its target,
    // not data.
    if (e.type == AE_IFREG && !e.bytes.isEmpty())
      archive_write_data(a, e.bytes.constData(), size_t(e.bytes.size()));
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// Expected byte for byte at both the unpacked and the installed program path.
const QByteArray kNewProgram = "#!/bin/sh\necho new\n";

// Three entries under one bundle folder: the program, whose flag lines up with the 0755 permission
// checked later; an icon; and a manifest listing all three paths relative to that folder, itself
// included.
QByteArray newBundle()
{
  return PackBundleArchive({{u"pictavo/pictavo"_qs, kNewProgram, true},
                            {u"pictavo/icons/pictavo-48.png"_qs, "png bytes", false},
                            {u"pictavo/pictavo.manifest"_qs, "pictavo\nicons/pictavo-48.png\npictavo.manifest\n", false}});
}

} // namespace

Q_DECLARE_METATYPE(QList<RawEntry>)

class TestUpdatePackage : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  // Runs before each test function and each data row, so each message check sees only what that
  // row produced.
  void init() { messages_.clear(); }
  void verificationDeletesABadPackage_data();
  void verificationDeletesABadPackage();
  void packedBundleUnpacksAsItWas();
  void hostileArchivesAreRefusedWhole_data();
  void hostileArchivesAreRefusedWhole();
  void installReplacesTheBundleFiles();
  void installRefusals_data();
  void installRefusals();
  void applyUpdateSwitches();
  void markerCleanUpAtStart();

private:
  // Root of every file these tests make; initTestCase points TMPDIR at its "tmp" subfolder, where
  // installReplacesTheBundleFiles looks for leftover unpack folders.
  QTemporaryDir tmp_;
  // Texts given to the handler installed in initTestCase.
  QStringList messages_;
  // The handler in place before initTestCase, put back by cleanupTestCase.
  MessageHandler previous_;
};

void TestUpdatePackage::initTestCase()
{
  // TMPDIR is set and the folder created before any test asks for a temp location.
  qputenv("TMPDIR", tmp_.filePath(u"tmp"_qs).toLocal8Bit());
  QDir().mkpath(tmp_.filePath(u"tmp"_qs));
  previous_ = SetMessageHandler([this](MessageKind, const QString &text) { messages_ << text; });
}

void TestUpdatePackage::cleanupTestCase()
{
  SetMessageHandler(previous_);
}

// Each row gives the announced size, the announced SHA-256 and the expected start of the refusal,
// or an empty string for acceptance. Row "size differs" announces one byte more, so the message
// reads "has N bytes where N+1 were announced". Row "checksum in capitals" expects the comparison
// to ignore case.
void TestUpdatePackage::verificationDeletesABadPackage_data()
{
  const QByteArray bytes = newBundle();
  QTest::addColumn<qint64>("size");
  QTest::addColumn<QString>("sha256");
  QTest::addColumn<QString>("message"); // empty: accepted
  QTest::newRow("as announced") << qint64(bytes.size()) << BytesSha256(bytes) << QString();
  QTest::newRow("checksum in capitals") << qint64(bytes.size()) << BytesSha256(bytes).toUpper() << QString();
  QTest::newRow("size differs") << qint64(bytes.size() + 1) << BytesSha256(bytes)
                                << u"The downloaded update has %1 bytes where %2 were announced."_qs.arg(bytes.size()).arg(bytes.size() + 1);
  QTest::newRow("checksum differs") << qint64(bytes.size()) << BytesSha256("other")
                                    << u"The downloaded update does not match its checksum"_qs;
  QTest::newRow("no checksum announced") << qint64(bytes.size()) << QString()
                                         << u"The update service gave no checksum for the update"_qs;
}

void TestUpdatePackage::verificationDeletesABadPackage()
{
  QFETCH(qint64, size);
  QFETCH(QString, sha256);
  QFETCH(QString, message);
  const QString path = tmp_.filePath(u"download/pictavo-update.tar.gz"_qs);
  // The package is written again for each row, since a refused row deletes it.
  WriteBytesFile(path, newBundle());
  // An empty string means the package passed.
  const QString wrong = VerifyUpdatePackage(path, size, sha256);
  if (message.isEmpty()) {
    QCOMPARE(wrong, QString());
    QVERIFY(QFile::exists(path));
  } else {
    // startsWith, because the sentence about the deletion follows the reason.
    QVERIFY2(wrong.startsWith(message), qPrintable(wrong));
    QVERIFY(wrong.contains(u"It was deleted and nothing was installed."_qs));
    QVERIFY(!QFile::exists(path));
  }
}

void TestUpdatePackage::packedBundleUnpacksAsItWas()
{
  const QByteArray bytes = newBundle();
  // Packing twice must give equal bytes, so a package's checksum depends only on its files.
  QCOMPARE(newBundle(), bytes); // no time stamps: the same files, the same bytes
  QTemporaryDir into;
  QCOMPARE(UnpackBundleArchive(bytes, into.path()), QString());
  QCOMPARE(ReadBytesFile(into.filePath(u"pictavo/pictavo"_qs)), kNewProgram);
  QCOMPARE(ReadBytesFile(into.filePath(u"pictavo/icons/pictavo-48.png"_qs)), QByteArray("png bytes"));
  // Masking with 0x7777 keeps Qt's owner, user, group and other flags: 0x7755 is
  // read-write-execute for owner and user and read-execute for group and other. 0x6644 is
  // read-write for owner and user and read-only for the rest.
  QCOMPARE(QFileInfo(into.filePath(u"pictavo/pictavo"_qs)).permissions() & 0x7777, QFile::Permissions(0x7755));
  QCOMPARE(QFileInfo(into.filePath(u"pictavo/pictavo.manifest"_qs)).permissions() & 0x7777,
           QFile::Permissions(0x6644));
  // BundleFiles is expected to give the manifest's paths in the manifest's order.
  QCOMPARE(BundleFiles(into.filePath(u"pictavo"_qs)),
           (QStringList{u"pictavo"_qs, u"icons/pictavo-48.png"_qs, u"pictavo.manifest"_qs}));
}

void TestUpdatePackage::hostileArchivesAreRefusedWhole_data()
{
  QTest::addColumn<QByteArray>("archive");
  QTest::addColumn<QString>("message");
  // A harmless entry ahead of each bad one shows that the check covers the whole archive before
  // anything is written.
  const RawEntry first{"pictavo/pictavo", AE_IFREG, "#!/bin/sh\n"};
  QTest::newRow("absolute path")
      << rawArchive({first, {"/tmp/pictavo-evil", AE_IFREG, "x"}}) << u"a path outside its folder: /tmp/pictavo-evil"_qs;
  QTest::newRow("dot dot") << rawArchive({first, {"pictavo/../../evil", AE_IFREG, "x"}})
                           << u"a path outside its folder: pictavo/../../evil"_qs;
  QTest::newRow("symbolic link") << rawArchive({first, {"pictavo/etc", AE_IFLNK, "/etc"}})
                                 << u"not a plain file or folder: pictavo/etc"_qs;
  // Type 0 takes rawArchive's hard-link branch, naming a path outside the bundle.
  QTest::newRow("hard link") << rawArchive({first, {"pictavo/shadow", 0, "/etc/shadow"}})
                             << u"not a plain file or folder: pictavo/shadow"_qs;
  QTest::newRow("device") << rawArchive({first, {"pictavo/null", AE_IFCHR, {}}})
                          << u"not a plain file or folder: pictavo/null"_qs;
  // Only the common opening is required, so any reason after it passes.
  QTest::newRow("not an archive") << QByteArray("MZ\x90\x00 an installer of another kind") << u"The update package"_qs;
  QTest::newRow("empty archive") << rawArchive({}) << u"The update package is empty"_qs;
}

void TestUpdatePackage::hostileArchivesAreRefusedWhole()
{
  QFETCH(QByteArray, archive);
  QFETCH(QString, message);
  QTemporaryDir into;
  const QString wrong = UnpackBundleArchive(archive, into.path());
  QVERIFY2(wrong.contains(message), qPrintable(wrong));
  // Nothing was written, not even the harmless first entry.
  QCOMPARE(QDir(into.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  // The absolute-path row must not have created its file either.
  QVERIFY(!QFile::exists(u"/tmp/pictavo-evil"_qs));
}

void TestUpdatePackage::installReplacesTheBundleFiles()
{
  QTemporaryDir install;
  const QString folder = install.path() + u'/';
  // Old program, old manifest and a settings file that neither manifest lists.
  WriteBytesFile(folder + u"pictavo"_qs, "#!/bin/sh\necho old\n");
  WriteBytesFile(folder + u"pictavo.manifest"_qs, "pictavo\npictavo.manifest\n");
  WriteBytesFile(folder + u"pictavo.ini"_qs, "the user's settings");
  // A running program keeps reading its old file: the new one takes the name, the old one lives on.
  QFile running(folder + u"pictavo"_qs);
  // Opened before the install so the old contents can be read afterwards.
  QVERIFY(running.open(QIODevice::ReadOnly));

  const QByteArray bytes = newBundle();
  const QString package = tmp_.filePath(u"pictavo-update.tar.gz"_qs);
  WriteBytesFile(package, bytes);
  // An upper-case checksum and a folder ending in a slash are both expected to be accepted.
  QCOMPARE(InstallUpdatePackage({package, BytesSha256(bytes).toUpper(), folder}), QString());
  QCOMPARE(ReadBytesFile(folder + u"pictavo"_qs), kNewProgram);
  QVERIFY(QFileInfo(folder + u"pictavo"_qs).isExecutable());
  QCOMPARE(ReadBytesFile(folder + u"icons/pictavo-48.png"_qs), QByteArray("png bytes"));
  // A file the new bundle does not name is left as it was.
  QCOMPARE(ReadBytesFile(folder + u"pictavo.ini"_qs), QByteArray("the user's settings"));
  // The handle opened before the install still reads the old bytes, so the new program took the
  // name instead of being written into the old file.
  QCOMPARE(running.readAll(), QByteArray("#!/bin/sh\necho old\n"));
  // The unpacked copy is gone from the temp folder; the package stays for the marker's clean-up.
  QCOMPARE(QDir(tmp_.filePath(u"tmp"_qs)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(u"update-"_qs),
           QStringList());
  // InstallUpdatePackage leaves the package itself in place.
  QVERIFY(QFile::exists(package));
}

void TestUpdatePackage::installRefusals_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("sha256"); // "*": the bytes' own
  QTest::addColumn<QString>("message");
  QTest::newRow("checksum differs") << newBundle() << BytesSha256("x") << u"does not match its checksum"_qs;
  // An empty checksum is expected to be refused with the mismatch wording.
  QTest::newRow("no checksum") << newBundle() << QString() << u"does not match its checksum"_qs;
  // The only top folder is not the bundle folder.
  QTest::newRow("no bundle folder")
      << PackBundleArchive({{u"other/pictavo"_qs, "x", true}}) << u"*"_qs << u"holds no program bundle"_qs;
  QTest::newRow("no manifest")
      << PackBundleArchive({{u"pictavo/pictavo"_qs, "x", true}}) << u"*"_qs << u"holds no program bundle"_qs;
  // A link at the program's own path, with a matching checksum, so only the entry check can refuse
  // it.
  QTest::newRow("a link inside") << rawArchive({{"pictavo/pictavo", AE_IFLNK, "/bin/sh"}}) << u"*"_qs
                                 << u"not a plain file or folder"_qs;
}

void TestUpdatePackage::installRefusals()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, sha256);
  QFETCH(QString, message);
  QTemporaryDir install;
  const QString folder = install.path() + u'/';
  // After every refusal the folder must still hold only this file, unchanged.
  WriteBytesFile(folder + u"pictavo"_qs, "old");
  const QString package = tmp_.filePath(u"refused.tar.gz"_qs);
  WriteBytesFile(package, bytes);
  const QString wrong = InstallUpdatePackage({package, sha256 == u"*" ? BytesSha256(bytes) : sha256, folder});
  QVERIFY2(wrong.contains(message), qPrintable(wrong));
  QCOMPARE(ReadBytesFile(folder + u"pictavo"_qs), QByteArray("old"));
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"pictavo"_qs});
}

void TestUpdatePackage::applyUpdateSwitches()
{
  // Spaces in both paths check that they survive the trip through the argument list.
  const UpdateInstallRequest request{u"/tmp/a b/pictavo-update.tar.gz"_qs, u"ab12"_qs, u"/opt/Orvane Software/"_qs};
  const QStringList args = ApplyUpdateArguments(request);
  // Replaces the arguments that ApplyUpdateRequestFromArguments reads back.
  SetProgramArguments(args);
  QCOMPARE(ApplyUpdateRequestFromArguments(), std::optional<UpdateInstallRequest>(request));
  // An unrelated switch alone yields no request.
  SetProgramArguments({u"nomutex"_qs});
  QCOMPARE(ApplyUpdateRequestFromArguments(), std::nullopt);
  // With an empty folder the refusal names the folder, although the package file is also missing.
  QVERIFY(InstallUpdatePackage({tmp_.filePath(u"missing.tar.gz"_qs), u"ab"_qs, QString()}).contains(u"No folder"_qs));
}

void TestUpdatePackage::markerCleanUpAtStart()
{
  QTemporaryDir data;
  // The marker is expected to be named after the running program's file plus ".delete_temp".
  const QString marker = UpdateMarkerPath(data.path());
  QCOMPARE(QFileInfo(marker).fileName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName() + u".delete_temp"_qs);

  // No marker: nothing to do.
  QVERIFY(CleanUpAfterUpdate(data.path()));

  // The package it names goes, then the marker.
  const QString package = tmp_.filePath(u"old-update.tar.gz"_qs);
  WriteBytesFile(package, "bytes");
  QVERIFY(WriteUpdateMarker(data.path(), package));
  QCOMPARE(ReadTextFile(marker).trimmed(), package);
  // True means nothing is left to clean up.
  QVERIFY(CleanUpAfterUpdate(data.path()));
  QVERIFY(!QFile::exists(package));
  QVERIFY(!QFile::exists(marker));
  QVERIFY(messages_.isEmpty());

  // A package already gone is no failure.
  QVERIFY(WriteUpdateMarker(data.path(), package));
  QVERIFY(CleanUpAfterUpdate(data.path()));
  QVERIFY(!QFile::exists(marker));

  // One that cannot be deleted (a folder with something in it stands for a file held elsewhere):
  // tried again until the time is up, reported, and the marker goes all the same.
  const QString stuck = tmp_.filePath(u"stuck"_qs);
  // Writing a file inside makes "stuck" a folder with content, which a file deletion cannot
  // remove.
  WriteBytesFile(stuck + u"/inside"_qs, "x");
  QVERIFY(WriteUpdateMarker(data.path(), stuck));
  QElapsedTimer clock;
  clock.start();
  // The call must fail and last at least 100 ms, the second value of the pair.
  QVERIFY(!CleanUpAfterUpdate(data.path(), {10, 100}));
  QVERIFY(clock.elapsed() >= 100);
  // One report only, however many attempts were made.
  QCOMPARE(messages_, QStringList{u"Could not delete file: "_qs + stuck});
  QVERIFY(!QFile::exists(marker));
  // The folder's content is not removed.
  QVERIFY(QFile::exists(stuck + u"/inside"_qs));
}

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "test_update_package.moc"
