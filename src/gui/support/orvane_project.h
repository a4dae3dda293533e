#pragma once
// TOrvaneProject keeps chosen properties of a form's controls in a small settings file: it writes
// them when the form closes (or when asked), reads them back when the form is first shown, notices
// when another instance has rewritten the file, and can keep the form's place and size in a second
// file (the positions file).
//
// Each entry of PropertiesList names a control (its objectName, found anywhere under the owner
// form) and one of its properties: "edOutputPath.Text", "cbDebug.Checked", "lvFavorites.Items".
// The file format and the property encodings are in core/support/orvane_project_text.h and
// gui/support/orvane_project_properties.h.
//
// Hooking: on creation the object filters its owner's events (SetEvents). Its handlers run before
// the form's own show and close handlers, the one created last first - so with two objects on one
// form, both have done their work before the form's showEvent/closeEvent runs.
//  - first show: in single-project mode the file named after the executable is loaded and the form
//    placed from the positions file;
//  - close: the file is saved when it would change (single-project mode, or when forced), the
//    positions are written, and the close is refused only when the user cancels "Save changes?".
//
// Main thread only. Reading and writing retry while another instance holds the file; the writes
// are atomic (the file holds its old or its new text, never half of one).

#include "platform/named_mutex.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace pictavo {

class TOrvaneProject : public QObject {
  Q_OBJECT
public:
  // The owner is the form whose controls are kept; it also becomes the QObject parent.
  explicit TOrvaneProject(QWidget *ownerForm);
  ~TOrvaneProject() override;

  QWidget *Owner() const { return owner_; }

  // --- settings (set before the form is shown)
  QString ProjectExtension = QStringLiteral(".ini"); // a leading "." is added when missing
  QStringList PropertiesList;                        // "component.property", one per entry
  bool SingleProjectMode = false; // the file is named after the executable and saved on close
  bool SaveFormSize = true;       // keep the owner's place and size in the positions file
  QString CaptionHeader;          // in front of the project name in the caption (normal mode)
  QString Filter = QStringLiteral("Projects");

  std::function<void()> OnProjectLoad;
  std::function<void()> OnProjectSave;
  std::function<void()> OnProjectBeforeSave;
  std::function<void()> OnProjectClose;
  std::function<void()> OnSetProjectDefaultValues;
  // The "has changed. Save changes?" question: QMessageBox::Yes, No or Cancel. Default: the
  // confirmation dialog (MessageDialog); tests replace it.
  std::function<int(const QString &question)> AskSaveChanges;

  // --- state
  QString ProjectFn;          // full path of the current file
  QString ProjectName;        // its file name without the extension
  QDateTime LastLoadedFileDt; // last-write time when last loaded or saved; invalid: none
  bool Modified = false;
  bool Active = true;
  bool ForceSaveChanges = false;
  bool ForceNomutex = false;
  bool ForceNocaptionchange = false;
  bool IgnoreChangesOnExit = false;
  bool FlagSaveAlways = false;

  // The data folder joined with the executable's name + ".positions.ini"; fixed at creation.
  QString PositionsFileName() const { return positionsFn_; }

  // --- operations
  // Completes ProjectExtension and Filter, hooks the owner (done by the constructor already).
  void Loaded();
  void SetEvents();
  void RestoreEvents();

  // Makes fn the current file and loads it. fn without an extension gets ProjectExtension; a
  // relative fn is placed in the data folder. Normal mode without ForceNomutex claims a system mutex
  // named after the project and refuses ("Project X is already open") when another holds it.
  // False when refused.
  bool SetProject(const QString &fn);
  // Auto-save and single-project mode on; SetProject of the data folder + the lower-cased
  // executable name + ".ini".
  void SetSingleProject();
  // Writes the file. False without a file or when the file could not be written.
  bool SaveProject();
  // Loads the file again when it exists (true); otherwise forgets its time (false).
  bool ReloadProject();
  // Whether SaveProject would change the file (order of sections aside).
  bool IsProjectChanged();
  // True unless the user cancels the "Save changes?" question.
  bool ProjectCanClose();
  // Another writer changed the file since this object last loaded or saved it.
  bool ProjectModifiedExternally() const;

  void FormSize_Load();
  void FormSize_Save();

  static QString Escape(const QString &value);
  static QString Unescape(const QString &text);

  // The settings text the next SaveProject writes, as lines (reports missing controls and unknown
  // properties when report is set).
  QStringList SaveIniText(bool report = true);
  // Assigns the values of a settings text to the controls.
  void ApplyIniText(const QStringList &fileLines);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormShowHook();
  bool FormCloseQueryHook();
  QObject *FindComponent(const QString &name) const;
  QString CompletedExtension() const;
  void LoadFile();
  void StampFileTime();

  QWidget *owner_;
  QString positionsFn_;
  bool eventsSet_ = false;
  bool shownOnce_ = false;
  bool autoSave_ = false;
  MutexHandle projectMutex_;
  QString projectMutexName_;
};

} // namespace pictavo
