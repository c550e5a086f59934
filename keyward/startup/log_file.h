#pragma once
// Module log_file: the program log, log.txt in the program folder.
#include <QDateTime>
#include <QString>

// One record: "[" + "HH:MM:SS AM/PM  DD MMMM YYYY" (12-hour clock, month in the system's
// language) + "]  " + text, without the line end.
QString logLine(const QDateTime &when, const QString &text);

// Appends one record, ended by CR LF, to <programFolder>/log.txt. Never reports a failure:
// a line that cannot be written is lost.
void WriteLog(const QString &programFolder, const QString &text);
