/*
 * Binds chosen control properties of a form to a settings file through an event filter on the
 * owner. The first Show event runs FormShowHook (single-project load, placement), and each Close
 * event runs FormCloseQueryHook, which may save, writes the placement and blocks the close when
 * ProjectCanClose refuses. SetProject resolves the path, may claim a named mutex and loads through
 * LoadFile and ApplyIniText; SaveProject writes what SaveIniText builds. LastLoadedFileDt is
 * stamped on load and save, so ProjectModifiedExternally can compare it with the file's present
 * time.
 */
#include "support/orvane_project.h"

#include "platform/data_paths.h"
#include "platform/program_folders.h"
#include "support/file_paths.h"
#include "support/line_lists.h"
#include "support/message_boxes.h"
#include "support/orvane_project_properties.h"
#include "support/orvane_project_text.h"
#include "support/stamps_numbers.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace pictavo {

namespace {

QDateTime fileTime(const QString &path)
{
  const QFileInfo info(path);
  // An invalid time marks a missing file; ProjectModifiedExternally tests for it with isValid.
  return info.exists() ? info.lastModified() : QDateTime();
}

// The file name without its extension: '/d/pictavo2.ini' -> 'pictavo2'.
QString nameWithoutExtension(const QString &path)
{
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // dot > 0 keeps a name whose only dot leads it whole: ".ini" stays ".ini" rather than becoming
  // empty.
  return dot > 0 ? name.left(dot) : name;
}

} // namespace

TOrvaneProject::TOrvaneProject(QWidget *ownerForm)
    : QObject(ownerForm), owner_(ownerForm),
      positionsFn_(DataPath(ExeName() + QStringLiteral(".positions.ini")))
{
  AskSaveChanges = [](const QString &question) {
    return int(MessageDialog(question, DialogKind::Confirmation,
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
  };
  // Runs with the default settings; ProjectExtension or Filter set afterwards are completed only
  // by another Loaded call.
  Loaded();
}

TOrvaneProject::~TOrvaneProject() = default;

QString TOrvaneProject::Escape(const QString &value)
{
  return EscapeSettingValue(value);
}
QString TOrvaneProject::Unescape(const QString &text)
{
  return UnescapeSettingValue(text);
}

QString TOrvaneProject::CompletedExtension() const
{
  // Empty stays empty; "ini" becomes ".ini", ".ini" is kept.
  if (ProjectExtension.isEmpty() || ProjectExtension.startsWith(u'.'))
    return ProjectExtension;
  return u'.' + ProjectExtension;
}

void TOrvaneProject::Loaded()
{
  SetEvents();
  ProjectExtension = CompletedExtension();
  // "Projects" with ".ini" becomes "Projects|*.ini"; once a '|' is present, further Loaded calls
  // append nothing.
  if (!Filter.contains(u'|'))
    Filter += QStringLiteral("|*") + ProjectExtension;
}

void TOrvaneProject::SetEvents()
{
  // eventsSet_ stops a second install and lets RestoreEvents remove only a filter that was
  // installed.
  if (eventsSet_ || !owner_)
    return;
  owner_->installEventFilter(this);
  eventsSet_ = true;
}

void TOrvaneProject::RestoreEvents()
{
  if (!eventsSet_ || !owner_)
    return;
  owner_->removeEventFilter(this);
  eventsSet_ = false;
}

bool TOrvaneProject::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == owner_) {
    // shownOnce_ limits the hook to the first Show; showing the form again after a hide does
    // nothing here.
    if (event->type() == QEvent::Show && !shownOnce_) {
      shownOnce_ = true;
      FormShowHook();
    } else if (event->type() == QEvent::Close) {
      // Returning true with the event ignored stops the close before the form's own closeEvent
      // sees it.
      if (!FormCloseQueryHook()) {
        event->ignore();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

void TOrvaneProject::FormShowHook()
{
  if (Active && SingleProjectMode)
    SetSingleProject();
  FormSize_Load();
}

bool TOrvaneProject::FormCloseQueryHook()
{
  // autoSave_ is set only by SetSingleProject, so only single-project mode saves on close;
  // FlagSaveAlways skips the change test.
  if (autoSave_) {
    if (OnProjectBeforeSave)
      OnProjectBeforeSave();
    if (FlagSaveAlways || IsProjectChanged())
      SaveProject();
  }
  // The placement is written even when the close is then refused.
  FormSize_Save();
  return ProjectCanClose();
}

QObject *TOrvaneProject::FindComponent(const QString &name) const
{
  // findChild searches all descendants, so controls nested in panels are found too.
  return owner_ ? owner_->findChild<QObject *>(name) : nullptr;
}

bool TOrvaneProject::SetProject(const QString &fnIn)
{
  QString fn = fnIn;
  // With the default extension, "proj" becomes "proj.ini".
  if (FileExtension(QFileInfo(fn).fileName()).isEmpty())
    fn += CompletedExtension();
  fn = DataPath(fn);
  const QString name = nameWithoutExtension(fn);

  if (!SingleProjectMode && !ForceNomutex) {
    // The name drops the folder and is lower-cased, so "D/Proj.ini" and "E/proj.ini" map to one
    // mutex.
    const QString mutexName = QStringLiteral("Global\\") + LowerAscii(name);
    // Setting the same project again skips the check and keeps the mutex already held.
    if (!(projectMutex_.isValid() && projectMutexName_ == mutexName)) {
      if (MutexExists(mutexName)) {
        ShowInfo(QStringLiteral("Project ") + name + QStringLiteral(" is already open"));
        return false;
      }
      // The previous project's mutex is released only after the new one was found free; a refusal
      // keeps the old claim.
      projectMutex_.release();
      projectMutex_ = SetMutex(mutexName);
      projectMutexName_ = mutexName;
    }
  }

  ProjectFn = fn;
  ProjectName = name;
  LastLoadedFileDt = fileTime(fn);
  LoadFile();
  // Defaults apply only to a file that does not exist yet, after LoadFile has run on no lines.
  if (!QFileInfo::exists(fn) && OnSetProjectDefaultValues)
    OnSetProjectDefaultValues();
  if (!SingleProjectMode && !ForceNocaptionchange && owner_) {
    // "Project: proj", or with CaptionHeader "Editor", "Editor, proj".
    owner_->setWindowTitle(CaptionHeader.isEmpty() ? QStringLiteral("Project: ") + name
                                                   : CaptionHeader + QStringLiteral(", ") + name);
  }
  if (!ProjectName.isEmpty() && OnProjectLoad)
    OnProjectLoad();
  return true;
}

void TOrvaneProject::SetSingleProject()
{
  autoSave_ = true;
  SingleProjectMode = true;
  SetProject(DataPath(LowerAscii(ExeName()) + QStringLiteral(".ini")));
}

void TOrvaneProject::LoadFile()
{
  QStringList lines;
  // A file another instance keeps locked is skipped: the controls keep their values rather than
  // taking the empty values of a missing file.
  if (QFileInfo::exists(ProjectFn) && !LoadListRetry(lines, ProjectFn))
    return;
  ApplyIniText(lines);
}

void TOrvaneProject::ApplyIniText(const QStringList &fileLines)
{
  // Joined only for the contains test below, which looks for the entry text anywhere in the file.
  const QString whole = fileLines.join(u"\r\n");
  for (const QString &entry : PropertiesList) {
    QString component, property;
    if (!SplitSettingsEntry(entry, &component, &property))
      continue;
    QObject *control = FindComponent(component);
    // Reported on every load for each missing control; its entry is skipped.
    if (!control) {
      ShowInfo(QStringLiteral("Component ") + component + QStringLiteral(" not found"));
      continue;
    }
    // In single-project mode a missing entry leaves the control as designed.
    if (SingleProjectMode && !whole.contains(entry))
      continue;
    WriteControlProperty(control, property, SettingsSectionValue(fileLines, entry));
  }
}

QStringList TOrvaneProject::SaveIniText(bool report)
{
  QList<SettingsSection> sections;
  for (const QString &entry : PropertiesList) {
    QString component, property;
    if (!SplitSettingsEntry(entry, &component, &property))
      continue;
    QObject *control = FindComponent(component);
    if (!control) {
      if (report)
        ShowInfo(QStringLiteral("Component ") + component + QStringLiteral(" not found"));
      continue;
    }
    QString value;
    // Only readable properties reach the file; the others are left out, not written empty.
    switch (ReadControlProperty(control, property, &value)) {
    case PropertyAccess::Done:
      sections.append({entry, value});
      break;
    case PropertyAccess::UnknownProperty:
      if (report)
        ShowInfo(QStringLiteral("Unknown property: ") + property);
      break;
    case PropertyAccess::UnknownClass:
      if (report)
        ShowInfo(QStringLiteral("Unknown class for object ") + component);
      break;
    }
  }
  return SettingsFileLines(sections);
}

void TOrvaneProject::StampFileTime()
{
  LastLoadedFileDt = fileTime(ProjectFn);
}

bool TOrvaneProject::SaveProject()
{
  if (ProjectFn.isEmpty())
    return false; // no file chosen: this program always names its files
  // With autoSave_ on, only the close hook calls OnProjectBeforeSave, so a close does not call it
  // twice.
  if (!autoSave_ && OnProjectBeforeSave)
    OnProjectBeforeSave();
  const bool written = SaveListRetry(SaveIniText(), ProjectFn);
  // Modified is cleared and the time stamped even when the write failed; only the result and the
  // check below tell.
  Modified = false;
  StampFileTime();
  const QFileInfo info(ProjectFn);
  // A missing or zero-length file is reported even when SaveListRetry returned true.
  if (!info.exists() || info.size() == 0)
    ShowError(QStringLiteral("Saving to ") + ProjectFn + QStringLiteral(" FAILED"));
  if (OnProjectSave)
    OnProjectSave();
  return written;
}

bool TOrvaneProject::ReloadProject()
{
  if (!QFileInfo::exists(ProjectFn)) {
    // With no stored time, ProjectModifiedExternally reports a change as soon as the file
    // reappears.
    LastLoadedFileDt = QDateTime();
    return false;
  }
  StampFileTime();
  LoadFile();
  return true;
}

bool TOrvaneProject::IsProjectChanged()
{
  // A path containing "empty.ini" is never treated as changed.
  if (ProjectName.isEmpty() || ProjectFn.contains(QStringLiteral("empty.ini")))
    return false;
  // A missing file or the Modified flag counts as a change without comparing.
  if (!QFileInfo::exists(ProjectFn) || Modified)
    return true;
  // Compared in memory: a shared scratch file could be overwritten by another instance closing at
  // the same moment.
  QStringList wouldWrite = SaveIniText(false);
  if (!wouldWrite.isEmpty() && wouldWrite.last().isEmpty())
    wouldWrite.removeLast(); // the writer drops it too
  QStringList onDisk;
  // An unreadable file counts as changed, so a close still asks or saves.
  if (!LoadListRetry(onDisk, ProjectFn))
    return true;
  return SettingsComparisonLines(wouldWrite) != SettingsComparisonLines(onDisk);
}

bool TOrvaneProject::ProjectCanClose()
{
  // No file, IgnoreChangesOnExit or an unchanged file lets the close go on without asking.
  if (IgnoreChangesOnExit || ProjectFn.isEmpty() || !IsProjectChanged())
    return true;
  if (ForceSaveChanges) {
    SaveProject();
    return true;
  }
  const int answer = AskSaveChanges(QStringLiteral("Project ") + ProjectName +
                                    QStringLiteral(" has changed. Save changes?"));
  if (answer == QMessageBox::Yes) {
    SaveProject();
    return true;
  }
  if (answer == QMessageBox::No) {
    // Cleared, so a later check compares with the file instead of reporting a change at once.
    Modified = false;
    return true;
  }
  // Cancel, or any other answer such as NoButton from a dismissed box, keeps the form open.
  return false;
}

bool TOrvaneProject::ProjectModifiedExternally() const
{
  const QDateTime now = fileTime(ProjectFn);
  if (!now.isValid())
    return false;
  // With both times valid, SameFileTime decides whether the file was rewritten.
  return !LastLoadedFileDt.isValid() || !SameFileTime(now, LastLoadedFileDt);
}

void TOrvaneProject::FormSize_Load()
{
  // Only a top-level window is placed; a missing positions file leaves the size as designed.
  if (!SaveFormSize || !owner_ || !owner_->isWindow() || !QFileInfo::exists(positionsFn_))
    return;
  QStringList lines;
  if (!LoadListRetry(lines, positionsFn_) || lines.isEmpty())
    return;
  // Only the first line of the positions file is read.
  const FormPlacement p = ParsePositionsLine(lines.first());
  if (!p.maximized) {
    // A stored width or height of 0 or less keeps the window's present one.
    const QSize size(p.width > 0 ? p.width : owner_->width(), p.height > 0 ? p.height : owner_->height());
    // A place on a screen that is no longer attached would hide the window: it keeps its place then.
    bool onScreen = false;
    for (const QScreen *screen : QGuiApplication::screens())
      onScreen = onScreen || screen->availableGeometry().intersects(QRect(QPoint(p.left, p.top), size));
    if (onScreen)
      owner_->move(p.left, p.top);
    owner_->resize(size);
    return;
  }
  // The window keeps its present place as the one it returns to; the window manager lays the
  // maximised window over the work area.
  owner_->setWindowState(owner_->windowState() | Qt::WindowMaximized);
}

void TOrvaneProject::FormSize_Save()
{
  if (!SaveFormSize || !owner_ || !owner_->isWindow())
    return;
  const QScreen *screen = owner_->screen();
  // A window without a screen passes an empty work area.
  const QRect workArea = screen ? screen->availableGeometry() : QRect();
  const QString line =
      FormatPositionsLine(QRect(owner_->pos(), owner_->size()), owner_->isMaximized(), workArea);
  // The positions file is rewritten with this single line.
  SaveListRetry({line}, positionsFn_);
}

} // namespace pictavo
