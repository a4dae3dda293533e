#pragma once
// Turning arbitrary text (titles, tags, addresses) into safe file-name components.

#include <QString>

namespace pictavo {

// ASCII outside the allowed set becomes "_", then short runs of "_" collapse; non-ASCII stays.
// 'a/b:c?.jpg' -> 'a_b_c_.jpg'.
QString SafeFileName(const QString &text);
// As SafeFileName after removing trailing dots, keeping "/" (our path separator) anywhere.
QString SafeFilePath(const QString &text);
// 'clip.jpg' -> 'clip_20100506_140309_250.jpg' (local time now).
QString AddTimestamp(const QString &name);

} // namespace pictavo
