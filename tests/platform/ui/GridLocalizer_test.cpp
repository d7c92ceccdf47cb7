// The grid layer's translation file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/ui/GridLocalizer.h"

namespace {

// Writes the content as the translation file and returns its path. The file is closed on return,
// so all its bytes are on disk before a test loads it; a second call in the same folder replaces
// it.
QString write(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

TEST(GridLocalizer, ReadsSectionsInFileOrder)
{
    QTemporaryDir dir;
    const QString path = write(dir,
                               "; grid texts\n"
                               "ignored=before any section\n"
                               "[Português]\n"
                               "GroupByBox = Arraste uma coluna aqui\n"
                               "# comment\n"
                               "[English]\n"
                               "GroupByBox=Drag a column here\n"
                               "Multi=first\\nsecond \\\\ end\n"
                               "no equals sign\n"
                               "[Español]\n");
    ui::GridLocalizer localizer;
    localizer.LoadFromFile(path);
    // Sections keep the file's order, not the alphabet's, and the last one counts although it has
    // no entries.
    EXPECT_EQ(localizer.languageNames(),
              (QStringList{QStringLiteral("Português"), QStringLiteral("English"), QStringLiteral("Español")}));
    EXPECT_EQ(localizer.text("GroupByBox", "built-in"), QStringLiteral("built-in")); // not active yet
    localizer.setActive(true);
    localizer.setLanguageIndex(0);
    EXPECT_EQ(localizer.text("GroupByBox", "built-in"), QStringLiteral("Arraste uma coluna aqui"));
    // The line stood before the first section, so it belongs to no language.
    EXPECT_EQ(localizer.text("ignored", "built-in"), QStringLiteral("built-in"));
    localizer.setLanguageIndex(1);
    // In the file, a backslash with an "n" stands for a line break and a double backslash for a
    // single one.
    EXPECT_EQ(localizer.text("Multi", ""), QStringLiteral("first\nsecond \\ end"));
    EXPECT_EQ(localizer.text("Missing", "built-in"), QStringLiteral("built-in"));
    // Only indexes 0 to 2 exist; beyond them the built-in text is used and nothing is thrown.
    localizer.setLanguageIndex(5);
    EXPECT_EQ(localizer.text("GroupByBox", "built-in"), QStringLiteral("built-in"));
}

TEST(GridLocalizer, AFileThatCannotBeReadFails)
{
    QTemporaryDir dir;
    ui::GridLocalizer localizer;
    EXPECT_THROW(localizer.LoadFromFile(dir.path()), core::Error); // a folder, not a file
    EXPECT_THROW(localizer.LoadFromFile(dir.filePath("absent.ini")), core::Error);
    // After both failures the localizer is as it was when new: no languages, and not active.
    EXPECT_EQ(localizer.LanguageCount(), 0);
    EXPECT_FALSE(localizer.Active());
}

} // namespace
