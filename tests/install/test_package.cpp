// scripts/package.sh on this build folder: the .deb holds the bundle under "/opt/Orvane Software",
// a valid menu entry and the icons, and depends on the runtime packages dpkg-shlibdeps found; the
// .tar.gz holds the bundle in a folder "pictavo".

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the packaging script once in initTestCase into a temporary folder and keeps the paths of
// the .deb and .tar.gz for the checks that follow. Each check reads the packages through dpkg-deb
// or tar.
class TestPackage : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void debHoldsBundleEntryAndIcons();
  void debDependsOnTheRuntime_data();
  void debDependsOnTheRuntime();
  void menuEntryIsValidAndStartsTheInstalledProgram();
  void tarballHoldsTheBundle();

private:
  // Returns the program's standard output and forwards its error output to the test's own. If the
  // run does not finish within 300 seconds, it returns an empty string and does not set exitCode,
  // so callers preset it to -1 to catch that.
  static QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
  {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(300000))
      return QString();
    if (exitCode)
      *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // The folder and both package paths live as long as the test object.
  QTemporaryDir out_;
  QString deb_, tarball_;
};

void TestPackage::initTestCase()
{
  int code = -1;
  // --no-build packages the existing build folder as it is. The script's output is kept so it can
  // be shown if the exit code is not 0.
  const QString said =
      run(QStringLiteral(PICTAVO_SOURCE_DIR "/scripts/package.sh"),
          {u"--no-build"_qs, u"--build-dir"_qs, QStringLiteral(PICTAVO_BINARY_DIR), u"--out"_qs, out_.path()},
          &code);
  QVERIFY2(code == 0, qPrintable(said));
  const QStringList debs = QDir(out_.path()).entryList({u"pictavo_*.deb"_qs});
  const QStringList tars = QDir(out_.path()).entryList({u"pictavo-*.tar.gz"_qs});
  // Exactly one package of each kind must be found, so an extra one fails here instead of one
  // being picked.
  QCOMPARE(debs.size(), 1);
  QCOMPARE(tars.size(), 1);
  deb_ = out_.filePath(debs.first());
  tarball_ = out_.filePath(tars.first());
  // Both names start with the build's version. The .deb name uses underscores, and the tarball
  // name uses dashes and a "-linux-" part.
  QVERIFY(debs.first().startsWith(u"pictavo_" PICTAVO_VERSION "_"_qs));
  QVERIFY(tars.first().startsWith(u"pictavo-" PICTAVO_VERSION "-linux-"_qs));
}

void TestPackage::debHoldsBundleEntryAndIcons()
{
  // dpkg-deb -c lists the contents. A newline is appended to each expected path so it has to end a
  // line: "pictavo" is not found inside "pictavo-cli".
  const QString listing = run(u"dpkg-deb"_qs, {u"-c"_qs, deb_});
  for (const char *path :
       {"./opt/Orvane Software/pictavo", "./opt/Orvane Software/pictavo-cli",
        "./opt/Orvane Software/pictavo.manifest", "./opt/Orvane Software/icons/pictavo-48.png",
        "./opt/Orvane Software/icons/pictavo.svg", "./usr/share/applications/orvane-pictavo.desktop",
        "./usr/share/icons/hicolor/48x48/apps/orvane-pictavo.png",
        "./usr/share/icons/hicolor/128x128/apps/orvane-pictavo.png",
        "./usr/share/icons/hicolor/256x256/apps/orvane-pictavo.png",
        "./usr/share/icons/hicolor/scalable/apps/orvane-pictavo.svg"})
    QVERIFY2(listing.contains(QString::fromUtf8(path) + u'\n'), path);
  // At least one member must be executable and owned by root.
  QVERIFY(listing.contains(u"-rwxr-xr-x root/root"_qs));
  // dpkg-deb -f prints a single control field of the package.
  QCOMPARE(run(u"dpkg-deb"_qs, {u"-f"_qs, deb_, u"Package"_qs}).trimmed(), u"pictavo"_qs);
  QCOMPARE(run(u"dpkg-deb"_qs, {u"-f"_qs, deb_, u"Version"_qs}).trimmed(), QStringLiteral(PICTAVO_VERSION));
}

void TestPackage::debDependsOnTheRuntime_data()
{
  QTest::addColumn<QString>("package");
  // The libraries the executables link (found by dpkg-shlibdeps) and the platform plugins they load.
  for (const char *p :
       {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6webenginecore6",
        "libqt6webenginewidgets6", "libcurl4", "zlib1g", "libc6", "libstdc++6", "qt6-qpa-plugins"})
    QTest::newRow(p) << QString::fromLatin1(p);
}

void TestPackage::debDependsOnTheRuntime()
{
  QFETCH(QString, package);
  const QString depends = run(u"dpkg-deb"_qs, {u"-f"_qs, deb_, u"Depends"_qs});
  // Depends is a comma-separated list in which a version constraint may follow a blank. Only the
  // first word of each entry is kept, so "libc6 (>= x)" gives "libc6".
  const QStringList names = [&] {
    QStringList n;
    for (const QString &d : depends.split(u',', Qt::SkipEmptyParts))
      n << d.trimmed().section(u' ', 0, 0);
    return n;
  }();
  QVERIFY2(names.contains(package), qPrintable(depends));
}

void TestPackage::menuEntryIsValidAndStartsTheInstalledProgram()
{
  QTemporaryDir root;
  int code = -1;
  // The package is unpacked under a temporary root so its installed paths can be checked as real
  // files.
  run(u"dpkg-deb"_qs, {u"-x"_qs, deb_, root.path()}, &code);
  QCOMPARE(code, 0);
  const QString entry = root.filePath(u"usr/share/applications/orvane-pictavo.desktop"_qs);
  QProcess validate;
  validate.setProcessChannelMode(QProcess::MergedChannels);
  validate.start(u"desktop-file-validate"_qs, {entry});
  QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate did not run (install desktop-file-utils)");
  const QString verdict = QString::fromUtf8(validate.readAll());
  // The validator must exit with 0 and print nothing, so warnings also fail the test.
  QVERIFY2(validate.exitCode() == 0 && verdict.trimmed().isEmpty(), qPrintable(verdict));
  QFile f(entry);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // The Exec line must quote the installed path because the path contains a blank.
  QVERIFY2(text.contains(u"\nExec=\"/opt/Orvane Software/pictavo\"\n"_qs), qPrintable(text));
  QVERIFY(text.contains(u"\nIcon=orvane-pictavo\n"_qs));
  // The program the entry names is in the package, executable.
  QVERIFY(QFileInfo(root.filePath(u"opt/Orvane Software/pictavo"_qs)).isExecutable());
}

void TestPackage::tarballHoldsTheBundle()
{
  // tar -t lists the members one per line.
  const QStringList listed = run(u"tar"_qs, {u"-tzf"_qs, tarball_}).split(u'\n', Qt::SkipEmptyParts);
  for (const char *name : {"pictavo/pictavo", "pictavo/pictavo-cli", "pictavo/pictavo.manifest",
                           "pictavo/icons/pictavo-256.png", "pictavo/icons/pictavo.svg"})
    QVERIFY2(listed.contains(QString::fromLatin1(name)), qPrintable(listed.join(u' ')));
  // Every member must sit under "pictavo/", so unpacking creates nothing beside that folder.
  for (const QString &name : listed)
    QVERIFY2(name.startsWith(u"pictavo/"_qs), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
