#pragma once
// The one place that knows the platform's executable suffix.
#include <QString>

inline QString executableName(const QString &base)
{
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}
