// Keyward in a person's hands: the built program on a real X server (Xvfb), a fresh program
// folder made from the template, the fake panel on loopback, and real mouse and keyboard events
// (xdotool) aimed at the controls where they stand on the screen. A probe loaded into the
// program as a Qt plug-in (tests/support/probe) tells where that is and what the controls show;
// it sends no input. Every step leaves a screenshot of the display in artefacts/road/.
#include "keyward/protocol/user_code_commands.h"
#include "keyward/startup/template_database.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"
#include "tests/support/postwick2.h"
#include "tests/support/probed_program.h"
#include "tests/support/program_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QString Password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);
const QString MasterCode = QStringLiteral("246810");

// Runs the event loop until `done` holds; false when `ms` passed first.
bool until(const std::function<bool()> &done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

QString artefactDir()
{
    const QByteArray env = qgetenv("KW_ARTEFACT_DIR");
    const QString dir =
        QDir(env.isEmpty() ? QStringLiteral(KW_ARTEFACT_DIR) : QString::fromLocal8Bit(env))
            .filePath(QStringLiteral("road"));
    QDir().mkpath(dir);
    return dir;
}

dao::Database open(const QString &site)
{
    return dao::Workspace::first().OpenDatabase(site, Password);
}

void setFirstRow(const QString &site, const QString &table, const QVariantMap &values)
{
    dao::Recordset rs = open(site).OpenRecordset(table);
    rs.MoveFirst();
    rs.Edit();
    for (auto it = values.begin(); it != values.end(); ++it)
        rs.SetField(it.key(), it.value());
    rs.Update();
}

// The rows of KW_users, read from the file (the program has it open at the same time).
QList<QVariantMap> users(const QString &site)
{
    QList<QVariantMap> rows;
    dao::Recordset rs = open(site).OpenRecordset(QStringLiteral("KW_users"));
    while (!rs.EOF_()) {
        QVariantMap row;
        for (const char *c :
             {"first_name", "last_name", "middle_name", "Phone_number", "Fax_number",
              "email_address", "user_number", "user_code", "area_access", "Future_1"})
            row.insert(QString::fromLatin1(c), rs.Field(QString::fromLatin1(c)));
        rows << row;
        rs.MoveNext();
    }
    return rows;
}

// An "LD" reply for event-log entry k.
QByteArray ldReply(int k)
{
    // Code, number, area, hour, minute, month, day, "0000", year.
    const QString message =
        QStringLiteral("LD1130") + QStringLiteral("%1").arg(k % 1000, 3, 10, QLatin1Char('0')) +
        QStringLiteral("1083011") + QStringLiteral("%1").arg(k % 28 + 1, 2, 10, QLatin1Char('0')) +
        QStringLiteral("000024");
    return (FakePanel::frame(message) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

class PersonRoad : public QObject
{
    Q_OBJECT

    TestDisplay xvfb;
    QString display;
    ProbedProgram keyward;
    int shots = 0;

    // ---- The probe ----
    QJsonObject ask(const QString &request) { return keyward.ask(request); }
    QJsonObject control(const QString &path) { return ask(QStringLiteral("find ") + path); }
    bool shows(const QString &path)
    {
        const QJsonObject c = control(path);
        return !c.contains("error") && c["seen"].toBool();
    }
    QString textOf(const QString &path) { return control(path)["text"].toString(); }
    bool enabled(const QString &path) { return control(path)["enabled"].toBool(); }
    QJsonArray rows(const QString &path) { return ask("items " + path)["rows"].toArray(); }
    QStringList windowNames()
    {
        QStringList names;
        for (const QJsonValue w : ask("windows")["windows"].toArray())
            names << w["name"].toString();
        return names;
    }

    // ---- Real input ----
    bool xdo(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
    bool clickAt(int x, int y)
    {
        // A move first, as a hand does: the picture buttons react to the pointer coming over.
        return xdo({"mousemove", "--sync", QString::number(x), QString::number(y)}) &&
               xdo({"click", "1"});
    }
    bool clickRect(const QJsonObject &r)
    {
        return clickAt(r["x"].toInt() + r["w"].toInt() / 2, r["y"].toInt() + r["h"].toInt() / 2);
    }
    // Clicks the middle of a control once it shows and is enabled.
    bool click(const QString &path)
    {
        if (!until([&] { return shows(path) && enabled(path); })) {
            qWarning() << "not clickable:" << path << control(path) << windowNames();
            return false;
        }
        return clickRect(control(path));
    }
    bool type(const QString &text) { return xdo({"type", "--delay", "25", text}); }
    bool key(const QString &k) { return xdo({"key", k}); }
    // Clicks a box, types into it, and sees the text arrive there.
    bool typeInto(const QString &path, const QString &text)
    {
        if (!click(path) || !until([&] { return control(path)["focus"].toBool(); }) ||
            !key("ctrl+a") || !type(text))
            return false;
        const bool arrived = until([&] { return textOf(path) == text; });
        if (!arrived)
            qWarning() << path << "shows" << textOf(path) << "not" << text;
        return arrived;
    }
    bool menuItem(const QString &owner, const QString &text)
    {
        QJsonObject r;
        if (!until([&] {
                r = ask(QStringLiteral("action %1 %2").arg(owner, text));
                return !r.contains("error");
            }))
            return false;
        return clickRect(r);
    }

    void shoot(const QString &what)
    {
        const QString file =
            QDir(artefactDir())
                .filePath(QStringLiteral("%1-%2.png").arg(++shots, 2, 10, QChar('0')).arg(what));
        QVERIFY2(ask("shot " + file)["saved"].toBool(), qPrintable(file));
    }

    // Logs in by typing, as at the start of a run; the main window shows.
    void logIn()
    {
        QVERIFY(until([&] { return shows("Form2/txtuser"); }, 60000));
        QVERIFY(typeInto("Form2/txtuser", "quilt"));
        QVERIFY(typeInto("Form2/txtpass", "quilt"));
        QVERIFY(control("Form2/txtpass")["masked"].toBool());
        QVERIFY(key("Return"));
        QVERIFY2(until([&] { return shows("Main/add_button") && !shows("Form2/txtuser"); }),
                 qPrintable(windowNames().join(',')));
    }

    // Whatever has the keyboard is something the user can see.
    void focusIsSeen(const char *when)
    {
        const QJsonObject f = ask("focus");
        QVERIFY2(f.contains("error") || f["seen"].toBool(),
                 qPrintable(QString("%1: %2").arg(when, f["name"].toString())));
    }

    // The built program, linked (or copied) into a test's program folder; empty on failure.
    static QString placeProgram(TestProgramFolder &folder)
    {
        return ProbedProgram::place(QStringLiteral("Keyward"), folder.path());
    }

    // Starts `program` on the test's display with the probe loaded, and connects to the probe.
    void startWithProbe(const QString &program) { QVERIFY(keyward.start(program, display)); }

    // A site file made from the template that points at `panel` with `masterCode`.
    static bool writeSiteFor(const QString &site, const FakePanel &panel,
                             const QString &masterCode = MasterCode)
    {
        if (!writeTemplateDatabase(site))
            return false;
        setFirstRow(site, "KW_connection", {{"ip1", "127.0.0.1"}, {"port1", panel.portText()}});
        setFirstRow(site, "KW_master_codes", {{"master1", masterCode}});
        return true;
    }

    // Starts the built program on a fresh folder whose site file points at `panel`, and logs in.
    // `fill` writes what the site file holds beyond the panel's settings, before the start.
    void startLoggedIn(TestProgramFolder &folder, FakePanel &panel, const QString &site,
                       const std::function<void()> &fill = {})
    {
        QVERIFY(writeSiteFor(site, panel));
        if (fill)
            fill();
        const QString program = placeProgram(folder);
        QVERIFY(!program.isEmpty());
        startWithProbe(program);
        if (QTest::currentTestFailed())
            return;
        logIn();
        QVERIFY(panel.waitForClient(15000));
        QVERIFY(until([&] { return textOf("Main/Label4") == "Online"; }));
    }

    QString focusName() { return ask("focus")["name"].toString(); }

    // Picks a site file in the login window's list by clicks: its arrow, then the file's row.
    bool chooseSite(const QString &file)
    {
        if (textOf("Form2/database") == file)
            return true;
        const QJsonObject box = control("Form2/database");
        if (!clickAt(box["x"].toInt() + box["w"].toInt() - 8,
                     box["y"].toInt() + box["h"].toInt() / 2))
            return false;
        QJsonObject row;
        if (!until([&] {
                for (const QJsonValue r : rows("Form2/database"))
                    if (r["text"].toString() == file && r.toObject().contains("rect")) {
                        row = r["rect"].toObject();
                        return true;
                    }
                return false;
            }))
            return false;
        return clickRect(row) && until([&] { return textOf("Form2/database") == file; });
    }

    // Picks a user number in the record panel's drop-down list by typing it and clicking its row.
    bool pickUserNumber(const QString &number)
    {
        if (!click("Main/user_numbers") ||
            !until([&] { return ask("items Main/user_numbers")["visible"].toBool(); }) ||
            !type(number))
            return false;
        QJsonObject row;
        if (!until([&] {
                for (const QJsonValue r : rows("Main/user_numbers"))
                    if (r["text"].toString() == number && r.toObject().contains("rect")) {
                        row = r["rect"].toObject();
                        return true;
                    }
                return false;
            }))
            return false;
        return clickRect(row) && until([&] { return textOf("Main/user_numbers") == number; }) &&
               until([&] { return !ask("items Main/user_numbers")["visible"].toBool(); });
    }

    // Clicks the list entry with this text; true once the record panel shows `firstName`.
    bool selectEntry(const QString &text, const QString &firstName)
    {
        QJsonObject entry;
        const bool listed = until([&] {
            for (const QJsonValue r : rows("Main/lstdata"))
                if (r["text"].toString() == text && r.toObject().contains("rect")) {
                    entry = r["rect"].toObject();
                    return enabled("Main/lstdata");
                }
            return false;
        });
        return listed && clickRect(entry) && until([&] {
                   return textOf("Main/txtFirstName") == firstName && enabled("Main/cmdEdit");
               });
    }

    // Ida Moss at 099 with the code 135790 and area 1, written straight into the site file.
    static void addIdaMoss(const QString &site)
    {
        dao::Recordset rs = open(site).OpenRecordset(QStringLiteral("KW_users"));
        rs.AddNew();
        rs.SetField("first_name", "Ida");
        rs.SetField("last_name", "Moss");
        rs.SetField("user_number", "099");
        rs.SetField("user_code", "135790");
        rs.SetField("area_access", "10000000");
        rs.Update();
    }

    // A second site file with a panel of its own. A person selected in the first file, Logout,
    // a login into the second: its list and panel, nothing selected; the next person added goes
    // into the second file and is programmed into the second panel only; a person of the second
    // file edits only there.
    void secondSiteRoad(const QString &site, FakePanel &panel, const QString &second,
                        FakePanel &secondPanel, QList<QString> &secondCodes)
    {
        // Another program puts a person into the first file; Show All off and on lists him.
        dao::Recordset bob = open(site).OpenRecordset(QStringLiteral("KW_users"));
        bob.AddNew();
        const std::pair<const char *, const char *> fields[] = {{"first_name", "Bob"},
                                                                {"last_name", "Birch"},
                                                                {"user_number", "077"},
                                                                {"user_code", "405060"},
                                                                {"area_access", "10000000"}};
        for (const auto &[c, v] : fields)
            bob.SetField(QString::fromLatin1(c), QString::fromLatin1(v));
        bob.Update();
        const QList<QVariantMap> firstFile = users(site);
        QVERIFY(click("Main/Check1"));
        QVERIFY(until([&] { return !control("Main/Check1")["checked"].toBool(); }));
        // The pointer leaves and comes back: a synced move to where it already is never ends.
        QVERIFY(xdo({"mousemove", "--sync", "2", "2"}));
        QVERIFY(click("Main/Check1"));
        QVERIFY(until([&] { return control("Main/Check1")["checked"].toBool(); }));
        QVERIFY(selectEntry("Bob Birch (User 077)", "Bob"));
        shoot("first-file-selected");

        QVERIFY(menuItem("bar:Main", "File"));
        QVERIFY(menuItem("file", "Logout"));
        QVERIFY(until([&] { return shows("Form2/txtuser") && !shows("Main/add_button"); }));
        QVERIFY(chooseSite("Second.mdb"));
        shoot("second-file-chosen");
        logIn();
        if (QTest::currentTestFailed())
            return;

        // The second file's list and panel; nothing of Bob.
        QVERIFY(secondPanel.waitForClient(15000));
        QVERIFY(panel.waitForDisconnect(15000));
        QVERIFY(until([&] { return textOf("Main/Label4") == "Online"; }));
        QVERIFY(until([&] {
            const QJsonArray listed = rows("Main/lstdata");
            return listed.size() == 1 && listed[0]["text"].toString() == "Cy Cedar (User 004)";
        }));
        QCOMPARE(textOf("Main/txtFirstName"), QString());
        QCOMPARE(textOf("Main/txtLastName"), QString());
        QVERIFY(!enabled("Main/cmdEdit"));
        QVERIFY(!enabled("Main/delete"));
        shoot("second-file");

        // The next person, by clicks; 077 is free here, 004 is taken.
        const int firstPanelLines = panel.lines().size();
        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName") && enabled("Main/cancel"); }));
        for (const QJsonValue r : rows("Main/user_numbers")) {
            if (r["text"].toString() == "077")
                QVERIFY(r["enabled"].toBool());
            if (r["text"].toString() == "004")
                QVERIFY(!r["enabled"].toBool());
        }
        QVERIFY(typeInto("Main/txtFirstName", "Eve"));
        QVERIFY(typeInto("Main/txtLastName", "Elm"));
        QVERIFY(pickUserNumber("005"));
        QVERIFY(typeInto("Main/user_code", "246800"));
        QVERIFY(click("Main/area2_tick"));
        QVERIFY(until([&] { return control("Main/area2_tick")["checked"].toBool(); }));
        secondCodes.clear();
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return secondCodes.size() >= 2; }));
        // The second file's master code, encoded as every frame carries it.
        const QString masterField =
            cu::setMessage("005", "864200", cu::ClearedCodeField, "01").mid(5, 12);
        for (const QString &m : secondCodes) {
            QCOMPARE(m.mid(2, 3), QString("005"));
            QCOMPARE(m.mid(5, 12), masterField);
        }
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        QVERIFY(until([&] { return users(second).size() == 2; }));
        QList<QVariantMap> stored = users(second);
        QCOMPARE(stored[1]["last_name"].toString(), QString("Elm"));
        QCOMPARE(stored[1]["user_number"].toString(), QString("005"));
        QCOMPARE(stored[1]["user_code"].toString(), QString("246800"));
        QCOMPARE(users(site), firstFile);
        QCOMPARE(panel.lines().size(), firstPanelLines);
        shoot("second-file-added");

        // A person of the second file edits there, and only there.
        QVERIFY(selectEntry("Cy Cedar (User 004)", "Cy"));
        QVERIFY(click("Main/cmdEdit"));
        QVERIFY(until([&] { return enabled("Main/txtPhone") && enabled("Main/cmdsave"); }));
        QVERIFY(typeInto("Main/txtPhone", "0777 222"));
        secondCodes.clear();
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return secondCodes.size() >= 2; }));
        for (const QString &m : secondCodes)
            QCOMPARE(m.mid(2, 3), QString("004"));
        QVERIFY(until([&] { return users(second)[0]["Phone_number"].toString() == "0777 222"; }));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        QCOMPARE(users(second)[1]["last_name"].toString(), QString("Elm"));
        QCOMPARE(users(site), firstFile);
        QCOMPARE(panel.lines().size(), firstPanelLines);
        shoot("second-file-edited");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb is not installed");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is not installed");
        QVERIFY(registerPostwick2ForTests());
        QVERIFY(xvfb.start("1280x1024x24"));
        display = xvfb.name;
    }

    void cleanupTestCase()
    {
        keyward.stop();
        xvfb.stop();
        dao::Workspace::first().closeAll();
    }

    void road()
    {
        // A fresh program folder with the built program, a site file made from the template
        // that points at the fake panel with a master code of its own, and the fake plug-in.
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        QVERIFY(writeSiteFor(site, panel));
        // The second site file, with a panel and a master code of its own.
        const QString second = folder.file("databases/Second.mdb");
        FakePanel secondPanel;
        QVERIFY(writeSiteFor(second, secondPanel, "864200"));
        {
            dao::Recordset cy = open(second).OpenRecordset(QStringLiteral("KW_users"));
            cy.AddNew();
            cy.SetField("first_name", "Cy");
            cy.SetField("last_name", "Cedar");
            cy.SetField("user_number", "004");
            cy.SetField("user_code", "700800");
            cy.SetField("area_access", "10000000");
            cy.Update();
        }
        QList<QString> secondCodes;
        secondPanel.answer = [&](const QString &message) -> QByteArray {
            if (!message.startsWith("cu"))
                return {};
            secondCodes << message;
            return (FakePanel::frame("CU" + message.mid(2, 3)) + "\r\n").toLatin1();
        };
        QVERIFY(!installFakeProxPlugin(folder.path()).isEmpty());
        const QString program = placeProgram(folder);
        QVERIFY(!program.isEmpty());

        // The panel answers every code command, and event-log requests a moment later, so a
        // download runs long enough to be cancelled.
        QList<QString> codeMessages;
        panel.answer = [&](const QString &message) -> QByteArray {
            if (message.startsWith("cu")) {
                codeMessages << message;
                return (FakePanel::frame("CU" + message.mid(2, 3)) + "\r\n").toLatin1();
            }
            if (message.startsWith("ld")) {
                const int k = message.mid(2, 3).toInt();
                QTimer::singleShot(40, &panel, [&panel, k] { panel.send(ldReply(k)); });
            }
            return {};
        };
        auto ldRequests = [&] { return panel.messages().filter(QRegularExpression("^ld")).size(); };

        startWithProbe(program);
        if (QTest::currentTestFailed())
            return;

        // ---- Login by typing ----
        QVERIFY(until([&] { return shows("Form2/txtuser"); }, 60000));
        QVERIFY(chooseSite("Default.mdb"));
        shoot("login");
        logIn();
        QVERIFY(panel.waitForClient(15000));
        QVERIFY(until([&] { return textOf("Main/Label4") == "Online"; }));
        shoot("main");
        const int connections = panel.connectionCount();

        // ---- New User: every box clicked and typed into ----
        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName") && enabled("Main/cancel"); }));
        shoot("new-user");
        const QList<std::pair<QString, QString>> boxes = {
            {"txtFirstName", "Ada"},         {"txtLastName", "Lovelace"},
            {"txtMiddleName", "King"},       {"txtPhone", "0123 456"},
            {"txtfax", "0123 457"},          {"txtemail", "ada@example.org"},
            {"txtNotes", "Road test notes"},
        };
        for (const auto &[box, text] : boxes)
            QVERIFY2(typeInto("Main/" + box, text), qPrintable(box));

        // The user number from the drop-down list, by a click on its row.
        QVERIFY(click("Main/user_numbers"));
        QVERIFY(until([&] { return ask("items Main/user_numbers")["visible"].toBool(); }));
        QVERIFY(type("042"));
        QJsonObject row042;
        QVERIFY(until([&] {
            for (const QJsonValue r : rows("Main/user_numbers"))
                if (r["text"].toString() == "042" && r.toObject().contains("rect")) {
                    row042 = r["rect"].toObject();
                    return true;
                }
            return false;
        }));
        shoot("user-number-list");
        QVERIFY(clickRect(row042));
        QVERIFY(until([&] { return textOf("Main/user_numbers") == "042"; }));
        QVERIFY(until([&] { return !ask("items Main/user_numbers")["visible"].toBool(); }));

        QVERIFY(typeInto("Main/user_code", "135790"));
        for (const char *tick : {"Main/area1_tick", "Main/area6_tick"}) {
            QVERIFY(click(tick));
            QVERIFY(until([&] { return control(tick)["checked"].toBool(); }));
        }
        for (int k : {2, 3, 4, 5, 7, 8})
            QVERIFY(!control(QStringLiteral("Main/area%1_tick").arg(k))["checked"].toBool());
        shoot("filled");

        // ---- Save: both frames with mask 21, the row in the site file ----
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return codeMessages.size() >= 2; }));
        for (const QString &m : codeMessages) {
            QCOMPARE(m.size(), 33);
            QCOMPARE(m.mid(2, 3), QString("042"));
            QCOMPARE(m.mid(29, 2), QString("21"));
        }
        QCOMPARE(codeMessages[0].mid(17, 12), QString(12, '0'));
        QCOMPARE(codeMessages[1].mid(17, 12), QString("010305070900"));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        QVERIFY(until([&] { return textOf("Main/Label3") == "User '042' was changed."; }));
        QList<QVariantMap> stored = users(site);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]["user_number"].toString(), QString("042"));
        QCOMPARE(stored[0]["last_name"].toString(), QString("Lovelace"));
        QCOMPARE(stored[0]["email_address"].toString(), QString("ada@example.org"));
        QCOMPARE(stored[0]["Future_1"].toString(), QString("Road test notes"));
        QCOMPARE(stored[0]["user_code"].toString(), QString("135790"));
        QCOMPARE(stored[0]["area_access"].toString(), QString("10000100"));
        shoot("saved");
        // The panel's answer stands on the status line past the master-code watch's ticks.
        QTest::qWait(600);
        QCOMPARE(textOf("Main/Label3"), QString("User '042' was changed."));
        focusIsSeen("after the save");

        // ---- Select the person by a click in the list ----
        auto selectPerson = [&] {
            QJsonObject entry;
            const bool listed = until([&] {
                for (const QJsonValue r : rows("Main/lstdata"))
                    if (r["text"].toString() == "Ada Lovelace (User 042)" &&
                        r.toObject().contains("rect")) {
                        entry = r["rect"].toObject();
                        return enabled("Main/lstdata");
                    }
                return false;
            });
            return listed && clickRect(entry) && until([&] {
                       return textOf("Main/txtFirstName") == "Ada" && enabled("Main/cmdEdit") &&
                              enabled("Main/delete");
                   });
        };
        QVERIFY(selectPerson());
        shoot("selected");

        // ---- Edit User, one field changed, Save ----
        QVERIFY(click("Main/cmdEdit"));
        QVERIFY(until([&] { return enabled("Main/txtPhone") && enabled("Main/cmdsave"); }));
        QVERIFY(typeInto("Main/txtPhone", "0999 111"));
        shoot("editing");
        codeMessages.clear();
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return codeMessages.size() >= 2; }));
        QCOMPARE(codeMessages[1].mid(29, 2), QString("21"));
        QVERIFY(until([&] {
            const QList<QVariantMap> rows = users(site);
            return rows.size() == 1 && rows[0]["Phone_number"].toString() == "0999 111";
        }));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        QVERIFY(until([&] { return !enabled("Main/txtPhone"); }));
        shoot("edited");

        // ---- Delete User, "Yes" ----
        QVERIFY(selectPerson());
        codeMessages.clear();
        QVERIFY(click("Main/delete"));
        QVERIFY(until([&] { return shows("delete_users/yes"); }));
        shoot("delete-question");
        QVERIFY(click("delete_users/yes"));
        QVERIFY(until([&] { return codeMessages.size() == 1; }));
        QCOMPARE(codeMessages[0].size(), 39);
        QCOMPARE(codeMessages[0].mid(2, 3), QString("042"));
        QVERIFY(until([&] { return users(site).isEmpty(); }));
        QVERIFY(until([&] { return !windowNames().contains("delete_users"); }));
        shoot("deleted");
        focusIsSeen("after the delete question closed");

        // Shift+Tab and Tab never reach a control the user cannot see; the test button below
        // the visible area would close the panel connection on Space.
        QVERIFY(click("Main/txtSearch"));
        for (int k = 0; k < 12; ++k) {
            QVERIFY(key("shift+Tab"));
            QTest::qWait(30);
            focusIsSeen("Shift+Tab");
        }
        for (int k = 0; k < 12; ++k) {
            QVERIFY(key("Tab"));
            QTest::qWait(30);
            focusIsSeen("Tab");
        }
        QVERIFY(panel.hasClient());
        QCOMPARE(panel.connectionCount(), connections);

        // ---- Event Log, All Events, Cancel while it runs ----
        QVERIFY(click("Main/event_log"));
        QVERIFY(until([&] { return shows("menu_event_log"); }));
        shoot("event-log-menu");
        QVERIFY(menuItem("menu_event_log", "All Events"));
        QVERIFY(until([&] { return shows("rec_events/zbButtons_H1"); }));
        QVERIFY(until([&] { return ldRequests() >= 5; }));
        shoot("event-download");
        QVERIFY(click("rec_events/zbButtons_H1"));
        QVERIFY(until([&] { return !windowNames().contains("rec_events"); }));
        const int asked = ldRequests();
        QVERIFY(asked < 512);
        QTest::qWait(300);
        QVERIFY(ldRequests() <= asked + 1); // at most the one already on its way
        shoot("download-cancelled");
        focusIsSeen("after the download window closed");

        // ---- Logout and log in again; the window still takes clicks ----
        QVERIFY(menuItem("bar:Main", "File"));
        QVERIFY(menuItem("file", "Logout"));
        QVERIFY(until([&] { return shows("Form2/txtuser") && !shows("Main/add_button"); }));
        QCOMPARE(textOf("Form2/txtuser"), QString());
        shoot("logged-out");
        logIn();
        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName"); }));
        QVERIFY(click("Main/cancel"));
        QVERIFY(until([&] { return !enabled("Main/txtFirstName") && enabled("Main/add_button"); }));
        shoot("logged-in-again");

        // ---- Another site file is another site ----
        secondSiteRoad(site, panel, second, secondPanel, secondCodes);
        if (QTest::currentTestFailed())
            return;

        // ---- File > Exit ends the program ----
        QVERIFY(menuItem("bar:Main", "File"));
        QVERIFY(menuItem("file", "Exit"));
        QVERIFY(keyward.process.waitForFinished(30000));
        QCOMPARE(keyward.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(keyward.process.exitCode(), 0);
        QVERIFY(panel.violations().isEmpty());
        QVERIFY(secondPanel.violations().isEmpty());
    }

    // A new person by keys alone, from First Name to the last area tick: text typed, Tab to
    // the next control (out of Notes too), Space on the ticks; then saved with the mouse.
    void newPersonByKeys()
    {
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        panel.answer = [](const QString &message) -> QByteArray {
            if (message.startsWith("cu"))
                return (FakePanel::frame("CU" + message.mid(2, 3)) + "\r\n").toLatin1();
            return {};
        };
        startLoggedIn(folder, panel, site);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName") && enabled("Main/cancel"); }));
        QVERIFY(click("Main/txtFirstName"));
        QVERIFY(until([&] { return focusName() == "txtFirstName"; }));
        const QList<std::pair<QString, QString>> boxes = {
            {"txtFirstName", "Grace"},     {"txtLastName", "Hopper"},
            {"txtMiddleName", "Brewster"}, {"txtPhone", "0123 999"},
            {"txtfax", "0123 998"},        {"txtemail", "grace@example.org"},
            {"txtNotes", "By keys alone"}, {"user_numbers", "077"},
            {"user_code", "975310"},
        };
        for (const auto &[box, text] : boxes) {
            QVERIFY2(until([&] { return focusName() == box; }), qPrintable(focusName()));
            QVERIFY(type(text));
            QVERIFY2(until([&] { return textOf("Main/" + box) == text; }),
                     qPrintable(box + ": " + textOf("Main/" + box)));
            QVERIFY(key("Tab"));
        }
        const QList<int> ticked = {2, 5, 8};
        for (int k = 1; k <= 8; ++k) {
            const QString tick = QStringLiteral("area%1_tick").arg(k);
            QVERIFY2(until([&] { return focusName() == tick; }), qPrintable(focusName()));
            if (ticked.contains(k)) {
                QVERIFY(key("space"));
                QVERIFY(until([&] { return control("Main/" + tick)["checked"].toBool(); }));
            }
            if (k < 8)
                QVERIFY(key("Tab"));
        }
        // Shift+Tab goes back through the ticks and the boxes into Notes and out of it again.
        for (int k = 0; k < 10; ++k)
            QVERIFY(key("shift+Tab"));
        QVERIFY2(until([&] { return focusName() == "txtNotes"; }), qPrintable(focusName()));
        QVERIFY(key("shift+Tab"));
        QVERIFY2(until([&] { return focusName() == "txtemail"; }), qPrintable(focusName()));
        QCOMPARE(textOf("Main/txtNotes"), QString("By keys alone"));
        shoot("filled-by-keys");

        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return users(site).size() == 1; }));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        const QVariantMap row = users(site).first();
        QCOMPARE(row["first_name"].toString(), QString("Grace"));
        QCOMPARE(row["last_name"].toString(), QString("Hopper"));
        QCOMPARE(row["middle_name"].toString(), QString("Brewster"));
        QCOMPARE(row["Phone_number"].toString(), QString("0123 999"));
        QCOMPARE(row["Fax_number"].toString(), QString("0123 998"));
        QCOMPARE(row["email_address"].toString(), QString("grace@example.org"));
        QCOMPARE(row["Future_1"].toString(), QString("By keys alone"));
        QCOMPARE(row["user_number"].toString(), QString("077"));
        QCOMPARE(row["user_code"].toString(), QString("975310"));
        QCOMPARE(row["area_access"].toString(), QString("01001001"));
        shoot("saved-by-keys");

        keyward.stop();
        dao::Workspace::first().closeAll();
    }

    // A person moved 099 -> 077 with the code unchanged, by real clicks, against a panel that
    // refuses a code another number holds: the code ends at 077, and 099 is cleared and free.
    void movedPersonKeepsTheCode()
    {
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        panel.codeSlots = true;
        panel.masterCode = MasterCode;
        panel.heldCodes.insert("099", "010305070900");
        auto stop = qScopeGuard([&] { keyward.stop(); });
        startLoggedIn(folder, panel, site, [&] { addIdaMoss(site); });
        if (QTest::currentTestFailed())
            return;

        // Select Ida by a click in the list, Edit User, 077 from the number list, Save.
        QVERIFY(selectEntry("Ida Moss (User 099)", "Ida"));
        QVERIFY(click("Main/cmdEdit"));
        QVERIFY(until([&] { return enabled("Main/user_numbers"); }));
        QVERIFY(click("Main/user_numbers"));
        QVERIFY(until([&] { return ask("items Main/user_numbers")["visible"].toBool(); }));
        QVERIFY(type("077"));
        QJsonObject row077;
        QVERIFY(until([&] {
            for (const QJsonValue r : rows("Main/user_numbers"))
                if (r["text"].toString() == "077" && r.toObject().contains("rect")) {
                    row077 = r["rect"].toObject();
                    return true;
                }
            return false;
        }));
        QVERIFY(clickRect(row077));
        QVERIFY(until([&] { return textOf("Main/user_numbers") == "077"; }));
        shoot("move-to-077");
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return textOf("Main/Label3") == "User '077' was changed."; }));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        shoot("moved");

        QCOMPARE(panel.heldCodes, (QHash<QString, QString>{{"077", "010305070900"}}));
        QCOMPARE(panel.messages().first().left(5), QStringLiteral("cu099"));
        const QList<QVariantMap> stored = users(site);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]["user_number"].toString(), QStringLiteral("077"));
        QCOMPARE(stored[0]["user_code"].toString(), QStringLiteral("135790"));
        // 099 can be chosen again.
        bool free099 = false;
        for (const QJsonValue r : rows("Main/user_numbers"))
            if (r["text"].toString() == "099")
                free099 = r["enabled"].toBool();
        QVERIFY(free099);
        QVERIFY(panel.violations().isEmpty());
    }

    // A New User saved by clicks, a person picked, and a restored copy moved over the site
    // file, whose row with that person's ID is someone else at the same number: Delete User,
    // with or without a Logout first, deletes nobody and sends the panel nothing.
    void deleteAfterAReplacementDeletesNobody_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::newRow("no logout") << false;
        QTest::newRow("logout") << true;
    }
    void deleteAfterAReplacementDeletesNobody()
    {
        QFETCH(bool, logout);
        const QString name = logout ? "logout" : "no-logout";
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        panel.answer = [](const QString &message) -> QByteArray {
            if (message.startsWith("cu"))
                return (FakePanel::frame("CU" + message.mid(2, 3)) + "\r\n").toLatin1();
            return {};
        };
        const auto person = [](const QString &file, const char *first, const char *last,
                               const char *number) {
            dao::Recordset rs = open(file).OpenRecordset(QStringLiteral("KW_users"));
            rs.AddNew();
            rs.SetField("first_name", first);
            rs.SetField("last_name", last);
            rs.SetField("user_number", number);
            rs.SetField("user_code", "135790");
            rs.SetField("area_access", "10000000");
            rs.Update();
        };
        auto stop = qScopeGuard([&] { keyward.stop(); });
        startLoggedIn(folder, panel, site, [&] { person(site, "Zed", "Zinc", "050"); });
        if (QTest::currentTestFailed())
            return;

        // A New User, by clicks and keys: `adding` stays set after it is stored.
        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName") && enabled("Main/cancel"); }));
        QVERIFY(typeInto("Main/txtFirstName", "Eve"));
        QVERIFY(typeInto("Main/txtLastName", "Elm"));
        QVERIFY(pickUserNumber("006"));
        QVERIFY(typeInto("Main/user_code", "246800"));
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return users(site).size() == 2; }));
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }));
        QVERIFY(selectEntry("Zed Zinc (User 050)", "Zed"));
        shoot("replaced-" + name + "-zed-selected");

        // The restored copy: Yan Yew holds Zed's ID and number.
        const QString copy = folder.file("restored.part");
        QVERIFY(writeSiteFor(copy, panel));
        person(copy, "Yan", "Yew", "050");
        person(copy, "Uma", "Urn", "051");
        const QList<QVariantMap> restored = users(copy);
        if (logout) {
            QVERIFY(menuItem("bar:Main", "File"));
            QVERIFY(menuItem("file", "Logout"));
            QVERIFY(until([&] { return shows("Form2/txtuser") && !shows("Main/add_button"); }));
        }
        QCOMPARE(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(site).constData()),
                 0);
        panel.clearRecords();
        if (logout) {
            logIn();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(until([&] { return rows("Main/lstdata").size() == 2; }));
            shoot("replaced-logout-listed");
            // Zed is gone from the panel: there is no one to delete.
            QCOMPARE(textOf("Main/txtFirstName"), QString());
            QVERIFY(!enabled("Main/delete"));
            QVERIFY(!enabled("Main/cmdEdit"));
        } else {
            QVERIFY(click("Main/delete"));
            // Either the question, or at once the word that the file was replaced.
            QVERIFY(until([&] { return shows("message/mess") || shows("delete_users/yes"); }));
            if (shows("delete_users/yes"))
                QVERIFY(click("delete_users/yes"));
            QVERIFY(until([&] { return shows("message/mess"); }));
            shoot("replaced-no-logout-told");
            QCOMPARE(control("message")["title"].toString(), QStringLiteral("Database Error..."));
            QVERIFY2(textOf("message/mess")
                         .contains("'Zed Zinc' (User 050) was read from the file that was "
                                   "replaced: select the person again."),
                     qPrintable(textOf("message/mess")));
            QVERIFY(click("message/ok"));
            QVERIFY(until([&] { return !shows("message/mess"); }));
            QVERIFY(until([&] {
                const QJsonArray listed = rows("Main/lstdata");
                return listed.size() == 2 && listed[0]["text"].toString() == "Yan Yew (User 050)";
            }));
            QCOMPARE(textOf("Main/txtFirstName"), QString());
            QVERIFY(!enabled("Main/delete"));
            shoot("replaced-no-logout-after");
        }
        QTest::qWait(500);
        QCOMPARE(panel.messages(), QStringList());
        QCOMPARE(users(site), restored);
        QVERIFY(!textOf("Main/Label3").contains("'050'"));
    }

    // A panel silent for one Save, answering from then on: the user reads the message, clicks
    // "OK" and "Save" again at once, by real clicks. The retry is stored, and the panel and the
    // site file agree.
    void retryRightAfterASilentSaveStores()
    {
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        panel.codeSlots = true;
        panel.masterCode = MasterCode;
        panel.silent = true;
        auto stop = qScopeGuard([&] { keyward.stop(); });
        startLoggedIn(folder, panel, site);
        if (QTest::currentTestFailed())
            return;
        const int connections = panel.connectionCount();

        QVERIFY(click("Main/add_button"));
        QVERIFY(until([&] { return enabled("Main/txtFirstName") && enabled("Main/cancel"); }));
        QVERIFY(typeInto("Main/txtFirstName", "Una"));
        QVERIFY(typeInto("Main/txtLastName", "Vale"));
        QVERIFY(pickUserNumber("042"));
        QVERIFY(typeInto("Main/user_code", "135790"));
        QVERIFY(click("Main/area1_tick"));
        QVERIFY(until([&] { return control("Main/area1_tick")["checked"].toBool(); }));
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return shows("message/mess"); }, 20000));
        QCOMPARE(control("message")["title"].toString(), QStringLiteral("Save Error..."));
        QVERIFY(textOf("message/mess")
                    .startsWith("The Tavlin did not answer the code sent for "
                                "'Una Vale' (User 042)."));
        shoot("retry-silent-save");
        QVERIFY(users(site).isEmpty());

        panel.silent = false;
        QVERIFY(click("message/ok"));
        QVERIFY(until([&] { return !shows("message/mess"); }));
        QVERIFY(click("Main/cmdsave"));
        QVERIFY(until([&] { return windowNames().contains("Form3"); }, 5000));
        shoot("retry-saving");
        QVERIFY(until([&] { return !windowNames().contains("Form3"); }, 20000));
        QVERIFY(until([&] { return textOf("Main/Label3") == "User '042' was changed."; }));
        shoot("retry-stored");
        QVERIFY(!shows("message/mess"));
        const QList<QVariantMap> stored = users(site);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0]["user_number"].toString(), QStringLiteral("042"));
        QCOMPARE(stored[0]["user_code"].toString(), QStringLiteral("135790"));
        QCOMPARE(panel.heldCodes, (QHash<QString, QString>{{"042", "010305070900"}}));
        QCOMPARE(panel.connectionCount(), connections + 1);
        QVERIFY(until([&] { return textOf("Main/Label4") == "Online"; }));
        QVERIFY(panel.violations().isEmpty());
    }

    // A save cut by a crash: at the next start its report shows over the main window, which
    // stays beneath it, and "OK" by a click closes it.
    void interruptedSaveShowsOverTheMainWindow()
    {
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        QFile mark(folder.file("save_in_progress.txt"));
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.write("'Ida Moss' (User 099)\n" + site.toUtf8() + "\n2026-12-16T05:00:00\n");
        mark.close();
        auto stop = qScopeGuard([&] { keyward.stop(); });
        startLoggedIn(folder, panel, site);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(until([&] { return shows("message/mess"); }));
        QCOMPARE(control("message")["title"].toString(), QStringLiteral("Interrupted Save..."));
        QVERIFY(textOf("message/mess").startsWith("The save of 'Ida Moss' (User 099)"));
        QVERIFY(shows("Main/add_button"));
        shoot("interrupted-save");
        QVERIFY(click("message/ok"));
        QVERIFY(until([&] { return !shows("message/mess"); }));
        QVERIFY(!QFile::exists(mark.fileName()));
    }

    // Delete User and "Yes" by real clicks, against a panel that refuses the delete frame and
    // against one that stays silent from the delete on: the person stays in the site file and
    // in the list, the panel still holds the code, and one message says so.
    void deleteNotTakenByThePanel_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refused") << false;
        QTest::newRow("silent") << true;
    }
    void deleteNotTakenByThePanel()
    {
        QFETCH(bool, silent);
        TestProgramFolder folder;
        const QString site = folder.file("databases/Default.mdb");
        FakePanel panel;
        panel.codeSlots = true;
        panel.masterCode = MasterCode;
        panel.heldCodes.insert("099", "010305070900");
        if (!silent) {
            // Refuses the delete as a panel does a code in use; takes nothing.
            panel.codeSlots = false;
            panel.answer = [](const QString &message) -> QByteArray {
                if (!message.startsWith("cu"))
                    return {};
                return (FakePanel::frame("CU255") + "\r\n").toLatin1();
            };
        }
        QList<QVariantMap> before;
        auto stop = qScopeGuard([&] { keyward.stop(); });
        startLoggedIn(folder, panel, site, [&] {
            addIdaMoss(site);
            before = users(site);
        });
        if (QTest::currentTestFailed())
            return;
        panel.silent = silent;
        const QString name = silent ? "silent" : "refused";

        QVERIFY(selectEntry("Ida Moss (User 099)", "Ida"));
        QVERIFY(click("Main/delete"));
        QVERIFY(until([&] { return shows("delete_users/yes"); }));
        QVERIFY(click("delete_users/yes"));
        QVERIFY(panel.waitForLines(1, 15000));
        QCOMPARE(panel.messages(), QStringList{cu::deleteMessage("099", MasterCode)});
        // Waiting for the answer, the question cannot be answered again.
        if (silent) {
            QVERIFY(until([&] { return !enabled("delete_users/no"); }, 2000));
            shoot("delete-waiting-" + name);
        }
        QVERIFY(until([&] { return shows("message/mess"); }, 15000));
        shoot("delete-not-taken-" + name);
        const QString text = textOf("message/mess");
        QCOMPARE(control("message")["title"].toString(), QStringLiteral("Delete Error..."));
        QVERIFY2(text.contains("The person is still in the site file, and the Tavlin still holds "
                               "the code of User Number '099'"),
                 qPrintable(text));
        QVERIFY(!text.contains("select another code"));
        QVERIFY(!windowNames().contains("delete_users"));
        QCOMPARE(users(site), before);
        QCOMPARE(panel.heldCodes, (QHash<QString, QString>{{"099", "010305070900"}}));
        QVERIFY(click("message/ok"));
        QVERIFY(until([&] { return !shows("message/mess"); }));
        QVERIFY(until([&] {
            const QJsonArray listed = rows("Main/lstdata");
            return listed.size() == 1 && listed[0]["text"].toString() == "Ida Moss (User 099)";
        }));
        shoot("delete-kept-" + name);
        // One message only: nothing else comes.
        QTest::qWait(500);
        QVERIFY(!shows("message/mess"));
        QCOMPARE(panel.messages().size(), 1);
        QVERIFY(panel.violations().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PersonRoad)
#include "tst_person_road_slow.moc"
