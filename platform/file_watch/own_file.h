#pragma once
// Files and folders the programs make for their user alone, and the small files they keep beside
// themselves (a mark, a record) read and written only as plain files: something else at such a
// name (a pipe, a folder, a link) is never opened, so nothing blocks on it or reads it as text.
#include <QByteArray>
#include <QString>

#include <optional>

namespace own_file {

// Modes of what is made: only its user may read it.
constexpr unsigned FileMode = 0600;
constexpr unsigned FolderMode = 0700;

// What stands at a name itself (a link is not followed).
enum class Kind { Missing, Regular, Other };
Kind kindOf(const QString &path);

// At most `maxBytes` of the plain file at `path`; none when it is missing, something else, or
// cannot be read. Never waits on what it opens.
std::optional<QByteArray> readPlain(const QString &path, qint64 maxBytes);

// Replaces the plain file at `path` by `bytes` in one rename, durable when it returns true. A
// file made here has FileMode; one that was there keeps its mode. Refused (false, `why` says
// why) when something else stands at the name or the folder cannot be written.
bool writePlain(const QString &path, const QByteArray &bytes, QString *why = nullptr);

// Removes `path` only when it is a plain file.
void removePlain(const QString &path);

// Appends `bytes` to `path`, made with FileMode when missing; an existing file keeps its mode.
// Never waits on what it opens.
bool append(const QString &path, const QByteArray &bytes);

// Makes a new file at `path` with FileMode holding `bytes`; false (nothing left behind) when
// something is at the name already or the file cannot be written whole.
bool createNew(const QString &path, const QByteArray &bytes);

// Makes `path` with FileMode when nothing is there; true when a file is there afterwards.
bool ensureFile(const QString &path);

// Makes the folder and every missing folder above it with FolderMode; folders that exist keep
// their modes. True when the folder is there afterwards.
bool makeFolders(const QString &path);

// Narrows a file's rights to FileMode when others may reach it; false when it cannot be.
bool keepPrivate(const QString &path);

} // namespace own_file
