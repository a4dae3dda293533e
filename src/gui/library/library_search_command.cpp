/*
 * Runs a library search in two phases. Run shows the searching panel, walks the database
 * synchronously through SearchLibrary, hands the paths to the strips and shows the search page.
 * The strips' searchFilled signal then calls filled, which hides the panel and emits finished.
 * running_ links the two phases, so a searchFilled with no search of this object running does
 * nothing.
 */
#include "library/library_search_command.h"

#include "library/library_search.h"
#include "library/pictures_db.h"
#include "library/thumbnail_strips.h"
#include "support/alerts.h"
#include "support/control_helpers.h"
#include "widgets/caption_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pictavo {

LibrarySearchCommand::LibrarySearchCommand(TThumbnailStrips *strips, const PicturesDb *db,
                                           TCaptionPanelK *panelSearching, QObject *parent)
    : QObject(parent), strips_(strips), db_(db), panel_(panelSearching)
{
  labelSearching = new QLabel(QStringLiteral("Searching. Please wait..."), panel_->content());
  labelSearching->setObjectName(QStringLiteral("labelSearching"));
  labelSearching->setAlignment(Qt::AlignCenter);
  auto *v = new QVBoxLayout(panel_->content());
  v->addWidget(labelSearching);
  connect(strips_, &TThumbnailStrips::searchFilled, this, &LibrarySearchCommand::filled);
}

void LibrarySearchCommand::Run(const QString &text)
{
  // A blank text returns before running_ is set or the panel is shown.
  if (text.trimmed().isEmpty())
    return;
  running_ = true;
  // The panel is centred first, then shown and raised above sibling widgets.
  CenterPanel(panel_);
  panel_->show();
  panel_->raise();
  // The walk below holds the event loop: the panel must be on screen before it starts.
  panel_->repaint();

  const LibrarySearchResult result = SearchLibrary(*db_, text);
  // A non-empty slowNotice from the search is passed to the user before the strip is filled.
  if (!result.slowNotice.isEmpty())
    Alert(result.slowNotice);
  strips_->FillSearchStrip(result.paths, result.limitReached);

  strips_->ShowSearchPage();
}

void LibrarySearchCommand::filled()
{
  // Ignores searchFilled unless a Run is pending. Clearing running_ first makes a second signal a
  // no-op.
  if (!running_)
    return;
  running_ = false;
  panel_->hide();
  emit finished();
}

} // namespace pictavo
