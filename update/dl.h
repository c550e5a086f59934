#pragma once
// DL: the updater's download control. Fetches a URL in the background, bypassing caches, into a
// temporary file beside the destination, and moves it there only when the read is complete (and,
// where the caller asks, verified).
#include <QHash>
#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <functional>

class QNetworkReply;
class QTemporaryFile;
class QTimer;

class DL : public QWidget
{
    Q_OBJECT
public:
    // Checks a complete download before it is moved into place: "" accepts, otherwise the reason.
    using Verifier = std::function<QString(const QString &downloadedFile)>;

    explicit DL(QWidget *parent = nullptr);
    ~DL() override;

    void Download(const QString &sWWWFile, const QString &sDestination,
                  const QString &sID = QStringLiteral("Id"));
    // Passes on the cancel's error: "" when a read under the id was cancelled, else the reason.
    [[nodiscard]] QString CancelDownload(const QString &sID = QStringLiteral("Id"));

    // A download follows at most this many redirects (301, 302, 303, 307, 308), never from https
    // to http and never back to an address it has been sent to.
    static constexpr int kMaxRedirects = 5;

    // For every download of the control: a size past which it is refused at once, and how long
    // it may receive nothing before it fails (0: no limit). Both cover the whole redirect chain.
    void setLimits(qint64 maxBytes, int stallTimeoutMs);
    bool isReading(const QString &sID = QStringLiteral("Id")) const
    {
        return m_reads.contains(sID);
    }

    // For the next download under the id: a check of the finished file, and whether it may
    // replace an existing destination (in one rename, with the run permission set).
    void setInstallRule(const QString &sID, Verifier verifier, bool replaceExisting);

    // Why the last download under the id reached no file at its destination ("" when it did),
    // also when its read could not start.
    QString failure(const QString &sID) const { return m_failures.value(sID); }

signals:
    void Progress(qint64 DownLoadedBytes, qint64 TotalBytes, const QString &sID);
    void Completed(qint64 Bytes, const QString &sID);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    struct Read
    {
        QNetworkReply *reply = nullptr;
        QTemporaryFile *file = nullptr;
        QTimer *stall = nullptr;
        qint64 bytes = 0;
        bool writeFailed = false;
        QString refused; // why the read was stopped before its end
        QUrl current;    // the address being read, after any redirects
        QSet<QUrl> visited;
    };
    QNetworkReply *get(const QString &sID, const QUrl &url);
    void follow(const QString &sID, QNetworkReply *reply);
    static bool isRedirect(QNetworkReply *reply);
    void finish(const QString &sID);
    void refuse(const QString &sID, const QString &reason);
    void release(Read &read);
    QString tooLarge() const;
    static qint64 announcedLength(QNetworkReply *reply);
    QString install(const QString &sID, Read &read, const QString &destination);

    QNetworkAccessManager m_net;
    QHash<QString, QString> m_destinations;
    QHash<QString, Read> m_reads;
    QHash<QString, QString> m_failures;
    struct Rule
    {
        Verifier verifier;
        bool replaceExisting = false;
    };
    QHash<QString, Rule> m_rules;
    qint64 m_maxBytes = 0;
    int m_stallTimeoutMs = 0;
};
