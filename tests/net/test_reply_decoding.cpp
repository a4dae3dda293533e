// Unpacking bare gzip bodies and splitting reply text into lines.

#include "gzip_bytes.h"
#include "net/reply_text.h"
#include "support/gunzip_stream.h"

#include <QtTest>

using namespace pictavo;
using pictavo::testing::Gzip;

class TestReplyDecoding : public QObject {
  Q_OBJECT
private slots:
  void gunzip_data();
  void gunzip();
  void gunzipLimit();
  void lines_data();
  void lines();
};

void TestReplyDecoding::gunzip_data()
{
  const QByteArray text("<html>picture page</html>\r\n");
  QByteArray damaged = Gzip(text);
  // XOR-ing the middle byte damages the compressed data, and chopping the last four bytes cuts off
  // the end of the stream, so unpacking must report failure and return nothing.
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
  damaged.chop(4);
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<QString>("method");
  QTest::addColumn<QByteArray>("expected");
  QTest::addColumn<bool>("ok");
  QTest::newRow("plain text stays") << text << "G" << text << true;
  // Three bytes that begin like gzip but are too short to decide are returned unchanged, and the
  // call still counts as a success.
  QTest::newRow("too short to tell") << QByteArray("\x1f\x8b\x08") << "G" << QByteArray("\x1f\x8b\x08")
                                     << true;
  QTest::newRow("bare gzip, G") << Gzip(text) << "G" << text << true;
  // An unknown method letter is handled the same way as "Z", and Z falls back to the G path, so
  // all three rows unpack bare gzip the same way.
  QTest::newRow("bare gzip, Z falls back to G") << Gzip(text) << "Z" << text << true;
  QTest::newRow("unknown method counts as Z") << Gzip(text) << "x" << text << true;
  // A gzip header that carries a time stamp is not treated as a bare stream, so the bytes come
  // back unchanged with success reported.
  QTest::newRow("time stamp: not unpacked")
      << Gzip(text, 1262304000) << "G" << Gzip(text, 1262304000) << true;
  QTest::newRow("damaged stream") << damaged << "G" << QByteArray() << false;
}

void TestReplyDecoding::gunzip()
{
  QFETCH(QByteArray, input);
  QFETCH(QString, method);
  QFETCH(QByteArray, expected);
  QFETCH(bool, ok);
  // The flag starts as the opposite of the expected value, so the comparison proves that
  // GunzipStream writes it rather than leaving it as it was.
  bool unpacked = !ok;
  QCOMPARE(GunzipStream(input, method, kGunzipLimit, &unpacked), expected);
  QCOMPARE(unpacked, ok);
}

void TestReplyDecoding::gunzipLimit()
{
  const QByteArray data(100000, 'a');
  const QByteArray packed = Gzip(data);
  bool ok = false;
  QCOMPARE(GunzipStream(packed, QStringLiteral("G"), data.size(), &ok), data);
  QVERIFY(ok);
  // The limit counts unpacked bytes and includes the edge: 100000 bytes pass with a limit of
  // 100000, but with 99999 the call returns nothing and reports failure.
  QCOMPARE(GunzipStream(packed, QStringLiteral("G"), data.size() - 1, &ok), QByteArray());
  QVERIFY(!ok);
}

void TestReplyDecoding::lines_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("empty") << "" << QStringList{};
  QTest::newRow("one line") << "a" << QStringList{"a"};
  // A break at the very end adds no empty line, but a break between breaks does: "a\r\n\r\nb\n\n"
  // gives a, "", b, "".
  QTest::newRow("trailing break") << "a\r\n" << QStringList{"a"};
  QTest::newRow("mixed breaks") << "a\nb\rc\r\nd" << QStringList{"a", "b", "c", "d"};
  QTest::newRow("blank lines kept") << "a\r\n\r\nb\n\n" << QStringList{"a", "", "b", ""};
  // A lone "\n" still yields one empty line, unlike the empty string, which yields none.
  QTest::newRow("only a break") << "\n" << QStringList{""};
}

void TestReplyDecoding::lines()
{
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  QCOMPARE(TextLines(text), expected);
}

QTEST_GUILESS_MAIN(TestReplyDecoding)
#include "test_reply_decoding.moc"
