#pragma once
// The text of the control-state files, without any window: how a value is escaped, how list view
// items and column widths are written, how the whole settings file and the positions file look, and
// how two settings texts are compared. TOrvaneProject (src/gui/support/orvane_project.h) puts these
// texts into controls and takes them out again; the text alone lives in the core, so it can be read
// and checked without any window.
//
// A settings file holds, for each entry "control.property" in list order, a header line
// "[control.property]" followed by the value's lines. Texts are escaped so that every value line
// begins with ">" and can never be taken for a header:
//   [edOutputPath.Text]
//   >/home/me/Pictures/flickr_images
//   [rg_ImageSizeToSave.ItemIndex]
//   2

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace pictavo {

// Trimmed, split into lines, ">" put in front of every line, joined with CR LF, trimmed again:
// 'a\nb' -> '>a\r\n>b'; ' x ' -> '>x'; '' -> ''.
QString EscapeSettingValue(const QString &value);
// Trimmed, split into lines, the first character of every non-empty line that begins with ">"
// removed, joined with CR LF, trimmed again: '>a\r\n>b' -> 'a\r\nb'; '7' -> '7'.
QString UnescapeSettingValue(const QString &text);

// One row of a list view as the settings file keeps it.
struct ListViewItemText {
  QString caption;
  bool checked = false;
  QStringList subItems;
  bool operator==(const ListViewItemText &other) const = default;
};

// One line per item, each ended by CR LF:
// "<checked>" + "1"/"0" + "<caption>" + caption, then "<FF>" + each sub-item.
QString EncodeListViewItems(const QList<ListViewItemText> &items);
// Every non-empty line, split at "<FF>" with trimming: the first part split at the first
// "<caption>" gives the caption (after it) and the check mark ("<checked>1" before it); the other
// parts are the sub-items. A first part without "<caption>" is the older form "caption#1".
QList<ListViewItemText> DecodeListViewItems(const QString &text);

// Column widths each followed by ",", the last "," removed: {230,70,50} -> '230,70,50'.
QString FormatColumnWidths(const QList<int> &widths);
// Split at ","; a part that is not a number gives 0 (which leaves that column as it is).
QList<int> ParseColumnWidths(const QString &text);

// The readers of the bare values. Each falls back as the files have always done, never failing.
int ParseItemIndexValue(const QString &text);    // empty or not a number: -1
bool ParseCheckedValue(const QString &text);     // "1" only is true
int ParseIntegerValue(const QString &text);      // not a number: 0
QString FormatFloatValue(double value);          // as a single-precision float, 5 decimals: 700.00000
double ParseFloatValue(const QString &text);     // not a number: 0
QString FormatDateValue(const QDateTime &value); // yyyy-mm-dd hh:nn:ss.zzz
QDateTime ParseDateValue(const QString &text, const QDateTime &now); // unreadable: today at 00:00

// "component.property" with exactly two non-empty parts; anything else (blank, "a.b.c") is not an
// entry and is ignored both ways.
bool SplitSettingsEntry(const QString &entry, QString *component, QString *property);

// The lines of a settings file: each entry's header followed by its value's lines (an empty value
// is one empty line). The file writer drops one empty last line.
struct SettingsSection {
  QString entry;
  QString value; // already encoded (escaped where its property asks for it)
};
QStringList SettingsFileLines(const QList<SettingsSection> &sections);
// The value of an entry's section as the loader reads it: the section's non-blank lines joined by
// CR LF and trimmed (header matched case-sensitively), then unescaped.
QString SettingsSectionValue(const QStringList &fileLines, const QString &entry);

// Two settings files hold the same settings when these lists are equal: every line that is not a
// header is prefixed with the header above it, and the lines are sorted, so the order of sections
// does not count.
QStringList SettingsComparisonLines(const QStringList &fileLines);

// The window's place in the positions file: one line "left,top,width,height,Norm", or for a
// maximised window the rectangle it returns to when un-maximised, centred in the work area,
// with "Max".
struct FormPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool operator==(const FormPlacement &other) const = default;
};
QString FormatPositionsLine(const QRect &normalFrame, bool maximized, const QRect &workArea);
// The largest size Qt gives a window; a place or size beyond it is no window's.
inline constexpr int kMaxPlacementValue = 16777215;
// The first line split at "," with trimming and padded to five fields; a field that is not a
// number, or one beyond +-kMaxPlacementValue, gives 0 (so place and size add up without overflow).
FormPlacement ParsePositionsLine(const QString &line);

} // namespace pictavo
