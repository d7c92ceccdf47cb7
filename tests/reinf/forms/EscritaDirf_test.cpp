// The cell button "Natureza Rendimento" of the R-4010 and R-4020 grids follows the rules of the
// grids' editors: as the read-only user, in a month that is not open and on a row the authority
// holds, a real click on it changes nothing in the database and says why; in an open month as
// the administrator it writes as ever. The exports of those pages stay on: they only read.
#include <QPushButton>
#include <QTabWidget>

#include "forms/TF_PesquisaGlobal5.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

using EscritaDirf = reinfteste::DetalhesDirfDeMarco;

TEST_F(EscritaDirf, TheNatureButtonWritesOnlyWhereTheGridsEditorsDo)
{
    // The retention rows of the month, computed once as the administrator.
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        for (bool r4010 : {true, false}) {
            pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
            script->answer(DialogResult::Yes);
            clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
        }
    });
    const std::string id4010 = retencaoIrrf(true);
    const std::string id4020 = retencaoIrrf(false);
    ASSERT_FALSE(id4010.empty());
    ASSERT_FALSE(id4020.empty());

    const QString semPermissao = QString::fromUtf8("Usuário sem permissão para alterar registros.");
    const QString naoAberta = QString::fromUtf8("A apuração não está aberta: reabra-a para alterar registros.");
    const QString autorizado = QString::fromUtf8("Registro autorizado pela Receita: exclua o evento para corrigi-lo.");
    const struct Caso {
        const char* nome;
        bool r4010;
        const char* usuario;
        const char* situacao; // of the apportionment
        const char* situacaoRfb; // of the row's event
        QString recusa; // empty: it writes
    } casos[] = {
        {"R-4010 administrator, open month", true, "KAVRO", "AB", "NE", {}},
        {"R-4020 administrator, open month", false, "KAVRO", "AB", "NE", {}},
        {"R-4010 read-only user", true, "CONSULTA", "AB", "NE", semPermissao},
        {"R-4020 read-only user", false, "CONSULTA", "AB", "NE", semPermissao},
        {"R-4010 sent month", true, "KAVRO", "EV", "A", naoAberta},
        {"R-4020 sent month", false, "KAVRO", "EV", "A", naoAberta},
        {"R-4020 closed month", false, "KAVRO", "FE", "NE", naoAberta},
        {"R-4010 authorized row of an open month", true, "KAVRO", "AB", "A", autorizado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string tabela = c.r4010 ? "KAVRO_FIS.REINF_4010" : "KAVRO_FIS.REINF_4020";
        const std::string chave = c.r4010 ? "ID_REINF_4010" : "ID_REINF_4020";
        const std::string& id = c.r4010 ? id4010 : id4020;
        const std::string linhaSql = " FROM " + tabela + " WHERE " + chave + " = " + id;
        const std::string evento = banco("SELECT ID_REINF_EVENTO" + linhaSql);
        ASSERT_FALSE(evento.empty());
        banco("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = '" + std::string(c.situacao)
              + "' WHERE ID_REINF_APURACAO = " + marco);
        banco("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = '" + std::string(c.situacaoRfb)
              + "' WHERE ID_REINF_EVENTO = " + evento);
        entraComo(c.usuario);
        // A nature the row's tax type takes, other than the one it has.
        const std::string antes = banco("SELECT CODIGO_NATUREZA_RENDIMENTO || '|' || VALOR_IR" + linhaSql);
        const int nova =
            c.r4010 ? (antes.rfind("10002|", 0) == 0 ? 10001 : 10002) : (antes.rfind("15001|", 0) == 0 ? 17001 : 15001);
        int pesquisas = 0;
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.PgC_Dirf, c.r4010 ? d.TbS_R4010 : d.TbS_R4020);
            ui::GridView& g = c.r4010 ? *d.View_R4010 : *d.View_R4020;
            const int linha = linhaDe(g, QString::fromStdString(chave), id);
            d.Pesquisa = [&](const QString&, int, int, int) {
                ++pesquisas;
                return core::Variant(nova);
            };
            script->clear();
            clicaBotao(g, linha);
            // The row's own editors say the same.
            EXPECT_EQ(g.canEdit(*g.columnByField("CODIGO_NATUREZA_RENDIMENTO"), linha), c.recusa.isEmpty());
            EXPECT_EQ(g.canEdit(*g.columnByField("OBSERVACAO"), linha), c.recusa.isEmpty());
            // Reading stays: the export of every DIRF page.
            for (QPushButton* exporta : {d.SpeedButton10, d.SpeedButton11, d.SpeedButton12, d.SpeedButton9})
                EXPECT_TRUE(exporta->isEnabled()) << exporta->objectName().toStdString();
            if (c.recusa.isEmpty()) {
                EXPECT_EQ(pesquisas, 1);
                EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            } else {
                EXPECT_EQ(pesquisas, 0);
                EXPECT_EQ(script->texts(), QStringList{c.recusa});
            }
        });
        const std::string depois = banco("SELECT CODIGO_NATUREZA_RENDIMENTO" + linhaSql);
        if (c.recusa.isEmpty())
            EXPECT_EQ(depois, std::to_string(nova));
        else
            EXPECT_EQ(banco("SELECT CODIGO_NATUREZA_RENDIMENTO || '|' || VALOR_IR" + linhaSql), antes);
        entraComo("KAVRO");
    }
}

TEST_F(EscritaDirf, TheCompanyLookupsOfBothDialogsSearchByTheirColumnAndFindTheCompany)
{
    // Empresa, F3, a word of the name, Enter: as the user does, in the real lookup.
    const auto procura = [&](ui::DbEdit* empresa, QWidget& dialogo) {
        bool vista = false;
        quandoAbrir<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& p) {
            vista = true;
            EXPECT_EQ(p.ComboBox1->currentText(), QString::fromUtf8("Razão Social"));
            EXPECT_EQ(p.ComboBox2->currentText(), "Contendo");
            script->clear();
            QTest::keyClicks(p.Word_Search, "Alimentos");
            QTest::keyClick(p.Word_Search, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            if (p.isVisible()) {
                EXPECT_TRUE(p.Query.Locate(p.Query.Fields(0).FieldName(), core::Variant(1)));
                clica(p.B_OK);
            }
        });
        empresa->setFocus();
        QTest::keyClick(empresa, Qt::Key_F3);
        EXPECT_TRUE(vista);
        volta(&dialogo, empresa);
    };
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4040);
        quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR4040>([&](reinf::TF_ApuracaoReinfDetalhesR4040& r) {
            procura(r.Edit_CodigoEmpresa, r);
            EXPECT_EQ(d.Qr_R4040.FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
            EXPECT_FALSE(d.Qr_R4040.FieldByName("RAZAO_SOCIAL").AsString().isEmpty());
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4040);
        pagina(d.PgC_Dirf, d.TbS_R4080);
        quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR4080>([&](reinf::TF_ApuracaoReinfDetalhesR4080& r) {
            procura(r.Edit_CodigoEmpresa, r);
            EXPECT_EQ(d.Qr_R4080.FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4080);
    });
}

} // namespace
