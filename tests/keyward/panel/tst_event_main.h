#pragma once
// The event-log road through the real main window: a site file from the template pointing at
// the fake panel on 127.0.0.1, users in it, an Events.xml, and the main window loaded over it.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/event_log_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"
#include "tests/support/main_road.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"
#include "tst_event_site.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

// One "LD" entry as the panel sends it, framed, with CR LF.
inline QByteArray ldReply(const QString &code, const QString &number, const QString &area,
                          const QString &hour, const QString &minute, const QString &month,
                          const QString &day, const QString &year)
{
    const QString message = QStringLiteral("LD") + code + number + area + hour + minute + month +
                            day + QStringLiteral("0000") + year;
    return (FakePanel::frame(message) + QStringLiteral("\r\n")).toLatin1();
}

// Entry number of an "ld" request message ("ld00700" -> 7), 0 for anything else.
inline int requestedEntry(const QString &message)
{
    if (message.size() != 7 || !message.startsWith(QLatin1String("ld")))
        return 0;
    return message.mid(2, 3).toInt();
}

// The template's site file with the date format, users and Events.xml of a test, and the main
// window loaded over it as the login's main one.
struct EventRoad : MainRoad
{
    // Builds the site (date format, users, Events.xml), loads the main window and waits for
    // its connection. Returns false when something could not be set up.
    bool start(const QString &dateFormat, const QList<SiteUser> &users,
               const QList<std::pair<QString, QString>> &eventTexts)
    {
        if (!templateSite(QStringLiteral("Site.mdb")))
            return false;
        if (!writeEventsXml(ctx.path(QStringLiteral("databases/Events.xml")), eventTexts))
            return false;
        try {
            dao::Database db = dao::Workspace::first().OpenDatabase(site, ctx.databasePassword());
            dao::Recordset m = db.OpenRecordset(QStringLiteral("KW_master_codes"));
            m.MoveFirst();
            m.Edit();
            m.SetField(QStringLiteral("date_format"), dateFormat);
            m.Update();
            dao::Recordset u = db.OpenRecordset(QStringLiteral("KW_users"));
            for (const SiteUser &user : users) {
                u.AddNew();
                u.SetField(QStringLiteral("first_name"), user.first);
                u.SetField(QStringLiteral("last_name"), user.last);
                u.SetField(QStringLiteral("user_number"), user.number);
                u.Update();
            }
        } catch (const dao::Error &) {
            return false;
        }
        return load({.show = false, .inContext = true});
    }

    EventLogHost &host() { return eventLogHost(*main); }
    Pelk_Button *eventLogButton() { return main->findChild<Pelk_Button *>("event_log"); }
    rec_events *download() { return main->findChild<rec_events *>("rec_events"); }
    show_log *log() { return host().log; }
    int rows() { return log() ? log()->ListView1->topLevelItemCount() : 0; }

    // Runs `inside` on the event loop every 20 ms (while modal windows are open) until it
    // returns true, for at most `ms`.
    void whileModal(std::function<bool()> inside, int ms = 20000)
    {
        auto *t = new QTimer(main.get());
        auto *left = new int(ms / 20);
        QObject::connect(t, &QTimer::timeout, t, [t, left, inside] {
            if (inside() || --*left <= 0) {
                t->stop();
                t->deleteLater();
                delete left;
            }
        });
        t->start(20);
    }

    // Closes the shown event-log window once it is visible, after `look` has seen it.
    void closeLogWhenShown(std::function<void(show_log &)> look = {})
    {
        whileModal([this, look] {
            show_log *w = log();
            if (!w || !w->isVisible())
                return false;
            if (look)
                look(*w);
            emit w->Pelk_Button2->Click();
            return true;
        });
    }
};
