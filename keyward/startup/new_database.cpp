/*
 * Asks for the name of a new database, checks it, writes a new site file of that name with ".mdb"
 * in the databases folder and hands back to the login window. login_Click checks in order for an
 * empty name, a name that would leave the folder and a file already there; each failure shows a
 * stop message and leaves the dialog open. FileRes1 writes the file using the context's database
 * password, reports the default logon, closes the dialog and has the login window pick the new
 * file. Cancel and every other reject show the login window again.
 */
#include "keyward/startup/new_database.h"

#include "keyward/controls/twips.h"
#include "keyward/protocol/crlf.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "keyward/startup/template_database.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A name that stays a plain file name inside the databases folder.
bool staysInFolder(const QString &name)
{
    // Any separator, NUL, "." or ".." is refused, so "a/b" or "..\\x" cannot point outside the
    // folder once ".mdb" is added.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

new_database::new_database(ProgramContext &context, QWidget *parent)
    : QDialog(parent)
    , ctx(context)
{
    setObjectName(QStringLiteral("new_database_window"));
    setWindowTitle(QStringLiteral("New Database..."));
    setFixedSize(twips(5415), twips(2415));

    Label1 = new QLabel(QStringLiteral("New Database"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(240, 120, 4000, 375));
    QFont heading = Label1->font();
    heading.setPointSizeF(12);
    heading.setBold(true);
    Label1->setFont(heading);
    Label2 = new QLabel(QStringLiteral("Database Name:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(240, 840, 1455, 255));
    nameBox = new QLineEdit(this);
    nameBox->setObjectName(QStringLiteral("new_database"));
    nameBox->setFont(QFont(QStringLiteral("Arial")));
    nameBox->setGeometry(twipsRect(1800, 780, 3375, 360));
    nameBox->setEchoMode(QLineEdit::Normal);
    login = new QPushButton(QStringLiteral("OK"), this);
    login->setObjectName(QStringLiteral("login"));
    login->setGeometry(twipsRect(2520, 1680, 1215, 420));
    zbButtons_H2 = new QPushButton(QStringLiteral("Cancel"), this);
    zbButtons_H2->setObjectName(QStringLiteral("zbButtons_H2"));
    zbButtons_H2->setGeometry(twipsRect(3960, 1680, 1215, 420));
    // With autoDefault off, neither button becomes the default, so Enter in the name box presses
    // neither OK nor Cancel.
    login->setAutoDefault(false);
    zbButtons_H2->setAutoDefault(false);

    connect(login, &QPushButton::clicked, this, &new_database::login_Click);
    connect(zbButtons_H2, &QPushButton::clicked, this, &new_database::zbButtons_H2_Click);
}

void new_database::login_Click()
{
    const QString name = nameBox->text();
    if (name.isEmpty()) {
        showMessage(ctx, QStringLiteral("Error..."),
                    QStringLiteral("You must enter a name for your new database."),
                    MessagePicture::Stop);
        return;
    }
    if (!staysInFolder(name)) {
        showMessage(ctx, QStringLiteral("Error..."),
                    QStringLiteral("A database name cannot hold the characters / or \\.") + CRLF +
                        CRLF + QStringLiteral("Please select another database name."),
                    MessagePicture::Stop);
        return;
    }
    // Checked against the same path FileRes1 writes, so the message is given before any write is
    // tried.
    if (QFileInfo::exists(
            site::siteFilePath(ctx.databasesFolder(), name + QStringLiteral(".mdb")))) {
        showMessage(ctx, QStringLiteral("Error..."),
                    QStringLiteral("There is already a database with that name.") + CRLF + CRLF +
                        QStringLiteral("Please select another database name."),
                    MessagePicture::Stop);
        return;
    }
    FileRes1();
}

void new_database::FileRes1()
{
    // Read again from the box; only login_Click calls this, after all three checks passed.
    const QString name = nameBox->text();
    // Never over a file that appeared since the check; a part-written file is removed.
    if (!writeNewSiteFile(site::siteFilePath(ctx.databasesFolder(), name + QStringLiteral(".mdb")),
                          ctx.databasePassword())) {
        showMessage(ctx, QStringLiteral("Error..."),
                    QStringLiteral("The site file could not be written.") + CRLF + CRLF +
                        QStringLiteral("Please select another database name."),
                    MessagePicture::Stop);
        return;
    }

    // Modal by default, so the user must press OK on this message before the dialog hides; the
    // logon details named here are written as fixed text.
    showMessage(ctx, QStringLiteral("New Database..."),
                QStringLiteral("Your new database '") + name +
                    QStringLiteral("' was created successfully.") + CRLF + CRLF +
                    QStringLiteral("Logon Details:") + CRLF + CRLF +
                    QStringLiteral("Username: quilt") + CRLF + QStringLiteral("Password: quilt"),
                MessagePicture::Tick);
    hide();
    // done rather than reject, so the reject override does not show the login window before its
    // list has been cleared below.
    done(QDialog::Accepted);
    if (ctx.login) {
        ctx.login->database->clear();
        ctx.login->show();
        ctx.login->Label8_Click();
        // The new file is the one to log into: listed, picked, and the button says "Login".
        ctx.login->pickDatabase(name + QStringLiteral(".mdb"));
    }
}

void new_database::zbButtons_H2_Click()
{
    reject();
}

void new_database::reject()
{
    // Covers Cancel, Escape and the close button alike, since QDialog routes each of them through
    // reject.
    if (ctx.login)
        ctx.login->show();
    QDialog::reject();
}
