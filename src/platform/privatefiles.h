#pragma once

#include <QString>

#include <optional>
#include <string>

namespace morvessa {

// The record and the journal hold a player's money: they live in folders
// that only the player can write, so no other user of the machine can put a
// file or a link where the game will write.

// Makes `folder` and every missing folder above it, each one it creates
// readable and writable by its owner alone; the last one, when it is the
// player's and others may write to it, is closed to them. Returns why that failed, in
// words for the player, or nothing when the folder is there.
std::optional<std::string> preparePrivateFolder(const QString& folder);

// Why the file at `path` must not be used: it is a symbolic link that
// another user owns, or its folder is owned or writable by another user.
// Nothing when it is safe; a file that does not exist yet is judged by its
// folder. The system's own user counts as the player's.
std::optional<std::string> unsafeLocation(const QString& path);

// Which file or folder a path leads to (device and inode): a copy of the
// game holds the record and journal it opened, and one whose folder was
// renamed or removed under it must not write to whatever now has the name.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const QString& path);

} // namespace morvessa
