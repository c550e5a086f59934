/*
 * Drives the event-log download through the main window against a fake panel whose `answer`
 * callback returns the reply bytes for each request message; silence is an empty reply. The tests
 * trigger the Event Log button and its menu items. Because the download runs modally, they inspect
 * the windows from hooks (whileModal, closeLogWhenShown or a timer) that run during the modal
 * loop. They then check the requests the panel saw, the rows shown, and `event_download_state`,
 * which reads "get data" while a download runs and "no data" once it ends. The rest pins request
 * frames, refusals, the date-format fallback and event descriptions read from a real site file and
 * Events.xml.
 */
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/protocol/event_descriptions.h"
#include "keyward/protocol/reply_parser.h"
#include "keyward/protocol/xml.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/login_window.h"
#include "tst_event_main.h"

#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One panel reply for a log entry and the four cells the log window must show for it.
struct Entry
{
    QByteArray reply;
    QStringList row; // Time/Date, Area, Event, Extended Data
};

// Ten entries and the rows the event-log window must show for them, date order YY/DD/MM.
QList<Entry> tenEntries()
{
    // The ldReply fields run: event code, number, area, hour, minute, month, day, year. With
    // YY/DD/MM the first entry gives "14/09/11 - 1:05 PM". Hour 24 shows as 12:00 PM, hour 00 as
    // 12 AM and hour 99 leaves the hour and suffix blank. An unknown code (1500) leaves event and
    // extended data empty. User 7 is named from the road's user list, while user 45, who is not in
    // that list, shows as "(User 45)".
    return {
        {ldReply("1174", "007", "1", "13", "05", "11", "09", "14"),
         {"14/09/11 - 1:05 PM", "1", "Area Disarmed", "Ann Lee (User 7)"}},
        {ldReply("1173", "203", "2", "00", "30", "01", "02", "15"),
         {"15/02/01 - 12:30 AM", "2", "Area Armed", "Exit/Stay Key"}},
        {ldReply("1317", "045", "3", "12", "45", "12", "31", "13"),
         {"13/31/12 - 12:45 PM", "3", "Access Keypad 05", "(User 45)"}},
        {ldReply("1020", "001", "4", "24", "00", "06", "15", "14"),
         {"14/15/06 - 12:00 PM", "4", "Intruder Alarm Area 6", "Control"}},
        {ldReply("1146", "004", "5", "07", "45", "07", "04", "14"),
         {"14/04/07 - 7:45 AM", "5", "Zone Tamper", "Zone 4"}},
        {ldReply("1500", "001", "6", "23", "59", "02", "28", "14"),
         {"14/28/02 - 11:59 PM", "6", "", ""}},
        {ldReply("1003", "012", "7", "99", "10", "03", "03", "14"),
         {"14/03/03 - :10 ", "7", "Intruder Alarm", "Zone 12"}},
        {ldReply("1240", "003", "8", "01", "01", "04", "05", "14"),
         {"14/05/04 - 1:01 AM", "8", "Zone Bypass", "(Zone 3)"}},
        {ldReply("1174", "012", "1", "11", "11", "05", "06", "14"),
         {"14/06/05 - 11:11 AM", "1", "Area Disarmed", "Bo Chan (User 12)"}},
        {ldReply("1367", "000", "A", "18", "20", "10", "10", "14"),
         {"14/10/10 - 6:20 PM", "A", "System Start Up", "Control"}},
    };
}

// The panel's answer: entry k's reply for each request of entry 1 to `last`, then silence.
std::function<QByteArray(const QString &)> answering(const QList<Entry> &entries, int last)
{
    // The lambda captures a copy of `entries`, so it outlives the caller's list; requestedEntry
    // reads the entry number from the message, and any number outside 1..last gets an empty reply.
    return [entries, last](const QString &message) {
        const int k = requestedEntry(message);
        return k >= 1 && k <= last ? entries[k - 1].reply : QByteArray();
    };
}

// The four columns of a log row: Time/Date, Area, Event, Extended Data.
QStringList rowTexts(QTreeWidgetItem *item)
{
    QStringList cells;
    for (int c = 0; c < 4; ++c)
        cells << item->text(c);
    return cells;
}

// Request messages as the fake panel records them, without framing: entry 4 is "ld" + "004" +
// "00".
QStringList requests(int from, int to)
{
    QStringList r;
    for (int k = from; k <= to; ++k)
        r << QStringLiteral("ld") + QString::number(k).rightJustified(3, u'0') + "00";
    return r;
}
} // namespace

class EventDownload : public QObject
{
    Q_OBJECT

    static bool startRoad(EventRoad &road)
    {
        // The site date format, the users the log can name and the Events.xml entries; "1001" is
        // given a text that the built-in table overrides.
        return road.start("YY/DD/MM", {{"Ann", "Lee", "007"}, {"Bo", "Chan", "012"}},
                          {{"1146", "Zone Tamper"}, {"1240", "Zone Bypass"}, {"1001", "Smoke"}});
    }

private slots:
    // Each of the eight menu items asks for a fixed number of entries, and its stop number is one
    // past that count as three digits, e.g. 512 entries stop at "513".
    void requestFrames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("stop");
        QTest::newRow("event1") << 1 << 10 << "011";
        QTest::newRow("event2") << 2 << 50 << "051";
        QTest::newRow("event3") << 3 << 100 << "101";
        QTest::newRow("event4") << 4 << 200 << "201";
        QTest::newRow("event5") << 5 << 300 << "301";
        QTest::newRow("event6") << 6 << 400 << "401";
        QTest::newRow("event7") << 7 << 500 << "501";
        QTest::newRow("event8") << 8 << 512 << "513";
    }
    void requestFrames()
    {
        QFETCH(int, index);
        QFETCH(int, entries);
        QFETCH(QString, stop);
        QCOMPARE(eventItemEntries(index), entries);
        QCOMPARE(eventItemStopNumber(index), stop);
    }
    // Pins the whole frame sent for a request, ending in "\r\n", for four entry numbers.
    void requestFrameTexts()
    {
        QCOMPARE(eventRequest("001"), QStringLiteral("09ld00100D6\r\n"));
        QCOMPARE(eventRequest("002"), QStringLiteral("09ld00200D5\r\n"));
        QCOMPARE(eventRequest("010"), QStringLiteral("09ld01000D6\r\n"));
        QCOMPARE(eventRequest("512"), QStringLiteral("09ld51200CF\r\n"));
    }

    void tenEventsThroughTheMainWindow()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        const QList<Entry> entries = tenEntries();
        // Every one of the ten entries is answered, so the download ends on its own.
        road.panel.answer = answering(entries, entries.size());
        // The Event Log button copies the site's date format and pops up the menu.
        road.main->event_date_format = "DD/MM/YY";
        emit road.eventLogButton()->Click();
        QCOMPARE(road.main->event_date_format, QStringLiteral("YY/DD/MM"));
        QTRY_VERIFY(road.main->menu_event_log->isVisible());
        road.main->menu_event_log->close();

        QList<QStringList> shown;
        int barMax = -1, barValue = -1;
        QString stateWhenShown;
        // Runs when the log window appears: it records the rows, the progress bar and the state;
        // the download window must already be hidden by then.
        road.closeLogWhenShown([&](show_log &log) {
            for (int r = 0; r < log.ListView1->topLevelItemCount(); ++r)
                shown << rowTexts(log.ListView1->topLevelItem(r));
            if (rec_events *w = road.download()) {
                barMax = w->Bar->Max();
                barValue = w->Bar->Value();
                QVERIFY(w->isHidden());
            }
            stateWhenShown = road.main->event_download_state;
        });
        // trigger() returns only after the hook closed the log, so every check below sees the
        // finished download.
        road.main->eventItems[0]->trigger(); // "Events 1 - 10", modal until the log is closed

        // One request per entry, in order and none repeated.
        QCOMPARE(road.panel.messages(), requests(1, 10));
        // The framed lines as sent, without the line ending.
        QCOMPARE(road.panel.lines().value(0), QStringLiteral("09ld00100D6"));
        QCOMPARE(road.panel.lines().value(1), QStringLiteral("09ld00200D5"));
        // Any protocol rule the fake panel saw broken fails the test, listing the violations one
        // per line.
        QVERIFY2(road.panel.violations().isEmpty(), qPrintable(road.panel.violations().join('\n')));
        QCOMPARE(shown.size(), 10);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(shown[k], entries[k].row);
        QCOMPARE(barMax, 10);
        QCOMPARE(barValue, 10);
        // The state is already "no data" when the log is shown, not just after it closes.
        QCOMPARE(stateWhenShown, QStringLiteral("no data"));
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));
        QVERIFY(!road.download());
        QVERIFY(!road.log()); // closing unloaded it

        // A late reply while the state is "no data" is ignored.
        road.panel.send(entries[0].reply);
        QTest::qWait(200);
        QVERIFY(!road.log());

        // The next download starts with an empty window.
        road.panel.clearRecords();
        int rowsShown = -1;
        road.closeLogWhenShown(
            [&](show_log &log) { rowsShown = log.ListView1->topLevelItemCount(); });
        road.main->eventItems[0]->trigger();
        // Ten rows, not twenty: the earlier rows were unloaded with the closed log.
        QCOMPARE(rowsShown, 10);
        QCOMPARE(road.panel.messages(), requests(1, 10));
    }

    void cancelStopsEverything()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        const QList<Entry> entries = tenEntries();
        // Only entries 1 to 3 are answered, so the download cannot finish on its own.
        road.panel.answer = answering(entries, 3);
        QString state;
        // The predicate is polled during the modal download; returning true ends the polling. It
        // clicks zbButtons_H1 once three rows are in.
        road.whileModal([&] {
            rec_events *w = road.download();
            if (road.rows() < 3 || !w)
                return false;
            state = road.main->event_download_state;
            w->zbButtons_H1->click();
            return true;
        });
        road.main->eventItems[1]->trigger(); // "Events 1 - 50"
        // The state was "get data" at the click and "no data" after it.
        QCOMPARE(state, QStringLiteral("get data"));
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));
        QVERIFY(!road.download());
        // The request for entry 4 left with the third row; it may still be on its way.
        QTRY_COMPARE(road.panel.messages(), requests(1, 4));

        // Replies still on their way are ignored; nothing more is requested.
        road.panel.send(entries[3].reply);
        road.panel.send(entries[4].reply);
        // No fifth line reaches the panel within half a second, so nothing is requested after the
        // click.
        QVERIFY(!road.panel.waitForLines(5, 500));
        QCOMPARE(road.rows(), 3);
        // The cancelled download's log stays loaded and hidden, keeping its three rows.
        QVERIFY(!road.log()->isVisible()); // loaded, hidden, keeping its rows

        // The next download shows its own rows only, however many were cancelled before it.
        road.panel.clearRecords();
        road.whileModal([&] {
            rec_events *w = road.download();
            if (road.rows() < 3 || !w)
                return false;
            w->zbButtons_H1->click();
            return true;
        });
        road.main->eventItems[1]->trigger();
        // The second cancelled download still shows three rows, not six, so a new download empties
        // the kept log.
        QTRY_COMPARE(road.panel.messages(), requests(1, 4));
        QCOMPARE(road.rows(), 3);
        road.panel.clearRecords();
        road.panel.answer = answering(entries, entries.size());
        // Set by hand because the menu items are triggered here without the Event Log button.
        road.main->event_date_format = "YY/DD/MM"; // as the Event Log button leaves it
        QList<QStringList> shown;
        road.closeLogWhenShown([&](show_log &log) {
            for (int r = 0; r < log.ListView1->topLevelItemCount(); ++r)
                shown << rowTexts(log.ListView1->topLevelItem(r));
        });
        road.main->eventItems[0]->trigger();
        // After two cancelled downloads a full one shows exactly its ten rows.
        QCOMPARE(shown.size(), 10);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(shown[k], entries[k].row);
    }

    // The rows a cancelled download left are the site file's that was open then: a login into
    // another file unloads them, and that file's download shows its own rows only.
    void loginIntoAnotherFileUnloadsTheEventLog()
    {
        // Two site files are made from the template; the first one's path is kept to check which
        // file the login opened.
        MainRoad road;
        QVERIFY(road.templateSite("A.mdb"));
        const QString first = road.site;
        QVERIFY(road.templateSite("B.mdb"));
        QVERIFY(writeEventsXml(road.ctx.path("databases/Events.xml"), {}));
        const QList<Entry> entries = tenEntries();
        road.panel.answer = answering(entries, 3);
        // Logging in opens the first file, A.mdb.
        Main *main = road.logIn();
        QVERIFY(main);
        QCOMPARE(main->database_path, first);
        QVERIFY(road.panel.waitForClient());
        QTRY_VERIFY(main->Winsock1->isConnected());
        EventLogHost &host = eventLogHost(*main);
        QTimer poll;
        // A timer is used because trigger() blocks in the modal download; it clicks zbButtons_H1
        // once three rows have arrived.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (host.download && host.log && host.log->ListView1->topLevelItemCount() == 3)
                host.download->zbButtons_H1->click();
        });
        poll.start(20);
        main->eventItems[1]->trigger();
        poll.stop();
        QVERIFY(host.log);
        QCOMPARE(host.log->ListView1->topLevelItemCount(), 3);

        // Logging out and into B.mdb changes the site path, and the log kept from A's cancelled
        // download is gone afterwards.
        main->logout->trigger();
        Form2 &login = *road.ctx.login;
        login.database->setCurrentIndex(login.database->findText("B.mdb"));
        login.txtuser->setText("quilt");
        login.txtpass->setText("quilt");
        login.login_Click();
        QCOMPARE(main->database_path, road.site);
        QVERIFY(!host.log);
    }

    // The download window's close box ends the download as Cancel does; both windows of the
    // road stand in the middle of the screen, not of the main window.
    void windowsOfTheRoad()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        QCOMPARE(road.main->menu_event_log->title(), QStringLiteral("EventLog"));
        road.main->show();
        // With the main window at the corner its centre differs from the screen's, so a centred
        // window proves it was centred on the screen.
        road.main->move(0, 0);
        const QPoint screenCentre = road.main->screen()->availableGeometry().center();
        const auto centred = [&](QWidget *w) {
            // Within the few pixels a window frame adds.
            const QPoint d = w->frameGeometry().center() - screenCentre;
            return qAbs(d.x()) <= 4 && qAbs(d.y()) <= 4;
        };
        QVERIFY(!centred(road.main.get()));

        // A silent panel keeps the download window open until the test closes it.
        road.panel.answer = [](const QString &) { return QByteArray(); }; // silent
        bool downloadCentred = false;
        QString state;
        road.whileModal([&] {
            rec_events *w = road.download();
            if (!w || !w->isVisible())
                return false;
            downloadCentred = centred(w);
            state = road.main->event_download_state;
            w->close(); // the close box
            return true;
        });
        road.main->eventItems[0]->trigger();
        QVERIFY(downloadCentred);
        QCOMPARE(state, QStringLiteral("get data"));
        QCOMPARE(road.main->event_download_state, QStringLiteral("no data"));
        QVERIFY(!road.download());
        // A 3.5 s wait sees no second line, so closing the window also stopped the timed re-send
        // of the request.
        QVERIFY(!road.panel.waitForLines(2, 3500)); // no watchdog re-send after it closed
        // Only the first entry was asked for.
        QCOMPARE(road.panel.messages(), requests(1, 1));

        // The event-log window: its caption and column headers, centred on the screen.
        const QList<Entry> entries = tenEntries();
        road.panel.clearRecords();
        road.panel.answer = answering(entries, entries.size());
        QString caption;
        QStringList headers;
        bool logCentred = false;
        // The log window's caption, column headers and position are read while it is shown.
        road.closeLogWhenShown([&](show_log &log) {
            caption = log.windowTitle();
            for (int c = 0; c < log.ListView1->columnCount(); ++c)
                headers << log.ListView1->headerItem()->text(c);
            logCentred = centred(&log);
        });
        road.main->eventItems[0]->trigger();
        QCOMPARE(caption, QStringLiteral("Keyward - Event Log"));
        QCOMPARE(headers, (QStringList{"Time/Date", "Area", "Event", "Extended Data"}));
        QVERIFY(logCentred);
    }

    void refusals()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        // With a connection and the programming-mode banner showing, the button is refused with a
        // Stop picture and the menu stays closed.
        road.main->programming_mode_banner->show();
        auto seen = expectMessage(road.ctx);
        emit road.eventLogButton()->Click();
        QCOMPARE(seen->title(), QStringLiteral("Connection..."));
        QCOMPARE(int(seen->picture()), int(MessagePicture::Stop));
        QCOMPARE(seen->text(),
                 QStringLiteral("Tavlin in programming mode.\r\n\r\nYou cannot receive events "
                                "from the Tavlin when its in programming mode."));
        QVERIFY(!road.main->menu_event_log->isVisible());

        // Without a connection the banner is not consulted.
        road.main->Winsock1->close();
        seen = expectMessage(road.ctx);
        emit road.eventLogButton()->Click();
        QCOMPARE(seen->title(), QStringLiteral("Connection..."));
        QCOMPARE(int(seen->picture()), int(MessagePicture::Stop));
        QCOMPARE(seen->text(),
                 QStringLiteral("Not connected to the Tavlin.\r\n\r\nYou must be connected "
                                "to the Tavlin before you can Receive events."));
        QVERIFY(!road.main->menu_event_log->isVisible());
        // Neither refusal changed the date format or sent anything to the panel.
        QCOMPARE(road.main->event_date_format, QStringLiteral("YY/DD/MM"));
        QVERIFY(road.panel.messages().isEmpty());
    }

    void dateFormatFallsBack()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        // The site path points to a file that does not exist, so the button falls back to
        // "DD/MM/YY" instead of keeping "YY/MM/DD".
        road.main->database_path = road.ctx.path("databases/missing.mdb");
        road.main->event_date_format = "YY/MM/DD";
        emit road.eventLogButton()->Click();
        QCOMPARE(road.main->event_date_format, QStringLiteral("DD/MM/YY"));
        road.main->menu_event_log->close();
    }

    void entryBeforeAnyDownloadIsDropped()
    {
        // Before any download the state is empty, and a reply arriving then creates no window and
        // is not answered with a request.
        EventRoad road;
        QVERIFY(startRoad(road));
        QVERIFY(road.main->event_download_state.isEmpty());
        road.panel.send(tenEntries()[0].reply);
        QTest::qWait(200);
        QVERIFY(!road.log());
        QVERIFY(!road.download());
        QVERIFY(road.panel.messages().isEmpty());
    }

    void twoRepliesInOneWriteAreBothRows()
    {
        EventRoad road;
        QVERIFY(startRoad(road));
        const QList<Entry> entries = tenEntries();
        // The first request is answered with entries 1 and 2 at once; each becomes a row and
        // the count runs ahead, as when a re-sent request is answered twice.
        road.panel.answer = [&](const QString &message) {
            const int k = requestedEntry(message);
            if (k == 1)
                return entries[0].reply + entries[1].reply;
            return k >= 1 && k <= entries.size() ? entries[k - 1].reply : QByteArray();
        };
        road.main->event_date_format = "YY/DD/MM"; // as the Event Log button leaves it
        QList<QStringList> shown;
        road.closeLogWhenShown([&](show_log &log) {
            for (int r = 0; r < log.ListView1->topLevelItemCount(); ++r)
                shown << rowTexts(log.ListView1->topLevelItem(r));
        });
        road.main->eventItems[0]->trigger();
        // The download still ends with ten rows, and the two replies sent in one write became the
        // first two.
        QCOMPARE(shown.size(), 10);
        QCOMPARE(shown[0], entries[0].row);
        QCOMPARE(shown[1], entries[1].row);
    }

    // A user's disarm, a keypad access, a built-in table text beating the file's, a zone event
    // with and without Events.xml: against a real site file and a real Events.xml, the user
    // looked up as the event-log window does.
    void withRealFiles()
    {
        // The site file is created and later read with the same password.
        const QString kPassword = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);
        QTemporaryDir dir;
        const QString site = dir.filePath("site.mdb");
        // Three users, one with a null first name, so the lookup must handle a null field.
        QVERIFY(makeEventSite(
            site, kPassword,
            {{"Ann", "Lee", "007"}, {"Cy", "Dunn", "203"}, {QString(), "Nul", "009"}}));
        const QString events = dir.filePath("Events.xml");
        QVERIFY(writeEventsXml(
            events, {{"1146", "Zone Tamper"}, {"1001", "Smoke"}, {"1240", "Zone Bypass"}}));
        // describeEvent takes the code and number plus two lookups: the Events.xml text under
        // EVENT with key "Event_" + code, and the user's name from the site file.
        const auto describe = [&](const QString &code, const QString &number,
                                  const QString &eventsFile) {
            return describeEvent(
                code, number,
                [&](const QString &c) { return GetXMLValue(eventsFile, "EVENT", "Event_" + c); },
                [&](const QString &n) { return site::LookupUserName(site, kPassword, n); });
        };
        EventDescription d = describe("1174", "007", events);
        QCOMPARE(d.text, QStringLiteral("Area Disarmed"));
        QCOMPARE(d.extendedData, QStringLiteral("Ann Lee (User 7)"));
        d = describe("1173", "203", events);
        QCOMPARE(d.extendedData, QStringLiteral("Exit/Stay Key"));
        d = describe("1317", "203", events);
        QCOMPARE(d.text, QStringLiteral("Access Keypad 05"));
        QCOMPARE(d.extendedData, QStringLiteral("Cy Dunn (User 203)"));
        d = describe("1020", "001", events);
        QCOMPARE(d.text, QStringLiteral("Intruder Alarm Area 6"));
        QCOMPARE(d.extendedData, QStringLiteral("Control"));
        d = describe("1146", "004", events);
        QCOMPARE(d.text, QStringLiteral("Zone Tamper"));
        QCOMPARE(d.extendedData, QStringLiteral("Zone 4"));
        // Without Events.xml the zone event loses its text but keeps "Zone 4", which comes from
        // the number alone.
        d = describe("1146", "004", dir.filePath("missing.xml"));
        QCOMPARE(d.text, QString());
        QCOMPARE(d.extendedData, QStringLiteral("Zone 4"));
        // A code known neither to the table nor to the file gives empty text and empty data.
        d = describe("1500", "001", dir.filePath("missing.xml"));
        QCOMPARE(d.text, QString());
        QCOMPARE(d.extendedData, QString());
        d = describe("1001", "001", events); // the file's "Smoke" loses to the table
        QCOMPARE(d.text, QStringLiteral("Fire Alarm"));
        // "1240" takes its text from Events.xml, and its extended data shows the zone in brackets.
        d = describe("1240", "003", events);
        QCOMPARE(d.text, QStringLiteral("Zone Bypass"));
        QCOMPARE(d.extendedData, QStringLiteral("(Zone 3)"));
        d = describe("1174", "009", events); // a null first name counts as empty
        QCOMPARE(d.extendedData, QStringLiteral(" Nul (User 9)"));
    }
};

// Provides main() running the EventDownload slots in one application.
QTEST_MAIN(EventDownload)
#include "tst_event_download.moc"
