#include "keyward/base/prox_plugin.h"

#include "keyward/base/app_messenger.h"
#include "keyward/base/executable_name.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace prox {

bool start(const QString &programFolder)
{
    const QString program =
        QDir(programFolder)
            .filePath(QStringLiteral("plugins/") + executableName(QStringLiteral("proxc")));
    // Only a file that can be started counts: a folder of that name is no plug-in.
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QProcess::startDetached(program, {}, programFolder);
    return true;
}

void sendCode(AppMessenger &messenger, const QString &codeText)
{
    messenger.send(Key, codeText);
}

void sendExit(AppMessenger &messenger)
{
    messenger.send(Key, QStringLiteral("exit"));
}

} // namespace prox
