/*
 * Builds the Settings panel's controls and runs its open and close steps. Open takes the named
 * system mutex before showing, so another instance finds it taken and refuses. Close releases the
 * mutex only after the folder text has been checked and made on disk. It then resolves the folder,
 * through hooks_.applyPicturesFolder when set, writes the result back into the box and saves the
 * first settings file through AppSettings. The panel watches its main window's resizes to centre
 * itself again, and the constructor asks AppSettings to attach the form's controls once the
 * panel's own boxes exist.
 */
#include "settings/settings_panel.h"

#include "library/pictures_db.h"
#include "platform/shell_commands.h"
#include "platform/special_folders.h"
#include "settings/app_settings.h"
#include "settings/folder_edit.h"
#include "settings/radio_group.h"
#include "support/orvane_project.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pictavo {

namespace {

// The folder a pictures-folder text names on disk: trailing dots (and the blanks between them) go,
// as they would on the desktop's file system where the setting was first made. Without this a text
// ending in "..." would make a folder of that odd name before it is resolved.
QString folderOnDisk(const QString &text)
{
  // Each pass drops one trailing dot and then the blanks left before it. For example, " pics . . "
  // becomes "pics . .", then "pics .", then "pics".
  QString folder = Trim(text);
  while (folder.endsWith(u'.'))
    folder = Trim(TrimSuffix(folder, u"."));
  return folder;
}

QLabel *note(const QString &text, QWidget *parent)
{
  auto *label = new QLabel(text, parent);
  label->setWordWrap(true);
  // The notes can be selected and copied but not edited.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

} // namespace

SettingsPanel::SettingsPanel(QWidget *mainWindow, AppSettings *settings)
    : TCaptionPanelK(mainWindow), settings_(settings)
{
  setObjectName(QStringLiteral("panelSettings"));
  setCaption(QStringLiteral("Settings"));
  setCaptionButtonVisible(true);
  // The panel starts hidden; Open is what shows it.
  hide();

  QWidget *area = content();
  auto *column = new QVBoxLayout(area);

  memoSizeNote =
      note(QStringLiteral(" Select the preferred image quality. If you have a slow connection please "
                          "use the medium size. "),
           area);
  column->addWidget(memoSizeNote);

  rg_ImageSizeToSave = new TRadioGroup(QStringLiteral("Download picture size"), area);
  rg_ImageSizeToSave->setObjectName(QStringLiteral("rg_ImageSizeToSave"));
  // The item order fixes the stored index: 0 medium (as shown), 1 large, 2 original, the same
  // numbering ImageSizeIndex uses.
  rg_ImageSizeToSave->setItems({QStringLiteral("Medium size (as displayed) (e.g. ~ 500 x 375 pixels)"),
                                QStringLiteral("Large size (e.g. ~ 1024 x 768 pixels)"),
                                QStringLiteral("Original size (larger) (e.g. ~ 2272 x 1704 pixels)")});
  column->addWidget(rg_ImageSizeToSave);

  memoFolderNote = note(QStringLiteral(" Select the folder you want to store the pictures you save. "), area);
  column->addWidget(memoFolderNote);

  auto *folderGroup = new QGroupBox(QStringLiteral("Pictures output folder"), area);
  folderGroup->setObjectName(QStringLiteral("gbOutputPath"));
  auto *folderRow = new QHBoxLayout(folderGroup);
  edOutputPathBox = new TFolderEdit(QStringLiteral("edOutputPath"), folderGroup);
  // The inner line edit carries the name edOutputPath that the settings file uses; the surrounding
  // widget is edOutputPathBox.
  edOutputPath = edOutputPathBox->edit();
  bOpenOutputFolder = new QPushButton(QStringLiteral("Open"), folderGroup);
  bOpenOutputFolder->setObjectName(QStringLiteral("bOpenOutputFolder"));
  folderRow->addWidget(edOutputPathBox, 1);
  folderRow->addWidget(bOpenOutputFolder);
  column->addWidget(folderGroup);

  // Kept for the settings file only: the switches site= and services= win over them.
  edSiteAddress = new QLineEdit(area);
  edSiteAddress->setObjectName(QStringLiteral("edSiteAddress"));
  edSiteAddress->hide();
  edServicesAddress = new QLineEdit(area);
  edServicesAddress->setObjectName(QStringLiteral("edServicesAddress"));
  edServicesAddress->hide();

  column->addStretch(1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  bCloseSettings = new QPushButton(QStringLiteral("Close"), area);
  bCloseSettings->setObjectName(QStringLiteral("bCloseSettings"));
  buttons->addWidget(bCloseSettings);
  column->addLayout(buttons);

  TrimNotes();
  resize(520, 360);

  connect(bCloseSettings, &QPushButton::clicked, this, [this] { Close(); });
  // The caption button goes through the same checks as "Close", so a refused close leaves the
  // panel open either way.
  connect(this, &TCaptionPanelK::buttonClick, this, [this] { Close(); });
  connect(bOpenOutputFolder, &QPushButton::clicked, this, &SettingsPanel::bOpenOutputFolderClick);
  // Watching the parent lets eventFilter see the main window's resizes.
  if (mainWindow)
    mainWindow->installEventFilter(this);
  // Attaching here is needed because the size group and the folder box are found by name, and they
  // exist only from this point.
  if (settings_)
    settings_->AttachFormControls();
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::SetHooks(Hooks hooks)
{
  hooks_ = std::move(hooks);
}

void SettingsPanel::TrimNotes()
{
  memoSizeNote->setText(Trim(memoSizeNote->text()));
  memoFolderNote->setText(Trim(memoFolderNote->text()));
}

void SettingsPanel::centre()
{
  QWidget *parent = parentWidget();
  if (!parent)
    return;
  // With a 1000 x 700 window and the 520 x 360 panel the position is (240, 170). A window smaller
  // than the panel gives 0, which keeps the caption bar reachable.
  move(qMax(0, (parent->width() - width()) / 2), qMax(0, (parent->height() - height()) / 2));
}

bool SettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
    centre();
  // Events are only watched here, never consumed.
  return TCaptionPanelK::eventFilter(watched, event);
}

bool SettingsPanel::Open()
{
  if (isVisible())
    return false;
  // Hidden by other means while this instance holds the lock: it is ours to show again.
  if (!lock_.isValid() && MutexExists(kSettingsMutexName)) {
    ShowInfo(QStringLiteral("Another instance of the pictavo options is already open."));
    return false;
  }
  // A lock still held from an earlier open is reused, not taken a second time.
  if (!lock_.isValid())
    lock_ = SetMutex(kSettingsMutexName);
  centre();
  show();
  raise();
  return true;
}

bool SettingsPanel::Close()
{
  const QString text = edOutputPath->text();
  const QString folder = folderOnDisk(text);
  // An empty text is refused, and so is a missing folder that mkpath cannot make. The message
  // shows the typed text, not the trimmed folder.
  if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))) {
    ShowInfo(QStringLiteral("Could not create directory: ") + text);
    return false;
  }
  // After mkpath the path must really be a folder before the panel may close.
  if (!QFileInfo(folder).isDir()) {
    ShowInfo(QStringLiteral("Invalid directory: ") + text);
    return false;
  }
  // From here on the close goes through: the panel hides and the lock is released before the
  // folder is applied.
  hide();
  if (lock_.isValid())
    UnSetMutex(lock_);

  // Without hooks the text is only resolved against PicturesFolder(). A hook can also rebuild the
  // caller's file list, and its result is what the box shows.
  const QString resolved = hooks_.applyPicturesFolder
                               ? hooks_.applyPicturesFolder(text)
                               : PicturesDb::ResolvePicturesFolder(text, PicturesFolder());
  edOutputPath->setText(resolved);

  if (settings_) {
    TOrvaneProject *first = settings_->ApplicationSettings();
    // The warning only informs; the save below runs either way.
    if (first->ProjectModifiedExternally())
      ShowInfo(QStringLiteral("Another instance has already modified the settings. The old settings will be "
                              "discarded."));
    first->SaveProject();
  }
  return true;
}

void SettingsPanel::bOpenOutputFolderClick()
{
  // Opens the folder the text names, with trailing dots removed, without the resolving that Close
  // does.
  OpenFolderForUser(folderOnDisk(edOutputPath->text()));
}

} // namespace pictavo
