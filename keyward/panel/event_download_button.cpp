// The "Event Log" button of the main window.
#include "keyward/panel/event_download.h"

#include "keyward/base/step.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "platform/dao/dao.h"

void event_log_Click(EventLogHost &host)
{
    ProgramContext &ctx = host.context();
    // The default goes in first, so a null format from the master codes leaves DD/MM/YY in place.
    host.event_date_format() = QStringLiteral("DD/MM/YY");
    step([&] {
        const dao::Database db = site::openSiteFile(host.databasePath(), ctx.databasePassword());
        const QVariant format = site::date_format(site::openMasterCodes(db));
        if (!format.isNull())
            host.event_date_format() = format.toString();
    });

    // Two CR LF pairs leave a blank line between the heading and the advice in each message.
    const QString crlf2 = QStringLiteral("\r\n\r\n");
    // The date format is refreshed even when no menu follows. Of the two refusals, the lost
    // connection is told first, and either one returns before the menu.
    if (!host.panelConnected()) {
        showMessage(ctx, QStringLiteral("Connection..."),
                    QStringLiteral("Not connected to the Tavlin.") + crlf2 +
                        QStringLiteral(
                            "You must be connected to the Tavlin before you can Receive events."),
                    MessagePicture::Stop);
        return;
    }
    if (host.programmingModeShown()) {
        showMessage(ctx, QStringLiteral("Connection..."),
                    QStringLiteral("Tavlin in programming mode.") + crlf2 +
                        QStringLiteral("You cannot receive events from the Tavlin when its in "
                                       "programming mode."),
                    MessagePicture::Stop);
        return;
    }
    // Reached only with a connected Tavlin that is not showing programming mode.
    host.popUpEventMenu();
}
