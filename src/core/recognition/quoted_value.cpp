/*
 * Finds the first double-quoted value after a marker, raising the p202, p203 or p204 notice when
 * the marker, opening quote or closing quote is missing. The scanner keeps one state per distinct
 * marker, holding three forward finders over the page that remember their last hit, so calls from
 * rising offsets reuse earlier searches. QuotedValueAfter is a scanner used for one call.
 */
#include "recognition/quoted_value.h"

namespace pictavo {

namespace {

constexpr QStringView kQuote = u"\"";

void notify(const NoticeSink &notices, QStringView code, QStringView marker, QStringView html)
{
  // Without a listener the excerpt and notice text are never built.
  if (!notices)
    return;
  notices({NoticeKind::MessageBox, code.toString() + QStringLiteral(": parsing failed, tag=") +
                                       marker.toString() + QStringLiteral(", html=") +
                                       NoticeHtmlExcerpt(html)});
}

} // namespace

QString QuotedValueAfter(QStringView marker, QStringView text, const NoticeSink &notices)
{
  return QuotedValueScanner(text, notices).valueAfter(marker, 0);
}

QuotedValueScanner::MarkerState &QuotedValueScanner::stateFor(QStringView marker)
{
  for (const auto &state : states_) {
    if (state->key == marker)
      return *state;
  }
  // The finders view the marker text, so each state lives on the heap where it cannot move.
  QString searched = marker.toString();
  // alt=" is searched as alt=, while key keeps the caller's spelling for the lookup above.
  searched.remove(u'"');
  auto state = std::unique_ptr<MarkerState>(
      new MarkerState{marker.toString(), searched, {page_, {}}, {page_, kQuote}, {page_, kQuote}});
  // Made again once the state sits at its heap address, so the finder views the state's own marker
  // string.
  state->markerFinder = scan::ForwardFinder(page_, state->marker);
  states_.push_back(std::move(state));
  return *states_.back();
}

QString QuotedValueScanner::valueAfter(QStringView marker, qsizetype from)
{
  MarkerState &state = stateFor(marker);
  // A marker made only of quotes is empty after removal and counts as missing.
  const qsizetype at = state.marker.isEmpty() ? -1 : state.markerFinder.find(from);
  if (at < 0) {
    notify(notices_, u"p202", state.marker, page_.mid(from));
    return {};
  }
  const qsizetype open = state.openQuote.find(at);
  if (open < 0) {
    notify(notices_, u"p203", state.marker, page_.mid(at));
    return {};
  }
  // Searching from one past the opening quote keeps that quote from also closing the value;
  // alt="x" gives the value x.
  const qsizetype close = state.closeQuote.find(open + 1);
  if (close < 0) {
    notify(notices_, u"p204", state.marker, page_.mid(open + 1));
    return {};
  }
  return page_.mid(open + 1, close - open - 1).toString();
}

} // namespace pictavo
