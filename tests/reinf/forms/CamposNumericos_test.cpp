// Where the detail form's DIRF pages type a number, on the demo month of March 2024 (open, AB)
// reached through the list's "Alterar", with real keys: the R-4040 and R-4080 dialogs' codes
// and amounts take only what their columns hold, as do the R-4010 grid's cell editors, and a
// value its column cannot show in the grid's filter row is said, naming the column, with the rows
// left as they were.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using reinf::TF_ApuracaoReinfDetalhesR4040;
using reinf::TF_ApuracaoReinfDetalhesR4080;
using ui::DialogResult;

class CamposNumericos : public reinfteste::DetalhesDirfDeMarco {
protected:
    static void sai(ui::DbEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }
    static int colunaDe(ui::GridView& g, const char* campo)
    {
        for (int i = 0; i < g.ColumnCount(); ++i)
            if (g.Columns(i).FieldName() == QLatin1String(campo))
                return i;
        ADD_FAILURE() << campo;
        return 0;
    }

    /// Types each case whose editor `r` has and checks what it keeps; the editor is emptied
    /// again, so no exit check refuses on the way.
    template <class Dialogo> static void confereDigitados(Dialogo& r)
    {
        struct Caso {
            const char* editor;
            const char* digitado;
            const char* fica;
        };
        const Caso casos[] = {
            {"Edit_CodigoEmpresa", "1a", "1"},
            {"Edit_CodigoEmpresa", "12345", "1234"}, // NUMBER(4)
            {"Edit_CodigoNaturezaRendimento", "12abc,5", "125"}, // NUMBER(5): a whole code
            {"Edit_CodigoNaturezaRendimento", "1234567", "12345"},
            {"Edit_CodigoEntidade", "10a6", "106"}, // R-4080's paying source
            {"Edt_ValorLiquido", "6x50,00", "650,00"}, // R-4040's amounts
            {"Edt_ValorBruto", "2o00,5", "200,5"}, // R-4080's
            {"Edit_ValorIR", "35,0012", "35,001"}, // NUMBER(15,2): "35,001" may still become "35,001.00"
        };
        for (const Caso& c : casos) {
            auto* editor = r.template findChild<ui::DbEdit*>(QLatin1String(c.editor));
            if (!editor)
                continue; // the other dialog's
            SCOPED_TRACE(r.objectName().toStdString() + " " + c.editor + " " + c.digitado);
            digita(editor, QString::fromUtf8(c.digitado));
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.fica));
            digita(editor, QString());
        }
    }

};

TEST_F(CamposNumericos, TheEntryDialogsNumberFieldsTakeOnlyWhatTheirColumnsHold)
{
    const QString razao1 =
        QString::fromStdString(banco("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"));
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4040);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4040>([&](TF_ApuracaoReinfDetalhesR4040& r) {
            confereDigitados(r);
            // What stays is a code the checks find: no "Empresa 1a" any more.
            script->clear();
            digita(r.Edit_CodigoEmpresa, "1a");
            sai(r.Edit_CodigoEmpresa);
            digita(r.Edit_CodigoNaturezaRendimento, "19a001");
            sai(r.Edit_CodigoNaturezaRendimento);
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            EXPECT_EQ(d.Qr_R4040.FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
            EXPECT_EQ(d.Qr_R4040.FieldByName("RAZAO_SOCIAL").AsString(), razao1);
            EXPECT_EQ(d.Qr_R4040.FieldByName("CODIGO_NATUREZA_RENDIMENTO").AsInteger(), 19001);
            EXPECT_FALSE(d.Qr_R4040.FieldByName("DESCRICAO").IsNull());
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4040);

        pagina(d.PgC_Dirf, d.TbS_R4080);
        quandoAbrir<TF_ApuracaoReinfDetalhesR4080>([&](TF_ApuracaoReinfDetalhesR4080& r) {
            confereDigitados(r);
            script->clear();
            digita(r.Edit_CodigoEmpresa, "1a");
            sai(r.Edit_CodigoEmpresa);
            digita(r.Edit_CodigoEntidade, "10a6");
            sai(r.Edit_CodigoEntidade);
            digita(r.Edit_CodigoNaturezaRendimento, "20,002");
            sai(r.Edit_CodigoNaturezaRendimento);
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            EXPECT_EQ(d.Qr_R4080.FieldByName("RAZAO_SOCIAL").AsString(), razao1);
            EXPECT_EQ(d.Qr_R4080.FieldByName("NOME").AsString(), QString::fromUtf8("Distribuidora Horizonte S.A."));
            EXPECT_EQ(d.Qr_R4080.FieldByName("CODIGO_NATUREZA_RENDIMENTO").AsInteger(), 20002);
            script->answer(DialogResult::No);
            clica(r.B_Sair);
        });
        clica(d.BtnIncluirR4080);
    });
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = " + marco), "2");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_APURACAO = " + marco), "1");
}

TEST_F(CamposNumericos, TheRetentionGridTakesNoLetterInANumberCellAndSaysOneInItsFilterRow)
{
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4010);
        script->answer(DialogResult::Yes);
        clica(d.BtnApurarR4010);
        script->clear();
        ui::GridView& g = *d.Grid_R4010;
        ASSERT_GT(g.ViewRowCount(), 0);
        const std::vector<int> antes = g.shownRecords();

        // The nature code's cell: no letters.
        QTableView* t = g.tableView();
        const QModelIndex celula = g.model()->index(0, colunaDe(g, "CODIGO_NATUREZA_RENDIMENTO"));
        t->setCurrentIndex(celula);
        t->edit(celula);
        auto* codigo = t->viewport()->findChild<QLineEdit*>(QStringLiteral("gridButtonEditText"));
        ASSERT_NE(codigo, nullptr);
        codigo->selectAll();
        QTest::keyClicks(codigo, "20a0x");
        EXPECT_EQ(codigo->text(), "200");
        QTest::keyClick(codigo, Qt::Key_Escape);
        d.Qr_R4010.Cancel();
        QApplication::processEvents();
        script->clear();

        // "1a" in the company's filter cell: "1" filters, the letter is said and changes nothing.
        const int emp = colunaDe(g, "CODIGO_EMPRESA");
        auto* filtro = t->horizontalHeader()->findChild<QLineEdit*>(QStringLiteral("filterRow_%1").arg(emp));
        ASSERT_NE(filtro, nullptr);
        std::vector<int> com1;
        for (int linha = 0; linha < g.ViewRowCount(); ++linha)
            if (g.displayedText(linha, g.Columns(emp)).contains(QLatin1Char('1')))
                com1.push_back(g.recordOf(linha));
        ASSERT_FALSE(com1.empty());
        filtro->setFocus();
        QTest::keyClicks(filtro, "1a");
        QApplication::processEvents();
        EXPECT_EQ(script->texts(),
                  QStringList{QString::fromUtf8("Número Inválido para o campo 'Emp.'!\n\r"
                                                "Formato válido : 1234,56")});
        EXPECT_EQ(filtro->text(), "1");
        EXPECT_EQ(g.shownRecords(), com1);
        filtro->clear();
        g.Columns(emp).setFilterText(QString());
        EXPECT_EQ(g.shownRecords(), antes);
    });
}

} // namespace
