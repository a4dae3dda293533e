#pragma once
// TFormAbout: the product title, the version text, when the program was built and installed, and a
// link to the maker's website. Ctrl+S opens the data folder in the file manager. Modal from the
// menu; deletes itself when closed.

#include "services/about_info.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace pictavo {

class TLinkLabel;

class TFormAbout : public QDialog {
  Q_OBJECT
public:
  TFormAbout(const AboutInfo &info, const QString &dataFolder, QWidget *parent = nullptr);

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  AboutInfo info_;
  QString dataFolder_;
};

} // namespace pictavo
