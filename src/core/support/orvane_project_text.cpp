/*
 * Turns control state into the text of the settings and positions files, and reads it back. Each
 * value is escaped line by line with ">", list view items and column widths get flat line and
 * comma forms, and every reader falls back to a fixed value instead of failing. SettingsFileLines
 * builds a file, SettingsSectionValue reads one section back, and SettingsComparisonLines flattens
 * a file so that two files compare without regard to order.
 */
#include "support/orvane_project_text.h"

#include "support/delimited_text.h"
#include "support/ini_text.h"
#include "support/stamps_numbers.h"
#include "support/text_search.h"

#include <algorithm>

namespace pictavo {

namespace {

const QString kChecked = QStringLiteral("<checked>");
const QString kCaption = QStringLiteral("<caption>");
const QString kFieldSep = QStringLiteral("<FF>");

// A whole decimal number with an optional sign, as the old integer reader accepted; nothing else.
bool parseInteger(const QString &text, int *value)
{
  bool ok = false;
  // The text is trimmed and then read in base 10. On failure *value is left as it was, so each
  // caller sets its fallback before the call.
  const int v = Trim(text).toInt(&ok, 10);
  if (ok)
    *value = v;
  return ok;
}

} // namespace

QString EscapeSettingValue(const QString &value)
{
  QStringList lines = SplitLines(Trim(value));
  for (QString &line : lines)
    line.prepend(u'>');
  return Trim(lines.join(u"\r\n"));
}

QString UnescapeSettingValue(const QString &text)
{
  QStringList lines = SplitLines(Trim(text));
  for (QString &line : lines) {
    // Only one leading ">" is removed, so '>>x' comes back as '>x', which is what a value that
    // itself began with ">" escapes to.
    if (line.startsWith(u'>'))
      line.remove(0, 1);
  }
  return Trim(lines.join(u"\r\n"));
}

QString EncodeListViewItems(const QList<ListViewItemText> &items)
{
  QString out;
  for (const ListViewItemText &item : items) {
    // An item {checked, 'Foo', {'a','b'}} becomes '<checked>1<caption>Foo<FF>a<FF>b' followed by
    // CR LF.
    out += kChecked + (item.checked ? u'1' : u'0') + kCaption + item.caption;
    for (const QString &sub : item.subItems)
      out += kFieldSep + sub;
    out += u"\r\n";
  }
  return out;
}

QList<ListViewItemText> DecodeListViewItems(const QString &text)
{
  QList<ListViewItemText> items;
  for (const QString &line : SplitLines(text)) {
    if (line.isEmpty())
      continue;
    QStringList parts = SplitText(line, kFieldSep, true);
    if (parts.isEmpty())
      continue;
    ListViewItemText item;
    const QString first = parts.takeFirst();
    // The part is split at the first "<caption>", so a caption that itself contains "<caption>"
    // comes back whole.
    const qsizetype at = first.indexOf(kCaption);
    if (at >= 0) {
      item.caption = first.mid(at + kCaption.size());
      item.checked = first.left(at).contains(kChecked + u'1');
    } else {
      // The older form: caption#1
      const QStringList fields = SplitText(first, u"#");
      // 'Foo#1' gives a checked Foo. 'Foo' alone is unchecked, because value() past the end gives
      // an empty string.
      item.caption = fields.value(0);
      item.checked = fields.value(1) == u"1";
    }
    item.subItems = parts;
    items.append(item);
  }
  return items;
}

QString FormatColumnWidths(const QList<int> &widths)
{
  QString out;
  for (int w : widths)
    out += QString::number(w) + u',';
  if (out.endsWith(u','))
    out.chop(1);
  return out;
}

QList<int> ParseColumnWidths(const QString &text)
{
  QList<int> widths;
  for (const QString &part : SplitText(text, u",", true))
    widths.append(ParseIntegerValue(part));
  return widths;
}

int ParseItemIndexValue(const QString &text)
{
  int v = -1;
  return parseInteger(text, &v) ? v : -1;
}

bool ParseCheckedValue(const QString &text)
{
  return Trim(text) == u"1";
}

int ParseIntegerValue(const QString &text)
{
  int v = 0;
  return parseInteger(text, &v) ? v : 0;
}

QString FormatFloatValue(double value)
{
  // The value is rounded through single precision first, so 0.1 is written as 0.10000.
  return FloatToFixed(5, double(float(value)));
}

double ParseFloatValue(const QString &text)
{
  return ToFloatOrZero(Trim(text));
}

QString FormatDateValue(const QDateTime &value)
{
  return FormatStampMs(value);
}

QDateTime ParseDateValue(const QString &text, const QDateTime &now)
{
  if (const auto stamp = ParseStamp(Trim(text)))
    return *stamp;
  // An unreadable text gives midnight at the start of now's date, not now itself.
  return QDateTime(now.date(), QTime(0, 0));
}

bool SplitSettingsEntry(const QString &entry, QString *component, QString *property)
{
  if (Trim(entry).isEmpty())
    return false;
  const QStringList parts = SplitText(entry, u".");
  // 'a.b.c' has three parts and '.b' has an empty first part, so both are refused and the outputs
  // stay untouched.
  if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
    return false;
  *component = parts[0];
  *property = parts[1];
  return true;
}

QStringList SettingsFileLines(const QList<SettingsSection> &sections)
{
  QStringList lines;
  for (const SettingsSection &s : sections) {
    lines.append(u'[' + s.entry + u']');
    const QStringList valueLines = SplitLines(s.value);
    if (valueLines.isEmpty())
      lines.append(QString());
    else
      lines.append(valueLines);
  }
  return lines;
}

QString SettingsSectionValue(const QStringList &fileLines, const QString &entry)
{
  return UnescapeSettingValue(ReadIniSectionText(fileLines, entry, false));
}

QStringList SettingsComparisonLines(const QStringList &fileLines)
{
  QStringList out;
  QString header;
  for (const QString &line : fileLines) {
    // Lines before the first header get an empty prefix, and '[a.b]' followed by '>x' gives
    // '[a.b]>x'. Because of the sort, the order of lines within a section does not count either.
    if (line.startsWith(u'[')) {
      header = line;
      out.append(line);
    } else {
      out.append(header + line);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

QString FormatPositionsLine(const QRect &normalFrame, bool maximized, const QRect &workArea)
{
  if (maximized) {
    // A 1920x1080 work area gives 120,135,1680,810,Max: a sixteenth of the width and an eighth of
    // the height come off each side.
    const int x = workArea.width() / 16;
    const int y = workArea.height() / 8;
    const int w = workArea.width() - 2 * x;
    const int h = workArea.height() - 2 * y;
    return QStringLiteral("%1,%2,%3,%4,Max").arg(x).arg(y).arg(w).arg(h);
  }
  return QStringLiteral("%1,%2,%3,%4,Norm")
      .arg(normalFrame.left())
      .arg(normalFrame.top())
      .arg(normalFrame.width())
      .arg(normalFrame.height());
}

FormPlacement ParsePositionsLine(const QString &line)
{
  QStringList fields = SplitText(line, u",", true);
  // The padding makes a short or empty line read as zeros and Norm instead of indexing past the
  // list.
  while (fields.size() < 5)
    fields.append(QString());
  auto placementValue = [](const QString &field) {
    const int v = ParseIntegerValue(field);
    return v >= -kMaxPlacementValue && v <= kMaxPlacementValue ? v : 0;
  };
  FormPlacement p;
  p.left = placementValue(fields[0]);
  p.top = placementValue(fields[1]);
  p.width = placementValue(fields[2]);
  p.height = placementValue(fields[3]);
  p.maximized = fields[4] == u"Max";
  return p;
}

} // namespace pictavo
