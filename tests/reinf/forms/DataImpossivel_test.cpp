// An impossible date typed into a retention grid's date cell is refused naming the column as the
// user reads it, its caption, and nothing of it is written: March's R-4010 and R-4020 grids, with
// real keys.
#include <QPushButton>

#include "reinf/forms/DetalhesDirfDeMarco.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

class DataImpossivel : public reinfteste::DetalhesDirfDeMarco {
protected:
    DataImpossivel()
    {
        // The retention rows of the month, computed once.
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            for (bool r4010 : {true, false}) {
                pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
                script->answer(DialogResult::Yes);
                clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
            }
        });
    }
};

TEST_F(DataImpossivel, IsRefusedNamingTheColumnByItsCaption)
{
    for (const bool r4010 : {true, false}) {
        SCOPED_TRACE(r4010 ? "R-4010" : "R-4020");
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
            const std::string id = retencaoIrrf(r4010);
            ASSERT_NE(id, "<NULL>");
            const std::string r = r4010 ? "4010" : "4020";
            const std::string sql =
                "SELECT IFNULL(DATA_ENCERRAMENTO, '') FROM KAVRO_FIS.REINF_" + r + " WHERE ID_REINF_" + r + " = " + id;
            const std::string antes = banco(sql);
            ui::GridView& g = r4010 ? *d.View_R4010 : *d.View_R4020;
            script->clear();
            digitaCelula(g, linhaDe(g, QString::fromStdString("ID_REINF_" + r), id), "DATA_ENCERRAMENTO",
                         QStringLiteral("31/02/2024"), Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(script->texts(),
                      QStringList{
                          QString::fromUtf8("'31/02/2024' não é um valor válido para o campo 'Data Escr. Contábil'")});
            clica(d.B_Grava);
            EXPECT_EQ(banco(sql), antes);
        });
    }
}

} // namespace
