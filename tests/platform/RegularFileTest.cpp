/*
 * Checks that OpenRegularFile opens a path only when it leads to a regular file, following
 * symbolic links. A temporary directory gets a plain file, a folder, a FIFO, and links to the
 * file, the FIFO and a device, plus a dangling link. Each case checks that the return value and
 * the QFile's open state agree, and that an opened file reads its contents.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(OpenRegularFileTest, OnlyRegularFilesOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    {
        QFile f(path("plain.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // No process ever writes to the FIFO: a blocking open or read would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("plain.txt"), path("link-to-plain")));
    ASSERT_TRUE(QFile::link(path("fifo"), path("link-to-fifo")));
    // A link that points outside the directory to a device is still refused.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("link-to-device")));
    ASSERT_TRUE(QFile::link(path("gone"), path("dangling")));

    struct Case {
        QString Path;
        bool Opens;
    };
    const Case cases[] = {
        {path("plain.txt"), true},
        {path("link-to-plain"), true},
        {path("folder"), false},
        {path("fifo"), false},
        {path("link-to-fifo"), false},
        {path("link-to-device"), false},
        {QStringLiteral("/dev/null"), false},
        {path("dangling"), false},
        {path("missing"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        QFile file;
        EXPECT_EQ(OpenRegularFile(file, c.Path), c.Opens) << c.Path.toStdString();
        // A refused path must leave the QFile closed, not half open.
        EXPECT_EQ(file.isOpen(), c.Opens) << c.Path.toStdString();
        if (c.Opens) EXPECT_EQ(file.readAll(), QByteArray("text")) << c.Path.toStdString();
    }
}
