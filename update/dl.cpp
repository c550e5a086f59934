/*
 * Runs downloads keyed by an id text, each a Read in m_reads that owns its network reply, its
 * temporary file and its stall timer. Download records the destination and calls get, whose reply
 * handlers write arriving bytes into the file, restart the stall timer, follow redirects and
 * refuse on bad answers or size. refuse only marks the read and aborts it later from the event
 * loop. A read that ends on its own or by refuse reaches finish, which takes it out of m_reads,
 * lets install check and move the file, records any failure, releases the resources and emits
 * Completed.
 */
#include "update/dl.h"

#include "keyward/controls/twips.h"
#include "update/byte_texts.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

DL::DL(QWidget *parent)
    : QWidget(parent)
{
    // The widget stays disabled, so the check box that fills it takes no clicks.
    setEnabled(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(twips(495), twips(495));
    auto *butBDR = new QCheckBox(this);
    butBDR->setObjectName("butBDR");
    butBDR->setGeometry(0, 0, twips(495), twips(495));
}

DL::~DL()
{
    // Reads still running here are released without finish: no Completed is emitted and no failure
    // is recorded.
    for (auto it = m_reads.begin(); it != m_reads.end(); ++it)
        release(*it);
}

void DL::release(Read &read)
{
    if (read.stall) {
        // It may be the timer whose timeout is running now.
        read.stall->stop();
        read.stall->deleteLater();
        read.stall = nullptr;
    }
    if (read.reply) {
        // Disconnecting before the abort keeps the abort's own signals from reaching finish or
        // refuse for a read that is already gone.
        read.reply->disconnect(this);
        if (read.reply->isRunning())
            read.reply->abort();
        read.reply->deleteLater();
        read.reply = nullptr;
    }
    delete read.file; // removes the temporary file unless it was moved into place
    read.file = nullptr;
}

void DL::resizeEvent(QResizeEvent *)
{
    // Any other size, such as one a layout sets, is undone at once.
    if (size() != QSize(twips(495), twips(495)))
        resize(twips(495), twips(495));
}

void DL::setInstallRule(const QString &sID, Verifier verifier, bool replaceExisting)
{
    // A second rule under the same id replaces the first; finish removes it, so a rule holds for
    // one download.
    m_rules.insert(sID, Rule{std::move(verifier), replaceExisting});
}

void DL::setLimits(qint64 maxBytes, int stallTimeoutMs)
{
    // Both limits are checked only when greater than zero, so 0 or less turns either off.
    m_maxBytes = maxBytes;
    m_stallTimeoutMs = stallTimeoutMs;
}

void DL::Download(const QString &sWWWFile, const QString &sDestination, const QString &sID)
{
    // A destination already recorded under the id stays.
    if (!m_destinations.contains(sID))
        m_destinations.insert(sID, sDestination);
    if (m_reads.contains(sID))
        return; // the id's read is still running
    // An address without a scheme, such as "example.org/file", is refused here, before any
    // temporary file or timer exists.
    const QUrl url(sWWWFile);
    if (sWWWFile.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        // A read that cannot start raises nothing; the caller may still ask why.
        m_failures.insert(sID, sWWWFile.trimmed().isEmpty()
                                   ? tr("There is no address to download from.")
                                   : tr("The address cannot be downloaded from: %1").arg(sWWWFile));
        return;
    }

    // The temporary file lies beside the destination, so the final move is one rename.
    const QString dest = m_destinations.value(sID);
    const QFileInfo info(dest);
    // The name is hidden by a leading dot and ends in six characters that QTemporaryFile fills in:
    // "/opt/kw/Keyward" gets a file like "/opt/kw/.Keyward.a1B2c3".
    auto *file = new QTemporaryFile(info.absoluteDir().filePath("." + info.fileName() + ".XXXXXX"));
    // Without a file the read still runs, with writeFailed set, and install fails it at the end
    // with the write message.
    if (!file->open()) {
        delete file;
        file = nullptr;
    }

    QTimer *stall = nullptr;
    if (m_stallTimeoutMs > 0) {
        stall = new QTimer(this);
        stall->setSingleShot(true);
        stall->setInterval(m_stallTimeoutMs);
        // The seconds text is fixed when the read starts: 2500 ms shows as 2.5 in the user's
        // locale.
        const QString seconds = QLocale().toString(m_stallTimeoutMs / 1000.0, 'g', 3);
        // Every header change and every piece of data restarts the timer, so it fires only after a
        // full interval of silence.
        connect(stall, &QTimer::timeout, this, [this, sID, seconds] {
            refuse(sID, tr("The download stopped: nothing arrived for %1 s.").arg(seconds));
        });
        stall->start();
    }
    // The first address starts as the only one visited, so a redirect back to it counts as a loop.
    auto it =
        m_reads.insert(sID, Read{nullptr, file, stall, 0, file == nullptr, QString(), url, {url}});
    // The reply is stored after the insert because every handler finds the read by id and compares
    // its reply with this one.
    it->reply = get(sID, url);
}

QNetworkReply *DL::get(const QString &sID, const QUrl &url)
{
    QNetworkRequest request(url);
    // Both cache attributes and both headers ask for a fresh answer from the server rather than a
    // stored copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Redirects are followed here, one new request each, after the checks in `follow`.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_net.get(request);
    // The reader keeps at most this much in memory ahead of the file.
    reply->setReadBufferSize(256 * 1024);

    connect(reply, &QNetworkReply::metaDataChanged, this, [this, sID, reply] {
        auto it = m_reads.find(sID);
        // Signals of a reply left behind by a redirect, or of a read already refused, are ignored.
        if (it == m_reads.end() || it->reply != reply || !it->refused.isEmpty())
            return;
        if (it->stall)
            it->stall->start();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(reply)) {
            follow(sID, reply);
            return;
        }
        // An error answer is no download: its body is neither counted nor shown.
        if (status < 200 || status >= 300) {
            refuse(sID, tr("The server answered %1.").arg(status));
            return;
        }
        // An announced length past the limit is refused before any body arrives; without a length
        // the count in readyRead is the check.
        if (m_maxBytes > 0 && announcedLength(reply) > m_maxBytes)
            refuse(sID, tooLarge());
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, sID, reply] {
        auto it = m_reads.find(sID);
        if (it == m_reads.end() || it->reply != reply || !it->refused.isEmpty())
            return;
        if (it->stall)
            it->stall->start();
        const QByteArray data = reply->readAll();
        // The count is of what arrived, not of what was written, so the size limit holds even
        // after a failed write.
        it->bytes += data.size();
        if (m_maxBytes > 0 && it->bytes > m_maxBytes) {
            refuse(sID, tooLarge());
            return;
        }
        // A failed write does not stop the read; install refuses it at the end.
        if (it->file && it->file->write(data) != data.size())
            it->writeFailed = true;
        // Every piece counts at once (the reader's own progress signal is thinned out).
        emit Progress(it->bytes, announcedLength(reply), sID);
    });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, sID, reply](QNetworkReply::NetworkError code) {
                // The reader's guard against a compressed body that unpacks to far more than
                // arrived; the read then never finishes on its own.
                if (code == QNetworkReply::UnknownContentError &&
                    reply->errorString().startsWith("Decompression"))
                    refuse(sID, tr("The download was refused: its compressed body unpacks to far "
                                   "more than arrived."));
            });
    // A refused read still ends here; install then returns its reason.
    connect(reply, &QNetworkReply::finished, this, [this, sID, reply] {
        auto it = m_reads.find(sID);
        if (it == m_reads.end() || it->reply != reply)
            return;
        finish(sID);
    });
    return reply;
}

bool DL::isRedirect(QNetworkReply *reply)
{
    // Only redirect codes with a Location header count: a 302 without one falls to the status
    // check and is refused as "The server answered 302."
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301:
    case 302:
    case 303:
    case 307:
    case 308:
        return reply->hasRawHeader("Location");
    default:
        return false;
    }
}

void DL::follow(const QString &sID, QNetworkReply *reply)
{
    auto it = m_reads.find(sID);
    // A relative Location such as "/files/new" is resolved against the address being read now, so
    // each hop's base is the previous hop, not the first address.
    const QUrl next = it->current.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || (scheme != "http" && scheme != "https")) {
        refuse(sID, tr("The server moved the download to an address that cannot be downloaded "
                       "from: %1")
                        .arg(next.toDisplayString()));
        return;
    }
    if (it->current.scheme().toLower() == "https" && scheme == "http") {
        refuse(sID, tr("The server moved the download from https to http; the move is not "
                       "followed."));
        return;
    }
    if (it->visited.contains(next)) {
        refuse(sID, tr("The server's redirects go round in a loop."));
        return;
    }
    // visited holds the first address plus each followed hop: it reaches 6 after five redirects,
    // so the sixth is refused.
    if (it->visited.size() > kMaxRedirects) {
        refuse(sID,
               tr("The server redirected the download more than %1 times.").arg(kMaxRedirects));
        return;
    }
    it->visited.insert(next);
    it->current = next;
    // The moved answer's body is not the download; its reply ends once out of its own signal.
    reply->disconnect(this);
    reply->deleteLater();
    // The new reply replaces the old one in the read, so late signals of the old one fail every
    // handler's reply check.
    it->reply = get(sID, next);
}

qint64 DL::announcedLength(QNetworkReply *reply)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A missing Content-Length gives 0, which Progress passes on as the total and no limit check
    // treats as too large.
    return length.isValid() ? length.toLongLong() : 0;
}

QString DL::tooLarge() const
{
    return tr("The download is larger than the limit of %1.").arg(SetBytes(m_maxBytes));
}

void DL::refuse(const QString &sID, const QString &reason)
{
    auto it = m_reads.find(sID);
    // Only the first reason is kept; later errors of a refused read change nothing.
    if (it == m_reads.end() || !it->refused.isEmpty())
        return;
    it->refused = reason;
    // Aborted from the event loop, outside the reply's own signals; its end then comes through
    // `finished` as usual, or here when a reader that already failed does not finish again.
    QNetworkReply *reply = it->reply;
    QMetaObject::invokeMethod(
        reply,
        [this, sID, reply] {
            reply->abort();
            // An abort that finishes at once has already run finish through finished; the lookup
            // then fails, so finish never runs twice.
            auto read = m_reads.find(sID);
            if (read != m_reads.end() && read->reply == reply)
                finish(sID);
        },
        Qt::QueuedConnection);
}

QString DL::CancelDownload(const QString &sID)
{
    auto it = m_reads.find(sID);
    if (it == m_reads.end())
        return tr("No download is running under the id \"%1\".").arg(sID);
    // The read is copied out and erased before release; the failure and rule recorded under the id
    // stay as they were.
    Read read = *it;
    m_reads.erase(it);
    // The destination stays recorded: the id stays taken.
    release(read);
    return {};
}

QString DL::install(const QString &sID, Read &read, const QString &destination)
{
    // The checks run in this order, and the first that fails gives the text that failure()
    // returns; the file is moved only after all pass.
    if (!read.refused.isEmpty())
        return read.refused;
    QNetworkReply *reply = read.reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        // A 404 reported as an error gives "The server answered 404." instead of the reader's own
        // error text.
        if (status >= 400)
            return tr("The server answered %1.").arg(status);
        if (reply->error() == QNetworkReply::RemoteHostClosedError ||
            reply->error() == QNetworkReply::ProtocolFailure)
            return tr("The download is incomplete: the server closed the connection.");
        return tr("The download failed: %1").arg(reply->errorString());
    }
    // No success without the server's answer that it sent the file.
    if (status < 200 || status >= 300)
        return tr("The server answered %1.").arg(status);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // The announced length must match the count exactly: 990 bytes against an announced 1000 give
    // "990 of 1000 bytes arrived".
    if (length.isValid() && length.toLongLong() != read.bytes)
        return tr("The download is incomplete: %1 of %2 bytes arrived.")
            .arg(read.bytes)
            .arg(length.toLongLong());
    if (!read.file || read.writeFailed || !read.file->flush())
        return tr("The download could not be written beside %1.").arg(destination);
    // Closed before the verifier runs, so the check reads the complete file by its name.
    read.file->close();

    // Without a rule under the id the default has no verifier and does not replace an existing
    // file.
    const Rule rule = m_rules.value(sID);
    if (rule.verifier) {
        const QString refused = rule.verifier(read.file->fileName());
        if (!refused.isEmpty())
            return refused;
    }
    if (destination.isEmpty())
        return tr("The download has no destination.");
    if (rule.replaceExisting) {
        // QTemporaryFile creates the file for its owner only; the program must be runnable by all
        // and readable by group and others.
        read.file->setPermissions(read.file->permissions() | QFile::ExeOwner | QFile::ExeUser |
                                  QFile::ExeGroup | QFile::ExeOther | QFile::ReadGroup |
                                  QFile::ReadOther);
        // std::rename replaces an existing destination in one step on POSIX, where QFile::rename
        // would refuse an existing target.
        if (std::rename(QFile::encodeName(read.file->fileName()).constData(),
                        QFile::encodeName(destination).constData()) != 0)
            return tr("The program could not be replaced.");
    } else {
        // Without replaceExisting an existing destination is never overwritten: the move is
        // refused instead.
        if (QFileInfo::exists(destination) || !read.file->rename(destination))
            return tr("The file could not be moved to %1.").arg(destination);
    }
    // Auto-removal is turned off only after a successful move, so on every failure above the
    // release deletes the temporary file.
    read.file->setAutoRemove(false);
    return {};
}

void DL::finish(const QString &sID)
{
    // Taking the read out first makes every later signal of its reply fail the lookup.
    Read read = m_reads.take(sID);
    // Whatever arrived after the last readyRead.
    if (read.refused.isEmpty()) {
        const QByteArray rest = read.reply->readAll();
        read.bytes += rest.size();
        // The rest counts against the limit just as readyRead's pieces do.
        if (m_maxBytes > 0 && read.bytes > m_maxBytes)
            read.refused = tooLarge();
        else if (read.file && !rest.isEmpty() && read.file->write(rest) != rest.size())
            read.writeFailed = true;
        if (!rest.isEmpty() && read.refused.isEmpty())
            emit Progress(read.bytes, announcedLength(read.reply), sID);
    }

    const QString destination = m_destinations.value(sID);
    const QString failed = install(sID, read, destination);
    if (failed.isEmpty())
        m_failures.remove(sID);
    else
        m_failures.insert(sID, failed);
    release(read);
    // The destination and the rule are forgotten, so the next Download under the id records new
    // ones.
    m_destinations.remove(sID);
    m_rules.remove(sID);
    // Emitted for every finished read, success or not; listeners ask failure() for the outcome.
    emit Completed(read.bytes, sID);
}
