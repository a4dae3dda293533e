#include "support/text.h"

#include <QLocale>
#include <QtTest>

using namespace pictavo;

class TestTextHelpers : public QObject {
  Q_OBJECT
private slots:
  void splitText_data();
  void splitText();
};

void TestTextHelpers::splitText_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("separator");
  QTest::addColumn<bool>("trim");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("empty") << "" << "|" << false << QStringList{};
  QTest::newRow("no separator") << "abc" << "|" << false << QStringList{"abc"};
  QTest::newRow("leading") << "|a" << "|" << false << QStringList{"", "a"};
  QTest::newRow("double") << "a||b" << "|" << false << QStringList{"a", "", "b"};
  QTest::newRow("trailing") << "a|b|" << "|" << false << QStringList{"a", "b", ""};
  QTest::newRow("two-char") << "a<>b<>" << "<>" << false << QStringList{"a", "b", ""};
  QTest::newRow("trimmed") << " a | b " << "|" << true << QStringList{"a", "b"};
}

void TestTextHelpers::splitText()
{
  QFETCH(QString, text);
  QFETCH(QString, separator);
  QFETCH(bool, trim);
  QFETCH(QStringList, expected);
  QCOMPARE(SplitText(text, separator, trim), expected);
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
