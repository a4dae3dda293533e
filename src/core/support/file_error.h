#pragma once
// The one exception type of the file helpers. Most helpers return values (false, empty, 0); the
// whole-file reads and writes that must not fail quietly throw FileError, and their callers catch it.

#include <QString>
#include <stdexcept>

namespace pictavo {

class FileError : public std::runtime_error {
public:
  FileError(const QString &message, const QString &path)
      : std::runtime_error(message.toStdString()), message_(message), path_(path)
  {
  }
  QString message() const { return message_; }
  QString path() const { return path_; }

private:
  QString message_;
  QString path_;
};

} // namespace pictavo
