// The accounting-inconsistency window: its query, header texts and the print seam.
#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>

#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/report/PrintDialogs.h"
#include "platform/ui/GridView.h"
#include "shell/EntryPoints.h"
#include "shell/TF_Erro.h"
#include "support/LibraryFixture.h"

namespace {

class JanelaInconsistencias : public testing_support::LibraryFixture {
protected:
    JanelaInconsistencias()
    {
        attached();
        const char* registra =
            "SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA\"(?1, ?2, ?3, ?4, ?5, ?6)";
        sql(registra, {std::int64_t(1), "2026-12-02", "NF 11", "NFE", "11", std::string(300, 'x')});
        sql(registra, {std::int64_t(1), "2026-12-02", "CT 9", "CTE", "9", "Conta não informada"});
        sql("SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA\"()");
        janela = forms::Create<forms::TF_ProcessarContabilizacaoInconsistencia>(*context);
    }
    forms::FormPtr<forms::TF_ProcessarContabilizacaoInconsistencia> janela;
};

TEST_F(JanelaInconsistencias, ListsTheRecordedRowsByDateAndKind)
{
    EXPECT_EQ(janela->windowTitle(), "Inconsistências Contábeis");
    EXPECT_EQ(janela->size(), QSize(885, 560));
    ASSERT_EQ(janela->ReabreConsulta(), 2);
    ui::GridView& grid = *janela->cxGrid1;
    EXPECT_EQ(grid.displayedText(0, *grid.columnByField("ESPECIE")), "CTE");
    EXPECT_EQ(grid.displayedText(1, *grid.columnByField("DESCRICAO")).size(), 250); // the first 250 characters
    QStringList captions;
    for (const auto& column : grid.columns())
        captions << column->Caption();
    EXPECT_EQ(captions.join('|'), "Empresa|Data|Chave|Espécie|Documento|Descrição");
}

// A print dialog that prints to a PDF file, or is cancelled.
class PdfPrintDialogs final : public report::PrintDialogs {
public:
    explicit PdfPrintDialogs(QString path) : m_path(std::move(path)) {}
    bool setup(QPrinter& printer, int pageCount) override
    {
        ++calls;
        pages = pageCount;
        if (m_path.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_path);
        return true;
    }
    int calls = 0, pages = 0;

private:
    QString m_path;
};

QString run(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(JanelaInconsistencias, PrintsTheReportThroughThePrintDialog)
{
    EXPECT_EQ(janela->sPeriodoContabil, "15/12/2026 a 15/12/2026"); // the server's date twice
    const QString longa = QStringLiteral("Conta contábil de débito não encontrada para o histórico ")
        + QString(60, u'w') + QStringLiteral(" fim da descrição");
    sql("UPDATE KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO SET DESCRICAO_ERRO = ?1 WHERE ESPECIE = 'CTE'",
        {longa.toStdString()});
    janela->ReabreConsulta();
    const QString pdf = hostDir.filePath(QStringLiteral("inconsistencias.pdf"));
    auto dialogs = std::make_unique<PdfPrintDialogs>(pdf);
    PdfPrintDialogs& d = *dialogs;
    context->setPrintDialogs(std::move(dialogs));
    janela->findChild<QToolButton*>("B_Imprime")->click();
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.pages, 1);
    const QString text = run(QStringLiteral("pdftotext -layout '%1' -").arg(pdf));
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Empresa:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Período:")));
    EXPECT_TRUE(text.contains(QStringLiteral("15/12/2026 a 15/12/2026")));
    EXPECT_TRUE(text.contains(janela->sEmpresaContabil)) << janela->sEmpresaContabil.toStdString();
    // The memo wraps: every word of the long description is printed.
    QString flat = text;
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(flat.contains(QStringLiteral("Contacontábildedébitonãoencontradaparaohistórico")));
    EXPECT_TRUE(flat.contains(QStringLiteral("dadescrição"))) << text.toStdString();
    QDir().mkpath(QStringLiteral(KAVRO_BINARY_DIR "/screenshots"));
    run(QStringLiteral("pdftoppm -png -r 80 -f 1 -l 1 '%1' '%2'")
            .arg(pdf, QStringLiteral(KAVRO_BINARY_DIR "/screenshots/inconsistencias")));
}

TEST_F(JanelaInconsistencias, ACancelledPrintDialogPrintsNothing)
{
    janela->ReabreConsulta();
    auto dialogs = std::make_unique<PdfPrintDialogs>(QString());
    PdfPrintDialogs& d = *dialogs;
    context->setPrintDialogs(std::move(dialogs));
    janela->findChild<QToolButton*>("B_Imprime")->click();
    EXPECT_EQ(d.calls, 1);
    EXPECT_TRUE(script->texts().isEmpty());
}

} // namespace
