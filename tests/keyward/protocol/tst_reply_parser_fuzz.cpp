// Randomised inputs for the reply assembler and parser: arbitrary bytes and mutated real replies,
// cut into reads at random points, must never crash them, must give the same replies however they
// are cut, and what is decoded must stay within the reply formats.
// KW_FUZZ_ITERATIONS sets the number of rounds (a short run by default, for CI).
#include "keyward/protocol/reply_parser.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
int iterations()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KW_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : 20000;
}

const QByteArray seeds[] = {
    "08RP0000", "08RP0100", "07CU000C5", "07CU255C0", "07CU012AA", "1ELD11740071130511090000147F",
    "\r\n",     "LD",       "CU",        "RP01",
};

QByteArray randomInput(QRandomGenerator &rng)
{
    QByteArray out;
    const int parts = rng.bounded(1, 6);
    for (int p = 0; p < parts; ++p) {
        if (rng.bounded(2)) {
            QByteArray s = seeds[rng.bounded(int(std::size(seeds)))];
            const int flips = rng.bounded(4);
            for (int f = 0; f < flips && !s.isEmpty(); ++f)
                s[rng.bounded(int(s.size()))] = char(rng.bounded(256));
            if (rng.bounded(3) == 0)
                s.truncate(rng.bounded(int(s.size()) + 1));
            out += s;
        } else {
            const int len = rng.bounded(64);
            for (int k = 0; k < len; ++k)
                out += char(rng.bounded(256));
        }
        if (rng.bounded(2))
            out += "\r\n";
    }
    return out;
}

// Every reply the assembler completes, the unended rest last, as the link's reads deliver them.
QStringList assemble(const QList<QString> &reads)
{
    ReplyAssembler assembler;
    QStringList replies;
    for (const QString &read : reads) {
        assembler.add(read);
        while (const std::optional<QString> reply = assembler.take())
            replies << *reply;
    }
    assembler.endUnended();
    while (const std::optional<QString> reply = assembler.take())
        replies << *reply;
    return replies;
}

QList<QString> randomReads(const QString &text, QRandomGenerator &rng)
{
    QList<QString> reads;
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype n = rng.bounded(1, 9);
        reads << text.mid(from, n);
        from += n;
    }
    return reads;
}

const QString formats[] = {"DD/MM/YY", "MM/DD/YY", "YY/MM/DD", "YY/DD/MM", "", "garbage"};
} // namespace

class ReplyParserFuzz : public QObject
{
    Q_OBJECT
private slots:
    void randomInputsNeverCrash()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u, %d rounds", seed, iterations());
        QRandomGenerator rng(seed);
        for (int i = 0; i < iterations(); ++i) {
            const QByteArray input = randomInput(rng);
            const QString &format = formats[rng.bounded(int(std::size(formats)))];
            const QString text = QString::fromLatin1(input);
            const QStringList texts = assemble({text});
            QVERIFY2(texts.size() <= input.count("\r\n") + 1, input.toHex().constData());
            QVERIFY2(assemble(randomReads(text, rng)) == texts, input.toHex().constData());
            QList<PanelReply> replies;
            for (const QString &t : texts)
                replies << parseReply(t, format);
            for (const PanelReply &r : replies) {
                QVERIFY(r.result.size() <= 3);
                if (r.kind != PanelReplyKind::EventLogEntry)
                    continue;
                QVERIFY(r.entry.code.size() <= 4);
                QVERIFY(r.entry.number.size() <= 3);
                QVERIFY(r.entry.area.size() <= 1);
                QVERIFY(r.entry.time.contains(QLatin1Char(':')));
                QVERIFY(r.entry.time.size() <= 8);
                if (r.entry.date)
                    QVERIFY(r.entry.date->size() <= 8);
            }
        }
    }
};

QTEST_GUILESS_MAIN(ReplyParserFuzz)
#include "tst_reply_parser_fuzz.moc"
