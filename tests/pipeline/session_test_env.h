#pragma once
// Session tests take real named mutexes; these live in $XDG_RUNTIME_DIR/pictavo/, so each test
// program points that at a folder of its own and never meets the slots of a running program or of
// another test.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace pictavo::testing {

class PrivateMutexFolder {
public:
  PrivateMutexFolder()
  {
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
  }

private:
  QTemporaryDir dir_;
};

} // namespace pictavo::testing
