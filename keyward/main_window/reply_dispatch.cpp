// The main window's data-arrival handler: every reply of the event, in turn, to its handlers.
#include "keyward/main_window/main_window.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/reply_parser.h"

void Main::parseReplies(const QString &received)
{
    for (const PanelReply &reply : ::parseReplies(received, event_date_format)) {
        peopleReply(reply);
        eventLogReply(*this, reply);
    }
}
