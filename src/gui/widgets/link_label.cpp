/*
 * Turns a caption in the simple link mark-up into numbered rich-text links and maps a clicked
 * number back to its target. parseLinks finds the links; MarkupToRichText writes each as href
 * "#index" with escaped text, keeping plain text between them escaped; the click handler reads the
 * index back and LinkTarget parses the stored caption again to find its target. Both static
 * functions must count links the same way, since the index is the only thing the rich text
 * carries.
 */
#include "widgets/link_label.h"

#include <QRegularExpression>

namespace pictavo {

namespace {

struct Link {
  qsizetype start = 0; // of "<a"
  qsizetype end = 0;   // after "</a>"
  QString target;
  QString text;
};

// The links of a caption in order; a caption without "<a" is one link of its own text.
QList<Link> parseLinks(const QString &caption)
{
  // The href group is optional and the text is matched lazily, so each link ends at its first
  // "</a>"; matching ignores case and crosses line breaks.
  static const QRegularExpression re(QStringLiteral(R"re(<a(?:\s+href\s*=\s*"([^"]*)")?\s*>(.*?)</a>)re"),
                                     QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
  QList<Link> links;
  auto it = re.globalMatch(caption);
  while (it.hasNext()) {
    const auto m = it.next();
    Link link;
    link.start = m.capturedStart(0);
    link.end = m.capturedEnd(0);
    link.text = m.captured(2);
    // An empty href="" counts as none, so the target falls back to the link's text.
    link.target = m.capturedLength(1) > 0 ? m.captured(1) : link.text;
    links.append(link);
  }
  return links;
}

} // namespace

TLinkLabel::TLinkLabel(QWidget *parent) : QLabel(parent)
{
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setOpenExternalLinks(false);
  // Rich text links are handled here instead of being opened by Qt.
  connect(this, &QLabel::linkActivated, this, [this](const QString &href) {
    // Links are numbered in the rich text, so a target with odd characters survives the round trip.
    bool ok = false;
    // Drops the leading "#": "#2" gives index 2; anything not a number emits nothing.
    const int index = href.mid(1).toInt(&ok);
    if (!ok)
      return;
    emit linkClick(LinkTarget(caption_, index));
    emit clicked();
  });
}

TLinkLabel::TLinkLabel(const QString &caption, QWidget *parent) : TLinkLabel(parent) { setCaption(caption); }

void TLinkLabel::setCaption(const QString &caption)
{
  caption_ = caption;
  setText(MarkupToRichText(caption));
}

QString TLinkLabel::MarkupToRichText(const QString &caption)
{
  auto linkHtml = [](int index, const QString &text) {
    return QStringLiteral("<a href=\"#%1\">%2</a>").arg(index).arg(text.toHtmlEscaped());
  };
  // "Sign In" becomes <a href="#0">Sign In</a>, the whole caption one link.
  if (!caption.contains(QLatin1String("<a"), Qt::CaseInsensitive))
    return linkHtml(0, caption);
  // A caption with "<a" but no complete link yields no links, so it is shown as escaped plain text
  // only.
  const QList<Link> links = parseLinks(caption);
  QString html;
  qsizetype at = 0;
  for (int i = 0; i < links.size(); ++i) {
    html += caption.mid(at, links[i].start - at).toHtmlEscaped();
    html += linkHtml(i, links[i].text);
    at = links[i].end;
  }
  html += caption.mid(at).toHtmlEscaped();
  return html;
}

QString TLinkLabel::LinkTarget(const QString &caption, int index)
{
  if (!caption.contains(QLatin1String("<a"), Qt::CaseInsensitive))
    return index == 0 ? caption : QString();
  const QList<Link> links = parseLinks(caption);
  return index >= 0 && index < links.size() ? links[index].target : QString();
}

} // namespace pictavo
