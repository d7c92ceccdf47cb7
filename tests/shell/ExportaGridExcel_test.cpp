// ExportaGridExcel: the file question, the extension check, the messages, and the files it
// writes read back by independent readers.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/ui/GridFixture.h"
#include "platform/ui/SpreadsheetReader.h"
#include "shell/ExportaGridExcel.h"
#include "shell/LibraryContext.h"
#include "support/ScriptedDialogs.h"

using namespace grid_test;

namespace {

// The success message; the tests use it both to expect a finished export and to rule one out after
// a failure.
const QString done = QStringLiteral("Exportação do grid concluída.");

// Each test gets its own temporary folder, a grid grouped by colEmpresa, and a context whose
// dialogs answer from a script instead of waiting for a user.
class Export : public ::testing::Test, public GridFixture {
protected:
    Export()
    {
        auto scripted = std::make_unique<testing_support::ScriptedDialogs>();
        // The raw pointer is taken before ownership moves into the services. It stays usable for
        // as long as the context keeps them.
        dialogs = scripted.get();
        shell::LibraryContext::Services services;
        services.dialogs = std::move(scripted);
        context = std::make_unique<shell::LibraryContext>(std::move(services));
        // Grouping by one column gives the grid heading rows, which the read-back test later
        // counts in the exported sheet.
        column("colEmpresa").setGroupIndex(0);
        grid->expandAll();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<shell::LibraryContext> context;
};

TEST_F(Export, TheExtensionChoosesTheFormatInAnyCase)
{
    struct Case {
        const char* name;
        bool written;
    };
    // The extension is compared whole and without regard to case: "XlSx" passes, but "xlsm" does
    // not, although it begins like a supported one. A name with no extension is refused too.
    const Case cases[] = {
        {"grid.xlsx", true}, {"grid.XlSx", true},  {"grid.XLS", true}, {"grid.xls", true},
        {"grid.txt", false}, {"grid.Null", false}, {"grid", false},    {"grid.xlsm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        const QString file = path(QString::fromLatin1(c.name));
        dialogs->answerFile(file);
        if (c.written) {
            EXPECT_NO_THROW(shell::ExportaGridExcel(*grid));
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(dialogs->texts(), QStringList{done});
        } else {
            try {
                shell::ExportaGridExcel(*grid);
                ADD_FAILURE() << "no error";
            } catch (const core::Error& e) {
                EXPECT_STREQ(e.what(), "Extensão de arquivo não suportada!");
            }
            // The refusal comes before anything is written, so neither a file nor a message is
            // left; the caller just gets the exception.
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_TRUE(dialogs->texts().isEmpty());
        }
        // A file left behind could bring up the replace question in a later case where names
        // differing only in case are the same file.
        QFile::remove(file);
    }
    // The question of the save dialog, as the routine asks it.
    dialogs->clear();
    // An empty answer is a cancelled dialog. The export then returns quietly, with the save dialog
    // as the only thing shown.
    dialogs->answerFile(std::nullopt);
    shell::ExportaGridExcel(*grid);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    const ui::FileDialogOptions& asked = dialogs->shown()[0].file;
    EXPECT_EQ(asked.filter, QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"));
    EXPECT_EQ(asked.title, QStringLiteral("Exportar dados do grid"));
    // The default extension is the literal word "Null", and the table above shows that a name
    // ending in it is refused like any other unsupported one.
    EXPECT_EQ(asked.defaultExt, QStringLiteral("Null"));
}

// The same target is exported twice, answered first No and then Yes. No must leave the old bytes
// untouched and show no success message; Yes must replace them and report success.
TEST_F(Export, AnExistingFileAnsweredNoIsLeftAlone)
{
    const QString file = path("existente.xlsx");
    {
        // The inner scope closes the file, so its content is on disk before the export looks at
        // it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteúdo anterior");
    }
    dialogs->answerFile(file);
    dialogs->answer(ui::DialogResult::No);
    shell::ExportaGridExcel(*grid);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Arquivo já existe. Deseja substituí-lo?")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("conteúdo anterior"));
    // Closed before the second export, so that the file is not held open while it is replaced and
    // the same object can reopen it.
    f.close();

    dialogs->clear();
    dialogs->answerFile(file);
    dialogs->answer(ui::DialogResult::Yes);
    shell::ExportaGridExcel(*grid);
    EXPECT_EQ(dialogs->texts(), (QStringList{QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), done}));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, and those begin with the bytes PK.
    EXPECT_TRUE(f.readAll().startsWith("PK")); // now a workbook
}

// A file that cannot be written is an error, never "concluída".
TEST_F(Export, AFailedWriteIsReportedAsFailed)
{
    // The parent folder does not exist, so the file cannot be created. Both formats are tried, and
    // each has to raise an error.
    for (const char* name : {"nao-existe/grid.xlsx", "nao-existe/grid.xls"}) {
        SCOPED_TRACE(name);
        dialogs->clear();
        const QString file = path(QString::fromLatin1(name));
        dialogs->answerFile(file);
        EXPECT_THROW(shell::ExportaGridExcel(*grid), core::Error);
        EXPECT_FALSE(dialogs->texts().contains(done));
        EXPECT_FALSE(QFile::exists(file));
    }
}

class ExportFormats : public Export, public ::testing::WithParamInterface<const char*> {};

// Text, amounts, dates and a group, read back with the captions, the row count and numbers as numbers.
TEST_P(ExportFormats, ReadsBackWithAnIndependentReader)
{
    const QString kind = QString::fromLatin1(GetParam());
    // Reading back depends on a tool outside the code under test; where it is missing the test is
    // skipped, not failed.
    if (!readerAvailable(kind))
        GTEST_SKIP() << "no reader for " << GetParam();
    grid->setGroupExpanded(0, false); // collapsed on screen, exported expanded
    const QString file = path("apuracao." + kind);
    dialogs->answerFile(file);
    shell::ExportaGridExcel(*grid);
    const ReadSheet s = readBack(file, kind);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();

    // band row, captions, 2 headings + 5 records, footer
    ASSERT_EQ(s.rows.size(), 10u);
    // Rows count from 0: band 0, captions 1, the ACME heading 2 with records 3 to 5, the BETA
    // heading 6 with records 7 and 8, and the footer 9, which makes ten.
    EXPECT_EQ(s.at(0, 0), text("Nota Fiscal"));
    EXPECT_EQ(s.at(0, 3), text("Valores"));
    EXPECT_EQ(s.rows[1], (std::vector<ReadCell>{text("Sel."), text("Nome"), text("Data"), text("Valor")}));
    EXPECT_EQ(s.at(2, 0), text("Empresa: 01 - ACME"));
    // Cells are compared with their type as well as their value, so an amount or a date exported
    // as text would fail even if it looked the same.
    EXPECT_EQ(s.rows[3], (std::vector<ReadCell>{boolean(false), text("Alfa"), date("2024-03-03"), number(100.5)}));
    EXPECT_EQ(s.at(4, 1), text("Charlie"));
    EXPECT_EQ(s.at(5, 0), boolean(true));
    EXPECT_EQ(s.at(6, 0), text("Empresa: 02 - BETA"));
    EXPECT_EQ(s.at(8, 3), number(300));
    // The footer covers both groups: it counts the five records and leaves out the two heading
    // rows.
    EXPECT_EQ(s.at(9, 1), text("Total:5"));
    EXPECT_EQ(s.at(9, 3), number(432.75));
    EXPECT_EQ(dialogs->texts(), QStringList{done});
}

// Each string serves as the file extension and as the kind of reader, so the same checks run once
// per format.
INSTANTIATE_TEST_SUITE_P(Formats, ExportFormats, ::testing::Values("xlsx", "xls"));

} // namespace
