// The ZIP writer against Python's zipfile, and its 32-bit bound.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/ui/ZipWriter.h"

namespace {

// Writes archives with the ZIP writer and has Python's zipfile read them back, then checks that an
// archive past a small bound is refused. The noise made here has a fixed seed, so runs repeat the
// same bytes, and it hardly compresses, so its length is close to what ends up in the archive. An
// archive is built by add() calls followed by finish().
QByteArray noise(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

TEST(ZipWriter, EntriesReadBackWithTheirNamesAndCrc)
{
    const std::pair<QByteArray, QByteArray> entries[] = {
        {"vazio.txt", QByteArray()},
        {"texto/repetido.xml", QByteArray("<a>ação</a>").repeated(5000)},
        {"ruido.bin", noise(300000)}, // stored larger than deflate's input: still deflated
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("a.zip");
    {
        // The inner block closes the file before Python opens it, so no data is left in the buffer
        // of QFile.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ui::ZipWriter zip(out);
        for (const auto& [name, data] : entries)
            zip.add(name, data);
        zip.finish();
    }
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.compress_type, i.file_size, hashlib.sha256(z.read(i)).hexdigest())
)PY"),
                                        file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(entries)));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const auto& [name, data] = entries[i];
        // 8 is the ZIP method number of deflate, expected for the empty entry as well. Size and
        // hash are those of the unpacked data.
        const QByteArray expected = name + " 8 " + QByteArray::number(data.size()) + ' ' +
                                    QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(lines[qsizetype(i)], expected);
    }
}

// Past the bound the archive is refused before a wrapped size or offset is written.
TEST(ZipWriter, RefusesAnArchivePastItsBound)
{
    struct Case {
        const char* name;
        qsizetype first, second;
    };
    // The bound is 4096 bytes: 5000 passes it alone, while 3000 fits and only the second 3000
    // takes the total past it. What reached the buffer before the throw must still lie within the
    // bound.
    const Case cases[] = {
        {"one entry larger than the bound", 5000, 0},
        {"entries that pass it together", 3000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ui::ZipWriter zip(buffer, 4096);
        EXPECT_THROW(
            {
                zip.add("a", noise(c.first));
                if (c.second)
                    zip.add("b", noise(c.second));
                zip.finish();
            },
            core::Error);
        EXPECT_LE(buffer.size(), 4096);
    }
}

} // namespace
