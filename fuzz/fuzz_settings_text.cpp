// A settings file (TOrvaneProject's text) or any INI text from anywhere: every section read as the
// loader reads it and each value taken by every value reader, then the promises the writer makes
// to the reader: an escaped value is read back as it was written, list view items and column
// widths survive a save and a load, and a placement from the positions file is a rectangle a
// window can take.

#include "fuzz_support.h"

#include "support/delimited_text.h"
#include "support/ini_text.h"
#include "support/orvane_project_text.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QDateTime>
#include <QRect>

using namespace pictavo;

namespace {

QString trimmedEnd(const QString &text)
{
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].unicode() <= u' ')
    --end;
  return text.left(end);
}

void readValue(const QString &value)
{
  // Read, saved and read again, the items are the same but for blanks at the end of a caption, which
  // the reader trims in the newer form and leaves in the older "caption#1" one.
  const QList<ListViewItemText> items = DecodeListViewItems(value);
  const QList<ListViewItemText> saved = DecodeListViewItems(EncodeListViewItems(items));
  FUZZ_CHECK(saved.size() == items.size(), EncodeListViewItems(items));
  for (qsizetype i = 0; i < items.size(); ++i) {
    FUZZ_CHECK(saved[i].checked == items[i].checked && saved[i].subItems == items[i].subItems &&
                   saved[i].caption == trimmedEnd(items[i].caption),
               EncodeListViewItems(items));
  }
  FUZZ_CHECK(DecodeListViewItems(EncodeListViewItems(saved)) == saved, EncodeListViewItems(saved));

  const QList<int> widths = ParseColumnWidths(value);
  FUZZ_CHECK(ParseColumnWidths(FormatColumnWidths(widths)) == widths, FormatColumnWidths(widths));

  ParseItemIndexValue(value);
  ParseCheckedValue(value);
  ParseIntegerValue(value);
  FormatFloatValue(ParseFloatValue(value));

  const QDateTime now(QDate(2024, 5, 6), QTime(14, 3, 9));
  const QDateTime date = ParseDateValue(value, now);
  FUZZ_CHECK(ParseDateValue(FormatDateValue(date), now) == date, FormatDateValue(date));

  const FormPlacement p = ParsePositionsLine(SplitLines(value).value(0));
  // What the window does with a placement: its rectangle on the screens.
  const QRect frame(QPoint(p.left, p.top), QSize(p.width, p.height));
  const QRect workArea(0, 0, 1920, 1080);
  const FormPlacement again = ParsePositionsLine(FormatPositionsLine(frame, p.maximized, workArea));
  FUZZ_CHECK(again.maximized == p.maximized && (p.maximized || again == p),
             FormatPositionsLine(frame, p.maximized, workArea));
}

void writeAndReadBack(const QString &value)
{
  const QString escaped = EscapeSettingValue(value);
  for (const QString &line : SplitLines(escaped))
    FUZZ_CHECK(line.startsWith(u'>'), escaped);
  const QString items = EscapeSettingValue(EncodeListViewItems(DecodeListViewItems(value)));
  const QList<SettingsSection> sections{
      {QStringLiteral("edOutputPath.Text"), escaped},
      {QStringLiteral("lvFavorites.Items"), items},
      {QStringLiteral("rg_ImageSizeToSave.ItemIndex"), QStringLiteral("2")}};
  const QStringList file = SettingsFileLines(sections);

  const QString text = SettingsSectionValue(file, QStringLiteral("edOutputPath.Text"));
  FUZZ_CHECK(text == Trim(SplitLines(Trim(value)).join(u"\r\n")), file.join(u"\r\n"));
  FUZZ_CHECK(DecodeListViewItems(SettingsSectionValue(file, QStringLiteral("lvFavorites.Items"))) ==
                 DecodeListViewItems(EncodeListViewItems(DecodeListViewItems(value))),
             file.join(u"\r\n"));
  FUZZ_CHECK(SettingsSectionValue(file, QStringLiteral("rg_ImageSizeToSave.ItemIndex")) == u"2",
             file.join(u"\r\n"));

  QList<SettingsSection> reversed(sections.crbegin(), sections.crend());
  FUZZ_CHECK(SettingsComparisonLines(SettingsFileLines(reversed)) == SettingsComparisonLines(file),
             file.join(u"\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  // As the loader reads the file: any of the encodings a text file may have.
  const QString text = DecodeText(fuzz::BytesOf(bytes, size));
  const QStringList lines = SplitLines(text);
  SettingsComparisonLines(lines);

  int sections = 0;
  for (const QString &line : lines) {
    const QString header = Trim(line);
    if (!header.startsWith(u'[') || !header.endsWith(u']') || ++sections > 32)
      continue;
    const QString entry = header.mid(1, header.size() - 2);
    QString component, property;
    SplitSettingsEntry(entry, &component, &property);
    for (bool ignoreCase : {false, true}) {
      for (const QString &collected : ReadIniSection(entry, lines, ignoreCase))
        FUZZ_CHECK(!Trim(collected).startsWith(u'['), collected);
    }
    ReadIniSectionText(lines, header, true);
    readValue(SettingsSectionValue(lines, entry));
  }
  readValue(text);
  writeAndReadBack(text);
  return 0;
}
