/*
 * Checks GetXMLValue, which reads the file anew on each call. It gives the text of the first child
 * named child inside the first element named node. It gives an empty string for a missing name,
 * file or folder, and for content that is not well-formed XML anywhere in the file. Each row
 * writes its content to the same file in a temporary folder before the call.
 */
#include "keyward/panel/xml.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class XmlValue : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Truncate matters because files are rewritten in place, and shorter content must not keep an
    // old tail. An empty path means the write failed, which fails the row.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(content);
        return path;
    }

private slots:
    void values_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("value");
        // Two EVENT elements, a repeated Event_1146, a child with markup inside, an empty element,
        // and Event_1700 found only in the second EVENT.
        const QByteArray events =
            "<?xml version=\"1.0\"?><Tavlin><EVENT>"
            "<Event_1146>Zone Tamper</Event_1146>"
            "<Event_1146>second</Event_1146>"
            "<Event_1500><b>Part</b> two</Event_1500>"
            "<Event_1600/></EVENT><EVENT><Event_1700>later</Event_1700></EVENT>"
            "</Tavlin>";
        QTest::newRow("first child of that name") << events << "EVENT"
                                                  << "Event_1146"
                                                  << "Zone Tamper";
        // The text of nested elements is joined in order, so "<b>Part</b> two" reads "Part two".
        QTest::newRow("text of descendants") << events << "EVENT"
                                             << "Event_1500"
                                             << "Part two";
        QTest::newRow("empty element") << events << "EVENT"
                                       << "Event_1600"
                                       << "";
        // Only the first EVENT is searched, so a child that is only in the second one gives
        // nothing.
        QTest::newRow("only the first node") << events << "EVENT"
                                             << "Event_1700"
                                             << "";
        QTest::newRow("missing child") << events << "EVENT"
                                       << "Event_9999"
                                       << "";
        QTest::newRow("missing node") << events << "EVENTS"
                                      << "Event_1146"
                                      << "";
        QTest::newRow("names are exact") << events << "event"
                                         << "Event_1146"
                                         << "";
        QTest::newRow("empty node name") << events << ""
                                         << "Event_1146"
                                         << "";
        QTest::newRow("empty child name") << events << "EVENT"
                                          << ""
                                          << "";
        QTest::newRow("not XML") << QByteArray("this is not xml <") << "EVENT"
                                 << "Event_1146"
                                 << "";
        QTest::newRow("empty file") << QByteArray() << "EVENT"
                                    << "Event_1146"
                                    << "";
        // Cut at 60 bytes, the document is no longer closed. The call gives nothing even though
        // the text of Event_1146 lies before the cut.
        QTest::newRow("truncated") << events.left(60) << "EVENT"
                                   << "Event_1146"
                                   << "";
        // The outer version is the first element of that name in document order, so its build
        // child is the one found.
        QTest::newRow("settings") << QByteArray("<settings><version><version>2.0.2</version>"
                                                "<build>0009</build></version></settings>")
                                  << "version"
                                  << "build"
                                  << "0009";
        QTest::newRow("entities") << QByteArray("<r><n><c>a &amp; b</c></n></r>") << "n"
                                  << "c"
                                  << "a & b";
        // The value is there, but a file broken after it is still not XML.
        QTest::newRow("broken after the value")
            << QByteArray("<r><n><c>x</c></n><bad></r>") << "n"
            << "c"
            << "";
    }
    void values()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, node);
        QFETCH(QString, child);
        QFETCH(QString, value);
        const QString path = write(QStringLiteral("v.xml"), content);
        QVERIFY(!path.isEmpty());
        QCOMPARE(GetXMLValue(path, node, child), value);
    }

    void missingFile()
    {
        QCOMPARE(GetXMLValue(dir.filePath("absent.xml"), "EVENT", "Event_1146"), QString());
        // A folder path reads the same as a missing file.
        QCOMPARE(GetXMLValue(dir.path(), "EVENT", "Event_1146"), QString()); // a folder
    }

    // Nothing is cached: the second call sees the rewritten content, and after the file is removed
    // the value is empty.
    void readAnewEveryCall()
    {
        const QString path = write("anew.xml", "<r><n><c>one</c></n></r>");
        QCOMPARE(GetXMLValue(path, "n", "c"), QStringLiteral("one"));
        write("anew.xml", "<r><n><c>two</c></n></r>");
        QCOMPARE(GetXMLValue(path, "n", "c"), QStringLiteral("two"));
        QFile::remove(path);
        QCOMPARE(GetXMLValue(path, "n", "c"), QString());
    }
};

QTEST_GUILESS_MAIN(XmlValue)
#include "tst_xml.moc"
