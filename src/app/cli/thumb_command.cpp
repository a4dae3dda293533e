// pictavo-cli thumb: one picture fitted and shrunk exactly as the program's thumbnails are, written
// to a file. Prints the fitted size ("200x150").

#include "cli_commands.h"
#include "command_options.h"
#include "library/image_holder.h"
#include "library/picture_fit.h"
#include "library/thumbnail_cache.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

namespace pictavo::cli {

namespace {

int fail(int status, const QString &message)
{
  QTextStream(stderr) << "pictavo-cli thumb: " << message << '\n';
  return status;
}

bool parseSize(const QString &text, int &value)
{
  bool ok = false;
  value = text.toInt(&ok);
  return ok && value > 0 && value <= 100000;
}

// The output's format by its extension; PNG is written as the thumbnail cache writes it.
QByteArray outputFormat(const QString &path)
{
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"png")
    return "png";
  if (ext == u"jpg" || ext == u"jpeg")
    return "jpeg";
  if (ext == u"bmp")
    return "bmp";
  return {};
}

} // namespace

int runThumb(const QStringList &args)
{
  CommandLine command({"thumb", "IN OUT",
                       "Fits one picture to a size and shrinks it as the program's thumbnails are made, then "
                       "writes it to OUT (.png, .jpg, .jpeg or .bmp) and prints the fitted size."});
  command.add({u"fit"_qs, u"width, height or box: the side(s) the picture is fitted to."_qs, u"MODE"_qs});
  command.add({u"width"_qs, u"Width in pixels (for width and box)."_qs, u"W"_qs});
  command.add({u"height"_qs, u"Height in pixels (for height and box)."_qs, u"H"_qs});
  if (const std::optional<int> status = command.parse(args))
    return *status;

  // fitWidth, fitHeight, fitBox in that order.
  const int mode = int(QStringList{u"width"_qs, u"height"_qs, u"box"_qs}.indexOf(command.value(u"fit"_qs)));
  if (!command.isSet(u"fit"_qs))
    return command.usageError(QStringLiteral("--fit is required"));
  if (mode < 0)
    return command.usageError(QStringLiteral("--fit takes width, height or box"));
  int width = 0, height = 0;
  for (const auto &[name, value] : {std::pair{u"width"_qs, &width}, std::pair{u"height"_qs, &height}}) {
    if (command.isSet(name) && !parseSize(command.value(name), *value))
      return command.usageError(u"--"_qs + name + QStringLiteral(" takes a positive number of pixels"));
  }
  if (mode != fitHeight && width == 0)
    return command.usageError(mode == fitWidth ? QStringLiteral("this fit needs --width")
                                               : QStringLiteral("this fit needs --width and --height"));
  if (mode != fitWidth && height == 0)
    return command.usageError(mode == fitHeight ? QStringLiteral("this fit needs --height")
                                                : QStringLiteral("this fit needs --width and --height"));
  const QStringList files = command.positionalArguments();
  if (files.size() != 2)
    return command.usageError(QStringLiteral("give one input and one output file"));
  const QString &in = files[0], &out = files[1];
  QString error;
  const QByteArray format = outputFormat(out);
  if (format.isEmpty())
    return fail(kExitUsage, QStringLiteral("the output must end in .png, .jpg, .jpeg or .bmp"));
  if (!QFileInfo(in).isFile())
    return fail(kExitUsage, QStringLiteral("no such file: ") + in);

  ImageHolder image(width, height);
  const FitResult r = LoadPictureFitted(image, in, mode);
  switch (r.load) {
  case PictureLoad::Loaded:
    break;
  case PictureLoad::ErrorPicture:
  case PictureLoad::Failed:
    return fail(kExitUsage, QStringLiteral("cannot decode ") + in);
  case PictureLoad::Blank:
  case PictureLoad::UnknownExtension:
    return fail(kExitUsage, QStringLiteral("not a supported picture (.png, .jpg, .jpeg, .bmp, .ico): ") + in);
  }

  if (format == "png") {
    if (!SavePicturePng(image, out, &error))
      return fail(kExitSomeFailed, QStringLiteral("cannot write ") + out + QStringLiteral(": ") + error);
  } else {
    QSaveFile file(out);
    QImageWriter writer(&file, format);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image.picture()) || !file.commit())
      return fail(kExitSomeFailed, QStringLiteral("cannot write ") + out);
  }
  QTextStream(stdout) << image.width() << 'x' << image.height() << '\n';
  return 0;
}

} // namespace pictavo::cli
