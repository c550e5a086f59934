/*
 * Tests the XML lookups that return the text of the first child of a given name under the first
 * element of a given name. The lookups are the one-off GetXMLValue, the caching KeptXmlFile, and
 * the streamed XmlValues readers, which keep only the asked pairs or a bounded prefix of each
 * value. Every test writes its files into the temporary folder dir. A lookup that cannot find its
 * value, or cannot read the file as XML, answers the empty string.
 */
#include "keyward/protocol/xml.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

class XmlValue : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // Returns the path, or an empty string when the file cannot be opened; Truncate rewrites an
    // existing file in place rather than creating a new one.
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
        // One document with two EVENT elements, a repeated child name, mixed content and an empty
        // element, so the rows can tell the first-match rules apart.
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
        // Text of nested elements is joined in document order: "<b>Part</b> two" gives "Part two".
        QTest::newRow("text of descendants") << events << "EVENT"
                                             << "Event_1500"
                                             << "Part two";
        QTest::newRow("empty element") << events << "EVENT"
                                       << "Event_1600"
                                       << "";
        // Only the first EVENT is searched, so a child present only in the second is not found.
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
        // The first 60 bytes end inside the first value, so the document is not well-formed and
        // nothing is returned.
        QTest::newRow("truncated") << events.left(60) << "EVENT"
                                   << "Event_1146"
                                   << "";
        // The first element named version is the outer one, and its build child is found even
        // though an inner version comes first.
        QTest::newRow("settings") << QByteArray("<settings><version><version>2.0.2</version>"
                                                "<build>0009</build></version></settings>")
                                  << "version"
                                  << "build"
                                  << "0009";
        QTest::newRow("entities") << QByteArray("<r><n><c>a &amp; b</c></n></r>") << "n"
                                  << "c"
                                  << "a & b";
        // The value is there, but a file broken after it is still not XML.
        QTest::newRow("broken after the value") << QByteArray("<r><n><c>x</c></n><bad></r>") << "n"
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
        // The kept reader answers as the fresh one does, for every value of the same file.
        KeptXmlFile kept;
        QCOMPARE(kept.value(path, node, child), value);
        // Other names asked of the same path must match a fresh GetXMLValue, whether they are
        // found or not.
        for (const QString &other : QStringList{"Event_1146", "Event_1500", "Event_1600",
                                                "Event_1700", "c", "build", "version"})
            QCOMPARE(kept.value(path, node, other), GetXMLValue(path, node, other));
        // All these lookups of one unchanged file cost at most one parse.
        QVERIFY(kept.parses() <= 1);
        // Streamed from the file and kept to what is asked for, as the updater reads.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The predicate gets each node and child name; only the asked pair is kept, and it must
        // equal GetXMLValue's answer.
        const XmlValues asked = XmlValues::read(
            f, [&](QStringView n, QStringView c) { return n == node && c == child; });
        QCOMPARE(asked.value(node, child), value);
    }

    // A bounded read keeps at most the bound of each value and says which were longer; the text
    // of inner elements and entities counts as readElementText counts it.
    void boundedValues()
    {
        // The long value is "0009" followed by 100000 nines; cut to the bound of 8 it becomes
        // "00099999" and is marked over, while "ab&c" counts 4 characters after decoding and stays
        // within the bound.
        QByteArray doc = "<r><v><short>2.0.1</short><long>0009" + QByteArray(100000, '9') +
                         "</long><inner>a<b>b&amp;</b>c</inner><skipped>x</skipped></v></r>";
        QBuffer in(&doc);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const XmlValues v = XmlValues::readBounded(in, [](QStringView, QStringView child) {
            // A bound of 0 keeps nothing of that value.
            return child == u"skipped" ? qsizetype(0) : qsizetype(8);
        });
        QCOMPARE(v.value("v", "short"), QStringLiteral("2.0.1"));
        QVERIFY(!v.over("v", "short"));
        QCOMPARE(v.value("v", "long"), QStringLiteral("00099999"));
        QVERIFY(v.over("v", "long"));
        QCOMPARE(v.value("v", "inner"), QStringLiteral("ab&c"));
        QVERIFY(!v.over("v", "inner"));
        QCOMPARE(v.value("v", "skipped"), QString());
    }

    void missingFile()
    {
        QCOMPARE(GetXMLValue(dir.filePath("absent.xml"), "EVENT", "Event_1146"), QString());
        // A folder cannot be read as a file, so it also gives the empty string.
        QCOMPARE(GetXMLValue(dir.path(), "EVENT", "Event_1146"), QString()); // a folder
    }

    // Every change of the file shows at the next call, also a rewrite of the same size whose
    // modification time is put back; an unchanged file is parsed once.
    void keptFileFollowsEveryChange()
    {
        KeptXmlFile kept;
        const QString path = write("kept.xml", "<r><n><c>one</c></n></r>");
        for (int k = 0; k < 50; ++k)
            QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("one"));
        // Fifty reads of the unchanged file parse it once.
        QCOMPARE(kept.parses(), 1);

        struct stat before
        {
        };
        // Keeps the access and modification times so they can be put back after the rewrite.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        write("kept.xml", "<r><n><c>two</c></n></r>"); // same size, same inode
        const timespec times[2] = {before.st_atim, before.st_mtim};
        // With both times restored, the size and modification time match the first version and
        // only the content differs.
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("two"));

        write("kept.xml", "<r><n><c>three</c></n></r>"); // another size
        QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("three"));

        // Replaced by another file of the same size and times.
        const QString other = write("other.xml", "<r><n><c>fours</c></n></r>");
        struct stat now
        {
        };
        // The other file takes path's times and then replaces it by rename, so size and times
        // agree and only the file itself has changed.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
        const timespec same[2] = {now.st_atim, now.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), same, 0), 0);
        QCOMPARE(
            ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("fours"));

        write("kept.xml", "<r><n><c>broken</c></n>"); // no longer XML
        // A broken rewrite and then a removed file both answer the empty string, and a later good
        // rewrite is read again.
        QCOMPARE(kept.value(path, "n", "c"), QString());
        QFile::remove(path);
        QCOMPARE(kept.value(path, "n", "c"), QString());
        write("kept.xml", "<r><n><c>back</c></n></r>");
        QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("back"));
        // Another file asked for through the same reader.
        const QString second = write("second.xml", "<r><n><c>second</c></n></r>");
        // Switching files in one reader must not serve one path's values for the other.
        QCOMPARE(kept.value(second, "n", "c"), QStringLiteral("second"));
        QCOMPARE(kept.value(path, "n", "c"), QStringLiteral("back"));
        QCOMPARE(kept.value(dir.path(), "n", "c"), QString()); // a folder
    }

    void readAnewEveryCall()
    {
        // GetXMLValue keeps nothing between calls, so each rewrite or removal shows at once.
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
