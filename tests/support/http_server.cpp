#include "tests/support/http_server.h"

#include <QDir>

TestHttpServer::TestHttpServer(const QString &root)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start("python3", {QDir(KW_SOURCE_DIR).filePath("tests/support/http_update_server.py"),
                                "--root", root});
    if (!m_process.waitForStarted(30000))
        return;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(30000))
            return;
    }
    m_port = m_process.readLine().trimmed().toInt();
}

TestHttpServer::~TestHttpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QString TestHttpServer::url(const QString &path) const
{
    return QString("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}
