#pragma once
// The two on-screen places of the program's messages:
//  - TMessagesPanel, the floating "Messages" panel (objectName "panelMessages"): a read-only memo
//    without word wrap, newest line first; its caption button clears the memo and hides the panel.
//  - TLogPage, the hidden log page: the list box the program log writes every entry into (newest
//    first, emptied when it would pass 1000 entries) and a "clear" button.

#include "widgets/caption_panel.h"

#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace pictavo {

class TListBoxK;

class TMessagesPanel : public TCaptionPanelK {
  Q_OBJECT

public:
  explicit TMessagesPanel(QWidget *parent = nullptr);

  QPlainTextEdit *memo() const { return memo_; }
  // Inserts the line as the memo's first line.
  void InsertLine(const QString &line);
  // The memo's lines, first (newest) first; empty when the memo is.
  QStringList Lines() const;
  // Shows the panel, brings it to the front and pulls its caption bar onto the window.
  void ShowInFront();

  // The caption button: clears the memo and hides the panel.
  void panelMessagesButtonClick();

private:
  QPlainTextEdit *memo_;
};

class TLogPage : public QWidget {
  Q_OBJECT

public:
  static constexpr int kMaxLines = 1000;

  explicit TLogPage(QWidget *parent = nullptr);

  TListBoxK *listBox() const { return lb_; }
  QPushButton *clearButton() const { return bClear_; }
  // What the program log writes each stamped entry to (give it to TLog): inserts the entry as the
  // first item and repaints; when the list then holds more than 1000 items it is emptied.
  std::function<void(const QString &line)> Sink();

private:
  TListBoxK *lb_;
  QPushButton *bClear_;
};

} // namespace pictavo
