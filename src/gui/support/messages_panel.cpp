/*
 * Builds the two message views. The panel inserts each line at the start of a read-only memo, and
 * its caption button clears and hides it. The log page hands out a sink closure that inserts into
 * its list box.
 */
#include "support/messages_panel.h"

#include "widgets/list_box.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace pictavo {

TMessagesPanel::TMessagesPanel(QWidget *parent) : TCaptionPanelK(parent), memo_(new QPlainTextEdit(content()))
{
  setObjectName(QStringLiteral("panelMessages"));
  setCaption(QStringLiteral("Messages"));
  memo_->setObjectName(QStringLiteral("memoMessages"));
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *layout = new QVBoxLayout(content());
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(memo_);
  resize(420, 220);
  hide();
  connect(this, &TCaptionPanelK::buttonClick, this, &TMessagesPanel::panelMessagesButtonClick);
}

void TMessagesPanel::InsertLine(const QString &line)
{
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::Start);
  // The newline is added only when text already follows, so the document never ends in a blank
  // line; inserting "b" before "a" gives "b\na", and Lines() gives two items.
  cursor.insertText(memo_->document()->isEmpty() ? line : line + QLatin1Char('\n'));
  // Newest first: keep the view at the top, where the new line is.
  memo_->moveCursor(QTextCursor::Start);
}

QStringList TMessagesPanel::Lines() const
{
  const QString text = memo_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TMessagesPanel::ShowInFront()
{
  show();
  raise();
  MakeHeaderVisible();
}

void TMessagesPanel::panelMessagesButtonClick()
{
  memo_->clear();
  hide();
}

TLogPage::TLogPage(QWidget *parent) : QWidget(parent), lb_(new TListBoxK(this)), bClear_(new QPushButton(this))
{
  lb_->setObjectName(QStringLiteral("lbLog"));
  bClear_->setObjectName(QStringLiteral("bClearLog"));
  bClear_->setText(QStringLiteral("clear"));
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(bClear_, 0, Qt::AlignLeft);
  layout->addWidget(lb_, 1);
  connect(bClear_, &QPushButton::clicked, lb_, &TListBoxK::clear);
}

std::function<void(const QString &)> TLogPage::Sink()
{
  QPointer<TListBoxK> lb(lb_);
  // Only a QPointer is captured, so a sink kept after the page is destroyed does nothing.
  return [lb](const QString &line) {
    if (!lb)
      return;
    lb->InsertTop(line);
    // Checked after the insert: entry 1001 empties the whole list, the new entry included.
    if (lb->count() > kMaxLines)
      lb->clear();
  };
}

} // namespace pictavo
