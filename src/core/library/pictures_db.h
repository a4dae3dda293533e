#pragma once
// The local record of saved pictures: the pictures list ("pd_images.db", one line per picture ever
// queued: key|page address|stamp) and the files list ("pd_files.db", every file under the pictures
// folder), on disk in the data folder and in memory while the program runs.
//
// One object per pipeline; nothing here is global. Several instances of the program (or several
// objects in one process) may share one data folder: writers only append whole lines, readers take
// what others appended when ReloadImagesDbIfChanged sees the file grow, and the repair replaces the
// file under a lock that the appenders of every instance respect (library/pictures_db_file.h).
//
// Threads: picture savers call AddPictureRecord from their own threads while the main thread looks
// up; every operation on the pictures list holds its lock for its whole access to the list. The files
// list has its own lock. Look-ups never wait for the disk.
//
// Look-ups are binary searches: the pictures list is kept sorted by CompareNoCase, and both lists
// carry a sorted index (library/pictures_db_page_index.h, library/pictures_db_name_index.h).

#include "library/pictures_db_file.h"
#include "library/pictures_db_name_index.h"
#include "library/pictures_db_page_index.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace pictavo {

inline constexpr char16_t kImagesDbFile[] = u"pd_images.db";
inline constexpr char16_t kFilesDbFile[] = u"pd_files.db";
inline constexpr char16_t kRatingsDbFile[] = u"pd_ratings.db";

class PicturesDb {
public:
  struct Hooks {
    // A notice for the user ("Images DB is corrupt"). Default: ShowInfo. Any thread.
    std::function<void(const QString &text)> showInfo;
    // A line for the "Messages" panel ("removing line: ..."). Default: none.
    std::function<void(const QString &text)> logMessage;
    // The window half of ImageDownloaded: the session strip's frame, the local copy of the page shown
    // (compare ImageIdOfFileName(fn) with its picture id), the last-saved preview. Default: none.
    std::function<void(const QString &fn, const QImage &imageResampled)> showDownloaded;
  };

  enum class ReloadResult {
    NotLoaded, // nothing was loaded yet: there is nothing to keep in step
    Unchanged, // the file is as this object last saw it (its own appends included); nothing was read
    Appended,  // another writer appended: only the new lines were read and merged in
    Reloaded,  // the file was replaced or rewritten: read whole and sorted again
    Missing,   // the file is gone; the list in memory is kept
  };

  enum class CheckOutcome { NoFile, NoProblems, QueueNotEmpty, Repaired, Failed };
  struct CheckResult {
    CheckOutcome outcome = CheckOutcome::NoFile;
    int problems = 0;
    QStringList removedLines;
    QString backupPath; // the copy of the file before the repair
    QString message;    // what to show the user; empty for NoFile
  };

  // dataFolder holds the database files; picturesFolder is the setting as the user typed it (resolved
  // on use); userPicturesFolder is where the default folder goes when that setting is unusable (empty:
  // the desktop's pictures folder).
  PicturesDb(const QString &dataFolder, const QString &picturesFolder,
             const QString &userPicturesFolder = QString());
  PicturesDb(const PicturesDb &) = delete;
  PicturesDb &operator=(const PicturesDb &) = delete;

  // Before the object is shared with other threads.
  void SetHooks(Hooks hooks);

  QString ImagesDbPath() const;
  QString FilesDbPath() const;

  // --- the pictures folder
  // Trailing dots and blanks removed; created with its parents when missing; when it is empty or
  // cannot be made, the user's pictures folder + "/flickr_images" (created). Pure apart from mkdir.
  static QString ResolvePicturesFolder(const QString &setting, const QString &userPicturesFolder);
  // Resolves this object's folder, keeps and returns the result (to be shown back in the setting).
  QString ResolvePicturesFolder();
  QString PicturesFolder() const;
  // A new setting (the settings panel); call RescanPicturesFolder afterwards as the panel does.
  void SetPicturesFolder(const QString &setting);

  // --- start-up
  // Creates "pd_images.db" (a byte-order mark only) when missing, loads and sorts the pictures list.
  // Failures are swallowed; the list keeps what could be read.
  void LoadImagesDb();
  // Resolves the pictures folder, then loads "pd_files.db", or rescans the folder when the file is
  // missing.
  void LoadFilesDb();
  // Both, in start-up order.
  void Open();

  // --- the pictures list
  // Cheap when nothing changed (one stat). Call whenever the application becomes active.
  ReloadResult ReloadImagesDbIfChanged();
  // Appends key|page|stamp to the file and, once written, files it in memory. Any thread.
  // Line breaks in the fields are dropped and "|" is written as "%7C", so the record stays one line.
  // False when the file could not be written: nothing changed, the caller may try again; *error (when
  // given) then says why, naming the file.
  bool AddPictureRecord(const QString &imageIdX, const QString &pageUrl, QString *error = nullptr);
  // The key of the first line (in list order) holding the page address; an address with "/in/set" is
  // cut just after the "/" before it. Empty when none; a damaged line found first shows
  // "Images DB is corrupt" and counts as not found. See PageAddressIndex for which addresses match.
  QString FindImageIdXByPageUrl(const QString &pageUrl) const;
  // The line that begins with imageIdX + "|", found by binary search; empty when none.
  QString FindPictureRecord(const QString &imageIdX) const;
  // "Check database": drops empty lines silently, and lines that are not three "|" pieces as
  // problems (each logged as "removing line: ..."). With problems and queuesEmpty() true, the file is
  // copied to a time-stamped name beside it and rewritten without them. The list in memory is left
  // as it is. The caller shows result.message.
  CheckResult CheckDatabase(const std::function<bool()> &queuesEmpty);

  // --- the files list
  // The core half of a saved picture: remembered as the last saved file, added to the files list
  // and "pd_files.db" (a failed append is ignored), then handed to the showDownloaded hook.
  void ImageDownloaded(const QString &fn, const QImage &imageResampled = QImage());
  // Rebuilds the files list from the disk (every file under the pictures folder except in folders
  // named "thumbs" and names beginning with "."), writes "pd_files.db"; returns the number of files.
  int RescanPicturesFolder();
  // The message of the "Rescan Output Path" command.
  QString RescanReport() const;
  // The first existing path of the files list (in list order) holding the text (as a rule a picture
  // key), both lower-cased; the text's last part must begin the file's name. Empty when none.
  QString FindLocalFile(const QString &text) const;
  // A picture file renamed (the tag editor): every entry of oldPath becomes newPath (newPath is
  // added when the list did not hold oldPath), the last saved file follows, and "pd_files.db" is
  // rewritten whole. False when the file could not be written; the list in memory has changed.
  bool RenameFile(const QString &oldPath, const QString &newPath);

  // --- snapshots and state
  QStringList ImagesDbLines() const; // sorted
  QStringList FilesDbLines() const;  // file order
  int ImagesDbCount() const;
  int FilesDbCount() const;
  QString LastSavedFn() const;
  // The last-write time of "pd_images.db" as this object last saw it; invalid when none yet.
  QDateTime ImagesDbFileTime() const;

  // The text before the first "_" of the file name: the picture id of a saved file.
  static QString ImageIdOfFileName(const QString &fn);

private:
  // Files list lines read from text (whole-file form).
  static QStringList nonEmptyLines(const QByteArray &bytes, bool forceUtf8);
  void replaceImages(QStringList lines);
  void mergeImages(const QStringList &lines);
  void replaceFiles(QStringList paths);
  ReloadResult loadWhole();

  const QString dataFolder_;
  const QString userPicturesFolder_;
  Hooks hooks_;

  mutable std::mutex folderMutex_;
  QString picturesFolder_;

  // Lock order: fileMutex_ before imagesMutex_. Look-ups take imagesMutex_ only.
  mutable std::mutex fileMutex_; // this object's reads and writes of "pd_images.db" and the sync state below
  DbFileState synced_;           // the file as last read or written in full step with memory
  bool loaded_ = false;
  bool utf8File_ = true; // the file started with a UTF-8 byte-order mark when last read whole
  // Own lines appended after another writer had appended lines we had not read yet: they are already
  // in memory, so the next read of the new lines must skip them once.
  QStringList ownUnsynced_;

  mutable std::mutex imagesMutex_;
  QStringList imagesDB_sl;
  PageAddressIndex pageIndex_;

  mutable std::mutex filesMutex_;
  QStringList filesDB_sl;
  FileNameIndex nameIndex_;
  QString lastSavedFn_;
};

} // namespace pictavo
