// The main window's side of the library: the thumbnail strips under the browser and the "my
// library" search of the top bar.

#include "shell/form_main.h"

#include "library/library_search_command.h"
#include "library/pictures_db.h"
#include "library/thumbnail_strips.h"
#include "pipeline/pipeline.h"
#include "widgets/caption_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

namespace pictavo {

namespace {

// The entries of cbSearchIn: the photo site first, the library second.
constexpr int kSearchMyLibrary = 1;

} // namespace

void TFormMain::SearchLibraryFor(const QString &text)
{
  cbSearchIn->setCurrentIndex(kSearchMyLibrary);
  edSearchTerm->setText(text);
  bSearchLocalClick();
}

void TFormMain::buildStrips()
{
  StripsContext c;
  c.pcBottom = pcBottom;
  c.splitterBottom = splitterBottom;
  c.picturesFolder = [this] { return pipeline_->picturesFolder(); };
  c.ensureBottomArea = [this] { EnsureBottomArea(); };
  c.findPictureRecord = [this](const QString &imageIdX) {
    return pipeline_->picturesDb().FindPictureRecord(imageIdX);
  };
  c.sitePrefix = [this] { return sitePrefix_; };
  c.navigate = [this](const QString &address) { Navigate(address); };
  // Both cores when there are two; one is left for the window on a single-core machine.
  c.thumbnailThreads = qBound(1, QThread::idealThreadCount(), 2);
  thumbnailStrips = new TThumbnailStrips(c, this);
  // A frame's "Add tags" opens the tag editor; its rename reaches every frame of the file.
  connect(thumbnailStrips, &TThumbnailStrips::editTagsRequested, this, &TFormMain::OpenTagEditor);
  connect(this, &TFormMain::pictureRenamed, thumbnailStrips, &TThumbnailStrips::renameFile);

  librarySearch = new LibrarySearchCommand(thumbnailStrips, &pipeline_->picturesDb(), panelSearching, this);
  // With "my library" chosen, the search runs by itself a second after the user stops typing.
  connect(edSearchTerm, &QLineEdit::textEdited, this, [this] {
    if (cbSearchIn->currentIndex() == kSearchMyLibrary)
      TimerSearch->start();
  });
  connect(TimerSearch, &QTimer::timeout, this, [this] {
    if (cbSearchIn->currentIndex() == kSearchMyLibrary)
      bSearchLocalClick();
  });
}

void TFormMain::bSearchLocalClick()
{
  librarySearch->Run(edSearchTerm->text());
}

} // namespace pictavo
