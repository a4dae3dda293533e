// A queue file left behind by an earlier run, holding anything: the real session finds it (as
// another session's file, or as this slot's own from a crash before), resumes it, keeps the line
// in a file of its own and finishes it. The line must come back as it was read, be kept on disk
// exactly once, and be gone once finished.
//
// Input: the bytes of the left-behind file. An odd length plants it in this slot's own folder, an
// even one in another slot's.

#include "fuzz_support.h"

#include "pipeline/download_session.h"
#include "support/delimited_text.h"
#include "support/file_paths.h"
#include "support/text_files.h"
#include "support/text_search.h"

#include <QDir>
#include <QFile>

using namespace pictavo;

namespace {

QString dataFolder()
{
  return fuzz::ScratchFolder() + QStringLiteral("/data");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // The slots' mutexes live under the runtime folder: one of our own, never a running program's.
  const QString runtime = fuzz::ScratchFolder() + QStringLiteral("/run");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
  const QByteArray content = fuzz::BytesOf(bytes, size);
  const bool own = size % 2 == 1;
  QDir(JoinPath(dataFolder(), kSessionFolderName)).removeRecursively();

  PipelineTiming timing;
  timing.sessionReadTries = 1;
  DownloadSession session(dataFolder(), timing, [](const QString &) {});
  if (!session.TakeSlot(1))
    fuzz::Fail("slot 1 is free", session.sessionFolder());
  const QString left = own ? session.sessionName() : DownloadSession::SessionNameOf(2);
  fuzz::PlantFile(JoinPath(session.sessionFolder(), left + QStringLiteral(".session")), QByteArray());
  fuzz::PlantFile(JoinPath(session.queueFolder(QueueId::Q1), left + QStringLiteral("_1.txt")), content);
  fuzz::PlantFile(JoinPath(session.queueFolder(QueueId::Q2), left + QStringLiteral("_q2.txt")), content);

  const QString expected = Trim(DecodeText(content));
  const std::optional<FoundSession> found = session.FindIncompleteSession();
  FUZZ_CHECK(found && found->own == own && found->q1.size() == 1 && found->q2.size() == 1, expected);
  FUZZ_CHECK(found->q1[0].line == expected && found->q2[0].line == expected, found->q1[0].line);

  const FoundSession resumed = session.ResumeFoundSession();
  const int kept = expected.isEmpty() ? 0 : 1;
  FUZZ_CHECK(resumed.q1.size() == kept && resumed.q2.size() == kept, expected);
  for (QueueId queue : {QueueId::Q1, QueueId::Q2}) {
    const QStringList files = QDir(session.queueFolder(queue)).entryList(QDir::Files);
    FUZZ_CHECK(session.ownFileCount(queue) == kept && files.size() == kept, files.join(u' '));
    if (!kept)
      continue;
    // What a resume after the next crash would read: the same line (a line break inside, which no
    // line the program makes holds, may come back as another kind of line break). A line read from
    // a UTF-16 file may hold half a character, which the UTF-8 file keeps as U+FFFD.
    const std::optional<QString> onDisk =
        TryReadTextFile(JoinPath(session.queueFolder(queue), files.first()));
    FUZZ_CHECK(onDisk && (SplitLines(*onDisk) == SplitLines(expected) || !expected.isValidUtf16()),
               onDisk.value_or(QString()));
    FUZZ_CHECK(session.HasSessionFile(queue, expected), expected);
    FUZZ_CHECK(session.RemoveSessionFile(queue, expected), expected);
    FUZZ_CHECK(QDir(session.queueFolder(queue)).entryList(QDir::Files).isEmpty(), expected);
  }
  FUZZ_CHECK(!session.FindIncompleteSession(), expected);
  return 0;
}
