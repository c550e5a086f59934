/*
 * Builds the updater window: five pages on the same area, of which showPage keeps one visible,
 * driven through two DL controls. The constructor lays everything out, settles the installed
 * version from the built-in text and the install record, and starts Timer1, whose tick fetches
 * settings.xml through DL1. DL1_Completed reads the offer into m_offer, puts its version text in
 * Label11 and shows the new-version or the no-update page. Install starts DL2 with a rule that
 * runs verifyProgram before the download replaces Keyward, and DL2_Completed records the installed
 * version or shows why it failed. Label10 holds the installed version text throughout, Label11 the
 * offered one.
 */
#include "update/form1.h"

#include "keyward/base/executable_name.h"
#include "keyward/controls/theme_icon.h"
#include "keyward/controls/twips.h"
#include "keyward/controls/uc_progress_bar.h"
#include "platform/file_watch/own_file.h"
#include "update/byte_texts.h"
#include "update/dl.h"
#include "update/signature.h"
#include "update/uc_firefox_wait.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

QFont arial(bool bold = false)
{
    // Every label shares Arial at 8.25 points; only the weight varies.
    QFont f("Arial");
    f.setPointSizeF(8.25);
    f.setBold(bold);
    return f;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top,
              bool bold = false, int width = 0, int height = 0)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // Several texts come from the server: none of them is ever read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(arial(bold));
    l->move(twips(left), twips(top));
    // Without a width the label takes the size of the text it has now, not of texts set later.
    if (width > 0)
        l->resize(twips(width), twips(height));
    else
        l->adjustSize();
    return l;
}

QLabel *secondary(QLabel *l)
{
    QPalette pal = l->palette();
    // A dark grey, for the captions and explanations beside the bold headings and values.
    pal.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    l->setPalette(pal);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, int left = 5160)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    QFont f("MS Sans Serif");
    f.setPointSizeF(8.25);
    b->setFont(f);
    // Every button sits on the same line; left defaults to the right-hand place, and Install takes
    // 3960 to stand left of Cancel.
    b->setGeometry(twipsRect(left, 3000, 1095, 375));
    return b;
}

QFrame *page(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    // All pages share this area and start hidden; from the constructor on, showPage and the
    // checking page's first show keep one visible at a time.
    f->setGeometry(twipsRect(300, 1080, 6375, 3495));
    f->hide();
    return f;
}

// The picture behind a page's texts, at the page's top left: a pale wash that ends in a line
// above the buttons, and the theme's picture of what the page is about in its top right corner.
void background(QFrame *page, const char *icon)
{
    const QRect area = twipsRect(0, 0, 6390, 2880);
    QPixmap picture(area.size());
    QPainter p(&picture);
    QLinearGradient wash(0, 0, 0, area.height());
    wash.setColorAt(0, Qt::white);
    wash.setColorAt(1, QColor(0xE6, 0xEC, 0xF4));
    p.fillRect(area, wash);
    p.setPen(QColor(0xC4, 0xCF, 0xDD));
    p.drawLine(0, area.height() - 1, area.width() - 1, area.height() - 1);
    // In the top right corner, clear of the heading and of the texts below it.
    p.drawPixmap(area.width() - 8 - 32 - 10, 12, themeIcon(QString::fromLatin1(icon), 32));
    p.end();

    auto *l = new QLabel(page);
    l->setObjectName("background");
    l->setGeometry(area);
    l->setPixmap(picture);
    // The picture is created after the page's other children; lower() puts it beneath them.
    l->lower();
}

// The part of a text that the word-wrapped label shows whole, ending in "..." when cut: a long
// text from the server is never laid out in full.
QString fitted(const QLabel *l, const QString &text)
{
    // The cap limits how much text is ever measured, however long the server's text.
    constexpr int kMostShown = 2000;
    const QFontMetrics fm(l->font());
    const auto fits = [&](const QString &t) {
        // The text is laid out word-wrapped at the label's width with almost unlimited height,
        // then compared with the label's box.
        const QRect r = fm.boundingRect(QRect(0, 0, l->width(), 1 << 20),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t);
        return r.width() <= l->width() && r.height() <= l->height();
    };
    if (text.size() <= kMostShown && fits(text))
        return text;
    const QString ellipsis = QStringLiteral("...");
    // A binary search over the prefix length: shown is the longest prefix found to fit with "...",
    // over the shortest found not to, or the cap. A 3000-character text starts with over at 2000
    // and ends in about 11 steps.
    int shown = 0, over = int(std::min<qsizetype>(text.size(), kMostShown));
    while (over - shown > 1) {
        const int mid = (shown + over) / 2;
        if (fits(text.left(mid) + ellipsis))
            shown = mid;
        else
            over = mid;
    }
    return text.left(shown) + ellipsis;
}

QTimer *timer(QObject *parent, const char *name)
{
    auto *t = new QTimer(parent);
    t->setObjectName(name);
    return t;
}

} // namespace

Form1::Form1(const QString &folder, const UpdateSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_settings(settings)
{
    setObjectName("Form1");
    setWindowTitle("Update");
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint);

    Label1 = new QLabel("Update Keyward", this);
    Label1->setObjectName("Label1");
    QFont title("Arial");
    title.setPointSizeF(15.75);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setGeometry(twipsRect(360, 360, 4695, 375));
    // A click on the title shows whether settings.xml is present; see eventFilter.
    Label1->installEventFilter(this);

    // Checking.
    Frame2 = page(this, "Frame2");
    Frame1 = new QFrame(Frame2);
    Frame1->setObjectName("Frame1");
    // A white strip inside the checking page holds the wait animation and its text.
    Frame1->setGeometry(twipsRect(2160, 1080, 2175, 255));
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(white);
    ucFfWait = new ucFirefoxWait(Frame1);
    ucFfWait->setObjectName("ucFfWait");
    ucFfWait->move(0, 0);
    ucFfWait->setBackColor(rgbColour(255, 255, 255));
    Label2 = label(Frame1, "Label2", "Checking for updates...", 360, 10);
    zbButtons_H1 = button(Frame2, "zbButtons_H1", "Cancel");
    // Label10, Label11 and Label12 are never shown: Label10 holds the installed version text,
    // beginning with this built-in one, and Label11 the offered one.
    Label10 = label(Frame2, "Label10", "2.0.1 - 0008", 0, 0);
    Label11 = label(Frame2, "Label11", QString(), 0, 0);
    Label12 = label(Frame2, "Label12", QString(), 0, 0);
    for (QLabel *hidden : {Label10, Label11, Label12})
        hidden->hide();
    Timer1 = timer(this, "Timer1");
    // The check starts one second after the window is built; Timer1_Timer stops the timer at its
    // first tick.
    Timer1->setInterval(1000);

    // No update.
    Frame3 = page(this, "Frame3");
    Label3 = label(Frame3, "Label3", "No Updates Are Available", 240, 360, true);
    Label4 = secondary(label(Frame3, "Label4",
                             "No updates are available at this time. Please check back later.", 240,
                             720, false, 6015, 375));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    zbButtons_H2 = button(Frame3, "zbButtons_H2", "OK");

    // New version.
    Frame4 = page(this, "Frame4");
    Label6 = label(Frame4, "Label6", "There is a new version available", 240, 360, true);
    Label5 = secondary(label(Frame4, "Label5", "Version Installed:", 240, 960));
    Label8 = label(Frame4, "Label8", "x.x.x - xxxx", 1560, 960, true, 4575, 255);
    // "New Version:" ends where "Version Installed:" ends.
    Label7 = secondary(label(Frame4, "Label7", "New Version:", 270, 1320));
    Label7->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The width is Label5's right edge plus 1 less Label7's left, so the right-aligned "New
    // Version:" ends where "Version Installed:" ends.
    Label7->resize(Label5->geometry().right() + 1 - Label7->x(), Label7->height());
    Label9 = label(Frame4, "Label9", QString(), 1560, 1320, true, 4575, 255);
    for (QLabel *value : {Label8, Label9})
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    zbButtons_H3 = button(Frame4, "zbButtons_H3", "Install", 3960);
    zbButtons_H4 = button(Frame4, "zbButtons_H4", "Cancel");

    // Downloading.
    Frame5 = page(this, "Frame5");
    Label14 = label(Frame5, "Label14", "Downloading File...", 240, 360, true);
    Label13 =
        secondary(label(Frame5, "Label13", "Please wait while the update is being downloaded.", 240,
                        720, false, 6015, 495));
    // Room for a failure's reason on two lines above the bar.
    Label13->setWordWrap(true);
    Label13->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    XP_ProgressBar1 = new XP_ProgressBar(Frame5);
    XP_ProgressBar1->setObjectName("XP_ProgressBar1");
    XP_ProgressBar1->setGeometry(twipsRect(1800, 1320, 2175, 255));
    XP_ProgressBar1->setColor(0x0000C000u);
    XP_ProgressBar1->setBrushStyle(0);
    // Wide enough for "100%".
    Label16 = label(Frame5, "Label16", "100%", 4080, 1320);
    Label16->setText("0%");
    // The captions end just before their values at 3000.
    lblInfo3 = secondary(label(Frame5, "lblInfo3", "Downloaded:", 1920, 1800, false, 1020, 255));
    downloaded_data_value =
        label(Frame5, "downloaded_data_value", "unknown", 3000, 1800, false, 3300, 255);
    lblInfo6 = secondary(label(Frame5, "lblInfo6", "Speed:", 1920, 2160, false, 1020, 255));
    Label15 = label(Frame5, "Label15", "0 kb/s", 3000, 2160, false, 3300, 255);
    for (QLabel *caption : {lblInfo3, lblInfo6})
        caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    for (QLabel *value : {downloaded_data_value, Label15})
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    zbButtons_H5 = button(Frame5, "zbButtons_H5", "Cancel");
    // The speed's raw numbers: Label17 holds the bytes so far, Label18 the bytes at the last copy,
    // Label19 their difference.
    Label17 = label(Frame5, "Label17", "0", 0, 3600);
    Label18 = label(Frame5, "Label18", "0", 600, 3600);
    Label19 = label(Frame5, "Label19", "0", 1200, 3600);
    Label20 = label(Frame5, "Label20", QString(), 1800, 3600);
    // Timers 2 to 5 start only when Install is clicked.
    Timer2 = timer(this, "Timer2");
    Timer3 = timer(this, "Timer3");
    Timer4 = timer(this, "Timer4");
    Timer5 = timer(this, "Timer5");
    // DL2 belongs to the downloading page, DL1 to the window; both stay hidden.
    DL2 = new DL(Frame5);
    DL2->setObjectName("DL2");
    DL2->hide();

    // Complete.
    Frame6 = page(this, "Frame6");
    Label22 = label(Frame6, "Label22", "Update is now Complete", 240, 360, true);
    Label21 = secondary(label(Frame6, "Label21",
                              "Keyward has now been updated with the lastest version.", 240, 720));
    zbButtons_H6 = button(Frame6, "zbButtons_H6", "OK");

    DL1 = new DL(this);
    DL1->setObjectName("DL1");
    DL1->hide();
    // The settings file and the program each have their own size limit; both share one stall
    // timeout.
    DL1->setLimits(m_settings.maxSettingsBytes, m_settings.stallTimeoutMs);
    DL2->setLimits(m_settings.maxDownloadBytes, m_settings.stallTimeoutMs);

    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(DL1, &DL::Completed, this, &Form1::DL1_Completed);
    connect(zbButtons_H3, &QPushButton::clicked, this, &Form1::zbButtons_H3_Click);
    connect(DL2, &DL::Progress, this,
            [this](qint64 d, qint64 t, const QString &) { DL2_Progress(d, t); });
    connect(DL2, &DL::Completed, this, &Form1::DL2_Completed);
    // The percent text follows the bar every 10 ms.
    connect(Timer2, &QTimer::timeout, this,
            [this] { Label16->setText(QString::number(XP_ProgressBar1->Value()) + "%"); });
    // Each second Timer3 copies the count into Label18; each millisecond Timer4 sets Label19 to
    // Label17 less Label18; each second Timer5 shows Label19 as a speed. 1,000,000 bytes now
    // against 800,000 at the last copy gives 200000, shown as 195.31 kb/s.
    connect(Timer3, &QTimer::timeout, this, [this] { Label18->setText(Label17->text()); });
    connect(Timer4, &QTimer::timeout, this, [this] {
        Label19->setText(
            QString::number(Label17->text().toLongLong() - Label18->text().toLongLong()));
    });
    connect(Timer5, &QTimer::timeout, this,
            [this] { Label15->setText(SetBytes1(Label19->text())); });
    // OK on the no-update and the complete page starts Keyward; each Cancel only ends the updater.
    connect(zbButtons_H2, &QPushButton::clicked, this, &Form1::finishAndStart);
    connect(zbButtons_H6, &QPushButton::clicked, this, &Form1::finishAndStart);
    for (QPushButton *cancel : {zbButtons_H1, zbButtons_H4, zbButtons_H5})
        connect(cancel, &QPushButton::clicked, this, &Form1::finishOnly);

    const std::pair<QFrame *, const char *> pictures[] = {{Frame2, "view-refresh"},
                                                          {Frame3, "dialog-information"},
                                                          {Frame4, "software-update-available"},
                                                          {Frame5, "go-down"},
                                                          {Frame6, "system-software-update"}};
    for (const auto &[shownOn, icon] : pictures)
        background(shownOn, icon);

    // Start.
    // The later of the built-in version and the record of the last install: a record left by
    // an older updater never lowers what is installed.
    const QString recorded = recordedVersion();
    // A built-in "2.0.1 - 0008" gives way to a record of "2.0.1 - 0010", since "0008" sorts below
    // "0010"; a record of "2.0.1 - 0005" is ignored.
    if (!recorded.isEmpty() && versionIsOlder(Label10->text(), recorded))
        Label10->setText(recorded);
    // The new-version page shows the installed version settled above.
    Label8->setText(Label10->text());
    // A settings.xml and the file executableName("main") names, left by an earlier run, are
    // removed before the check.
    deleteIfExists("settings.xml");
    deleteIfExists(executableName("main"));
    setFixedSize(twips(7065), twips(5125));
    // Centred on the primary screen's free area; without a screen the window stays where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Frame2->show();
    ucFfWait->setIsPlaying(false);
    ucFfWait->PlayWait();
    Timer1->start();
}

QString Form1::path(const QString &name) const
{
    // Every file the updater touches lies in m_folder.
    return QDir(m_folder).filePath(name);
}

void Form1::deleteIfExists(const QString &name)
{
    // Only a regular file is removed; a folder or a missing name is left alone.
    if (QFileInfo(path(name)).isFile())
        QFile::remove(path(name));
}

void Form1::showPage(QFrame *shown)
{
    for (QFrame *f : {Frame2, Frame3, Frame4, Frame5, Frame6})
        f->setVisible(f == shown);
}

void Form1::Timer1_Timer()
{
    // Under DL's default id "Id"; stopping the timer makes this the only check.
    DL1->Download(m_settings.settingsUrl(), path("settings.xml"));
    Timer1->stop();
}

QString Form1::recordedVersion() const
{
    // Only a plain file is a record: a pipe at its name would hold the start.
    const auto bytes = own_file::readPlain(path(kInstalledRecord), 1024);
    if (!bytes)
        return {};
    // Only the first line, trimmed, is the version; without a record "" comes back and the
    // built-in version stands.
    return QString::fromUtf8(*bytes).section('\n', 0, 0).trimmed();
}

void Form1::recordInstalledVersion()
{
    // The offered text that DL2 just installed, with a newline; recordedVersion reads back its
    // first line.
    own_file::writePlain(path(kInstalledRecord), Label11->text().toUtf8() + '\n');
}

void Form1::DL1_Completed()
{
    // Read once, within the settings file's own limit.
    m_offer = SettingsXml::read(path("settings.xml"), m_settings.maxSettingsBytes);
    // Version "2.1.0" and build "0012" give "2.1.0 - 0012", the form sign_update signs and the
    // installed text uses.
    const QString server =
        m_offer.value("version", "version") + " - " + m_offer.value("version", "build");
    Label11->setText(server);
    Label9->setText(server);
    // "2.0.1 - 0008" installed against "2.1.0 - 0012" offered sorts below, so the new-version page
    // shows.
    if (versionIsOlder(Label10->text(), Label11->text())) {
        showPage(Frame4);
    } else {
        showPage(Frame3);
        // The server's message replaces the page's built-in text, cut to what the label shows
        // whole.
        Label4->setText(fitted(Label4, m_offer.value("msg", "latest_installed")));
    }
}

void Form1::zbButtons_H3_Click()
{
    showPage(Frame5);
    Timer2->start(10);
    Timer3->start(1000);
    // Timer4 keeps the difference current while Timers 3 and 5 take one step each second.
    Timer4->start(1);
    Timer5->start(1000);
    deleteIfExists(executableName("main"));
    const QString file1 = m_offer.value("file_location", "file1");
    // The program is installed only when complete and signed by the publisher; then it
    // replaces Keyward in one rename.
    DL2->setInstallRule(
        "Id", [this](const QString &downloaded) { return verifyProgram(downloaded); }, true);
    // The id "Id" matches the rule above and the failure lookups; the destination is Keyward's own
    // program in m_folder.
    DL2->Download(file1, path(executableName("Keyward")));
    // An address that cannot be fetched at all brings no completion: say so at once.
    if (!DL2->isReading("Id"))
        Label13->setText(DL2->failure("Id"));
}

QString Form1::verifyProgram(const QString &downloadedFile) const
{
    // No replayed older release over a newer one.
    if (!versionIsOlder(Label10->text(), Label11->text()))
        return tr("Not installed: the offered version is not newer than the installed one.");
    // Label11 is the text the offer announced, so the signature must cover exactly the version
    // that was offered.
    const QString signature = m_offer.value("file_location", "signature");
    if (signature.trimmed().isEmpty())
        return tr("Not installed: the update carries no signature.");
    const QByteArray digest = fileDigest(downloadedFile);
    if (digest.isEmpty())
        return tr("Not installed: the download could not be read.");
    // The signature binds the file to the version that was announced and offered.
    const QByteArray sig = QByteArray::fromBase64(signature.trimmed().toLatin1());
    // The message has the same three parts, in the same order, as the one sign_update signs.
    if (!verifySignature(m_settings.publicKey,
                         releaseMessage(kSignedProgram, Label11->text(), digest), sig))
        return tr("Not installed: the signature does not match the download and its version.");
    return {};
}

void Form1::DL2_Progress(qint64 DownLoadedBytes, qint64 TotalBytes)
{
    // Without an announced length the total shows as "0 Bytes".
    downloaded_data_value->setText(SetBytes(DownLoadedBytes) + " of " + SetBytes(TotalBytes));
    Label17->setText(QString::number(DownLoadedBytes));
    // Without a length the bar keeps its value; 512 KB of 2 MB gives 524288 * 100 / 2097152 = 25.
    if (TotalBytes > 0)
        XP_ProgressBar1->setValue(int(DownLoadedBytes * 100 / TotalBytes));
}

void Form1::DL2_Completed()
{
    // finish records the failure before emitting Completed, so it is current here.
    const QString failed = DL2->failure("Id");
    if (!failed.isEmpty()) {
        // The installed Keyward is as it was; the page says why in one line.
        Label13->setText(failed);
        return;
    }
    // The version is recorded only after the replacement, so the next run takes the offered
    // version as installed.
    recordInstalledVersion();
    showPage(Frame6);
}

void Form1::finishAndStart()
{
    deleteIfExists("settings.xml");
    // The new Keyward starts in m_folder as its working folder, without being waited for; then the
    // updater ends.
    QProcess::startDetached(path(executableName("Keyward")), {}, m_folder);
    emit endProgram();
}

void Form1::finishOnly()
{
    deleteIfExists("settings.xml");
    emit endProgram();
}

void Form1::closeEvent(QCloseEvent *e)
{
    // Closing the window also removes settings.xml, but starts nothing.
    deleteIfExists("settings.xml");
    e->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Label1 && e->type() == QEvent::MouseButtonRelease) {
        // A click on the title reports "True" or "False" for whether settings.xml is present as a
        // regular file.
        QMessageBox::information(this, QString(),
                                 QFileInfo(path("settings.xml")).isFile() ? "True" : "False");
        // The release is consumed, so the label itself never handles it.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}
