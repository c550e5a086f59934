// The update server as the README sets it up: a key made with openssl, the program signed by the
// real sign_update, settings.xml made of the tool's output under keyward_no_pass/, the folder
// served by `python3 -m http.server` on loopback, and update.ini written with the server's
// address and the key's public half.
#include "update_site.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace update_site;

namespace {

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// `python3 -m http.server` on a free port of 127.0.0.1, serving `folder`.
class PlainHttpServer
{
public:
    explicit PlainHttpServer(const QString &folder)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                    "--directory", folder});
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        const QRegularExpression serving("port (\\d+)");
        QDeadlineTimer deadline(60000);
        QByteArray said;
        while (m_port == 0 && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            said += m_process.readAll();
            m_port = serving.match(QString::fromUtf8(said)).captured(1).toInt();
        }
    }
    ~PlainHttpServer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString url(const QString &path = QString()) const
    {
        return QString("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace

class TestUpdateServerExample : public QObject
{
    Q_OBJECT
private slots:
    void theReadmesServerInstalls()
    {
        QTemporaryDir work, program;
        const QString key = work.filePath("publisher.pem");
        QVERIFY(run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}));
        const QString site = work.filePath("site");
        QVERIFY(QDir().mkpath(site + "/keyward_no_pass"));
        const QByteArray oldProgram = script("old"), newProgram = script("new", 50000);
        QVERIFY(writeFile(program.filePath("Keyward"), oldProgram));
        QFile(program.filePath("Keyward"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(writeFile(site + "/Keyward", newProgram));

        PlainHttpServer server(site);
        QVERIFY(server.port() > 0);
        const QString fragment =
            runSignTool({key, site + "/Keyward", "2.0.1", "0009", server.url("/Keyward")});
        QVERIFY(fragment.contains("<signature>"));
        const QByteArray settings = "<keyward>\n" + fragment.toUtf8() +
                                    "<msg><latest_installed>Keyward is up to "
                                    "date.</latest_installed></msg>\n</keyward>\n";
        const QString publicKey = runSignTool({"--public-key", key}).trimmed();
        QVERIFY(!publicKey.isEmpty());
        QVERIFY(writeFile(program.filePath("update.ini"),
                          "[update]\nserver=" + server.url().toUtf8() +
                              "\npublic_key=" + publicKey.toUtf8() + "\n"));

        // settings.xml at the top of the served folder is not found: no update, no message.
        QVERIFY(writeFile(site + "/settings.xml", settings));
        {
            Form1 form(program.path(), UpdateSettings::load(program.path()));
            form.show();
            QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame3"), 20000);
            QCOMPARE(child<QLabel>(form, "Label4")->text(), QString());
        }

        // Under keyward_no_pass/ it offers the signed build, which installs.
        QVERIFY(QFile::rename(site + "/settings.xml", site + "/keyward_no_pass/settings.xml"));
        Form1 form(program.path(), UpdateSettings::load(program.path()));
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame4"), 20000);
        QCOMPARE(child<QLabel>(form, "Label9")->text(), QString("2.0.1 - 0009"));
        child<QPushButton>(form, "zbButtons_H3")->click();
        QTRY_VERIFY_WITH_TIMEOUT(onPage(form, "Frame6"), 20000);
        QCOMPARE(readFile(program.filePath("Keyward")), newProgram);
    }
};

QTEST_MAIN(TestUpdateServerExample)
#include "tst_update_server_example.moc"
