#pragma once
// A real HTTP server on 127.0.0.1 for the updater's tests (python3, http_update_server.py),
// serving the files of a folder. See the script for its slow and truncating paths.
#include <QProcess>
#include <QString>

class TestHttpServer
{
public:
    explicit TestHttpServer(const QString &root);
    ~TestHttpServer();
    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const QString &path = QString()) const;

private:
    QProcess m_process;
    int m_port = 0;
};
