/*
 * Builds the change_pass dialog and changes the password of the site file's first login. The
 * constructor lays out the boxes, then opens the site file and its first login row, keeping the
 * database handle, the row (m_rs) and that row's stored hash for the dialog's lifetime. loginClick
 * checks the typed current password against the kept hash and requires the two new entries to
 * agree. Only then does it write a new hash through the same row. The kept hash is replaced only
 * after the write goes through, so after a failed write the next try is still checked against the
 * old password.
 */
#include "keyward/startup/change_password_window.h"
#include "keyward/controls/program_fonts.h"

#include "keyward/base/log_file.h"
#include "keyward/base/step.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shared by the three password entries: input is masked and capped at 50 characters, so a longer
// pasted text is cut to its first 50 before it is hashed.
QLineEdit *maskedBox(QWidget *parent, const char *name, QRect rect)
{
    auto *box = place<QLineEdit>(parent, name, rect);
    setMasked(*box, true);
    box->setMaxLength(50);
    return box;
}

} // namespace

// The file at databasePath is opened with the context's database password. The handle and the
// first login row stay in m_db and m_rs until the dialog is destroyed, so loginClick writes
// through the same row that load read.
change_pass::change_pass(ProgramContext &ctx, const QString &databasePath, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("change_pass"));
    setWindowTitle(QStringLiteral("Change Password..."));
    setFixedSize(twips(4980), twips(4335));

    Label1 =
        label(this, "Label1", QStringLiteral("Change Password"), twipsRect(240, 120, 4500, 400));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    Label1->setFont(heading);
    Label5 = label(this, "Label5",
                   QStringLiteral("To change your password enter in your current password then "
                                  "enter in your new password in the fields below."),
                   twipsRect(240, 600, 4500, 900));
    Label5->setWordWrap(true);
    Label8 =
        label(this, "Label8", QStringLiteral("Current Password:"), twipsRect(240, 1680, 1800, 255));
    current_pass = maskedBox(this, "current_pass", twipsRect(2100, 1650, 2640, 315));
    Label3 =
        label(this, "Label3", QStringLiteral("New Password:"), twipsRect(240, 2220, 1800, 255));
    new_pass1 = maskedBox(this, "new_pass1", twipsRect(2100, 2190, 2640, 315));
    Label4 = label(this, "Label4", QStringLiteral("Re-Enter Password:"),
                   twipsRect(240, 2700, 1800, 255));
    new_pass2 = maskedBox(this, "new_pass2", twipsRect(2100, 2670, 2640, 315));
    login = place<QPushButton>(this, "login", twipsRect(2280, 3600, 1200, 375));
    login->setText(QStringLiteral("OK"));
    login->setDefault(true);
    zbButtons_H2 = place<QPushButton>(this, "zbButtons_H2", twipsRect(3540, 3600, 1200, 375));
    zbButtons_H2->setText(QStringLiteral("Cancel"));

    Label2 =
        label(this, "Label2", QStringLiteral("Current Username:"), twipsRect(240, 4680, 1800, 255));
    current_user = place<QLineEdit>(this, "current_user", twipsRect(2100, 4650, 2640, 315));
    current_user->setEnabled(false);
    Label9 =
        label(this, "Label9", QStringLiteral("New Username:"), twipsRect(240, 5100, 1800, 255));
    txtnewuser = place<QLineEdit>(this, "txtnewuser", twipsRect(2100, 5070, 2640, 315));
    txtnewuser->setEnabled(false);
    Label10 =
        label(this, "Label10", QStringLiteral("current user"), twipsRect(240, 5520, 1800, 255));
    Label7 = label(this, "Label7", QString(), twipsRect(2100, 5520, 2640, 255));
    Label6 = label(this, "Label6", QStringLiteral("current pass"), twipsRect(240, 5880, 1800, 255));
    Label11 = label(this, "Label11", QString(), twipsRect(2100, 5880, 2640, 255));

    connect(login, &QPushButton::clicked, this, &change_pass::loginClick);
    connect(zbButtons_H2, &QPushButton::clicked, this, &QDialog::reject);

    // Load.
    txtnewuser->setEchoMode(QLineEdit::Normal);
    current_user->setEchoMode(QLineEdit::Normal);
    // The load runs as three separate steps. Only the last one's result is kept, and that flag
    // alone decides whether loginClick can check a password at all.
    step([&] {
        m_db = site::openSiteFile(databasePath, ctx.databasePassword());
        m_rs = site::openFirstLogin(m_db);
    });
    step([&] { Label7->setText(site::loginUsername(m_rs)); });
    // m_haveFirstRow is true only when this step reports success. If the file or its first login
    // could not be read, it stays false and every OK is refused with the wrong-password message.
    m_haveFirstRow = step([&] { m_storedHash = site::loginPassword(m_rs); });
}

// The checks run in a fixed order: current password, then the new pair, then the store. Each
// failure shows its message and returns with the dialog still open, so the user can correct the
// entry and press OK again.
void change_pass::loginClick()
{
    // A file without a first login has nothing to check against: refused like a wrong password.
    if (!m_haveFirstRow || !dao::verifyPassword(current_pass->text(), m_storedHash)) {
        showMessage(m_ctx, QStringLiteral("Error..."),
                    QStringLiteral("The current password you entered does not match with the "
                                   "current password that is being used.\r\n\r\nPlease check your "
                                   "current password and try again."),
                    MessagePicture::Stop, true);
        return;
    }
    // The two new entries are compared exactly, letter case included, so "Secret" and "secret" do
    // not match.
    if (new_pass2->text() != new_pass1->text()) {
        showMessage(m_ctx, QStringLiteral("Error..."),
                    QStringLiteral("Your New Passwords don't match.\r\n\r\nPlease check your new "
                                   "passwords match and try again."),
                    MessagePicture::Stop, true);
        return;
    }
    // Only the salted hash of the new password is handed to the site file; the typed text is not
    // written.
    const QString hash = dao::hashPassword(new_pass1->text());
    try {
        site::setLoginPassword(m_rs, hash);
    } catch (const dao::Error &e) {
        // Never claim a change that was not stored (no edit is left pending); the window stays
        // open for another try.
        WriteLog(m_ctx.programFolder(),
                 QStringLiteral("Password of the first login not changed in the site file: ") +
                     e.description());
        showMessage(m_ctx, QStringLiteral("Error..."),
                    QStringLiteral("Your password could not be changed: the site file could "
                                   "not be written (%1).\r\n\r\nPlease check the site file "
                                   "and try again.")
                        .arg(e.description()),
                    MessagePicture::Stop, true);
        return;
    }
    // Keeping the new hash means any later check in this dialog compares against the password just
    // stored.
    m_storedHash = hash;
    // accept() closes the dialog first, so the success message appears with the dialog already
    // gone.
    accept();
    showMessage(m_ctx, QStringLiteral("Successful..."),
                QStringLiteral("Your password has been successfully changed."),
                MessagePicture::Tick, true);
}
