#pragma once
// The mark of a save or delete under way, in the program folder: written before its first frame
// and removed when it has ended, so one cut by a crash is known at the next start. Only a plain
// file at its name is a mark; anything else there is neither read, written nor removed.
#include <QString>

#include <optional>

namespace save_mark {

inline const QString FileName = QStringLiteral("save_in_progress.txt");
QString pathIn(const QString &programFolder);

struct Mark
{
    QString who;  // the person as the messages name them
    QString site; // the site file's path
    bool deleting = false;
};

// Durable before it returns; the reason when the mark cannot be written.
std::optional<QString> write(const QString &path, const Mark &mark);
void remove(const QString &path);
// The mark a crash left, removed from the folder; none when no plain file is at its name. A
// mark that cannot be read is still one, naming nobody.
std::optional<Mark> takeLeft(const QString &path);

} // namespace save_mark
