// The built Postwick2.so carries its version "1.00" both ways this platform reads it: the
// exported Postwick2_version of the loaded library and the ELF note in the file.
#include "tests/support/postwick2.h"

#include <QFile>
#include <QLibrary>
#include <QtTest>

#include <cstring>
#include <elf.h>

namespace {

// The description of the first note of that name in the file's note sections.
QByteArray elfNote(const QByteArray &file, const QByteArray &name)
{
    // Only a 64-bit ELF file is searched. Anything shorter than an ELF header, without the ELF
    // magic or of another class gives an empty array, which can never equal the five bytes the
    // test expects.
    if (file.size() < qsizetype(sizeof(Elf64_Ehdr)) || !file.startsWith(ELFMAG) ||
        file[EI_CLASS] != ELFCLASS64)
        return {};
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.constData(), sizeof eh);
    // Section headers lie e_shentsize bytes apart from e_shoff. A header that would reach past the
    // file's end ends the whole search with an empty result rather than reading beyond the data.
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        const qsizetype at = qsizetype(eh.e_shoff) + qsizetype(i) * eh.e_shentsize;
        if (at + qsizetype(sizeof sh) > file.size())
            return {};
        std::memcpy(&sh, file.constData() + at, sizeof sh);
        if (sh.sh_type != SHT_NOTE)
            continue;
        qsizetype p = qsizetype(sh.sh_offset);
        const qsizetype end = p + qsizetype(sh.sh_size);
        // Each note is a 12-byte header of three 32-bit words (name size, description size, type),
        // then the name and the description, each padded to four bytes. For example, n_namesz 10
        // ("Postwick2" plus its terminator) rounds to 12, so the description starts at p + 24.
        while (p + 12 <= end && end <= file.size()) {
            Elf64_Nhdr nh;
            std::memcpy(&nh, file.constData() + p, sizeof nh);
            const qsizetype nameAt = p + 12;
            const qsizetype descAt = nameAt + ((nh.n_namesz + 3) & ~3u);
            const QByteArray noteName = file.mid(nameAt, nh.n_namesz);
            // The stored name counts its terminating NUL, so the compared name has one appended.
            // The description comes back exactly as stored, NUL included.
            if (noteName == name + '\0')
                return file.mid(descAt, nh.n_descsz);
            p = descAt + ((nh.n_descsz + 3) & ~3u);
        }
    }
    return {};
}

} // namespace

class tst_postwick2_version : public QObject
{
    Q_OBJECT
private slots:
    void exportedSymbol()
    {
        QLibrary lib(postwick2LibraryPath());
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        // The export is character data, not a function, so the resolved address is read as the
        // string itself.
        const auto *version = reinterpret_cast<const char *>(lib.resolve("Postwick2_version"));
        QVERIFY(version);
        QCOMPARE(QByteArray(version), QByteArray("1.00"));
        lib.unload();
    }

    void elfNoteInTheFile()
    {
        QVERIFY(postwick2LibraryPath().endsWith(QLatin1String("/Postwick2.so")));
        QFile f(postwick2LibraryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Five bytes: the note's description keeps the NUL after "1.00".
        QCOMPARE(elfNote(f.readAll(), "Postwick2"), QByteArray("1.00", 5));
    }
};

QTEST_MAIN(tst_postwick2_version)
#include "tst_postwick2_version.moc"
