// The accounting-inconsistency window: its query, header texts and the print seam.
#include <gtest/gtest.h>

#include <QToolButton>

#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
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

TEST_F(JanelaInconsistencias, PrintsThroughTheSeamWithTheHeaderTexts)
{
    EXPECT_EQ(janela->sPeriodoContabil, "15/12/2026 a 15/12/2026"); // the server's date twice
    janela->ReabreConsulta();
    forms::RelatorioInconsistencia printed;
    int rows = -1;
    janela->Imprime = [&](const forms::RelatorioInconsistencia& relatorio, db::Dataset& dados) {
        printed = relatorio;
        rows = dados.RecordCount();
    };
    janela->findChild<QToolButton*>("B_Imprime")->click();
    EXPECT_EQ(printed.DeviceType, "Printer");
    EXPECT_EQ(printed.pplbEmpresa, janela->sEmpresaContabil);
    EXPECT_EQ(printed.pplbPeriodo, "15/12/2026 a 15/12/2026");
    EXPECT_EQ(printed.MargemInferior, 19.05);
    EXPECT_EQ(rows, 2);
}

TEST_F(JanelaInconsistencias, WithoutAReportLayerPrintingSaysSo)
{
    janela->findChild<QToolButton*>("B_Imprime")->click(); // the error goes to the handler
    ASSERT_EQ(script->texts().size(), 1);
    EXPECT_TRUE(script->texts()[0].contains("impressão")) << script->texts()[0].toStdString();
}

} // namespace
