#pragma once
// Shared by the people tests: a site file with the tables the main window uses, a loaded main
// window connected to a fake panel; the shared message hand comes with it.
#include "keyward/controls/pelk_button.h"
#include "keyward/main_window/main_window.h"
#include "keyward/panel/panel_connection.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "platform/dao/dao.h"
#include "tests/support/fake_panel.h"
#include "tests/support/main_road.h"
#include "tests/support/message_hand.h"
#include "tests/support/program_folder.h"
#include "tests/support/site_writer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace people_fixture {

inline const QString Password = QStringLiteral(KW_DEFAULT_DATABASE_PASSWORD);

// A site file with the users, connection and master-code tables, in the shape every site file
// has, written by hand.
inline bool makeSite(const QString &path, const QString &port, const QString &masterCode)
{
    return site_writer::write(path, Password, site_writer::peopleSite(port, masterCode));
}

inline dao::Database open(const QString &path)
{
    return dao::Workspace::first().OpenDatabase(path, Password);
}

inline void addUser(const QString &path, const QString &first, const QString &last,
                    const QString &number, const QString &code = QStringLiteral("123456"),
                    const QString &areas = QStringLiteral("10000000"))
{
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_users"));
    rs.AddNew();
    rs.SetField(QStringLiteral("first_name"), first);
    if (!last.isNull())
        rs.SetField(QStringLiteral("last_name"), last);
    rs.SetField(QStringLiteral("user_number"), number);
    rs.SetField(QStringLiteral("user_code"), code);
    rs.SetField(QStringLiteral("area_access"), areas);
    rs.Update();
}

// Rows of KW_users read straight from the file: column -> value per row, in ID order.
inline QList<QVariantMap> users(const QString &path)
{
    QList<QVariantMap> rows;
    dao::Recordset rs = open(path).OpenRecordset(QStringLiteral("KW_users"));
    while (!rs.EOF_()) {
        QVariantMap row;
        for (const char *c :
             {"first_name", "last_name", "middle_name", "Phone_number", "Fax_number",
              "email_address", "user_number", "user_code", "area_access", "Future_1", "Future_2"})
            row.insert(QString::fromLatin1(c), rs.Field(QString::fromLatin1(c)));
        rows << row;
        rs.MoveNext();
    }
    return rows;
}

// A loaded main window on a hand-written site file whose panel is `panel`.
struct Road : MainRoad
{
    explicit Road(const QString &masterCode = QStringLiteral("123456"))
    {
        site = folder.file(QStringLiteral("databases/Default.mdb"));
        if (!makeSite(site, panel.portText(), masterCode))
            qFatal("cannot make the site file");
        // A panel that answers each code command as a real one does.
        panel.codeSlots = true;
        panel.masterCode = masterCode;
    }
    bool load(bool waitForLink = true) { return MainRoad::load({.waitForLink = waitForLink}); }
    QStringList entries() const
    {
        QStringList e;
        for (int k = 0; k < main->lstdata->count(); ++k)
            e << main->lstdata->item(k)->text();
        return e;
    }
    // Picks the list entry that ends with the number.
    bool pick(const QString &number)
    {
        for (int k = 0; k < main->lstdata->count(); ++k) {
            if (main->lstdata->item(k)->text().endsWith(number + QLatin1Char(')'))) {
                main->lstdata->setCurrentRow(k);
                return true;
            }
        }
        return false;
    }
    void fill(const QString &first, const QString &last, const QString &number, const QString &code,
              std::initializer_list<int> areas)
    {
        main->txtFirstName->setText(first);
        main->txtLastName->setText(last);
        main->user_numbers->setCurrentIndex(main->user_numbers->findText(number));
        main->user_code->setText(code);
        for (int a : areas)
            main->areaTicks[a - 1]->setChecked(true);
    }
    // "Save" as the user presses it; returns when the saving window has closed.
    void save() { emit main->cmdsave->Click(); }
};

// A reply as the panel sends it: two characters the parser never reads, then the reply.
inline QByteArray reply(const QString &text)
{
    return ("00" + text + "\r\n").toLatin1();
}

// The lines of the road's log.txt.
inline QStringList logLines(const Road &road)
{
    QFile log(road.folder.file(QStringLiteral("log.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace people_fixture
