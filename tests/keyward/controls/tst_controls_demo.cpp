#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

// The demo window, run as its own program under the offscreen platform; its screenshot is kept.
class TestControlsDemo : public QObject
{
    Q_OBJECT
private slots:
    void savesAScreenshot()
    {
        const QString out = QDir(KW_ARTEFACT_DIR).filePath("controls_demo.png");
        QFile::remove(out);
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        demo.setProcessEnvironment(env);
        demo.start(QDir(KW_TESTBIN_DIR).filePath("controls_demo"), {"--screenshot", out});
        QVERIFY2(demo.waitForFinished(60000), "the demo did not end");
        QCOMPARE(demo.exitCode(), 0);
        QImage shot(out);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.width() >= 300 && shot.height() >= 300);
        // The normal button face's first row colour is on the picture.
        bool face = false;
        for (int y = 0; y < shot.height() && !face; ++y)
            for (int x = 0; x < shot.width() && !face; ++x)
                face = (shot.pixel(x, y) & 0xFFFFFF) == 0xCCE2FC;
        QVERIFY(face);
    }
};

QTEST_MAIN(TestControlsDemo)
#include "tst_controls_demo.moc"
