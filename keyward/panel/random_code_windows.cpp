/*
 * Builds the two random-code windows and the holder that loads Form4 when it is needed.
 * Form4Instance hands out one Form4 at a time through a QPointer. Form4 lays 199 user check boxes
 * down a frame, which a custom scroll bar and a 1 ms timer move, and the user listing colours and
 * captions those boxes through the mark methods. "Generate Codes" opens Form5 with the same
 * Form4Instance, then marks Form4 unloaded and deletes it later, so Form5's later look-ups of
 * ticked boxes load a fresh Form4. Form5 drives its status label, progress bar and user number
 * from two timers and its socket's readyRead.
 */
#include "keyward/panel/random_code_windows.h"

#include "keyward/controls/colour.h"
#include "keyward/controls/ct_scrollbar.h"
#include "keyward/controls/property_store.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/uc_progress_bar.h"
#include "keyward/protocol/tavlin_checksum.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

#include <cmath>

namespace {

// User numbers 1 to 199 get boxes; index 0 of Check1 is the template, so Check1 ends with 200
// entries.
constexpr int kUsers = 199;

// Sets the text colour for both the active and the inactive palette groups, so the colour stays
// when the window loses focus.
void setForeColour(QWidget *w, const QColor &c)
{
    // A big site marks the same box many times: a colour it already has is left alone.
    if (w->palette().color(QPalette::Active, QPalette::WindowText) == c &&
        w->palette().color(QPalette::Inactive, QPalette::WindowText) == c)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    w->setPalette(p);
}

// Each label word-wraps; the geometry is taken as given, already converted by twipsRect().
QLabel *label(QWidget *parent, const char *name, const QString &text, QRect twipsGeometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(twipsGeometry);
    l->setWordWrap(true);
    return l;
}

} // namespace

Form4Instance::~Form4Instance()
{
    // The QPointer reads null once Qt has deleted the form, and deleting null does nothing.
    delete m_form.data();
}

Form4 &Form4Instance::get()
{
    // An unloaded Form4 still waiting for its deleteLater counts as not loaded, so a new one is
    // built and the pointer moves to it.
    if (!isLoaded())
        m_form = new Form4(*this, m_parent);
    return *m_form;
}

bool Form4Instance::isLoaded() const
{
    return m_form && !m_form->isUnloaded();
}

void Form4Instance::unload()
{
    // Deletes only a form that is loaded; one already unloaded is left to its own deleteLater.
    if (isLoaded())
        delete m_form.data();
}

Form4::Form4(Form4Instance &instance, QWidget *parent)
    : QDialog(parent)
    , m_instance(instance)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Generate Random Users"));
    setFixedSize(twips(5760), twips(8040));

    Label1 = label(this, "Label1", QStringLiteral("Generate Random Users"),
                   twipsRect(240, 120, 5280, 375));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(12);
    Label1->setFont(heading);
    Label2 = label(this, "Label2",
                   QStringLiteral("Please select the user numbers below to gentrate random user "
                                  "codes for."),
                   twipsRect(240, 560, 5280, 435));
    Label3 = label(this, "Label3", QStringLiteral("Note:"), twipsRect(240, 1060, 600, 255));
    Label4 = label(this, "Label4",
                   QStringLiteral("Users already in the site database are shown in red."),
                   twipsRect(840, 1060, 4680, 255));
    Label7 = label(this, "Label7",
                   QStringLiteral("Selecting any user in red font will auto replace any code used "
                                  "with an random code."),
                   twipsRect(240, 1360, 5280, 435));
    Label5 = label(this, "Label5", QString(), twipsRect(240, 7560, 100, 255));
    Label5->hide();
    Label6 = label(this, "Label6", QStringLiteral("300"), twipsRect(360, 7560, 100, 255));
    Label6->hide();

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::NoFrame);
    Frame2->setGeometry(twipsRect(240, 1900, 4995, 5175));
    Frame3 = new QWidget(Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(twipsRect(0, 0, 4995, 5175));
    auto *template0 = new QCheckBox(Frame3);
    template0->setObjectName(QStringLiteral("Check1"));
    template0->setProperty("Index", 0);
    template0->setGeometry(twipsRect(120, 0, 4680, 255));
    template0->hide();
    Check1.append(template0);

    ctlScrollbar1 = new ctlScrollbar(this);
    ctlScrollbar1->setObjectName(QStringLiteral("ctlScrollbar1"));
    ctlScrollbar1->setGeometry(twipsRect(5235, 1900, 255, 5175));
    // Scroll bar design: Min and Value 200, small step 300 twips (one row), large step 100; Max is
    // set to 55000 in Form_Load.
    PropertyStore design;
    design.writeAlways(QStringLiteral("Min"), 200.0);
    design.writeAlways(QStringLiteral("Value"), 200.0);
    design.writeAlways(QStringLiteral("SmallChange"), 300.0);
    design.writeAlways(QStringLiteral("LargeChange"), 100.0);
    ctlScrollbar1->load(design);

    login = new QPushButton(QStringLiteral("Cancel"), this);
    login->setObjectName(QStringLiteral("login"));
    login->setGeometry(twipsRect(240, 7260, 1335, 375));
    zbButtons_H1 = new QPushButton(QStringLiteral("Generate Codes"), this);
    zbButtons_H1->setObjectName(QStringLiteral("zbButtons_H1"));
    zbButtons_H1->setGeometry(twipsRect(3720, 7260, 1800, 375));

    // The 1 ms catch-up timer, started by showEvent and stopped by hideEvent.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1);

    connect(login, &QPushButton::clicked, this, &Form4::login_Click);
    connect(zbButtons_H1, &QPushButton::clicked, this, &Form4::zbButtons_H1_Click);
    connect(ctlScrollbar1, &ctlScrollbar::Scroll, this, &Form4::placeFrame3);
    connect(ctlScrollbar1, &ctlScrollbar::Change, this, &Form4::placeFrame3);
    connect(Timer1, &QTimer::timeout, this, &Form4::placeFrame3);

    // Form_Load builds the boxes first, so placeFrame3 places a frame of its final height at the
    // scroll bar's start value of 200.
    Form_Load();
    placeFrame3();
}

// The frame follows the scroll bar's events; the 1 ms timer only catches up with it, so it
// runs while the window is shown: a hidden Form4 would otherwise wake the program 1000 times a
// second for as long as it is loaded.
void Form4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_unloaded)
        Timer1->start();
}

void Form4::hideEvent(QHideEvent *event)
{
    Timer1->stop();
    QDialog::hideEvent(event);
}

void Form4::Form_Load()
{
    // Label6 serves as the running top offset in twips, starting at its design text 300. Box n
    // lands at 300·n twips (User 1 at 300, User 199 at 59700), and Label6 ends at 60000.
    Check1[0]->move(Check1[0]->x(), 0);
    for (int n = 1; n <= kUsers; ++n) {
        auto *box = new QCheckBox(Frame3);
        box->setObjectName(QStringLiteral("Check1"));
        box->setProperty("Index", n);
        // Each box copies the template's geometry (x, width, height); only the top changes.
        box->setGeometry(Check1[0]->geometry());
        box->move(box->x(), twips(Label6->text().toInt()));
        box->show();
        Check1[0]->hide();
        box->setText(QStringLiteral("User ") + QString::number(n));
        Label6->setText(QString::number(Label6->text().toInt() + 300));
        Check1.append(box);
    }
    // Panel user 1 holds the master code.
    setForeColour(Check1[1], toQColor(255));
    Check1[1]->setText(QStringLiteral("User 1 (Master Code)"));
    // Disabled, so user 1 cannot be ticked for a random code.
    Check1[1]->setEnabled(false);

    // The frame gets a height of 60000 twips to hold every box; Frame2's 5175-twip view shows
    // about 17 rows of 300 at a time.
    Frame3->resize(Frame3->width(), twips(Label6->text().toInt()));
    ctlScrollbar1->setMax(55000);
}

void Form4::placeFrame3()
{
    // Runs every millisecond: nothing to do while the position is unchanged.
    const int top = -int(std::lround(ctlScrollbar1->Value()));
    // Testing the frame's real top as well re-places a frame that was moved elsewhere, even when
    // the scroll value has not changed. For example, Value 1200.4 rounds to 1200 and puts the top
    // at -1200 twips.
    if (top == m_frame3Top && Frame3->y() == twips(top))
        return;
    m_frame3Top = top;
    Frame3->move(Frame3->x(), twips(top));
}

QCheckBox *Form4::boxFor(const QString &user_number) const
{
    bool ok = false;
    // The text is trimmed and read as a decimal number, so "005" and " 5" both reach Check1[5]. 0
    // reaches the hidden template, and anything above 199 or not a number gives null.
    const int n = user_number.trimmed().toInt(&ok);
    if (!ok || n < 0 || n >= Check1.size())
        return nullptr;
    return Check1[n];
}

bool Form4::markUserNumber(const QString &user_number)
{
    QCheckBox *box = boxFor(user_number);
    if (!box)
        return false;
    setForeColour(box, toQColor(0));
    box->setText(QStringLiteral("User ") + user_number);
    return true;
}

bool Form4::markUserInUse(const QString &user_number, const QString &first_name,
                          const QString &last_name)
{
    QCheckBox *box = boxFor(user_number);
    if (!box)
        return false;
    setForeColour(box, toQColor(255));
    if (first_name.isNull() || last_name.isNull())
        return false;
    box->setText(QStringLiteral("User ") + user_number + QStringLiteral(" (") + first_name +
                 QStringLiteral(" ") + last_name + QStringLiteral(")"));
    return true;
}

bool Form4::markUserRow(const QString &user_number, const QString &first_name,
                        const QString &last_name)
{
    QCheckBox *box = boxFor(user_number);
    if (!box)
        return false;
    setForeColour(box, toQColor(255));
    // For example, "012" with "First" and "Last" gives "User 012 (First Last)"; a null first or
    // last name gives "User 012".
    const QString caption = first_name.isNull() || last_name.isNull()
                                ? QStringLiteral("User ") + user_number
                                : QStringLiteral("User ") + user_number + QStringLiteral(" (") +
                                      first_name + QStringLiteral(" ") + last_name +
                                      QStringLiteral(")");
    // An unchanged caption is left alone, so marking the same box again touches nothing.
    if (box->text() != caption)
        box->setText(caption);
    return true;
}

void Form4::login_Click()
{
    hide(); // stays loaded, ticks and timer kept
}

void Form4::zbButtons_H1_Click()
{
    // Form5 gets the instance rather than this form, because this form is deleted right after.
    auto *form5 = new Form5(m_instance, parentWidget());
    form5->show();
    // Marked unloaded before the deferred delete, so isLoaded() turns false at once and a get() in
    // between builds a new Form4 instead of returning this one.
    m_unloaded = true;
    Timer1->stop();
    hide();
    deleteLater();
}

Form5::Form5(Form4Instance &form4, QWidget *parent)
    : QDialog(parent)
    , m_form4(form4)
{
    setObjectName(QStringLiteral("Form5"));
    // Qt frees the window when the user closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Creating codes..."));
    setFixedSize(twips(4800), twips(2400));

    Label1 =
        label(this, "Label1", QStringLiteral("Creating Codes"), twipsRect(240, 120, 4320, 375));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSize(12);
    Label1->setFont(heading);
    Label2 = label(this, "Label2", QStringLiteral("Status:"), twipsRect(240, 600, 840, 255));
    Label3 = label(this, "Label3", QStringLiteral("Connecting to Tavlin..."),
                   twipsRect(1080, 600, 3000, 255));
    // Label4 holds the current user number as three digits, starting at 002; user 1 holds the
    // master code.
    Label4 = label(this, "Label4", QStringLiteral("002"), twipsRect(4080, 600, 480, 255));
    Label5 = label(this, "Label5", QStringLiteral("Master Code:"), twipsRect(240, 960, 1200, 255));
    Label6 = label(this, "Label6", QString(), twipsRect(1440, 960, 3120, 255));

    ucProgressBar1 = new ucProgressBar(this);
    ucProgressBar1->setObjectName(QStringLiteral("ucProgressBar1"));
    ucProgressBar1->setGeometry(twipsRect(240, 1440, 4320, 375));
    ucProgressBar1->setScrolling(1);
    ucProgressBar1->setColor(rgbColour(0, 128, 0));
    ucProgressBar1->setShowText(false);
    ucProgressBar1->setBrushStyle(0);

    Winsock1 = new QTcpSocket(this);
    Winsock1->setObjectName(QStringLiteral("Winsock1"));
    connect(Winsock1, &QTcpSocket::readyRead, this, &Form5::Winsock1_DataArrival);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Form5::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &Form5::Timer2_Timer);

    // Load.
    ucProgressBar1->setMax(199);
    Label6->setText(QString());
    // Timer1 refreshes the status once a second and Timer2 polls every 100 ms; both start at once
    // and run for as long as the window exists.
    Timer1->start();
    Timer2->start();
}

bool Form5::connected() const
{
    return Winsock1->state() == QAbstractSocket::ConnectedState;
}

bool Form5::tickedInForm4(int n) const
{
    // get() loads a fresh hidden Form4 when the one that opened this window has been unloaded, so
    // ticks are read from whichever Form4 is current.
    Form4 &f = m_form4.get();
    return n >= 0 && n < f.Check1.size() && f.Check1[n]->isChecked();
}

void Form5::sendEmptyFrame()
{
    // The framed line of an empty message, one byte per character, written straight to the socket.
    Winsock1->write(panelLine(QString()).toLatin1());
}

void Form5::Timer1_Timer()
{
    if (!connected())
        Label3->setText(QStringLiteral("Connecting to Tavlin..."));
}

void Form5::Timer2_Timer()
{
    // Because of short-circuit order, the Form4 look-up happens only while connected.
    if (connected() && tickedInForm4(Label4->text().toInt()))
        sendEmptyFrame();
}

void Form5::Winsock1_DataArrival()
{
    // The handler takes nothing from the connection, so the text it tests is empty.
    const QString data;
    // A reply counts only if positions 2 and 3 (from 0) read "CU", positions 4 to 6 are not "000",
    // and the current number has not reached 199.
    if (data.mid(2, 2) == QLatin1String("CU") && data.mid(4, 3) != QLatin1String("000") &&
        Label4->text() != QLatin1String("199")) {
        ucProgressBar1->setValue(ucProgressBar1->Value() + 1);
        const int next = Label4->text().toInt() + 1;
        // Zero-padded to three digits, so "002" is followed by "003" and the label keeps the
        // stored form of user numbers.
        Label4->setText(QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0')));
        if (tickedInForm4(next))
            sendEmptyFrame();
    }
}

#include "moc_random_code_windows.cpp"
