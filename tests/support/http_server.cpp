/*
 * Starts the python3 update server script on a folder as a child process and reads its port from
 * the first line the script prints. https() first makes a self-signed certificate with openssl and
 * adds it to this process's default trusted authorities, then starts the server with the TLS
 * options. The port stays 0 when the process does not start or prints no line within 30 s, and
 * isRunning() reports that. The destructor kills a server that still runs.
 */
#include "tests/support/http_server.h"

#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>

TestHttpServer::TestHttpServer(const QString &root, const QStringList &options)
{
    // The scheme follows the options, so url() gives https only when a certificate is passed.
    if (options.contains("--tls-cert"))
        m_scheme = QStringLiteral("https");
    // Only stderr is forwarded to the test's own stderr; stdout stays readable for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start("python3",
                    QStringList{QDir(KW_SOURCE_DIR).filePath("tests/support/http_update_server.py"),
                                "--root", root} +
                        options);
    if (!m_process.waitForStarted(30000))
        return;
    // Waits for a whole line. Each wait may take up to 30 s, and one that times out leaves the
    // port at 0.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(30000))
            return;
    }
    // A line that is not a number gives 0, which isRunning() reports as not running.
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
    return QString("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path);
}

std::unique_ptr<TestHttpServer> TestHttpServer::https(const QString &root, const QString &keyFolder)
{
    const QString cert = QDir(keyFolder).filePath("tls-cert.pem");
    const QString key = QDir(keyFolder).filePath("tls-key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    // Returns an empty pointer when openssl cannot make the key and certificate.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {};
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The default configuration applies to SSL sockets made afterwards, so later requests trust
    // the new certificate.
    config.addCaCertificates(cert);
    QSslConfiguration::setDefaultConfiguration(config);
    return std::make_unique<TestHttpServer>(root,
                                            QStringList{"--tls-cert", cert, "--tls-key", key});
}
