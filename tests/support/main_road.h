#pragma once
// `Main` on a site file whose panel is the fake one on 127.0.0.1: the program folder, the panel,
// the context and the site file, and the two ways the main window comes up over them, loaded
// directly as the login loads it or through a real login as quilt. The site file is the
// caller's choice: one written by hand (site_writer.h) or one from the template Keyward carries.
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"
#include "tests/support/program_folder.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

struct MainRoad
{
    TestProgramFolder folder;
    FakePanel panel;
    ProgramContext ctx{folder.path()};
    QString site;
    // The main window of load(); a logged-in one belongs to the context (ctx.main).
    std::unique_ptr<Main> main;

    MainRoad() { QDir().mkpath(folder.file(QStringLiteral("databases"))); }
    ~MainRoad()
    {
        if (ctx.main == main.get())
            ctx.main = nullptr;
        main.reset();
        delete ctx.login;
        dao::Workspace::first().closeAll();
    }
    MainRoad(const MainRoad &) = delete;
    MainRoad &operator=(const MainRoad &) = delete;

    // databases/<name> made from the template, pointing at the fake panel; it becomes `site`.
    bool templateSite(const QString &name = QStringLiteral("Default.mdb"))
    {
        site = folder.file(QStringLiteral("databases/") + name);
        QFile::remove(site);
        if (!writeTemplateDatabase(site))
            return false;
        try {
            dao::Recordset rs = dao::Workspace::first()
                                    .OpenDatabase(site, ctx.databasePassword())
                                    .OpenRecordset(QStringLiteral("KW_connection"));
            rs.MoveFirst();
            rs.Edit();
            rs.SetField(QStringLiteral("ip1"), QStringLiteral("127.0.0.1"));
            rs.SetField(QStringLiteral("port1"), panel.portText());
            rs.Update();
        } catch (const dao::Error &) {
            return false;
        }
        return true;
    }

    struct Load
    {
        bool show = true;
        bool waitForLink = true;
        // Whether the context knows the window as its main one, as after a login.
        bool inContext = false;
    };

    // The main window's load on `site` as the login runs it, without the login window; true
    // once the panel's link stands (unless not waited for).
    bool load(Load how)
    {
        main = std::make_unique<Main>(ctx);
        if (how.inContext)
            ctx.main = main.get();
        main->endProgram = [] {};
        main->database_path = site;
        main->load();
        if (how.show)
            main->show();
        return !how.waitForLink || (panel.waitForClient() && waitConnected());
    }

    bool waitConnected()
    {
        return QTest::qWaitFor([&] { return main->Winsock1->isConnected(); });
    }

    // Logs in as quilt through a real login window on the folder's first site file; returns the
    // main window it shows (owned by the context), or null. `ended` counts the program's end.
    Main *logIn(std::function<void()> ended = [] {})
    {
        ctx.login = new Form2(ctx);
        ctx.login->endProgram = ended;
        QDeadlineTimer deadline(5000);
        while (ctx.login->database->currentIndex() != 1 && !deadline.hasExpired())
            QTest::qWait(5);
        ctx.login->txtuser->setText(QStringLiteral("quilt"));
        ctx.login->txtpass->setText(QStringLiteral("quilt"));
        ctx.login->login_Click();
        if (ctx.main)
            ctx.main->endProgram = ended;
        return ctx.main;
    }
};
