/*
 * Decides from paths and switches whether this start is an installation. The switches come first,
 * then the build tree and tool folders are ruled out, then signs of a fresh download are weighed.
 */
#include "install/install_decision.h"

#include "support/file_paths.h"
#include "support/text_search.h"

#include <QDir>

namespace pictavo {
namespace {

// A folder that does not exist has no canonical path, so the cleaned path is used instead. The
// trailing "/" keeps prefix tests to whole folder names.
QString canonicalFolder(const QString &folder)
{
  if (folder.isEmpty())
    return QString();
  const QString c = QDir(folder).canonicalPath();
  return WithSlash(c.isEmpty() ? QDir::cleanPath(folder) : c);
}

bool isInside(const QString &folder, const QString &root)
{
  return !root.isEmpty() && folder.startsWith(root);
}

} // namespace

InstallDecision DecideInstallation(const InstallDecisionInput &in)
{
  InstallDecision d;
  if (in.noInstall)
    return d;
  if (in.forceInstall) {
    d.install = true;
    return d;
  }
  const QString folder = canonicalFolder(in.programFolder);
  if (isInside(folder, canonicalFolder(in.buildFolder)))
    return d;
  const QString lower = LowerAscii(folder);
  if (lower.contains(u"pstools") || lower.contains(u"scripts"))
    return d;
  const bool setup = LowerAscii(in.exeFilePath).contains(u"_setup");
  const bool onDesktop = lower.endsWith(u"/desktop/") ||
                         (!in.desktopFolder.isEmpty() && folder == canonicalFolder(in.desktopFolder));
  const QString downloads = canonicalFolder(in.downloadFolder);
  // Tracing downloads "/home/u/Downloads/": the folder ".../Downloads/x/" leaves "x", with no "/",
  // so it counts as downloaded; ".../Downloads/x/y/" leaves "x/y" and does not.
  const bool downloaded =
      !downloads.isEmpty() &&
      (folder == downloads ||
       (folder.startsWith(downloads) && WithoutSlash(folder.mid(downloads.size())).count(u'/') == 0));
  d.install = lower.contains(u"incoming") || setup || onDesktop || downloaded;
  // The warning is shown only for a desktop start that is not a "_setup" executable.
  d.warnDesktop = onDesktop && !setup;
  return d;
}

} // namespace pictavo
