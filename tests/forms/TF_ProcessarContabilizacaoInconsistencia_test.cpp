// The accounting-inconsistency window: its query, header texts and the print seam.
#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include "erpdb/DemoDatabase.h"
#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/report/PrintDialogs.h"
#include "platform/ui/GridView.h"
#include "shell/EntryPoints.h"
#include "shell/TF_Erro.h"
#include "support/LibraryFixture.h"
#include "support/OffscreenScreen.h"
#include "support/PdfTools.h"
#include "support/ScriptedPrintDialogs.h"

namespace {

// The designed sizes need a screen that holds them (smaller screens shrink the windows).
const bool telaGrande = testing_support::offscreenScreen(1920, 1080, false);

// Starts each test with two recorded inconsistencies and a window created after them. Tests that
// change the table must call ReabreConsulta to see the change.
class JanelaInconsistencias : public testing_support::LibraryFixture {
protected:
    JanelaInconsistencias()
    {
        erpdb::fillDemoData(handle);
        attached();
        // The dotted name is quoted as a whole because it is one function name here. Selecting
        // company 3 is what puts TRANSPORTADORA PAMPA LTDA. in the report's header.
        sql("SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(3)");
        const char* registra =
            "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA\"(?1, ?2, ?3, ?4, ?5, ?6)";
        // Both rows have the same date and NFE is recorded before CTE, so only sorting by kind can
        // put CTE first. The 300 characters exceed what the grid shows.
        sql(registra, {std::int64_t(1), "2026-12-02", "NF 11", "NFE", "11", std::string(300, 'x')});
        sql(registra, {std::int64_t(1), "2026-12-02", "CT 9", "CTE", "9", "Conta não informada"});
        // Called once, after both rows have been registered and before the window is created.
        sql("SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
        janela = forms::Create<forms::TF_ProcessarContabilizacaoInconsistencia>(*context);
    }
    forms::FormPtr<forms::TF_ProcessarContabilizacaoInconsistencia> janela;
};

TEST_F(JanelaInconsistencias, ListsTheRecordedRowsByDateAndKind)
{
    EXPECT_EQ(janela->windowTitle(), "Inconsistências Contábeis");
    EXPECT_EQ(janela->size(), QSize(885, 560));
    // ReabreConsulta returns the number of rows; the test stops if it is not 2, because the rows
    // are read by position below.
    ASSERT_EQ(janela->ReabreConsulta(), 2);
    ui::GridView& grid = *janela->cxGrid1;
    EXPECT_EQ(grid.displayedText(0, *grid.columnByField("ESPECIE")), "CTE");
    // Cut from the 300 characters recorded by the fixture.
    EXPECT_EQ(grid.displayedText(1, *grid.columnByField("DESCRICAO")).size(), 250); // the first 250 characters
    QStringList captions;
    for (const auto& column : grid.columns())
        captions << column->Caption();
    EXPECT_EQ(captions.join('|'), "Empresa|Data|Chave|Espécie|Documento|Descrição");
}

// Prints to a PDF through scripted dialogs and reads the text back, checking the header, the
// period and a description too long for the grid.
TEST_F(JanelaInconsistencias, PrintsTheReportThroughThePrintDialog)
{
    EXPECT_EQ(janela->sPeriodoContabil, "15/12/2026 a 15/12/2026"); // the server's date twice
    // Longer than the grid's 250 characters: the report prints the whole text.
    QString longa = QStringLiteral("Conta contábil de débito não encontrada para o histórico ");
    // Numbered words make each piece of the text recognisable, so a part lost at a line break is
    // reported by name. The whole description comes to 384 characters.
    for (int i = 1; i <= 40; ++i)
        longa += QStringLiteral("parte%1 ").arg(i);
    longa += QStringLiteral("fim da descrição");
    sql("UPDATE KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO SET DESCRICAO_ERRO = ?1 WHERE ESPECIE = 'CTE'",
        {longa.toStdString()});
    // The table was changed behind the window's back, so the query has to run again before
    // printing.
    janela->ReabreConsulta();
    const QString pdf = hostDir.filePath(QStringLiteral("inconsistencias.pdf"));
    auto dialogs = std::make_unique<testing_support::ScriptedPrintDialogs>(pdf);
    // Keeps access to the call counters after the context has taken ownership of the object.
    testing_support::ScriptedPrintDialogs& d = *dialogs;
    context->setPrintDialogs(std::move(dialogs));
    janela->findChild<QToolButton*>("B_Imprime")->click();
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.pages, 1);
    const QString text = testing_support::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << text.toStdString();
    EXPECT_EQ(janela->sEmpresaContabil, "TRANSPORTADORA PAMPA LTDA.");
    // The company name ends in a full stop, which a pattern would read as any character; escape()
    // makes it literal. The blanks between label and name may vary in number.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("Empresa:[ ]+") + QRegularExpression::escape(janela->sEmpresaContabil))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Período:\\s+15/12/2026 a 15/12/2026"))));
    // The memo wraps and stretches its band: every word of the description is printed.
    const QStringList printed = text.split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString& word : longa.split(u' '))
        EXPECT_TRUE(printed.contains(word)) << word.toStdString() << "\n" << text.toStdString();
    const testing_support::PdfInfo info = testing_support::pdfInfo(pdf);
    // 595 x 842 points is A4 upright; the stretched band must still fit on one page.
    EXPECT_EQ(info.size, "595 x 842");
    EXPECT_EQ(info.pages, 1);
    testing_support::screenshot(pdf, QStringLiteral("inconsistencias"));
}

// An empty path makes the scripted dialog answer as cancelled. It is asked exactly once, and the
// window must end quietly, without a message.
TEST_F(JanelaInconsistencias, ACancelledPrintDialogPrintsNothing)
{
    janela->ReabreConsulta();
    auto dialogs = std::make_unique<testing_support::ScriptedPrintDialogs>(QString());
    testing_support::ScriptedPrintDialogs& d = *dialogs;
    context->setPrintDialogs(std::move(dialogs));
    janela->findChild<QToolButton*>("B_Imprime")->click();
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(script->texts().isEmpty());
}

} // namespace
