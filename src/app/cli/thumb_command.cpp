// pictavo-cli thumb: one picture fitted and shrunk exactly as the program's thumbnails are, written
// to a file. Prints the fitted size ("200x150").

#include "cli_commands.h"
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

struct ThumbArgs {
  int mode = -1;
  int width = 0;
  int height = 0;
  QStringList files;
};

bool parseSize(const QString &text, int &value)
{
  bool ok = false;
  value = text.toInt(&ok);
  return ok && value > 0 && value <= 100000;
}

// --fit width|height|box --width W --height H IN OUT; "--name=value" works too.
bool parseArgs(const QStringList &args, ThumbArgs &out, QString &error)
{
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i], value;
    if (!name.startsWith(u"--")) {
      out.files.append(name);
      continue;
    }
    if (!TakeOptionValue(args, i, name, value)) {
      error = name + QStringLiteral(" needs a value");
      return false;
    }
    if (name == u"--fit") {
      const QStringList modes{QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("box")};
      out.mode = int(modes.indexOf(value)); // fitWidth, fitHeight, fitBox in that order
      if (out.mode < 0) {
        error = QStringLiteral("--fit takes width, height or box");
        return false;
      }
    } else if (name == u"--width" || name == u"--height") {
      if (!parseSize(value, name == u"--width" ? out.width : out.height)) {
        error = name + QStringLiteral(" takes a positive number of pixels");
        return false;
      }
    } else {
      error = QStringLiteral("unknown option ") + name;
      return false;
    }
  }
  if (out.mode < 0)
    error = QStringLiteral("--fit is required");
  else if ((out.mode != fitHeight && out.width == 0) || (out.mode != fitWidth && out.height == 0))
    error = out.mode == fitWidth    ? QStringLiteral("this fit needs --width")
            : out.mode == fitHeight ? QStringLiteral("this fit needs --height")
                                    : QStringLiteral("this fit needs --width and --height");
  else if (out.files.size() != 2)
    error = QStringLiteral("give one input and one output file");
  return error.isEmpty();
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
  ThumbArgs a;
  QString error;
  if (!parseArgs(args, a, error))
    return fail(2, error);
  const QString &in = a.files[0], &out = a.files[1];
  const QByteArray format = outputFormat(out);
  if (format.isEmpty())
    return fail(2, QStringLiteral("the output must end in .png, .jpg, .jpeg or .bmp"));
  if (!QFileInfo(in).isFile())
    return fail(2, QStringLiteral("no such file: ") + in);

  ImageHolder image(a.width, a.height);
  const FitResult r = LoadPictureFitted(image, in, a.mode);
  switch (r.load) {
  case PictureLoad::Loaded:
    break;
  case PictureLoad::ErrorPicture:
  case PictureLoad::Failed:
    return fail(2, QStringLiteral("cannot decode ") + in);
  case PictureLoad::Blank:
  case PictureLoad::UnknownExtension:
    return fail(2, QStringLiteral("not a supported picture (.png, .jpg, .jpeg, .bmp, .ico): ") + in);
  }

  if (format == "png") {
    if (!SavePicturePng(image, out, &error))
      return fail(1, QStringLiteral("cannot write ") + out + QStringLiteral(": ") + error);
  } else {
    QSaveFile file(out);
    QImageWriter writer(&file, format);
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image.picture()) || !file.commit())
      return fail(1, QStringLiteral("cannot write ") + out);
  }
  QTextStream(stdout) << image.width() << 'x' << image.height() << '\n';
  return 0;
}

} // namespace pictavo::cli
