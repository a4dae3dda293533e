/*
 * Keeps the form's settings in two stores. ApplicationSettings holds the favourites list, a
 * first-run flag and the form size. OrvaneProject2 holds the output paths, image size, site
 * addresses, debug flag and queue window geometry in pictavo2.ini. Controls are found by object
 * name, so the getters return empty text or -1 when a control is missing. AttachFormControls wires
 * the subfolder boxes, size combo boxes and radio group on the first show, and again from
 * LoadSecondFile and ApplyDefaultImageSize; mirrorSizeIndex keeps the radio group and every size
 * box on one index.
 */
#include "settings/app_settings.h"

#include "platform/data_paths.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "settings/radio_group.h"
#include "settings/subfolder_boxes.h"
#include "support/command_line.h"
#include "support/control_helpers.h"
#include "support/file_error.h"
#include "support/file_paths.h"
#include "support/orvane_project.h"
#include "support/text_files.h"
#include "support/text_search.h"
#include "support/user_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace pictavo {

namespace {

// File name of the second store; LoadSecondFile resolves it with DataPath.
const QString kSecondFile = QStringLiteral("pictavo2.ini");

// Written whole through a temporary file, so a crash never leaves half a settings file to load.
void CopyWhole(const QString &from, const QString &to)
{
  try {
    WriteBytesFile(to, ReadBytesFile(from));
  } catch (const FileError &) {
    // Not copied: the second file starts from the controls' defaults, as on a first start.
  }
}

QString withoutTrailingSlash(const QString &prefix)
{
  QString p = Trim(prefix);
  while (p.endsWith(u'/'))
    p.chop(1);
  return p;
}

} // namespace

// Entries the first store saves, written as control name, dot, property.
QStringList AppSettings::ApplicationSettingsEntries()
{
  return {QStringLiteral("lvFavorites.Items"), QStringLiteral("cbVersion1_0_0_10_initialized.Checked")};
}

QStringList AppSettings::OrvaneProject2Entries()
{
  return {QStringLiteral("edOutputPath.Text"),
          QStringLiteral("edOutputPathInner.Text"),
          QStringLiteral("rg_ImageSizeToSave.ItemIndex"),
          QStringLiteral("edURL.Text"),
          QStringLiteral("cbDebug.Checked"),
          QStringLiteral("multiqueue_left.Value"),
          QStringLiteral("multiqueue_top.Value"),
          QStringLiteral("multiqueue_width.Value"),
          QStringLiteral("multiqueue_height.Value"),
          QStringLiteral("edSiteAddress.Text"),
          QStringLiteral("edServicesAddress.Text")};
}

AppSettings::AppSettings(QWidget *form)
    : QObject(form), form_(form), applicationSettings_(nullptr), orvaneProject2_(nullptr),
      subfolders_(new SubfolderBoxes(this))
{
  // Installed first, so it runs after both settings objects on the first show - still before the
  // form's own show handler loads the second file.
  form_->installEventFilter(this);

  applicationSettings_ = new TOrvaneProject(form_);
  applicationSettings_->setObjectName(QStringLiteral("ApplicationSettings"));
  applicationSettings_->SingleProjectMode = true;
  applicationSettings_->SaveFormSize = true;
  applicationSettings_->PropertiesList = ApplicationSettingsEntries();

  orvaneProject2_ = new TOrvaneProject(form_);
  orvaneProject2_->setObjectName(QStringLiteral("OrvaneProject2"));
  orvaneProject2_->SaveFormSize = false;
  orvaneProject2_->ForceSaveChanges = true;
  orvaneProject2_->ForceNocaptionchange = true;
  orvaneProject2_->ForceNomutex = true;
  orvaneProject2_->PropertiesList = OrvaneProject2Entries();

  connect(subfolders_, &SubfolderBoxes::valueChanged, this, &AppSettings::subfolderChanged);
}

AppSettings::~AppSettings() = default;

bool AppSettings::eventFilter(QObject *watched, QEvent *event)
{
  // Only the form's first Show attaches the controls. The event always goes on to the default
  // handling.
  if (watched == form_ && event->type() == QEvent::Show && !attachedOnShow_) {
    attachedOnShow_ = true;
    AttachFormControls();
  }
  return QObject::eventFilter(watched, event);
}

void AppSettings::LoadSecondFile()
{
  const QString second = DataPath(kSecondFile);
  QString first = applicationSettings_->ProjectFn;
  // Without a project file name, the first file is the lowercased executable name plus ".ini" in
  // the data folder.
  if (first.isEmpty())
    first = DataPath(LowerAscii(ExeName()) + QStringLiteral(".ini"));
  // Older installations kept everything in the first file.
  if (!QFileInfo::exists(second) && QFileInfo::exists(first))
    CopyWhole(first, second);
  // The controls are wired before SetProject, so the size boxes already follow the radio group
  // whatever SetProject changes.
  AttachFormControls();
  orvaneProject2_->SetProject(second);
}

void AppSettings::SaveOnClose()
{
  // The first store is written only when changed; the second is written on every close.
  if (applicationSettings_->IsProjectChanged())
    applicationSettings_->SaveProject();
  orvaneProject2_->SaveProject();
}

bool AppSettings::ReloadIfChangedExternally()
{
  // False when the first store has no file or is unchanged on disk; true after reloading it.
  if (applicationSettings_->ProjectFn.isEmpty() || !applicationSettings_->ProjectModifiedExternally())
    return false;
  applicationSettings_->ReloadProject();
  return true;
}

QString AppSettings::boxText(const char *name) const
{
  const auto *box = form_->findChild<QLineEdit *>(QString::fromLatin1(name));
  // Empty text when the form has no line edit of that name.
  return box ? box->text() : QString();
}

QString AppSettings::PicturesFolderSetting() const
{
  return boxText("edOutputPath");
}

void AppSettings::SetPicturesFolderSetting(const QString &folder)
{
  if (auto *box = form_->findChild<QLineEdit *>(QStringLiteral("edOutputPath")))
    box->setText(folder);
}

QString AppSettings::Subfolder() const
{
  return subfolders_->Value();
}
void AppSettings::SetSubfolder(const QString &subfolder)
{
  subfolders_->SetValue(subfolder);
}

int AppSettings::ImageSizeIndex() const
{
  const auto *group = form_->findChild<TRadioGroup *>(QStringLiteral("rg_ImageSizeToSave"));
  return group ? group->itemIndex() : -1;
}

void AppSettings::SetImageSizeIndex(int index)
{
  if (auto *group = form_->findChild<TRadioGroup *>(QStringLiteral("rg_ImageSizeToSave")))
    group->setItemIndex(index); // mirrored through itemIndexChanged once wired
  // Called directly too, so the size boxes follow even when no radio group exists or it is not
  // wired yet.
  mirrorSizeIndex(index);
}

void AppSettings::ApplyDefaultImageSize()
{
  AttachFormControls();
  const int index = ImageSizeIndex();
  // With no radio group the index is -1, and 2 is applied instead.
  SetImageSizeIndex(index < 0 ? 2 : index);
}

void AppSettings::mirrorSizeIndex(int index)
{
  for (QComboBox *box : sizeBoxes_)
    if (box->currentIndex() != index)
      box->setCurrentIndex(index);
  emit imageSizeChanged(index);
}

bool AppSettings::Debug() const
{
  // The "debug" command-line switch turns debugging on whatever the check box says.
  if (HasParam(QStringLiteral("debug")))
    return true;
  const auto *box = form_->findChild<QCheckBox *>(QStringLiteral("cbDebug"));
  return box && box->isChecked();
}

QString AppSettings::SitePrefix() const
{
  // The override wins, then the stored address, then kDefaultSitePrefix. ServicesPrefix has no
  // default and is empty when both are empty.
  if (!siteOverride_.isEmpty())
    return withoutTrailingSlash(siteOverride_);
  const QString stored = withoutTrailingSlash(boxText("edSiteAddress"));
  return stored.isEmpty() ? kDefaultSitePrefix : stored;
}

QString AppSettings::ServicesPrefix() const
{
  if (!servicesOverride_.isEmpty())
    return withoutTrailingSlash(servicesOverride_);
  return withoutTrailingSlash(boxText("edServicesAddress"));
}

void AppSettings::SetSiteOverride(const QString &prefix)
{
  siteOverride_ = prefix;
}
void AppSettings::SetServicesOverride(const QString &prefix)
{
  servicesOverride_ = prefix;
}

void AppSettings::KeepSiteAddresses(const QString &site, const QString &services)
{
  for (const auto &[name, value] :
       {std::pair{"edSiteAddress", site}, std::pair{"edServicesAddress", services}}) {
    auto *box = form_->findChild<QLineEdit *>(QString::fromLatin1(name));
    // Only non-blank values replace a box, trimmed; a blank value keeps what the box holds.
    if (box && !Trim(value).isEmpty())
      box->setText(Trim(value));
  }
}

void AppSettings::AttachSubfolderBox(QLineEdit *box)
{
  // Adds the default tooltip only to a box that has none.
  if (box && box->toolTip().isEmpty())
    box->setToolTip(QStringLiteral("Subfolder relative to the \"pictures folder\" entered in Edit/Settings"));
  subfolders_->Attach(box);
}

void AppSettings::AttachSizeBox(QComboBox *box)
{
  // Null boxes and boxes already attached are skipped, so repeated AttachFormControls calls
  // connect each box only once.
  if (!box || sizeBoxes_.contains(box))
    return;
  sizeBoxes_.append(box);
  box->setEditable(false);
  // The size boxes change only by choosing an item.
  DropTypedCharacters(box);
  connect(box, &QComboBox::activated, this, [this](int index) { SetImageSizeIndex(index); });
  // A destroyed box leaves the list, so mirrorSizeIndex never touches a deleted box.
  connect(box, &QObject::destroyed, this, [this, box] { sizeBoxes_.removeAll(box); });
  // A new box starts on the radio group's index; with no group it keeps its own.
  const int index = ImageSizeIndex();
  if (index >= 0)
    box->setCurrentIndex(index);
}

void AppSettings::AttachFormControls()
{
  for (const char *name : {"edOutputPathInner", "edOutputPathInner2"})
    AttachSubfolderBox(form_->findChild<QLineEdit *>(QString::fromLatin1(name)));
  for (const char *name : {"cbImageSizeToSave", "cbImageSizeToSave2"})
    AttachSizeBox(form_->findChild<QComboBox *>(QString::fromLatin1(name)));
  // rg_ImageSizeToSaveClick: the size boxes follow the radio group.
  auto *group = form_->findChild<TRadioGroup *>(QStringLiteral("rg_ImageSizeToSave"));
  // Connects only a group other than the one last wired, so repeated calls add no second
  // connection.
  if (group && group != radioGroupWired_) {
    radioGroupWired_ = group;
    connect(group, &TRadioGroup::itemIndexChanged, this, &AppSettings::mirrorSizeIndex);
  }
}

bool AppSettings::OpenSubfolder()
{
  // The target is the pictures folder joined with the subfolder. An empty path or a failed mkpath
  // shows an error and returns false; otherwise the result of opening the folder is returned.
  const QString folder = JoinPath(PicturesFolderSetting(), Subfolder());
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    ShowError(QStringLiteral("Could not create directory: ") + folder);
    return false;
  }
  return OpenFolderForUser(folder);
}

} // namespace pictavo
