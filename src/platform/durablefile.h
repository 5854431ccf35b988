#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace morvessa {

// Files the game cannot afford to lose half of. Each is written beside its
// final name, every write checked, flushed to the disk and checked again,
// then renamed into place and the folder flushed, so that after a full disk,
// a failing disk or a power cut the name holds either the old contents or
// the new ones, never a part. The result is why it failed, in words for the
// player, or nothing once the file is on disk.

// Replaces the file at `path` with `bytes`. A link is written through to the
// file it names. A failure leaves the old file as it was.
std::optional<std::string> replaceFileDurably(const QString& path, const QByteArray& bytes);

// Copies the regular file `source` to the new name `destination`.
std::optional<std::string> copyFileDurably(const QString& source, const QString& destination);

} // namespace morvessa
