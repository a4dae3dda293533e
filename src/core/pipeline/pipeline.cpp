#include "pipeline/pipeline.h"

#include "pipeline/listing_expansion.h"
#include "pipeline/page_expansion_worker.h"
#include "pipeline/queue_commands.h"
#include "pipeline/saver/save_image_thread.h"
#include "platform/data_paths.h"
#include "recognition/paginator.h"
#include "recognition/paging_commands.h"
#include "support/file_listing.h"
#include "support/file_operations.h"
#include "support/file_paths.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace pictavo {

namespace {

const QString kPartPrefix = QStringLiteral(".pictavo-");
const QString kPartSuffix = QStringLiteral(".part");

// Whether any session slot other than the own one is held by a running instance.
bool otherInstanceRunning(const DownloadSession &session, int slotCount)
{
  for (int n = 1; n <= slotCount; ++n)
    if (n != session.slot() && MutexExists(DownloadSession::SessionNameOf(n)))
      return true;
  return false;
}

} // namespace

QString DataFolderUnwritableText(const QString &folder, const QString &why)
{
  return QStringLiteral("cannot write in the data folder ") + folder + QStringLiteral(": ") + why;
}

bool IsPartialDownloadName(const QString &fileName)
{
  // ".pictavo-<random>.part", and the transfer's own temporary beside it while the body streams in
  // (".pictavo-<random>.part.<random>"), which a killed process leaves behind.
  if (!fileName.startsWith(kPartPrefix))
    return false;
  const qsizetype at = fileName.indexOf(kPartSuffix, kPartPrefix.size());
  if (at <= kPartPrefix.size())
    return false;
  const qsizetype end = at + kPartSuffix.size();
  return end == fileName.size() || (fileName.at(end) == u'.' && end + 1 < fileName.size());
}

int DeleteLeftoverPartFiles(const QString &folder, const QDateTime &notAfter)
{
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    return 0;
  int deleted = 0;
  // Links are not followed: a link to a folder could lead out of the pictures folder or loop.
  QDirIterator it(folder, {kPartPrefix + u'*' + kPartSuffix + u'*'},
                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink() || !IsPartialDownloadName(info.fileName()))
      continue;
    if (info.lastModified() > notAfter)
      continue;
    deleted += QFile::remove(info.absoluteFilePath()) ? 1 : 0;
  }
  return deleted;
}

Pipeline::Pipeline(PipelineHost &host, Config config)
    : host_(host), config_(std::move(config)),
      session_(config_.dataFolder, config_.timing, config_.sessionNotices),
      picturesDb_(config_.dataFolder, config_.picturesFolder, config_.userPicturesFolder),
      queueLogs_(config_.dataFolder),
      pacer_(std::make_shared<RequestPacer>(config_.timing.pageFetchInterval))
{
  picturesDb_.SetHooks(config_.dbHooks);
}

void Pipeline::PageWorkerDeleter::operator()(TThreadQueue2 *worker) const
{
  delete worker;
}

Pipeline::~Pipeline()
{
  Close();
}

bool Pipeline::Start()
{
  if (started_)
    return true;
  if (!session_.TakeSlot(config_.sessionSlots))
    return false;
  started_ = true;
  // The window opens all the same; but the user learns now, not at the next start, that nothing of
  // this run's queue would be there.
  if (const QString why = FolderWriteProblem(session_.queueFolder(QueueId::Q1)); !why.isEmpty())
    host_.LogMessage(DataFolderUnwritableText(config_.dataFolder, why) + kDataFolderUnwritableConsequence);
  deleteOwnHalfWrittenQueueFiles();
  TThreadQueue2::Config pageConfig;
  pageConfig.timing = config_.timing;
  pageConfig.sitePrefix = config_.sitePrefix;
  pageConfig.cookies = config_.cookies;
  pageConfig.dataFolder = config_.dataFolder;
  pageConfig.debugMode = config_.debugMode;
  pageConfig.pacer = pacer_;
  // The database first: a page queued the moment the worker starts is checked against it, so a
  // picture already on disk is not fetched again.
  picturesDb_.Open();
  pageWorker_.reset(new TThreadQueue2(queues_, host_, &session_, &picturesDb_, std::move(pageConfig)));
  pageWorker_->start();
  const QString pictures = picturesDb_.PicturesFolder();
  cleanLeftoverParts();
  TThreadDownloadQueue::Config workerConfig{config_.timing, pictures, config_.subfolder, config_.previewSize,
                                            config_.freeSpace};
  downloadWorker_ =
      std::make_unique<TThreadDownloadQueue>(queues_, host_, &session_, std::move(workerConfig));
  downloadWorker_->start();
  return true;
}

void Pipeline::deleteOwnHalfWrittenQueueFiles()
{
  // A run of this slot that died while writing a queue file left "<name>.txt.XXXXXX" behind. It never
  // held a queued line (the line is queued only once its file is whole), and nobody else writes
  // names of this slot, so they can go before anything is written.
  for (QueueId id : {QueueId::Q1, QueueId::Q2}) {
    const QString folder = session_.queueFolder(id);
    for (const QString &name : ListFiles(folder, session_.sessionName() + u"_*"_qs))
      if (!name.endsWith(u".txt", Qt::CaseInsensitive))
        QFile::remove(JoinPath(folder, name));
  }
}

void Pipeline::cleanLeftoverParts()
{
  // A leftover is a crash's: our own worker has not started yet. Another running instance may be
  // writing into the same folder, so while one runs only files untouched for a long time go.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime notAfter = otherInstanceRunning(session_, config_.sessionSlots)
                                 ? now.addSecs(-qint64(config_.stalePartAge.count()) * 60)
                                 : now.addSecs(1);
  leftoverPartsDeleted_ = DeleteLeftoverPartFiles(picturesDb_.PicturesFolder(), notAfter);
}

void Pipeline::RequestClose()
{
  queues_.flags.setAppClosing();
  if (downloadWorker_)
    downloadWorker_->Close();
  if (pageWorker_)
    pageWorker_->Close();
}

bool Pipeline::SavePicture(const TImageData &data, int sizeIndex, const QString &tags, const QString &folder)
{
  if (!started_ || queues_.flags.appClosing())
    return false;
  reapSavers(false);
  SaverEnvironment environment;
  environment.sitePrefix = config_.sitePrefix;
  environment.cookies = config_.cookies;
  environment.flickrLogPath = JoinPath(config_.dataFolder, kFlickrLogFile);
  environment.fetchTries = config_.timing.fetchTries;
  auto saver = std::make_unique<TThreadSaveImage>(TThreadSaveImage::Context{
      queues_, host_, &session_, &picturesDb_, std::move(environment), config_.timing, config_.dataFolder, nullptr});
  saver->ImageData = data;
  saver->RequestedImageSize = sizeIndex;
  saver->UserImageTags = tags;
  saver->DownloadFolder = folder;
  // Listed before it starts, so the page worker's queue_temp wait and the closing join both see it.
  queues_.queue_temp.Add(data.PageUrl);
  saver->start();
  std::lock_guard lock(saversMutex_);
  savers_.push_back(std::move(saver));
  return true;
}

int Pipeline::runningSavers()
{
  std::lock_guard lock(saversMutex_);
  int running = 0;
  for (const auto &saver : savers_)
    running += saver->isFinished() ? 0 : 1;
  return running;
}

void Pipeline::reapSavers(bool all)
{
  std::vector<std::unique_ptr<TThreadSaveImage>> ended;
  {
    std::lock_guard lock(saversMutex_);
    for (auto it = savers_.begin(); it != savers_.end();) {
      if (all || (*it)->isFinished()) {
        ended.push_back(std::move(*it));
        it = savers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  ended.clear(); // each destructor waits for its run (quick once closing: pauses and host calls end)
}

bool Pipeline::WaitClosed(std::chrono::milliseconds timeout)
{
  QElapsedTimer clock;
  clock.start();
  auto waitFor = [&](QThread *thread) {
    if (!thread)
      return true;
    const qint64 left = qMax<qint64>(0, timeout.count() - clock.elapsed());
    return thread->wait(QDeadlineTimer(left));
  };
  // The page worker first: it may be waiting for a picture saver, which queues into q1.
  bool ended = waitFor(pageWorker_.get());
  {
    std::lock_guard lock(saversMutex_);
    for (const auto &saver : savers_)
      ended = waitFor(saver.get()) && ended;
  }
  ended = waitFor(downloadWorker_.get()) && ended;
  if (ended)
    reapSavers(true);
  return ended;
}

void Pipeline::Close()
{
  if (!started_)
    return;
  RequestClose();
  WaitClosed(std::chrono::milliseconds::max() / 2);
}

QString Pipeline::picturesFolder()
{
  return picturesDb_.ResolvePicturesFolder();
}

void Pipeline::setFolders(const QString &picturesFolder, const QString &subfolder)
{
  picturesDb_.SetPicturesFolder(picturesFolder);
  config_.subfolder = subfolder;
  const QString resolved = picturesDb_.ResolvePicturesFolder();
  if (downloadWorker_)
    downloadWorker_->setFolders(resolved, subfolder);
}

QString Pipeline::DownloadFolder(const QString &subfolder)
{
  QString folder = picturesDb_.ResolvePicturesFolder();
  if (!folder.endsWith(u'/'))
    folder += u'/';
  return folder + subfolder;
}

QString Pipeline::AbsoluteAddress(const QString &address, const QString &sitePrefix)
{
  if (address.startsWith(u"http://", Qt::CaseInsensitive) ||
      address.startsWith(u"https://", Qt::CaseInsensitive))
    return address;
  if (sitePrefix.isEmpty())
    return address;
  return sitePrefix + (address.startsWith(u'/') ? QString() : QStringLiteral("/")) + address;
}

bool Pipeline::Idle() const
{
  return queues_.q1.Count() == 0 && queues_.q2.Count() == 0 && queues_.queue_temp.Count() == 0;
}

Pipeline::QueueResult Pipeline::queuePage(QueueListModel &list, const QString &pageUrl, const QString &kind,
                                          int sizeIndex, const QString &tags, const QString &folder)
{
  const QString address = AbsoluteAddress(QueueLineField(pageUrl.trimmed()));
  if (address.isEmpty() || queues_.flags.anyCancel())
    return QueueResult::Refused;
  if (kind == kPictureKindPage) {
    if (queues_.Q1Contains(address) || queues_.Q2Contains(address) || queues_.QueueTempContains(address))
      return QueueResult::AlreadyQueued;
    const QString key = picturesDb_.FindImageIdXByPageUrl(address);
    if (!key.isEmpty() && !picturesDb_.FindLocalFile(key).isEmpty())
      return QueueResult::OnDisk;
  } else if (queues_.Q2Contains(address + u'|' + kind + u'|')) {
    return QueueResult::AlreadyQueued;
  }
  PageLine page;
  page.pageUrl = address;
  page.kind = kind == kListingKindPage ? PageKind::Listing : PageKind::Picture;
  page.sizeIndex = sizeIndex;
  page.tags = tags;
  page.folder = folder;
  const QString line = FormatPageLine(page);
  EnqueueLine(queues_, &session_, QueueId::Q2, SessionFileKind::PageLine, line, -1, &host_);
  list.AddToListViewQueue(kQ2CaptionPrefix + address, line);
  if (config_.debugMode)
    host_.DebugLog(kQueuingDebugPrefix + address);
  queueLogs_.PageQueued(address);
  return QueueResult::Queued;
}

Pipeline::QueueResult Pipeline::QueuePicturePage(QueueListModel &list, const QString &pageUrl, int sizeIndex,
                                                 const QString &tags, const QString &folder)
{
  return queuePage(list, pageUrl, kPictureKindPage, sizeIndex, tags, folder);
}

Pipeline::QueueResult Pipeline::QueueListingPage(QueueListModel &list, const QString &pageUrl, int sizeIndex,
                                                 const QString &tags, const QString &folder)
{
  return queuePage(list, pageUrl, kListingKindPage, sizeIndex, tags, folder);
}

QStringList Pipeline::ListingPageAddresses(QStringView html, const QString &pageUrl,
                                           const QString &sitePrefix, QStringList *log)
{
  const PaginatorResult read = ReadPaginator(html, pageUrl, sitePrefix, PagingFields{}, pageUrl);
  // A listing of one page has no page to number: that is no unknown page type worth a line.
  if (!read.found || read.fields.maxPages <= 1)
    return {};
  QStringList buildLog;
  const QStringList addresses =
      SavePagesAddresses(read.fields, 1, read.fields.maxPages, sitePrefix, pageUrl, &buildLog);
  if (log) {
    log->append(read.log);
    for (const QString &line : buildLog)
      if (!log->contains(line))
        log->append(line);
  }
  return addresses;
}

int Pipeline::QueueAllListingPages(QueueListModel &list, QStringView html, const QString &pageUrl,
                                   int sizeIndex, const QString &tags, const QString &folder,
                                   QStringList *log)
{
  QStringList addresses = ListingPageAddresses(html, pageUrl, config_.sitePrefix, log);
  if (addresses.isEmpty())
    addresses.append(pageUrl);
  return QueueListingPages(list, addresses, sizeIndex, tags, folder);
}

int Pipeline::QueueListingPages(QueueListModel &list, const QStringList &addresses, int sizeIndex,
                                const QString &tags, const QString &folder)
{
  int queued = 0;
  for (const QString &address : addresses)
    queued += QueueListingPage(list, address, sizeIndex, tags, folder) == QueueResult::Queued ? 1 : 0;
  return queued;
}

QStringList Pipeline::ResumeIncompleteSession(QueueListModel &list)
{
  return pictavo::ResumeIncompleteSession(queues_, session_, list);
}

} // namespace pictavo
