#pragma once
// The floating "Settings" panel (panelSettings): the picture size to save and the pictures folder.
// Only one instance of the program at a time may have it open; the system mutex "flickr_settings"
// is held while it is visible.
//
// Top to bottom: the note on picture quality, the radio group rg_ImageSizeToSave ("Download picture
// size"), the note on the folder, the group "Pictures output folder" with the folder box
// edOutputPath and the button "Open" (bOpenOutputFolder), and "Close" (bCloseSettings) at the
// bottom right. The caption bar's button does what "Close" does. Two hidden boxes keep the photo
// site's and the services' addresses for the settings file (edSiteAddress, edServicesAddress).
//
// The panel's parent is the main window; while the panel is visible, each resize of the window
// centres it again.

#include "platform/named_mutex.h"
#include "widgets/caption_panel.h"

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pictavo {

class AppSettings;
class TFolderEdit;
class TRadioGroup;

inline const QString kSettingsMutexName = QStringLiteral("flickr_settings");

class SettingsPanel : public TCaptionPanelK {
  Q_OBJECT
public:
  struct Hooks {
    // Closing steps 4 and 5: make the text the pictures folder, resolve it (trailing dots removed,
    // created, or the default folder) and rebuild the files list; gives the resolved folder, which
    // the box then shows. Default: the folder resolved, nothing rebuilt.
    std::function<QString(const QString &setting)> applyPicturesFolder;
  };

  SettingsPanel(QWidget *mainWindow, AppSettings *settings);
  ~SettingsPanel() override;

  void SetHooks(Hooks hooks);

  // miSettingsClick: nothing when visible already; refused with "Another instance of the pictavo
  // options is already open." while another holds the settings lock; otherwise takes the lock,
  // centres the panel in the main window, shows it and brings it to the front. True when shown now.
  bool Open();
  // bCloseSettingsClick: keeps the panel open with "Could not create directory: " or "Invalid
  // directory: " when the folder cannot be made; otherwise hides it, releases the lock, applies the
  // folder, warns when another instance changed the settings, and saves pictavo.ini. True when
  // closed.
  bool Close();
  bool HoldsLock() const { return lock_.isValid(); }

  // Trims the two notes (FormCreate step 8).
  void TrimNotes();

  TRadioGroup *rg_ImageSizeToSave = nullptr;
  TFolderEdit *edOutputPathBox = nullptr;
  QLineEdit *edOutputPath = nullptr;
  QPushButton *bOpenOutputFolder = nullptr;
  QPushButton *bCloseSettings = nullptr;
  QLabel *memoSizeNote = nullptr;
  QLabel *memoFolderNote = nullptr;
  QLineEdit *edSiteAddress = nullptr;
  QLineEdit *edServicesAddress = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void bOpenOutputFolderClick();
  void centre();

  AppSettings *settings_;
  Hooks hooks_;
  MutexHandle lock_;
};

} // namespace pictavo
