// Placeholders of the reply parser until its own file replaces it.
#include "keyward/main_window/main_window.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/reply_parser.h"

void Main::parseReplies(const QString &received)
{
    for (const PanelReply &reply : ::parseReplies(received, event_date_format))
        eventLogReply(*this, reply);
}
