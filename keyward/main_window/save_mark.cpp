/*
 * Writes, removes and reads back the mark file. write puts in three lines (who, site, the current
 * time in ISO form) and a fourth only for a delete. takeLeft reads the lines back by position and
 * removes the file even when it could not be read.
 */
#include "keyward/main_window/save_mark.h"

#include "platform/file_watch/own_file.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

namespace save_mark {

namespace {
// Its fourth line names a delete; a mark without it is a save's.
const QString DeleteLine = QStringLiteral("delete");
constexpr qint64 MaxBytes = 4096;
} // namespace

QString pathIn(const QString &programFolder)
{
    return QDir(programFolder).filePath(FileName);
}

std::optional<QString> write(const QString &path, const Mark &mark)
{
    QString text = mark.who + QLatin1Char('\n') + mark.site + QLatin1Char('\n') +
                   QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char('\n');
    if (mark.deleting)
        text += DeleteLine + QLatin1Char('\n');
    QString why;
    if (own_file::writePlain(path, text.toUtf8(), &why))
        return std::nullopt;
    return why;
}

void remove(const QString &path)
{
    own_file::removePlain(path);
}

std::optional<Mark> takeLeft(const QString &path)
{
    if (own_file::kindOf(path) != own_file::Kind::Regular)
        return std::nullopt;
    Mark mark;
    if (const auto bytes = own_file::readPlain(path, MaxBytes)) {
        // A short file leaves the missing lines empty, since value gives an empty string past the
        // end. The time line is never read back.
        const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'));
        mark.who = lines.value(0).left(200);
        mark.site = lines.value(1).left(400);
        mark.deleting = lines.value(3) == DeleteLine;
    }
    // This runs whether or not the read succeeded, so the same mark is not taken again at a later
    // start.
    own_file::removePlain(path);
    return mark;
}

} // namespace save_mark
