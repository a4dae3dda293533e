#pragma once
// A downloaded picture file counts only when its content is the kind of picture its name says: a
// server may answer a picture's address with an error page and a success status, and that page
// must never be saved, recorded and later taken for the picture.

#include <QString>

namespace pictavo {

// Why the file's content is not the picture targetName's extension names ("the server sent a web
// page instead of the picture", "not a JPEG picture"); empty when it is, or when the extension is
// none that is checked (JPEG, PNG and GIF are).
QString PictureContentProblem(const QString &file, const QString &targetName);

} // namespace pictavo
