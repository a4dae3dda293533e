#pragma once
// "my library" search of the top bar (bSearchLocalClick): the saved pictures whose path holds the
// search box's text, shown in the search strip. The walk over the files list runs at once with the
// "Searching" panel up; the frames are then made a slice at a time from the event loop, so the
// window keeps answering while a large result fills in. The panel goes when the strip is full.

#include <QObject>
#include <QString>

class QLabel;

namespace pictavo {

class PicturesDb;
class TCaptionPanelK;
class TThumbnailStrips;

class LibrarySearchCommand : public QObject {
  Q_OBJECT
public:
  // panelSearching gets the text "Searching. Please wait..." as its content.
  LibrarySearchCommand(TThumbnailStrips *strips, const PicturesDb *db, TCaptionPanelK *panelSearching,
                       QObject *parent = nullptr);

  // bSearchLocalClick with the search box's text as typed; a text of blanks does nothing.
  void Run(const QString &text);
  bool running() const { return running_; }

  QLabel *labelSearching = nullptr;

signals:
  // The search strip holds the results (and the "Searching" panel is hidden).
  void finished();

private:
  void filled();

  TThumbnailStrips *strips_;
  const PicturesDb *db_;
  TCaptionPanelK *panel_;
  bool running_ = false;
};

} // namespace pictavo
