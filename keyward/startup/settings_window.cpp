/*
 * Reads the site file's connection, master-code and future tables into the window's boxes when it
 * is built, and writes them back on OK. Each read runs inside its own step, so a missing row or a
 * null column leaves only that box as it was. OK first checks the port and the master code. It
 * then edits the first row of each table, collecting the name of every setting that could not be
 * stored. The Tavlin connect callback runs after every attempt to store, and the window closes
 * only when nothing failed.
 */
#include "keyward/startup/settings_window.h"
#include "keyward/controls/program_fonts.h"
#include "keyward/protocol/crlf.h"

#include "keyward/base/log_file.h"
#include "keyward/base/step.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/window_parts.h"
#include "keyward/site/site_file.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/program_context.h"
#include "platform/dao/dao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString DefaultAddress = QStringLiteral("192.168.0.251");
const QString DefaultPort = QStringLiteral("2101");

bool allDigits(const QString &text)
{
    // An empty text holds no non-digit, so it counts as all digits; the callers rely on that.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A TCP port the panel link can use.
bool isPortNumber(const QString &text)
{
    // allDigits is checked as well as toInt, because toInt alone would accept a text such as
    // "+80". The range check rejects "0" and "65536".
    bool ok = false;
    const int port = text.toInt(&ok);
    return !text.isEmpty() && allDigits(text) && ok && port >= 1 && port <= 65535;
}

// A master code the panel's frames can carry: one to six digits (or none yet, which the main
// window warns about).
bool isMasterCode(const QString &text)
{
    // "" passes, so a missing code does not block OK, "123456" passes and "1234567" fails.
    return text.size() <= 6 && allDigits(text);
}

} // namespace

QString zeroFilledMasterCode(const QString &text)
{
    // "42" becomes "000042". "123456", "" and "12a" come back unchanged.
    if (text.isEmpty() || text.size() >= 6 || !allDigits(text))
        return text;
    return text.rightJustified(6, QLatin1Char('0'));
}

settings::settings(ProgramContext &ctx, const QString &databasePath,
                   std::function<void()> connectToTavlin, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_databasePath(databasePath)
    , m_connectToTavlin(std::move(connectToTavlin))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings..."));
    // Every size and place in this window is given in twips and converted by twips and twipsRect.
    setFixedSize(twips(5400), twips(4200));

    Label1 = label(this, "Label1", QStringLiteral("Settings"), twipsRect(240, 120, 4920, 400));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    Label1->setFont(heading);
    Label3 =
        label(this, "Label3", QStringLiteral("Tavlin IP Address:"), twipsRect(240, 720, 2040, 255));
    ip_address = place<QLineEdit>(this, "ip_address", twipsRect(2400, 690, 2760, 315));
    Label4 = label(this, "Label4", QStringLiteral("Tavlin Port Number:"),
                   twipsRect(240, 1200, 2040, 255));
    port_number = place<QLineEdit>(this, "port_number", twipsRect(2400, 1170, 2760, 315));
    Label2 = label(this, "Label2", QStringLiteral("Master Code:"), twipsRect(240, 1680, 2040, 255));
    master_code = place<QLineEdit>(this, "master_code", twipsRect(2400, 1650, 2760, 315));
    Label5 =
        label(this, "Label5", QStringLiteral("Show User Codes:"), twipsRect(240, 2160, 2040, 255));
    show_codes = place<QComboBox>(this, "show_codes", twipsRect(2400, 2130, 2760, 315));
    Label6 = label(this, "Label6", QStringLiteral("Date Format:"), twipsRect(240, 2640, 2040, 255));
    date_format = place<QComboBox>(this, "date_format", twipsRect(2400, 2610, 2760, 315));
    Label7 =
        label(this, "Label7", QStringLiteral("Email address:"), twipsRect(240, 3120, 2040, 255));
    email_address = place<QLineEdit>(this, "email_address", twipsRect(2400, 3090, 2760, 315));
    // The e-mail row is hidden but is still loaded and saved back, so its stored value survives a
    // save.
    Label7->hide();
    email_address->hide();
    for (QLineEdit *box : {ip_address, port_number, master_code, email_address})
        box->setMaxLength(50);
    ok_button = place<QPushButton>(this, "ok_button", twipsRect(2700, 3600, 1200, 375));
    ok_button->setText(QStringLiteral("OK"));
    zbButtons_H2 = place<QPushButton>(this, "zbButtons_H2", twipsRect(3960, 3600, 1200, 375));
    zbButtons_H2->setText(QStringLiteral("Cancel"));

    connect(ok_button, &QPushButton::clicked, this, &settings::okButtonClick);
    connect(zbButtons_H2, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

void settings::load()
{
    date_format->addItems({QStringLiteral("DD/MM/YY"), QStringLiteral("MM/DD/YY"),
                           QStringLiteral("YY/MM/DD"), QStringLiteral("YY/DD/MM")});
    // DD/MM/YY stays selected until a stored format is read, which can replace it.
    date_format->setCurrentIndex(0);
    for (QLineEdit *box : {ip_address, port_number, email_address})
        setMasked(*box, false, QStringLiteral("Arial"));
    // Only the master code is masked; the other three boxes are shown as typed.
    setMasked(*master_code, true);
    show_codes->addItems({QStringLiteral("Yes"), QStringLiteral("No")});

    const QString &password = m_ctx.databasePassword();
    // Each read opens the site file again with the context's password and hands the database to
    // the given opener, so no recordset outlives its step.
    auto table = [&](dao::Recordset (*open)(const dao::Database &)) {
        return open(site::openSiteFile(m_databasePath, password));
    };
    // A column without value leaves its box as it was.
    auto fill = [](const QVariant &v, auto &&apply) {
        if (!v.isNull())
            apply(v.toString());
    };

    // An outer step guards the opening of the table and each inner step guards one column, so a
    // failed IP read still lets the port be read.
    step([&] {
        dao::Recordset rs = table(site::openConnection);
        step([&] { fill(site::ip1(rs), [&](const QString &t) { ip_address->setText(t); }); });
        step([&] { fill(site::port1(rs), [&](const QString &t) { port_number->setText(t); }); });
    });
    step([&] {
        dao::Recordset rs = table(site::openFuture);
        fill(site::Future1(rs), [&](const QString &t) { email_address->setText(t); });
    });
    step([&] {
        dao::Recordset rs = table(site::openMasterCodes);
        step([&] { fill(site::master1(rs), [&](const QString &t) { master_code->setText(t); }); });
        step([&] {
            // A stored "1" selects Yes. Any other value, null included because its text is empty,
            // selects No. This matches OK, which stores the index plus one.
            const bool yes = site::show_code1(rs).toString() == QLatin1String("1");
            show_codes->setCurrentIndex(yes ? 0 : 1);
        });
    });
    step([&] {
        dao::Recordset rs = table(site::openMasterCodes);
        // For example, a stored "DD.MM.YYYY" becomes a fifth item and is selected. An empty text
        // is not added.
        fill(site::date_format(rs), [&](const QString &t) {
            // A format other than the four is shown as it stands, so OK keeps it.
            if (!t.isEmpty() && date_format->findText(t) < 0)
                date_format->addItem(t);
            date_format->setCurrentIndex(date_format->findText(t));
        });
    });
}

void settings::okButtonClick()
{
    // Refused before anything is stored: the window stays open with what was typed.
    if (!port_number->text().isEmpty() && !isPortNumber(port_number->text())) {
        showMessage(m_ctx, QStringLiteral("Error..."),
                    QStringLiteral("The Tavlin Port Number must be a number from 1 to 65535.") +
                        CRLF + CRLF +
                        QStringLiteral("Please correct the port number and click OK again."),
                    MessagePicture::Stop, true);
        return;
    }
    // An empty master code passes here; only letters or more than six digits stop the save.
    if (!isMasterCode(master_code->text())) {
        showMessage(m_ctx, QStringLiteral("Error..."),
                    QStringLiteral("The Master Code must be made of 1 to 6 digits.") + CRLF + CRLF +
                        QStringLiteral("Please correct the master code and click OK again."),
                    MessagePicture::Stop, true);
        return;
    }
    const QString &password = m_ctx.databasePassword();
    auto table = [&](dao::Recordset (*open)(const dao::Database &)) {
        return open(site::openSiteFile(m_databasePath, password));
    };
    // What did not reach the file, in the window's own words, and the first reason why.
    QStringList notStored;
    QString reason;
    // Each setting name is kept once, and only the first error's description is kept, however many
    // failures follow.
    auto failed = [&](const QStringList &what, const dao::Error &e) {
        for (const QString &w : what)
            if (!notStored.contains(w))
                notStored << w;
        if (reason.isEmpty())
            reason = e.description();
    };
    // Each row is edited in its own guard and each field in its own; a failed row leaves no
    // edit pending.
    auto editFirstRow = [&](dao::Recordset (*open)(const dao::Database &), const QStringList &what,
                            auto &&fields) {
        // The recordset is declared outside the try, so the catch can cancel an edit already
        // begun. A recordset that never opened is still Nothing, and nothing is cancelled.
        dao::Recordset rs;
        try {
            rs = table(open);
            rs.Edit();
            fields(rs);
            rs.Update();
        } catch (const dao::Error &e) {
            if (!rs.isNothing())
                step([&] { rs.CancelUpdate(); });
            failed(what, e);
        }
    };
    // A failing field is recorded but does not end the row's edit, so the other field is still set
    // and Update still runs.
    auto setField = [&](dao::Recordset &rs, const QString &what,
                        void (*set)(dao::Recordset &, const QString &), const QString &value) {
        try {
            set(rs, value);
        } catch (const dao::Error &e) {
            failed({what}, e);
        }
    };
    const QString ipText = QStringLiteral("Tavlin IP Address");
    const QString portText = QStringLiteral("Tavlin Port Number");
    const QString masterText = QStringLiteral("Master Code");
    const QString showText = QStringLiteral("Show User Codes");
    const QString formatText = QStringLiteral("Date Format");

    editFirstRow(site::openConnection, {ipText, portText}, [&](dao::Recordset &rs) {
        const QString ip = ip_address->text();
        const QString port = port_number->text();
        // An empty box stores the default address or port rather than an empty text.
        setField(rs, ipText, site::setIp1, ip.isEmpty() ? DefaultAddress : ip);
        setField(rs, portText, site::setPort1, port.isEmpty() ? DefaultPort : port);
    });
    editFirstRow(site::openMasterCodes, {masterText, showText}, [&](dao::Recordset &rs) {
        // The box itself is rewritten before storing, so "42" is stored and then shown as
        // "000042".
        master_code->setText(zeroFilledMasterCode(master_code->text()));
        setField(rs, masterText, site::setMaster1, master_code->text());
        // Yes, at index 0, is stored as "1" and No as "2".
        setField(rs, showText, site::setShow_code1,
                 QString::number(show_codes->currentIndex() + 1));
    });
    // The e-mail box is hidden and holds what was read, so nothing typed is lost here; a new
    // site's table has no row for it.
    step([&] {
        // Failures in this row are not added to the list of unsaved settings, so they never keep
        // the window open.
        dao::Recordset rs = table(site::openFuture);
        rs.Edit();
        if (!step([&] { site::setFuture1(rs, email_address->text()); }) ||
            !step([&] { rs.Update(); }))
            step([&] { rs.CancelUpdate(); });
    });
    // The stored date format is read first, and a failure to read it counts as Date Format not
    // stored.
    try {
        dao::Recordset rs = table(site::openMasterCodes);
        const QVariant stored = site::date_format(rs);
        // An empty stored format is kept; a stored one, or none at all, is replaced.
        if (stored.isNull() || !stored.toString().isEmpty())
            editFirstRow(site::openMasterCodes, {formatText}, [&](dao::Recordset &r) {
                setField(r, formatText, site::setDate_format, date_format->currentText());
            });
    } catch (const dao::Error &e) {
        failed({formatText}, e);
    }
    // The connect callback runs whether or not anything failed, and before the window closes.
    if (m_connectToTavlin)
        m_connectToTavlin();
    // The window closes only when every setting reached the file.
    if (notStored.isEmpty()) {
        accept();
        return;
    }
    // Never a silent loss: the window stays open with what was typed, for another try.
    const QString list = notStored.join(QStringLiteral(", "));
    // The log line gets the same list and reason that the message shows.
    WriteLog(m_ctx.programFolder(),
             QStringLiteral("Settings not stored in the site file (%1): %2").arg(list, reason));
    showMessage(m_ctx, QStringLiteral("Error..."),
                QStringLiteral("These settings could not be stored in the site file: ") + list +
                    QLatin1Char('.') + CRLF + CRLF + QStringLiteral("Reason: ") + reason + CRLF +
                    CRLF + QStringLiteral("Please check the site file and click OK again."),
                MessagePicture::Stop, true);
}
