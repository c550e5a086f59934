// A big site: 10000 people (or as many as asked) in the site file, the real main window shown and
// connected to the fake panel. Times "Show All" (ticked again after the unfiltered listing), each
// key of a 9-key last-name search, and one save of an edited person (the saving window's own ticks
// included), and prints min / median / max of each over the runs, and the peak resident memory.
// Usage: big_site_bench [runs [people]]   (default 5 runs, 10000 people)
#include "keyward/base/heap.h"
#include "tests/keyward/main_window/tst_people_fixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace people_fixture;

namespace {

bool addPeople(const QString &site, int people)
{
    sqlite3 *db = nullptr;
    const QByteArray key = Password.toUtf8();
    if (sqlite3_open_v2(QFile::encodeName(site).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO KW_users (first_name, last_name, user_number, user_code, "
                       "area_access, Phone_number, email_address) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    bool ok = st != nullptr;
    for (int k = 0; ok && k < people; ++k) {
        const QByteArray values[] = {QStringLiteral("First%1").arg(k).toUtf8(),
                                     QStringLiteral("Person%1").arg(k).toUtf8(),
                                     QString::number(2 + k % 198).rightJustified(3, u'0').toUtf8(),
                                     QString::number(100000 + k).toUtf8(),
                                     QByteArray("10100000"),
                                     QByteArray("0123 456789"),
                                     QStringLiteral("person%1@example.org").arg(k).toUtf8()};
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(st, c + 1, values[c].constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// Runs `action` and the events it leaves (the repaint included); milliseconds.
template<class F> double timed(F action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

struct Figure
{
    const char *name;
    QList<double> ms;
    double median() const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    void print(const char *target) const
    {
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-26s min %8.1f  median %8.1f  max %8.1f ms   (target %s)\n", name, s.first(),
                    s[s.size() / 2], s.last(), target);
    }
};

} // namespace

int main(int argc, char **argv)
{
    keepFreedHeap(); // as the program starts
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5);
    const int people = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    Road road;
    if (!addPeople(road.site, people) || !road.load()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    MessageHand hand(road.ctx);
    Main &m = *road.main;
    if (!QTest::qWaitForWindowExposed(&m)) {
        std::fprintf(stderr, "the main window was never shown\n");
        return 1;
    }
    QCoreApplication::processEvents();
    std::printf("%s, %d people, listed %d\n", qPrintable(QGuiApplication::platformName()), people,
                m.lstdata->count());

    Figure showAll{"\"Show All\""}, everyone{"unfiltered listing"}, key{"one search key"},
        search{"9-key search"}, save{"one save"};
    const QString typed = QStringLiteral("Person123");
    for (int run = 0; run < runs; ++run) {
        // Show All: unticked lists everyone, ticked those with a last name.
        everyone.ms << timed([&] { m.Check1->click(); });
        showAll.ms << timed([&] { m.Check1->click(); });

        m.txtSearch->setFocus();
        m.txtSearch->clear();
        QCoreApplication::processEvents();
        double total = 0;
        for (QChar c : typed) {
            const double ms = timed([&] { QTest::keyClick(m.txtSearch, c.toLatin1()); });
            key.ms << ms;
            total += ms;
        }
        search.ms << total;
        if (m.lstdata->count() == 0)
            std::fprintf(stderr, "the search found nobody\n");
        m.txtSearch->clear();
        QCoreApplication::processEvents();

        // One save: pick a person, Edit, change the first name, Save (the saving window runs
        // its 10 ms ticks to the end, stores the row and lists again).
        m.lstdata->setCurrentRow(run + 1);
        QCoreApplication::processEvents();
        emit m.cmdEdit->Click();
        m.txtFirstName->setText(QStringLiteral("Edited%1").arg(run));
        save.ms << timed([&] { road.save(); });
        QTest::qWait(50);
    }
    showAll.print("<= 40 ms at 10000 people");
    everyone.print("-");
    key.print("<= 30 ms at 10000 people");
    search.print("-");
    save.print("<= 1100 ms");
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak resident memory: %.1f MB (target <= 100 MB at 50000 people)\n",
                u.ru_maxrss / 1024.0);
    std::printf("messages shown: %lld\n", qlonglong(hand.shown.size()));
    // For the script that compares the sizes: people, medians of Show All, one key, one save
    // (ms), peak memory (MB).
    std::printf("summary %d %.2f %.2f %.2f %.1f\n", people, showAll.median(), key.median(),
                save.median(), u.ru_maxrss / 1024.0);
    return 0;
}
