// The top bar's way around the photo site: the address box with "Go" and "Paste and Go" (Shift:
// in a copy of the program of its own), back and forward, the search box with its target, the
// "Sign In" link, and the favorites.

#include "shell/form_main.h"

#include "install/installer_parameters.h"
#include "platform/program_folders.h"
#include "platform/shell_commands.h"
#include "recognition/favorites_panel.h"
#include "recognition/main_browser_handlers.h"
#include "recognition/navigation_addresses.h"
#include "recognition/web_browser_k.h"
#include "settings/app_settings.h"
#include "support/control_helpers.h"
#include "support/late_execute.h"
#include "support/orvane_project.h"
#include "widgets/link_label.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace pictavo {

namespace {

// The entries of cbSearchIn.
constexpr int kSearchPhotoSite = 0;

// The keys and mouse events of the address box and the search target the line edits and the list
// box do not signal themselves.
class NavigationEvents : public QObject {
public:
  NavigationEvents(QObject *parent, QLineEdit *edURL, QComboBox *cbSearchIn, std::function<void()> edURLEnter,
                   std::function<void()> edURLDblClick, std::function<void()> search)
      : QObject(parent), edURL_(edURL), cbSearchIn_(cbSearchIn), edURLEnter_(std::move(edURLEnter)),
        edURLDblClick_(std::move(edURLDblClick)), search_(std::move(search))
  {
    edURL->installEventFilter(this);
    cbSearchIn->installEventFilter(this);
  }

  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == edURL_) {
      if (event->type() == QEvent::FocusIn) {
        // Entering the box, not coming back to the window with the focus already in it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
          edURLEnter_();
      } else if (event->type() == QEvent::MouseButtonDblClick) {
        edURLDblClick_();
        return true;
      }
    } else if (watched == cbSearchIn_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        search_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QLineEdit *edURL_;
  QComboBox *cbSearchIn_;
  std::function<void()> edURLEnter_;
  std::function<void()> edURLDblClick_;
  std::function<void()> search_;
};

} // namespace

void TFormMain::buildFavorites()
{
  FavoritesPanel::Hooks hooks;
  hooks.addressBoxText = [this] { return edURL->text(); };
  hooks.pageTitle = [this] { return browserHandlers_ ? browserHandlers_->pageTitle : QString(); };
  hooks.open = [this](const QString &address) {
    edURL->setText(address);
    bOpenURLClick();
  };
  hooks.save = [this] { settings_->ApplicationSettings()->SaveProject(); };
  favorites = new FavoritesPanel(panelFavorites, std::move(hooks));
  lvFavorites = favorites->lvFavorites;
}

void TFormMain::wireNavigation()
{
  cbSearchIn->setItemText(kSearchPhotoSite, SiteDomainName(sitePrefix_));
  cbSearchIn->setCurrentIndex(kSearchPhotoSite);
  DropTypedCharacters(cbSearchIn);
  new NavigationEvents(
      this, edURL, cbSearchIn, [this] { edURLEnter(); }, [this] { edURLDblClick(); },
      [this] { bSearchClick(); });

  connect(bOpenURL, &QToolButton::clicked, this, &TFormMain::bOpenURLClick);
  connect(edURL, &QLineEdit::returnPressed, this, &TFormMain::bOpenURLClick);
  connect(bPasteUrl, &QToolButton::clicked, this, &TFormMain::bPasteUrlClick);
  connect(bGoBack, &QToolButton::clicked, this, &TFormMain::bGoBackClick);
  connect(bGoForward, &QToolButton::clicked, this, &TFormMain::bGoForwardClick);
  connect(bSearch, &QToolButton::clicked, this, &TFormMain::bSearchClick);
  connect(edSearchTerm, &QLineEdit::returnPressed, this, &TFormMain::bSearchClick);
  connect(btnSignIn, &TLinkLabel::clicked, this, &TFormMain::btnSignInClick);
  connect(bFavorites, &QToolButton::clicked, this, &TFormMain::bFavoritesClick);
  connect(bAddToFavorites, &QToolButton::clicked, this, &TFormMain::bAddToFavoritesClick);
}

void TFormMain::Navigate(const QString &address)
{
  const QString a = TypedAddress(address, sitePrefix_);
  if (a.isEmpty())
    return;
  edURL->setText(a);
  edURL->setCursorPosition(0);
  statusPage->setText(a);
  if (browserHandlers_)
    browserHandlers_->Go(a);
  else
    wbMainBrowser->Navigate(a);
}

void TFormMain::bOpenURLClick()
{
  if (ShiftDown() && programInitialized_) {
    OpenInSecondInstance(TypedAddress(edURL->text(), sitePrefix_));
    return;
  }
  // Navigate empties the last parsed HTML, so the page is read again even when it is unchanged.
  if (!edURL->text().isEmpty())
    Navigate(edURL->text());
}

void TFormMain::OpenInSecondInstance(const QString &address)
{
  settings_->ApplicationSettings()->SaveProject();
  settings_->OrvaneProject2()->SaveProject();
  QStringList args{QStringLiteral("url=") + address, QStringLiteral("nomutex")};
  // The copy reads the settings just written: with a data folder of its own choosing, it is told.
  if (!config_.options.dataFolder.isEmpty())
    args << QStringLiteral("data=") + dataFolder_;
  // An argument list, quoted whole: no address can add a switch or reach a shell.
  if (ShellOpen(ExeFilePath(), JoinCommandLine(args)) <= 0)
    LogMessage(QStringLiteral("could not start another copy of the program: ") + ExeFilePath());
}

void TFormMain::bPasteUrlClick()
{
  edURL->selectAll();
  edURL->paste();
  if (edURL->text().contains(u"http", Qt::CaseInsensitive))
    bOpenURLClick();
}

void TFormMain::edURLEnter()
{
  // Later than the click that gave the focus, which would otherwise place the cursor over the
  // selection.
  LateExecute(100, edURL, [box = edURL] { box->selectAll(); });
}

void TFormMain::edURLDblClick()
{
  edURL->selectAll();
}

void TFormMain::bGoBackClick()
{
  wbMainBrowser->GoBack();
}

void TFormMain::bGoForwardClick()
{
  wbMainBrowser->GoForward();
}

void TFormMain::bSearchClick()
{
  // Enter runs the search now; the library's typing pause has nothing left to do.
  TimerSearch->stop();
  if (edSearchTerm->text().trimmed().isEmpty())
    return;
  if (cbSearchIn->currentIndex() == kSearchPhotoSite)
    Navigate(SiteSearchAddress(sitePrefix_, edSearchTerm->text()));
  else
    bSearchLocalClick();
}

void TFormMain::btnSignInClick()
{
  Navigate(SignInAddress(sitePrefix_));
}

void TFormMain::bFavoritesClick()
{
  favorites->ShowFavorites();
}

void TFormMain::miFavoritesClick()
{
  favorites->ShowFavorites();
}

void TFormMain::bAddToFavoritesClick()
{
  favorites->bAddToFavoritesClick();
}

} // namespace pictavo
