#pragma once
// A real HTTP server on 127.0.0.1 for the updater's tests (python3, http_update_server.py),
// serving the files of a folder. See the script for its slow and truncating paths.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class TestHttpServer
{
public:
    explicit TestHttpServer(const QString &root, const QStringList &options = {});
    // An https server with a new self-signed certificate for 127.0.0.1 (openssl), which the
    // calling test process adds to its trusted authorities.
    static std::unique_ptr<TestHttpServer> https(const QString &root, const QString &keyFolder);
    ~TestHttpServer();
    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url(const QString &path = QString()) const;
    QString scheme() const { return m_scheme; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_scheme = QStringLiteral("http");
};
