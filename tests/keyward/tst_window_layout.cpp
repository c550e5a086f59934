// Every window of the program, in the fonts it is designed for: no label, button, box caption
// or list header shows less than its whole text, and no text lies under another control.
#include "keyward/controls/program_fonts.h"
#include "keyward/main_window/main_window.h"
#include "keyward/main_window/user_numbers.h"
#include "keyward/panel/event_download.h"
#include "keyward/panel/event_log_window.h"
#include "keyward/panel/random_code_windows.h"
#include "keyward/panel/user_code_windows.h"
#include "keyward/protocol/crlf.h"
#include "keyward/startup/about_help.h"
#include "keyward/startup/change_password_window.h"
#include "keyward/startup/login_window.h"
#include "keyward/startup/logins_window.h"
#include "keyward/startup/message_window.h"
#include "keyward/startup/new_database.h"
#include "keyward/startup/settings_window.h"
#include "keyward/startup/splash.h"
#include "tests/keyward/main_window/tst_main_fixture.h"
#include "tests/support/layout_check.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A UserCodeHost with no panel behind it. It reports neither connected nor connecting, answers
// false to relinking, saving and deleting, and gives empty codes. This lets the panel windows
// built on it be laid out with no link at all. userNumbersText gives "199", the same user number
// that keywardWindows sets on the main window.
class NoPanel final : public UserCodeHost
{
public:
    explicit NoPanel(ProgramContext &ctx)
        : m_ctx(ctx)
    {}
    ProgramContext &context() override { return m_ctx; }
    bool panelConnected() const override { return false; }
    bool panelConnecting() const override { return false; }
    bool openLinkAnew() override { return false; }
    void sendToPanel(const QString &, const QString &, SaveFrame) override {}
    QString masterCode() const override { return {}; }
    QString qdCommand() const override { return {}; }
    void setLastUserFrame(const QString &) override {}
    std::optional<cu::PanelCode> codeToSend() const override { return std::nullopt; }
    bool siteFileReady() override { return true; }
    bool beginSave(const cu::PanelCode &) override { return false; }
    bool beginDelete(const QString &) override { return false; }
    bool saveWaiting() const override { return false; }
    void saveUnanswered(bool) override {}
    bool selectedRowGone() override { return false; }
    QString userNumbersText() const override { return QStringLiteral("199"); }

private:
    // Held by reference, so the ProgramContext must outlive the host; in keywardWindows both live
    // in the same scope.
    ProgramContext &m_ctx;
};

} // namespace

class tst_window_layout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fontsAreTheDesignedOnes();
    void keywardWindows();
    void areaDigitsStandUnderTheirTicks();
    void userNumberListOpensShort();
    void numbersInUseAreDrawnGrey();
    void disabledTextReads();
    void windowsCarryTheirPictures();
    void updaterWindow();
};

void tst_window_layout::initTestCase()
{
    // The fonts are installed once, before any test runs, so every window below is measured in
    // them; fontsAreTheDesignedOnes then checks what they resolve to.
    installProgramFonts();
}

void tst_window_layout::fontsAreTheDesignedOnes()
{
    // QFontInfo reports the font actually matched rather than the one asked for, so each of these
    // families must resolve to itself and not to a fallback.
    for (const char *family : {"MS Sans Serif", "Tahoma", "Wingdings"})
        QCOMPARE(QFontInfo(designFont(QString::fromLatin1(family))).family(),
                 QString::fromLatin1(family));
    // A request for Arial must be met by Liberation Sans, so text designed for Arial is measured
    // in that font.
    QCOMPARE(QFontInfo(designFont(QStringLiteral("Arial"))).family(),
             QStringLiteral("Liberation Sans"));
    // The application default is MS Sans Serif, so widgets without a font of their own are
    // measured in it too.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("MS Sans Serif"));
}

void tst_window_layout::keywardWindows()
{
    TestProgramFolder folder;
    const QString site = fixture::addSite(folder);
    ProgramContext ctx(folder.path());
    QStringList found;
    // Faults from both checks are gathered into found rather than failing at the first, so a
    // single run lists the problems of every window. Each saved grab is named from the window's
    // objectName.
    auto check = [&](QWidget *w) {
        found << layout::faults(w) << layout::lowContrast(w);
        // What the window looks like in its fonts, for a person to look at.
        w->grab().save(fixture::artefact(QStringLiteral("layout-%1.png").arg(w->objectName())));
    };

    // Kept on the heap until after the Main block and deleted near the end, because the login
    // window checked next comes from building it.
    auto *splash = new Form1(ctx); // makes the login window too
    check(splash);
    check(ctx.login);
    {
        new_database w(ctx);
        check(&w);
    }
    {
        // The shared message window is given a title, copied into Label1, and a two-paragraph text
        // joined with CRLF. This checks how a long message wraps in its label.
        message &m = ctx.messageWindow();
        m.setWindowTitle(QStringLiteral("Connection..."));
        m.mess->setText(QStringLiteral("Not connected to the Tavlin.") + CRLF + CRLF +
                        QStringLiteral("You must be connected to the Tavlin before you can "
                                       "Receive events."));
        m.Label1->setText(m.windowTitle());
        check(&m);
    }
    {
        settings w(ctx, site, [] {});
        check(&w);
    }
    {
        Form6 w(ctx, site);
        check(&w);
        // Form7 is built over the Form6 just made and given a long delete prompt, so the widest
        // question text is measured.
        Form7 confirm(w);
        confirm.mess->setText(QStringLiteral(
            "Are you sure you want to delete the user 'Administrator' from the Keyward software?"));
        check(&confirm);
    }
    {
        change_pass w(ctx, site);
        check(&w);
    }
    {
        pro_about w(ctx);
        check(&w);
        help_file h;
        check(&h);
    }
    {
        // endProgram is replaced by an empty function before load(), so nothing Main calls through
        // it does anything here. The banner, status line and record boxes are then filled so each
        // text is present when it is measured.
        Main main(ctx);
        main.endProgram = [] {};
        main.database_path = site;
        main.load();
        main.programming_mode_banner->show();
        main.programming_mode_banner->setText(QStringLiteral("Tavlin in Programming Mode"));
        main.status_line->setText(
            QStringLiteral("Master code is invaild. Please change it before saving."));
        // A viewed record: its boxes are disabled and must read.
        main.txtFirstName->setText(QStringLiteral("Administrator"));
        main.txtLastName->setText(QStringLiteral("Keyward"));
        main.txtemail->setText(QStringLiteral("ada@example.org"));
        main.user_code->setText(QStringLiteral("1234"));
        main.txtNotes->setPlainText(QStringLiteral("Front door only"));
        setUserNumbersText(*main.user_numbers, QStringLiteral("199"));
        check(&main);

        // The panel windows take a NoPanel over the same ctx, so they can be built without a panel
        // link.
        NoPanel host(ctx);
        Form3 saving(host);
        check(&saving);
        delete_users question(host);
        question.mess->setText(QStringLiteral("Are you sure you want to delete user 199?"));
        check(&question);

        // rec_events takes its host from eventLogHost(main), so it must be built while main is
        // still alive.
        rec_events download(eventLogHost(main));
        check(&download);
        show_log log;
        // The tree owns the row through its parent. All four columns are filled, so both the
        // headers and the cells are checked with text in them.
        auto *row = new QTreeWidgetItem(log.ListView1);
        row->setText(0, QStringLiteral("28/12/26 - 12:59 PM"));
        row->setText(1, QStringLiteral("8"));
        row->setText(2, QStringLiteral("Access Keypad 16"));
        row->setText(3, QStringLiteral("Administrator (User 199)"));
        check(&log);

        // Form4 is reached through main.form4->get() and checked by reference, so it is not
        // destroyed here; Form5 is built from the same *main.form4.
        Form4 &random = main.form4->get();
        check(&random);
        Form5 codes(*main.form4);
        check(&codes);
        main.close();
    }
    delete splash;
    dao::Workspace::first().closeAll();
    // Every fault from every window is reported together, one per line.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// For each of areas 1 to 8, exactly one label under areas must carry the digit. Its drawn text
// must be centred on its tick's box to within 1 px and start no higher than 1 px above the tick's
// bottom. No other tick's box may lie within 10 px of the digit's centre.
void tst_window_layout::areaDigitsStandUnderTheirTicks()
{
    TestProgramFolder folder;
    const QString site = fixture::addSite(folder);
    ProgramContext ctx(folder.path());
    Main main(ctx);
    QWidget *areas = main.findChild<QWidget *>(QStringLiteral("areas"));
    QVERIFY(areas);
    for (int k = 1; k <= 8; ++k) {
        auto *tick = main.findChild<QCheckBox *>(QStringLiteral("area%1_tick").arg(k));
        QVERIFY(tick);
        QList<QLabel *> digits;
        for (QLabel *l : areas->findChildren<QLabel *>())
            if (l->text() == QString::number(k))
                digits << l;
        QCOMPARE(digits.size(), 1);
        QLabel *digit = digits.first();
        // The box the user ticks, and the digit as drawn.
        QStyleOptionButton opt;
        opt.initFrom(tick);
        // The box rect comes from the style, so the check compares against where the box is drawn,
        // not against the centre of the whole checkbox with its text area.
        const QRect box = tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, tick);
        const int boxCentre = tick->mapTo(areas, box.center()).x();
        const QFontMetrics fm(digit->font());
        // The text is placed inside contentsRect the way the label's alignment places it. For
        // example, with a contentsRect 20 px wide from x 0, a digit 6 px wide and centred
        // alignment, left is (20-6)/2 = 7, the rect spans 7..12 and its centre x is 9.
        const QRect drawn = QStyle::alignedRect(
            Qt::LeftToRight, digit->alignment(),
            QSize(fm.horizontalAdvance(digit->text()), fm.height()), digit->contentsRect());
        const int digitCentre = digit->mapTo(areas, drawn.center()).x();
        QVERIFY2(qAbs(boxCentre - digitCentre) <= 1,
                 qPrintable(QStringLiteral("digit %1 at %2, its tick at %3")
                                .arg(k)
                                .arg(digitCentre)
                                .arg(boxCentre)));
        // The "- 1" allows the digit's top to overlap the tick's bottom edge by a single pixel.
        QVERIFY(digit->geometry().top() >= tick->geometry().bottom() - 1);
        // Nothing but the digit's own tick lies above it.
        for (QCheckBox *other : areas->findChildren<QCheckBox *>())
            if (other != tick)
                QVERIFY(qAbs(other->mapTo(areas, box.center()).x() - digitCentre) > 10);
    }
    dao::Workspace::first().closeAll();
}

// The user number popup must be no taller than maxVisibleItems rows plus two rows of slack, and it
// may show at most 15 rows. For example, with 16 px rows and 10 visible items, the popup may be at
// most 16 × 12 = 192 px tall.
void tst_window_layout::userNumberListOpensShort()
{
    TestProgramFolder folder;
    const QString site = fixture::addSite(folder);
    ProgramContext ctx(folder.path());
    Main main(ctx);
    main.endProgram = [] {};
    main.database_path = site;
    main.load();
    main.show();
    main.user_numbers->setEnabled(true);
    main.user_numbers->showPopup();
    QWidget *popup = main.user_numbers->view()->window();
    // QTRY_VERIFY polls until the popup window is visible, because it may appear only after
    // showPopup returns.
    QTRY_VERIFY(popup->isVisible());
    // The size hint of row 0 is taken as the height of every row.
    const int row = main.user_numbers->view()->sizeHintForRow(0);
    QVERIFY2(popup->height() <= row * (main.user_numbers->maxVisibleItems() + 2),
             qPrintable(QString::number(popup->height())));
    QVERIFY(main.user_numbers->maxVisibleItems() <= 15);
    main.user_numbers->hidePopup();
    main.close();
    dao::Workspace::first().closeAll();
}

void tst_window_layout::numbersInUseAreDrawnGrey()
{
    TestProgramFolder folder;
    const QString site = fixture::addSite(folder);
    ProgramContext ctx(folder.path());
    Main main(ctx);
    main.endProgram = [] {};
    main.database_path = site;
    main.load();
    main.show();
    main.user_numbers->setEnabled(true);
    // Only number 3 is disabled here, yet number 1 is also expected grey below, so its state comes
    // from the loaded site.
    ItemEnabled(*main.user_numbers, 3, false);
    main.user_numbers->showPopup();
    QAbstractItemView *view = main.user_numbers->view();
    QTRY_VERIFY(view->window()->isVisible());
    const QImage img = view->viewport()->grab().toImage();
    img.save(fixture::artefact(QStringLiteral("layout-user_numbers.png")));
    const QRgb grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text).rgb();
    // The text of a row, right of its picture: the darkest pixel and whether any is blue.
    auto ink = [&](int number) {
        // Number n is model row n-1.
        const QRect row = view->visualRect(view->model()->index(number - 1, 0));
        QRgb darkest = 0xFFFFFFFF;
        bool blue = false;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left() + 24; x <= row.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (qGray(c) < qGray(darkest))
                    darkest = c;
                // A pixel counts as blue when its blue exceeds its red by more than 60. Pure blue
                // (0,0,255) counts; a grey such as (109,109,109) does not.
                blue |= qBlue(c) > qRed(c) + 60;
            }
        // Masking off alpha lets the result compare with the palette grey, which is masked the
        // same way.
        return std::pair{darkest & 0xFFFFFF, blue};
    };
    for (int inUse : {1, 3}) {
        const auto [darkest, blue] = ink(inUse);
        QVERIFY2(!blue, qPrintable(QString::number(inUse)));
        QCOMPARE(darkest, grey & 0xFFFFFF);
    }
    QVERIFY(ink(2).second); // a free number stays blue
    main.user_numbers->hidePopup();
    main.close();
    dao::Workspace::first().closeAll();
}

void tst_window_layout::disabledTextReads()
{
    // The palette's grey text on the face and on a disabled box, and a disabled list's entries.
    const QPalette pal = QApplication::palette();
    const QRgb grey = pal.color(QPalette::Disabled, QPalette::Text).rgb();
    // The disabled text grey is pinned to this exact value, and WindowText must match it, so
    // labels and boxes share one grey. The two checks after this require a contrast ratio of at
    // least 4.5 against both disabled backgrounds.
    QCOMPARE(grey & 0xFFFFFF, QRgb(0x6D6D6D));
    QCOMPARE(pal.color(QPalette::Disabled, QPalette::WindowText).rgb(), grey);
    QVERIFY(layout::contrast(grey, pal.color(QPalette::Disabled, QPalette::Window).rgb()) >= 4.5);
    QVERIFY(layout::contrast(grey, pal.color(QPalette::Disabled, QPalette::Base).rgb()) >= 4.5);

    QWidget w;
    w.setObjectName(QStringLiteral("disabled"));
    w.resize(300, 200);
    auto *label = new QLabel(QStringLiteral("Disabled label"), &w);
    label->setGeometry(10, 10, 200, 20);
    auto *list = new QListWidget(&w);
    list->addItems(
        {QStringLiteral("Jane Doe (User 002)"), QStringLiteral("Joe Bloggs (User 003)")});
    list->setGeometry(10, 40, 200, 80);
    auto *box = new QLineEdit(QStringLiteral("Disabled box"), &w);
    box->setGeometry(10, 130, 200, 24);
    auto *selected = new QLineEdit(QStringLiteral("Selected before"), &w);
    selected->setGeometry(10, 160, 200, 24);
    selected->selectAll();
    // Disabling the parent disables every child, including the box whose selection was made just
    // before.
    w.setEnabled(false);
    // A selection left in a disabled box draws like the rest of its text.
    const QImage drawn = selected->grab().toImage();
    QRgb darkest = 0xFFFFFFFF;
    // Keeping 3 px in from each edge leaves the box frame out, so only text and selection pixels
    // count.
    for (int y = 3; y < drawn.height() - 3; ++y)
        for (int x = 3; x < drawn.width() - 3; ++x)
            if (qGray(drawn.pixel(x, y)) < qGray(darkest))
                darkest = drawn.pixel(x, y);
    QCOMPARE(darkest & 0xFFFFFF, grey & 0xFFFFFF);
    const QStringList faults = layout::lowContrast(&w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The check itself sees a text that does not read.
    QPalette faint = label->palette();
    faint.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xBE, 0xBE, 0xBE));
    label->setPalette(faint);
    // Giving one label a light grey for disabled text must produce exactly one fault, which shows
    // the check really catches unreadable text.
    QCOMPARE(layout::lowContrast(&w).size(), 1);
}

void tst_window_layout::windowsCarryTheirPictures()
{
    TestProgramFolder folder;
    const QString site = fixture::addSite(folder);
    ProgramContext ctx(folder.path());
    // The application icon must be null, so any non-null window icon found below belongs to that
    // window alone.
    QVERIFY(QApplication::windowIcon().isNull()); // no window borrows the program's own
    {
        Main main(ctx);
        QVERIFY(!main.windowIcon().isNull());
        rec_events download(eventLogHost(main));
        QVERIFY(!download.windowIcon().isNull());
        show_log log;
        QVERIFY(!log.windowIcon().isNull());
        main.close();
    }
    // A missing label yields a null pixmap and an empty rect, so the null check below fails with
    // the window and label names.
    auto pictureOf = [](QWidget &window, const char *name) {
        auto *l = window.findChild<QLabel *>(QString::fromLatin1(name));
        return l ? std::pair{l->pixmap(), l->geometry()} : std::pair{QPixmap(), QRect()};
    };
    pro_about about(ctx);
    help_file help;
    const struct
    {
        QWidget *window;
        const char *name;
        QSize size;
    } pictures[] = {{&about, "Image1", {32, 32}},
                    {&about, "Image2", {32, 32}},
                    {&about, "Image3", {32, 32}},
                    {&help, "Image1", {16, 16}},
                    {&help, "Image6", {16, 16}}};
    for (const auto &p : pictures) {
        const auto [pixmap, geometry] = pictureOf(*p.window, p.name);
        const QString what = p.window->objectName() + QLatin1Char('.') + QLatin1String(p.name);
        QVERIFY2(!pixmap.isNull(), qPrintable(what));
        QCOMPARE(pixmap.size(), p.size);
        QCOMPARE(geometry.size(), p.size);
        // The picture must lie wholly inside its window's own rect.
        QVERIFY2(p.window->rect().contains(geometry), qPrintable(what));
    }
    dao::Workspace::first().closeAll();
}

void tst_window_layout::updaterWindow()
{
    QProcess updater;
    // Runs the update_layout helper from the test binary folder with an artefact path as its
    // argument, then allows it up to 60 seconds to finish.
    updater.start(QStringLiteral(KW_TESTBIN_DIR "/update_layout"),
                  {fixture::artefact(QStringLiteral("layout-update"))});
    QVERIFY(updater.waitForFinished(60000));
    QCOMPARE(updater.exitCode(), 0);
    QStringList lines = QString::fromUtf8(updater.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The last output line must be "pages 5". Every other non-empty line counts as a fault and is
    // printed when the test fails.
    QCOMPARE(lines.takeLast(), QStringLiteral("pages 5"));
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_window_layout)
#include "tst_window_layout.moc"
