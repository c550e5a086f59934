// The main window's data-arrival handler: what arrives is gathered into whole replies, and each
// reply goes, in turn, to its handlers.
#include "keyward/base/log_file.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/startup/program_context.h"

#include <QTimer>

namespace {
// Replies handled before the event loop gets its turn again.
constexpr int RepliesPerSlice = 32;
// While this much waits to be handled, the rest stays in the link and the panel is held back.
constexpr qsizetype BacklogLimit = 64 * 1024;

} // namespace

void Main::Winsock1_DataArrival()
{
    if (receivedReplies->held() < BacklogLimit)
        parseReplies(Winsock1->readAll());
}

void Main::parseReplies(const QString &received)
{
    const int completed = receivedReplies->add(received);
    if (!receivedReplies->hasUnended())
        unendedWait->stop();
    else if (completed > 0 || !unendedWait->isActive())
        unendedWait->start();
    if (receivedReplies->hasReplies())
        replySlice->start();
}

void Main::handleReplySlice()
{
    for (int n = 0; n < RepliesPerSlice; ++n) {
        // Taken before it is handled: a handler may open a modal window, inside which later
        // replies are handled.
        const std::optional<QString> text = receivedReplies->take();
        if (!text)
            break;
        handleReply(*text);
    }
    if (receivedReplies->held() < BacklogLimit && Winsock1->isConnected())
        parseReplies(Winsock1->readAll());
    if (receivedReplies->hasReplies())
        replySlice->start();
}

void Main::handleReply(const QString &text)
{
    const PanelReply reply = parseReply(text, event_date_format);
    if (reply.kind == PanelReplyKind::UnreadableCodeResult)
        ctx.limitedLog().write(QStringLiteral("Unreadable panel reply"),
                               QStringLiteral("Unreadable panel reply: ") +
                                   printableForLog(text, 64));
    peopleReply(reply);
    eventLogReply(reply);
}

void Main::handleWhatTheLinkBrought()
{
    if (Winsock1->isConnected())
        receivedReplies->add(Winsock1->readAll());
    unendedWait->stop();
    receivedReplies->endUnended();
    while (const std::optional<QString> text = receivedReplies->take())
        handleReply(*text);
}

void Main::openPanelLink(const QString &address, const QString &port)
{
    handleWhatTheLinkBrought();
    forgetOwedAnswers();
    Winsock1->close();
    Winsock1->connectTo(address, port);
}

void Main::unendedWaitOver()
{
    // Its CR LF may still be waiting behind a backlog, or unread in the link.
    if (receivedReplies->hasReplies()) {
        unendedWait->start();
        return;
    }
    const QString more = Winsock1->isConnected() ? Winsock1->readAll() : QString();
    if (!more.isEmpty()) {
        parseReplies(more);
        return;
    }
    receivedReplies->endUnended();
    handleReplySlice();
}
