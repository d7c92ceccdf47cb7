// Amounts typed with real keys into the record dialogs of March 2024, in each language of the
// session: R-2050's contributions (its establishment's editors and its processes' grid cells)
// and the R-4080 entry's amounts. What reads as one number with the session's separators is
// stored as that number; anything else is refused naming the field, and nothing of it stored.
#include <optional>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using reinf::TF_ApuracaoReinfDetalhesR2050;
using reinf::TF_ApuracaoReinfDetalhesR2050Detalhes;
using reinf::TF_ApuracaoReinfDetalhesR4080;

// One table row drives both digitaTodos overloads. `valor` picks the branch of checks: with a
// number the value must be stored and shown as `mostrado`; without one the refusal must appear.
// `mostrado` is null on refused rows, so it may be read only where `valor` is set.
struct Digitado {
    const char* texto;
    std::optional<double> valor; // empty: refused
    const char* mostrado; // the editor's text once the value is stored
};
// The order matters. A refused row is checked against what the last accepted row left behind, so
// the refusals stand at the end, after "-7,25". Each field therefore leaves the table holding
// -7.25, which the REINF_2050_PROCESSO query in the test expects; a new accepted row placed last
// would change that figure.
const Digitado digitados[] = {
    {"1234,56", 1234.56, "1.234,56"},
    {"1.234,56", 1234.56, "1.234,56"},
    {"1234.56", 1234.56, "1.234,56"}, // a point that groups nothing is the decimal point
    {"1.5", 1.5, "1,50"},
    {"12.345.678,9", 12345678.9, "12.345.678,90"},
    {"1.234", 1234, "1.234,00"}, // a group of three: thousands
    {"-7,25", -7.25, "-7,25"},
    {"1,234.56", std::nullopt, nullptr}, // English: the comma is the decimal separator here
    {"1.23.4", std::nullopt, nullptr},
    {"12.34,5", std::nullopt, nullptr},
    {"35,001", std::nullopt, nullptr}, // more decimals than NUMBER(15,2) holds
    {"1,230", std::nullopt, nullptr},
};

class ValoresDigitados : public reinfteste::DetalhesDirfDeMarco {
protected:
    // The complete expected message, compared as a whole, down to the "\n\r" between its two
    // sentences. It takes no language, so the same Portuguese text is expected in all three
    // passes.
    static QString recusa(const char* campo)
    {
        return QString::fromUtf8("Número Inválido para o campo '%1'!\n\rFormato válido : 1234,56")
            .arg(QString::fromUtf8(campo));
    }

    /// Types every case into `e` and leaves it with Tab, checking what `campo` holds after each.
    void digitaTodos(ui::DbCurrencyEdit* e, const char* campo)
    {
        // Checks go to the field behind the editor as well as to its text, since the two differ
        // after a refusal: with "1,230" typed over -7.25, the text stays "1,230" and the field
        // stays -7.25.
        db::Field& f = *e->field();
        for (const Digitado& c : digitados) {
            SCOPED_TRACE(std::string(campo) + " \"" + c.texto + "\"");
            const core::Variant antes = f.Value();
            script->clear();
            digita(e, QString::fromUtf8(c.texto));
            EXPECT_EQ(e->text(), QString::fromUtf8(c.texto)); // what is typed, as typed
            // Leaving the editor is what gets the text read: until here it must stand exactly as
            // typed, and only afterwards does "1.5" become "1,50".
            QTest::keyClick(e, Qt::Key_Tab);
            QApplication::processEvents();
            if (c.valor) {
                EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                EXPECT_DOUBLE_EQ(f.AsFloat(), *c.valor);
                EXPECT_EQ(e->text(), QString::fromUtf8(c.mostrado));
            } else {
                // Exactly one message: a refusal said twice, or followed by another, fails here
                // too.
                EXPECT_EQ(script->texts(), QStringList{recusa(campo)});
                EXPECT_EQ(f.Value(), antes);
                // The refused text stays in the editor, so the next case has to replace it; the
                // check just after `digita` would show any leftover characters.
                EXPECT_EQ(e->text(), QString::fromUtf8(c.texto)); // left to be mended
            }
        }
        // The table ends with a refusal, whose message would otherwise make the caller's later
        // check for no messages fail.
        script->clear();
    }

    /// The same cases typed into the cell of `campo` in view row `linha` of `g`, leaving it with Tab.
    void digitaTodos(ui::GridView& g, int linha, const char* campo, const char* titulo)
    {
        // Looks the column up by field name, case-sensitively, so `campo` must be spelled as the
        // grid's column has it. With no such column the index ends at ColumnCount() and the
        // assertion leaves this helper, though not the calling test.
        int coluna = 0;
        while (coluna < g.ColumnCount() && g.Columns(coluna).FieldName() != QLatin1String(campo))
            ++coluna;
        ASSERT_LT(coluna, g.ColumnCount()) << campo;
        // Read from the row: Tab on the last cell moves the dataset on.
        const auto valor = [&] { return g.displayedValue(linha, QLatin1String(campo)); };
        QTableView* t = g.tableView();
        for (const Digitado& c : digitados) {
            SCOPED_TRACE(std::string(campo) + " \"" + c.texto + "\"");
            const core::Variant antes = valor();
            script->clear();
            QApplication::processEvents(); // a new row's first cell is focused first
            // Tab moves the current cell on after each case, so the cell is found and made current
            // again before every edit.
            const QModelIndex celula = g.model()->index(linha, coluna);
            t->setFocus();
            t->setCurrentIndex(celula);
            t->edit(celula);
            QApplication::processEvents();
            // The cell's editor exists only while the cell is being edited, so it is picked up as
            // the focused widget once events have run. If the cell did not open, the assertion
            // stops before keys go elsewhere.
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            // Typing must replace the cell's present content: without the selection, the next
            // case's characters could be added to the old number.
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromUtf8(c.texto));
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.texto));
            QTest::keyClick(editor, Qt::Key_Tab);
            QApplication::processEvents();
            if (c.valor) {
                EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                EXPECT_DOUBLE_EQ(valor().toDouble(), *c.valor);
                EXPECT_EQ(g.displayedText(linha, g.Columns(coluna)), QString::fromUtf8(c.mostrado));
            } else {
                // The grid's refusal names the column by `titulo`, while `campo` is the field name
                // used to find it.
                EXPECT_EQ(script->texts(), QStringList{recusa(titulo)});
                EXPECT_EQ(valor(), antes);
            }
        }
        // Drops the last case's refusal, so that the check after Post sees only what Post itself
        // says.
        script->clear();
    }
};

// Each pass edits the same R-2050 record, but adds a new process row and a new R-4080 entry. The
// final queries therefore read the record by its id and the other two by the highest id.
TEST_F(ValoresDigitados, AreReadAsOneNumberOrRefusedInEveryLanguage)
{
    // A process row needs a suspension to point to, and any existing one will do; MIN makes the
    // choice repeatable. The assertion comes before std::stoll, which throws on an empty string.
    const std::string suspensao =
        banco("SELECT MIN(ID_REINF_PROCESSO_SUSPENSAO) FROM KAVRO_FIS.REINF_PROCESSO_SUSPENSAO");
    ASSERT_FALSE(suspensao.empty());
    for (const int idioma : {1, 2, 3}) {
        SCOPED_TRACE("language " + std::to_string(idioma));
        // Set before the form is opened, so that the form and the dialogs it opens are created in
        // this language.
        context->dataModule().siLangDispatcher_Main.setActiveLanguage(idioma);
        // Declared outside the visit because the queries after it need the id once the form is
        // gone.
        std::string id2050, id4080antes;
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.pgctrlEventos, d.tbProducaoRural);
            ASSERT_FALSE(d.qry2050.IsEmpty());
            id2050 = d.qry2050.FieldByName("ID_REINF_2050").AsString().toStdString();
            // Each handler is set up before the click that opens its dialog, and runs while that
            // dialog is up. The code thus reads inside out: btnAlterar2050 below starts this body,
            // and btnAlterarComercializacao starts the one nested in it.
            quandoAbrir<TF_ApuracaoReinfDetalhesR2050>([&](TF_ApuracaoReinfDetalhesR2050& r) {
                ASSERT_FALSE(r.qry2050Comercializacao.IsEmpty());
                quandoAbrir<TF_ApuracaoReinfDetalhesR2050Detalhes>([&](TF_ApuracaoReinfDetalhesR2050Detalhes& k) {
                    // Stands in for the lookup: whatever the dialog asks through Pesquisa, the
                    // answer is the suspension read above.
                    k.Pesquisa = [&](const QString&) { return core::Variant(std::stoll(suspensao)); };
                    clica(k.btnAdicionarComercializacao);
                    ui::GridView& g = *k.grdTipo;
                    // Taken once, right after the row is added, and used for all three columns,
                    // because the Tabs in digitaTodos can move the focused row.
                    const int linha = g.FocusedRow();
                    digitaTodos(g, linha, "valor_contrib_suspensa", "Contri. Previdenciária");
                    digitaTodos(g, linha, "valor_contrib_suspensa_gilrat", "Contri. Previdenciária GILRAT");
                    digitaTodos(g, linha, "valor_contrib_suspensa_senar", "Contri. Previdenciária SENAR");
                    // Stores the row with the last accepted value, -7.25, in each of the three
                    // columns; the refused texts after it changed nothing.
                    k.qry2050Processos.Post();
                    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                    clica(k.B_Sair);
                });
                clica(r.btnAlterarComercializacao);
                // Gives the focus back to this dialog after the nested one closes, before real
                // keys are sent to its editors.
                volta(&r, r.edtContribuicao);

                digitaTodos(r.edtContribuicao, "Previdenciária");
                digitaTodos(r.edtContribuicaoGilrat, "Previdenciária GILRAT");
                digitaTodos(r.edtContribuicaoSenar, "Previdenciária SENAR");
                // digitaTodos leaves the refused "1,230" showing in each editor, so valid amounts
                // are typed before saving. Three spellings are used, and the query below expects
                // 1234.56, 1234.56 and 1.50.
                for (const auto& [e, texto] :
                     {std::pair{r.edtContribuicao, "1234.56"}, std::pair{r.edtContribuicaoGilrat, "1.234,56"},
                      std::pair{r.edtContribuicaoSenar, "1.5"}}) {
                    digita(e, QString::fromUtf8(texto));
                    QTest::keyClick(e, Qt::Key_Tab);
                }
                clica(r.B_Grava);
                EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                EXPECT_FALSE(r.isVisible());
            });
            clica(d.btnAlterar2050);

            pagina(d.pgctrlEventos, d.tbDirf);
            pagina(d.PgC_Dirf, d.TbS_R4080);
            quandoAbrir<TF_ApuracaoReinfDetalhesR4080>([&](TF_ApuracaoReinfDetalhesR4080& r) {
                digitaTodos(r.Edt_ValorBruto, "Valor Bruto");
                digitaTodos(r.Edit_ValorBaseIR, "Valor Base IR");
                digitaTodos(r.Edit_ValorIR, "Valor IR");
                // Each code is followed by Tab, so that its editor is left, as a user would leave
                // it, before the next one is filled. The date is typed day first in all three
                // languages.
                digita(r.Edit_CodigoEmpresa, "1");
                QTest::keyClick(r.Edit_CodigoEmpresa, Qt::Key_Tab);
                digita(r.Edit_CodigoEntidade, "106");
                QTest::keyClick(r.Edit_CodigoEntidade, Qt::Key_Tab);
                digita(r.Edit_CodigoNaturezaRendimento, "20001");
                QTest::keyClick(r.Edit_CodigoNaturezaRendimento, Qt::Key_Tab);
                digita(r.Edt_DataRecebimento, "31/03/2024");
                QTest::keyClick(r.Edt_DataRecebimento, Qt::Key_Tab);
                for (const auto& [e, texto] :
                     {std::pair{r.Edt_ValorBruto, "1234.56"}, std::pair{r.Edit_ValorBaseIR, "1.234,56"},
                      std::pair{r.Edit_ValorIR, "18.52"}}) {
                    digita(e, QString::fromUtf8(texto));
                    QTest::keyClick(e, Qt::Key_Tab);
                }
                // Only what saving says counts below, not what was said while the fields were
                // filled.
                script->clear();
                clica(r.B_Grava);
                EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                EXPECT_FALSE(r.isVisible());
            });
            clica(d.BtnIncluirR4080);
        });
        // What the dialogs stored, as typed last.
        EXPECT_EQ(banco("SELECT printf('%.2f|%.2f|%.2f', VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT,"
                        " VALOR_CONTRIBUICAO_SENAR) FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_2050 = "
                        + id2050),
                  "1234.56|1234.56|1.50");
        // printf fixes two decimals, so the stored numbers compare as text. The newest process row
        // of this record is the one added in this pass.
        EXPECT_EQ(banco("SELECT printf('%.2f|%.2f|%.2f', P.VALOR_CONTRIB_SUSPENSA, P.VALOR_CONTRIB_SUSPENSA_GILRAT,"
                        " P.VALOR_CONTRIB_SUSPENSA_SENAR) FROM KAVRO_FIS.REINF_2050_PROCESSO P"
                        " JOIN KAVRO_FIS.REINF_2050_COMERCIALIZACAO C"
                        " ON C.ID_REINF_2050_COMERCIALIZACAO = P.ID_REINF_2050_COMERCIALIZACAO"
                        " WHERE C.ID_REINF_2050 = "
                        + id2050 + " ORDER BY P.ID_REINF_2050_PROCESSO DESC LIMIT 1"),
                  "-7.25|-7.25|-7.25");
        // The entry included in this pass has the highest id of the month, so entries from earlier
        // passes do not get in the way.
        EXPECT_EQ(banco(
                      "SELECT printf('%.2f|%.2f|%.2f', VALOR_BRUTO, VALOR_BASE_IR, VALOR_IR) FROM KAVRO_FIS.REINF_4080"
                      " WHERE ID_REINF_APURACAO = "
                      + marco + " ORDER BY ID_REINF_4080 DESC LIMIT 1"),
                  "1234.56|1234.56|18.52");
    }
}

} // namespace
