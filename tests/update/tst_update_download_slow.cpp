/*
 * Runs the updater window against the site's server with a 3 MiB program served through the /slow/
 * path. While waiting for the finished page, it samples the percentage, speed and
 * downloaded-figures labels. It then requires at least two percentages other than 0% and 100%, a
 * non-zero speed, figures given in megabytes, and an installed program equal to the one served.
 */
#include "update_site.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace update_site;

// A slow server sends a few megabytes: the download page shows a moving percentage and a speed.
class TestUpdateDownloadSlow : public QObject
{
    Q_OBJECT
private slots:
    void percentageAndSpeedMove()
    {
        Site site;
        site.writeSettings(site.server->url());
        const QByteArray program = script("new", 3 * 1024 * 1024);
        site.serveSettings("2.0.1", "0009", "Latest",
                           site.serveProgram(program, program, "/slow/Keyward-new"));
        Form1 form(site.program.path(), UpdateSettings::load(site.program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        child<QPushButton>(form, "zbButtons_H3")->click();

        auto *percent = child<QLabel>(form, "Label16");
        auto *speed = child<QLabel>(form, "Label15");
        auto *figures = child<QLabel>(form, "downloaded_data_value");
        QSet<QString> percents;
        bool sawSpeed = false, sawFigures = false;
        // The lambda is run again on each QTRY retry, so it gathers label texts as they change; a
        // zero speed, in either unit, does not count as seen.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                percents.insert(percent->text());
                sawSpeed = sawSpeed || (speed->text().endsWith("/s") && speed->text() != "0 kb/s" &&
                                        speed->text() != "0 Bytes /s");
                sawFigures = sawFigures || figures->text().contains(" MB of ");
                return onPage(form, "Frame6");
            }(),
            60000);
        percents.remove("0%");
        percents.remove("100%");
        QVERIFY2(percents.size() >= 2, qPrintable(QStringList(percents.values()).join(",")));
        QVERIFY(sawSpeed);
        QVERIFY(sawFigures);
        QCOMPARE(readFile(site.program.filePath("Keyward")), program);
    }
};

QTEST_MAIN(TestUpdateDownloadSlow)
#include "tst_update_download_slow.moc"
