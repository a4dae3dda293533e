#pragma once
// The main window's settings: the two settings files and the values the rest of the program reads
// from them.
//
//   pictavo.ini            ApplicationSettings: single-project mode, loaded when the window is first
//                          shown, saved on close when changed; also the window's place
//                          (pictavo.positions.ini)
//                          entries: lvFavorites.Items, cbVersion1_0_0_10_initialized.Checked
//   pictavo2.ini           OrvaneProject2: loaded by LoadSecondFile in FormShow, saved on every close
//                          entries: edOutputPath.Text, edOutputPathInner.Text,
//                          rg_ImageSizeToSave.ItemIndex, edURL.Text, cbDebug.Checked,
//                          multiqueue_left/top/width/height.Value, edSiteAddress.Text,
//                          edServicesAddress.Text
//
// The controls are found by objectName anywhere under the form; the settings panel (SettingsPanel)
// holds edOutputPath, rg_ImageSizeToSave and the two hidden address boxes.
//
// Use (GUI thread):
//   FormCreate:      settings_ = new AppSettings(this);   // before the window is first shown
//                    panel = new SettingsPanel(this, settings_);
//   FormShow:        settings_->LoadSecondFile(); ... settings_->ApplyDefaultImageSize();
//   activation:      if (settings_->ReloadIfChangedExternally()) Alert("settings changed. reloading");
//   FormCloseQuery:  settings_->SaveOnClose();

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace pictavo {

class SubfolderBoxes;
class TOrvaneProject;

// The photo site when neither the switch nor the settings file names one.
inline const QString kDefaultSitePrefix = QStringLiteral("http://www.flickr.com");

class AppSettings : public QObject {
  Q_OBJECT
public:
  // Creates ApplicationSettings and then OrvaneProject2 on the form (the form also becomes the
  // parent).
  explicit AppSettings(QWidget *form);
  ~AppSettings() override;

  static QStringList ApplicationSettingsEntries();
  static QStringList OrvaneProject2Entries();

  TOrvaneProject *ApplicationSettings() const { return applicationSettings_; }
  TOrvaneProject *OrvaneProject2() const { return orvaneProject2_; }
  QWidget *Form() const { return form_; }

  // --- the files
  // FormShow step 1: copies pictavo.ini to pictavo2.ini when only the former exists, then loads
  // OrvaneProject2 from pictavo2.ini in the data folder.
  void LoadSecondFile();
  // FormCloseQuery: pictavo.ini when any of its controls changed, pictavo2.ini always.
  void SaveOnClose();
  // When another instance rewrote pictavo.ini since this one loaded or saved it: reloads it and
  // returns true (the caller shows "settings changed. reloading").
  bool ReloadIfChangedExternally();

  // --- values the program reads
  // The pictures folder as the settings panel's box holds it (resolve it before use).
  QString PicturesFolderSetting() const;
  // Shows a (resolved) pictures folder in the box.
  void SetPicturesFolderSetting(const QString &folder);
  // The current subfolder of the pictures folder (shared by the subfolder boxes); may be empty.
  QString Subfolder() const;
  void SetSubfolder(const QString &subfolder);
  // 0 shown size, 1 large, 2 original; -1 when none is chosen.
  int ImageSizeIndex() const;
  // Chooses the size: the radio group and both size boxes.
  void SetImageSizeIndex(int index);
  // FormShow step 9: no size chosen becomes "Original size"; both size boxes take the index.
  void ApplyDefaultImageSize();
  // The "debug" switch, else the debug check box.
  bool Debug() const;
  // "http://" and the photo site's host: the switch, else the settings file, else
  // kDefaultSitePrefix. No trailing "/".
  QString SitePrefix() const;
  // The maker's services: the switch, else the settings file; empty: none (nothing is sent).
  QString ServicesPrefix() const;
  // For this run only (the demo site, tests); never written to the settings file. Empty: no
  // override.
  void SetSiteOverride(const QString &prefix);
  void SetServicesOverride(const QString &prefix);
  // The switches site= and services= the user gave: kept in the boxes the second settings file
  // saves, so later starts without the switch use them too. Call after LoadSecondFile. An empty
  // text keeps what the file holds.
  void KeepSiteAddresses(const QString &site, const QString &services);

  // --- the controls of other panels that follow the settings
  // A subfolder box (edOutputPathInner, edOutputPathInner2): typing limited to one folder name,
  // kept equal to the others and to Subfolder().
  void AttachSubfolderBox(QLineEdit *box);
  // A size box (cbImageSizeToSave, cbImageSizeToSave2, items "Current", "Large", "Original"): typed
  // characters are dropped (focus and list keys pass); it shows the chosen size; choosing an item in
  // it chooses that size.
  void AttachSizeBox(QComboBox *box);
  // Attaches the boxes above found by name under the form. Also done when the form is first shown
  // (before the settings files are loaded); attaching again is harmless.
  void AttachFormControls();
  // btnOpenSubfolderClick: creates the pictures folder joined with the subfolder when missing and
  // opens it in the file manager. False, after telling the user, when it could not be made or shown.
  bool OpenSubfolder();

signals:
  void subfolderChanged(const QString &subfolder);
  void imageSizeChanged(int index);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QString boxText(const char *name) const;
  void mirrorSizeIndex(int index);

  QWidget *form_;
  TOrvaneProject *applicationSettings_;
  TOrvaneProject *orvaneProject2_;
  SubfolderBoxes *subfolders_;
  QList<QComboBox *> sizeBoxes_;
  QObject *radioGroupWired_ = nullptr;
  QString siteOverride_;
  QString servicesOverride_;
  bool attachedOnShow_ = false;
};

} // namespace pictavo
