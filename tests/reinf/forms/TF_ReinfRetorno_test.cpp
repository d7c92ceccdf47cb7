// The return message viewer offscreen on the demo month: captions, columns and rows per kind, the
// R-2010 messages by invoice, and the XML actions through the scripted dialogs and real clicks.
#include <filesystem>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/RetornosR2010Teste.h"
#include "reinf/apportionment/TEvento2010.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/forms/TF_ReinfRetorno.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"
#include "support/OffscreenScreen.h"

namespace {

// The designed sizes need a screen that holds them (smaller screens shrink the windows).
const bool telaGrande = testing_support::offscreenScreen(1920, 1080, false);

using reinf::EnumTipoEvento;
using reinf::TF_ReinfRetorno;
using reinfteste::localNota;
using reinfteste::retornoR2010;
using testing_support::ShownDialog;
using T = EnumTipoEvento;

// Only the length of this list is used: CaptionAndColumnsPerKind compares it with its table of
// expectations, so a kind added here needs a line there too.
const T todos[] = {T::teR1000, T::teR1050, T::teR1070, T::teR2010, T::teR2020, T::teR2030, T::teR2040,
                   T::teR2050, T::teR2055, T::teR2060, T::teR2070, T::teR2098, T::teR2099, T::teR3010,
                   T::teR4010, T::teR4020, T::teR4040, T::teR4080, T::teR4099, T::teR9000};

// The demo month computed and closed: every kind's rows pending ("NE"), February authorized.
class Retorno : public testing_support::LibraryFixture {
protected:
    // Leaves March (`marco`) with an event for each kind the tests list, and February as a month
    // with nothing left to show. Derived fixtures call this first, because their own steps look
    // events up by `marco`.
    void SetUp() override
    {
        attached();
        const reinfteste::MesDemoR2010 mes = reinfteste::preparaMesDemoR2010(handle, hostDir.path());
        marco = mes.marco;
        fevereiro = mes.fevereiro;
        fornecedor = mes.fornecedor;
        // Each function is run by selecting it with March's id, and the value it returns is
        // ignored. The R-2099 and R-4099 calls stay at the end, after the calls that produce the
        // other kinds.
        for (const char* p : {"APURARSERVICOSTOMADOS", "APURARPRODUCAORURAL", "APURARCREDITOPESSOAFISICA",
                              "APURARCREDITOPESSOAJURIDICA", "GERAREVENTOR1000", "APURARENTIDADESLIGADAS",
                              "APURARPROCESSOSJUDICIAIS", "GERAREVENTOR2050", "GERAREVENTOR4040", "GERAREVENTOR4080",
                              "GERAREVENTOR2060", "GERAREVENTOR2099", "GERAREVENTOR4099"})
            sql(std::string("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.") + p + "\"(?1)", {marco});
    }

    // Reads the first column of the first row. A query without rows throws at `at(0)`, and a value
    // that is not a 64-bit integer, such as a NULL, throws in `std::get`, so a missing record
    // stops the test here.
    std::int64_t inteiro(const std::string& select, const std::vector<erpdb::SqlValue>& binds = {})
    {
        return std::get<std::int64_t>(rows(select, binds).at(0).at(0));
    }
    /// The pending events of a kind in March, by identifier.
    std::vector<std::int64_t> eventos(const char* tipo)
    {
        // The query does not look at SITUACAO_RFB, so an event is still found after `grava` has
        // set it to "P"; EveryKindListsItsPendingEventsWithTheirCounterpart relies on that when it
        // asks for the R-1000 twice. Ordering by id keeps `at(0)` and `at(1)` on the same events
        // from call to call. A kind without events gives an empty vector.
        std::vector<std::int64_t> ids;
        for (const auto& r : rows("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                                  " AND TIPO_EVENTO = ?2 ORDER BY ID_REINF_EVENTO",
                                  {marco, tipo}))
            ids.push_back(std::get<std::int64_t>(r.at(0)));
        return ids;
    }
    // Overwrites all four columns at once, so a caller must pass again whatever it wants to keep;
    // a default `SqlValue` stands for no value. The protocol number is left alone, and tests that
    // need one set it with an update of their own.
    void grava(std::int64_t id, const char* situacao, erpdb::SqlValue mensagem, erpdb::SqlValue envio,
               erpdb::SqlValue retorno)
    {
        sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = ?2, MENSAGEM = ?3, XML_ENVIO = ?4, XML_RETORNO = ?5"
            " WHERE ID_REINF_EVENTO = ?1",
            {id, situacao, mensagem, envio, retorno});
    }
    /// The R-2010 event of an establishment of the cleaning supplier.
    std::int64_t evento2010(std::int64_t empresa)
    {
        // An event reaches its establishment only through the items and invoices it was computed
        // from, which gives one joined row per service. MAX reduces them to one id. If the
        // establishment has no event, MAX yields NULL and `inteiro` throws. Company 1 is the head
        // office and 2 the branch.
        return inteiro("SELECT MAX(s.ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS s JOIN"
                       " KAVRO_MAT.ITEM_ENTRADA i ON i.SEQUENCIAL_ITEM_ENTRADA = s.SEQUENCIAL_ITEM_ENTRADA JOIN"
                       " KAVRO_MAT.NOTA_ENTRADA n ON n.SEQUENCIAL_NOTA_ENTRADA = i.SEQUENCIAL_NOTA_ENTRADA WHERE"
                       " s.ID_REINF_APURACAO = ?1 AND n.CODIGO_EMPRESA = ?2",
                       {marco, empresa});
    }

    /// Creates and shows the viewer; the recorded file opens land in `abertos`.
    TF_ReinfRetorno& mostra(std::int64_t apuracao, EnumTipoEvento tipo)
    {
        // Each call replaces the viewer held in `janela`, so a reference returned by an earlier
        // call must not be used after the next one.
        janela = forms::Create<TF_ReinfRetorno>(nullptr, double(apuracao), tipo);
        // The callback reads `abreArquivos` when a file is opened, not when the viewer is created,
        // so a test can change the flag after the window is already on screen. The path is
        // recorded even when the answer is false.
        janela->AbrirArquivo = [this](const QString& path) {
            abertos << path;
            return abreArquivos;
        };
        // Showing is what loads the list: the caption and rows depend on it, and data changed
        // afterwards appears only after another show.
        janela->show();
        QApplication::processEvents();
        return *janela;
    }
    /// The listed rows: "SITUACAO|NOME|DOCUMENTO|MENSAGEM" with line breaks as "/".
    std::vector<std::string> linhas()
    {
        // Walks the dataset to its end and leaves the cursor there. A test that reads fields
        // directly afterwards has to call `First()` again.
        std::vector<std::string> out;
        db::MemDataset& cds = janela->cdsRetorno;
        for (cds.First(); !cds.Eof(); cds.Next()) {
            QString m = cds.FieldByName("MENSAGEM").AsString();
            // Messages of one row are separated by a carriage return, so "1 - a\r2 - b" is
            // compared as "1 - a/2 - b".
            m.replace(QLatin1Char('\r'), QLatin1Char('/'));
            out.push_back((cds.FieldByName("SITUACAO").AsString() + "|" + cds.FieldByName("NOME").AsString() + "|"
                           + cds.FieldByName("DOCUMENTO").AsString() + "|" + m)
                              .toStdString());
        }
        return out;
    }
    /// Errors the application's handler showed.
    QStringList erros() const
    {
        // Collects every message box whatever its type, so an information notice counts as well.
        // Choice and file dialogs are left out. The list covers everything shown since the script
        // was last cleared.
        QStringList out;
        for (const ShownDialog& d : script->shown())
            if (d.kind == ShownDialog::Kind::MessageBox || d.kind == ShownDialog::Kind::MessageDlg)
                out << d.text;
        return out;
    }
    /// A real click on the ellipsis of `coluna` in the shown row `linha`.
    void clicaReticencias(ui::GridColumn* coluna, int linha)
    {
        // The model index needs the column's position among all the grid's columns, hidden ones
        // included, so it is found by comparing pointers. The column must belong to this viewer's
        // grid.
        ui::GridView& grid = *janela->cxGrid1;
        int indice = 0;
        while (grid.columns().at(indice).get() != coluna)
            ++indice;
        QTableView* tabela = grid.tableView();
        const QRect celula = tabela->visualRect(grid.model()->index(linha, indice));
        // A hidden column or a row that does not exist gives an empty rectangle. The assertion
        // leaves only this helper; the calling test goes on and fails on its own expectations.
        ASSERT_FALSE(celula.isEmpty());
        // `visualRect` is in viewport coordinates, so the click goes to the viewport and not to
        // the table. Four pixels in from the right edge lands on the button rather than on the
        // cell's text.
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, QPoint(celula.right() - 4, celula.center().y()));
    }

    // `marco` and `fevereiro` are the ids of the monthly computations, the value `mostra` expects
    // and REINF_EVENTO stores in ID_REINF_APURACAO.
    std::int64_t marco = 0, fevereiro = 0, fornecedor = 0;
    forms::FormPtr<TF_ReinfRetorno> janela;
    QStringList abertos;
    bool abreArquivos = true; // whether a program takes the files opened
};

TEST_F(Retorno, CaptionAndColumnsPerKind)
{
    // `nome` and `documento` tell whether the Nome and Documento columns are expected to be
    // visible for the kind.
    struct Case {
        T tipo;
        const char* titulo;
        bool nome, documento;
    };
    // Kinds with the bare caption are those the viewer has no query for, and they show neither
    // optional column. R-2050 and R-2060 show a document without a name; the other kinds show both
    // columns or neither.
    const Case cases[] = {
        {T::teR1000, "Mensagens de Retorno do Evento R-1000", false, false},
        {T::teR1050, "Mensagens de Retorno do Evento R-1050", false, false},
        {T::teR1070, "Mensagens de Retorno do Evento R-1070", false, false},
        {T::teR2010, "Mensagens de Retorno do Evento R-2010", true, true},
        {T::teR2020, "Mensagens de Retorno", false, false},
        {T::teR2030, "Mensagens de Retorno", false, false},
        {T::teR2040, "Mensagens de Retorno", false, false},
        {T::teR2050, "Mensagens de Retorno do Evento R-2050", false, true},
        {T::teR2055, "Mensagens de Retorno do Evento R-2055", true, true},
        {T::teR2060, "Mensagens de Retorno do Evento R-2060", false, true},
        {T::teR2070, "Mensagens de Retorno", false, false},
        {T::teR2098, "Mensagens de Retorno", false, false},
        {T::teR2099, "Mensagens de Retorno do Evento R-2099", false, false},
        {T::teR3010, "Mensagens de Retorno", false, false},
        {T::teR4010, "Mensagens de Retorno do Evento R-4010", true, true},
        {T::teR4020, "Mensagens de Retorno do Evento R-4020", true, true},
        {T::teR4040, "Mensagens de Retorno do Evento R-4040", true, true},
        {T::teR4080, "Mensagens de Retorno do Evento R-4080", true, true},
        {T::teR4099, "Mensagens de Retorno do Evento R-4099", false, false},
        {T::teR9000, "Mensagens de Retorno do Evento R-9000", false, false},
    };
    // Compares the counts only. A kind entered twice in place of another would pass, so the two
    // lists have to be kept in step by hand.
    ASSERT_EQ(std::size(cases), std::size(todos));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titulo);
        // February: everything authorized, nothing pending.
        TF_ReinfRetorno& f = mostra(fevereiro, c.tipo);
        EXPECT_EQ(f.windowTitle().toStdString(), c.titulo);
        // The exact size holds only on a screen larger than the window, which is why `telaGrande`
        // is set up before any test runs.
        EXPECT_EQ(f.size(), QSize(1092, 375));
        EXPECT_EQ(f.cxGrid1DBTableView1NOME->Visible(), c.nome);
        EXPECT_EQ(f.cxGrid1DBTableView1DOCUMENTO->Visible(), c.documento);
        EXPECT_TRUE(f.cdsRetorno.IsEmpty());
        // "Mensagens de Retorno" is exactly 20 characters long, so a longer title means the kind
        // has a caption of its own. Those kinds must have a query, and the others must have none.
        EXPECT_EQ((f.consulta(c.tipo) != nullptr), std::string(c.titulo).size() > 20);
    }
    EXPECT_EQ(erros(), QStringList());

    // The window before any loader ran.
    janela = forms::Create<TF_ReinfRetorno>(nullptr, double(marco), T::teR1000);
    // Created but not shown, the window still has its designed caption, even for R-1000, which
    // gets a caption of its own once shown.
    EXPECT_EQ(janela->windowTitle(), "Mensagens de Retorno");
    QStringList titulos;
    // Goes through the columns in grid order, including those a kind may hide, so this pins both
    // the captions and their positions.
    for (const auto& c : janela->cxGrid1->columns())
        titulos << c->Caption();
    EXPECT_EQ(titulos.join('|'), "Situação|Nome|Documento|Mensagem|XML Envio|XML Retorno");
    EXPECT_EQ(janela->cxGrid1DBTableView1MENSAGEM->Kind(), ui::GridColumnKind::PopupMemo);
    EXPECT_EQ(janela->cxGrid1DBTableView1MENSAGEM->PopupWidth(), 420);
    EXPECT_TRUE(janela->cxGrid1DBTableView1MENSAGEM->ReadOnly());
    EXPECT_EQ(janela->cxGrid1DBTableView1BOTA_XML_ENVIO->Kind(), ui::GridColumnKind::ButtonEdit);
    EXPECT_EQ(janela->cxGrid1DBTableView1BOTA_XML_RETORNO->Kind(), ui::GridColumnKind::ButtonEdit);
}

TEST_F(Retorno, EveryKindListsItsPendingEventsWithTheirCounterpart)
{
    // Every pending row of March gets a message; one R-1000 is still processing.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET MENSAGEM = 'MS0001 - Erro ' || TIPO_EVENTO WHERE ID_REINF_APURACAO = ?1",
        {marco});
    // Has to come after the update of the whole month, which would otherwise replace this message
    // with "MS0001 - Erro R1000".
    grava(eventos("R1000").at(0), "P", "Lote aguardando processamento", "<Reinf/>", erpdb::SqlValue());
    // The protocol is what makes a "P" row read "Em Processamento"; without it the same row reads
    // "Aguardando Receita", as the next test checks.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET NUMERO_PROTOCOLO = '1.2.202403.7' WHERE ID_REINF_EVENTO = ?1",
        {eventos("R1000").at(0)});
    // Expected documents and names are read from the database, so the test does not depend on the
    // demo data's values. Company 1's number is expected for R-2050, R-2060 and R-4040.
    const std::string cnpj1 = erpdb::asText(rows("SELECT CGC FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")[0][0]);
    const std::string razao1 =
        erpdb::asText(rows("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")[0][0]);
    // The producer's document is expected as the R-2055 record itself holds it, not as the
    // entity's registration does.
    const std::string produtor = erpdb::asText(
        rows("SELECT NUMERO_INSCRICAO FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = ?1", {marco})[0][0]);
    // Looks the entity up by its full name, while the list shows the shortened one. The name must
    // exist exactly as written, because the first row is taken without a check.
    const auto cpf = [this](const char* nome) {
        return erpdb::asText(rows("SELECT CPF_CNPJ FROM KAVRO_VEN.ENTIDADE WHERE NOME = ?1", {nome})[0][0]);
    };
    struct Case {
        T tipo;
        std::vector<std::string> linhas;
    };
    // "Roberto Almeida Souza" has 21 characters and loses its last one, while "Jean-Pierre
    // Laurent" has 19 and stays whole. "Antônio Pereira Lima" has exactly 20 and also stays whole,
    // which shows that the accented letter counts once. The `substr` on the company name counts
    // bytes instead, so that expectation holds only while the name begins with 20 plain ASCII
    // characters.
    const Case cases[] = {
        {T::teR1000, {"Em Processamento|||Lote aguardando processamento"}},
        {T::teR1050, {"Com Erro|||MS0001 - Erro R1050"}},
        {T::teR1070, {"Com Erro|||MS0001 - Erro R1070"}},
        // The establishment's CNPJ through the edit mask.
        {T::teR2050, {"Com Erro||" + cnpj1 + "|MS0001 - Erro R2050"}},
        {T::teR2055, {"Com Erro|Antônio Pereira Lima|" + produtor + "|MS0001 - Erro R2055"}},
        {T::teR2060, {"Com Erro||" + cnpj1 + "|MS0001 - Erro R2060"}},
        {T::teR2099, {"Com Erro|||MS0001 - Erro R2099"}},
        // Names are cut to 20 characters.
        {T::teR4010,
         {"Com Erro|Roberto Almeida Souz|" + cpf("Roberto Almeida Souza") + "|MS0001 - Erro R4010",
          "Com Erro|Jean-Pierre Laurent|" + cpf("Jean-Pierre Laurent") + "|MS0001 - Erro R4010"}},
        {T::teR4020,
         {"Com Erro|Mendes & Prado Consu|" + cpf("Mendes & Prado Consultoria Ltda.") + "|MS0001 - Erro R4020"}},
        {T::teR4040, {"Com Erro|" + razao1.substr(0, 20) + "|" + cnpj1 + "|MS0001 - Erro R4040"}},
        {T::teR4080, {"Com Erro|Distribuidora Horizo|" + cpf("Distribuidora Horizonte S.A.") + "|MS0001 - Erro R4080"}},
        {T::teR4099, {"Com Erro|||MS0001 - Erro R4099"}},
        // Kinds the month has no row of, or no loader for.
        {T::teR9000, {}},
        {T::teR2020, {}},
        {T::teR2098, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        mostra(marco, c.tipo);
        // The comparison includes the order, so the two R-4010 rows must come in the sequence
        // listed above.
        EXPECT_EQ(linhas(), c.linhas);
    }
    EXPECT_EQ(erros(), QStringList());
}

// The shown status depends on more than SITUACAO_RFB: the stored XMLs and the protocol number also
// decide between waiting, processing and error.
TEST_F(Retorno, ARowWaitingForTheAuthorityReadsAguardandoReceita)
{
    // Posted with no answer recorded, "P" without protocol, "P" with one, and a refusal.
    const auto ids = eventos("R4010");
    // These checks stop the test before the positions used below; the expected list also needs
    // exactly two R-4010 rows.
    ASSERT_EQ(ids.size(), 2u);
    const auto r4020 = eventos("R4020");
    ASSERT_EQ(r4020.size(), 1u);
    // "NE" with a sent XML and no return counts as waiting. The R-4020 event below is also "NE"
    // with a sent XML, but it has a return, and so reads "Com Erro".
    grava(ids.at(0), "NE", "Lote enviado à Receita sem resposta registrada", "<Reinf/>", erpdb::SqlValue());
    grava(ids.at(1), "P", erpdb::SqlValue(), "<Reinf/>", erpdb::SqlValue());
    grava(r4020.at(0), "NE", "MS0001 - Erro", "<Reinf/>", "<retorno/>");
    mostra(marco, T::teR4010);
    std::vector<std::string> situacoes;
    // Keeps the text before the first separator: "Com Erro|Nome|1|x" becomes "Com Erro".
    for (const std::string& l : linhas())
        situacoes.push_back(l.substr(0, l.find('|')));
    EXPECT_EQ(situacoes, (std::vector<std::string>{"Aguardando Receita", "Aguardando Receita"}));
    // Checks the grid cell as well, since the rows above were read from the dataset and not from
    // what the user sees.
    EXPECT_EQ(janela->cxGrid1->displayedText(0, *janela->cxGrid1DBTableView1SITUACAO), "Aguardando Receita");

    // Only the protocol changes, so it alone moves the second row from waiting to processing. The
    // viewer is opened again because the list already loaded does not follow the table.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET NUMERO_PROTOCOLO = '1.2.202403.9' WHERE ID_REINF_EVENTO = ?1", {ids.at(1)});
    mostra(marco, T::teR4010);
    EXPECT_EQ(linhas().at(1).substr(0, linhas().at(1).find('|')), "Em Processamento");
    mostra(marco, T::teR4020);
    EXPECT_EQ(linhas().at(0).substr(0, linhas().at(0).find('|')), "Com Erro");
}

TEST_F(Retorno, TheR2010MessagesAreTiedToTheirInvoices)
{
    const std::int64_t matriz = evento2010(1);
    const std::int64_t filial = evento2010(2);
    // The expected rows start with the head office's invoices, which relies on its event having
    // the lower id.
    ASSERT_LT(matriz, filial);
    grava(matriz, "NE", "resumo", "<Reinf>envio</Reinf>",
          retornoR2010(
              {{localNota(1), "MS0030", "Base de cálculo inválida"},
               {localNota(1, "infoTpServ[1]/vlrRetencao"), "MS0031", "Retenção &quot;principal&quot; inválida"},
               {localNota(2), "MS0032", "Serviço não informado"}}));
    // The branch's event: its only invoice, with and without location.
    grava(filial, "NE", "resumo", "<Reinf>envio</Reinf>",
          retornoR2010(
              {{localNota(1), "MS0040", "Data de emissão inválida"}, {"", "MS0041", "Prestador sem cadastro"}}));
    mostra(marco, T::teR2010);
    // Numbering restarts for each invoice. The two occurrences located at the first invoice share
    // the row of 999 as 1 and 2, and the one at the second invoice starts again at 1 for 1001. The
    // branch's message without a location still goes to 1002, the event's only invoice, but in a
    // row of its own. The `&quot;` of the return is shown as a plain quotation mark.
    EXPECT_EQ(linhas(),
              (std::vector<std::string>{
                  "Com Erro|Limpeza Brilho Servi|999|1 - Base de cálculo inválida/2 - Retenção \"principal\" "
                  "inválida",
                  "Com Erro|Limpeza Brilho Servi|1001|1 - Serviço não informado",
                  "Com Erro|Limpeza Brilho Servi|1002|1 - Data de emissão inválida",
                  "Com Erro|Limpeza Brilho Servi|1002|1 - Prestador sem cadastro",
              }));
    // Every row keeps the event's XML.
    db::MemDataset& cds = janela->cdsRetorno;
    // `linhas` left the cursor past the last row, so it has to return to the first one, which
    // belongs to the head office's event.
    cds.First();
    EXPECT_EQ(cds.FieldByName("XML_RETORNO").AsString().toStdString(),
              erpdb::asText(
                  rows("SELECT XML_RETORNO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {matriz})[0][0]));
    // The button columns carry the first 20 characters of the XML, which cuts the root element's
    // name here. The sent XML checked next is exactly 20 characters long and so appears whole.
    EXPECT_EQ(cds.FieldByName("BOTA_XML_RETORNO").AsString(), "<retornoLoteEventosA");
    EXPECT_EQ(cds.FieldByName("BOTA_XML_ENVIO").AsString(), "<Reinf>envio</Reinf>");

    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(KAVRO_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(janela->grab().save(QStringLiteral(KAVRO_BINARY_DIR "/screenshots/reinf_retorno_r2010.png")));

    // A return without descriptions, whose message is that return, lists nothing; showing again
    // starts from an empty list.
    grava(matriz, "NE", retornoR2010({}), "<Reinf>envio</Reinf>", retornoR2010({}));
    // The branch's event has no return at all and is expected to list nothing either, although its
    // message is not empty.
    grava(filial, "NE", "resumo", "<Reinf>envio</Reinf>", erpdb::SqlValue());
    // Hides and shows the same window instead of creating another, so rows left over from the
    // first load would be noticed.
    janela->hide();
    janela->show();
    QApplication::processEvents();
    EXPECT_EQ(linhas(), std::vector<std::string>());
    EXPECT_EQ(erros(), QStringList());
}

// The same month's R-2010 sent to the fake authority under 2_01_02 and rejected there.
class RetornoDoFake : public Retorno {
protected:
    // The order matters: the month is prepared first, the fake authority must exist before its
    // service table can be written, and the context is rebuilt once the settings point to both.
    void SetUp() override
    {
        Retorno::SetUp();
        using reinfteste::Pki;
        // One test PKI serves both sides: its CA is given to the fake for the clients and to the
        // application's settings, and its certificate is the one stored for the company further
        // down.
        testsupport::OpcoesFake o;
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = reinfteste::servidor().certPem;
        o.chaveServidor = reinfteste::servidor().chavePem;
        o.pastaSchemas = reinfteste::pastaSchemas().string();
        fake = std::make_unique<testsupport::FakeAuthority>(o);
        shell::Settings settings;
        settings.reinfIniServicos =
            QString::fromStdString(fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-retorno").string()));
        settings.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        // The application's host folder gets the schemas through a link at Lib/Schemas/Reinf. The
        // parent folders must exist before the link can be created.
        const std::filesystem::path schemas = std::filesystem::path(hostDir.path().toStdString()) / "Lib" / "Schemas";
        std::filesystem::create_directories(schemas);
        std::filesystem::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");
        // The settings are handed over when a context is made, so the one from the base `SetUp` is
        // dropped and a new one attached. The month prepared before the swap is still the one used
        // after it.
        context.reset();
        makeContext(settings);
        attached();
        // Only company 1 gets a certificate, although the branch's event is sent in the same run.
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2 WHERE CODIGO_EMPRESA = 1",
            {Pki::instancia().certificado.pfx, Pki::instancia().certificado.senha});
    }
    // Held by the fixture so that the fake is still there when the test body sends and queries. It
    // is a pointer because its options are known only during `SetUp`.
    std::unique_ptr<testsupport::FakeAuthority> fake;
};

TEST_F(RetornoDoFake, ARejectedR2010ListsTheAuthoritysMessages)
{
    using testsupport::PassoRoteiro;
    // Location of the head office event's second invoice, 1001.
    const std::string local = localNota(2);
    // The head office's event (invoices 999 and 1001), then the branch's (1002): each batch
    // received, then rejected when queried.
    fake->roteiro({PassoRoteiro::aceitar(),
                   PassoRoteiro::rejeitar({{"MS0030", "Base de cálculo inválida", local},
                                           {"MS0041", "Prestador sem cadastro", "/Reinf/evtServTom"}}),
                   PassoRoteiro::aceitar(),
                   PassoRoteiro::rejeitar({{"MS0040", "Data de emissão inválida", localNota(1)}})});
    // The transmitter is a shared instance and is set up for this month before the event uses it
    // to send.
    reinf::TTransmissor::getInstance().configurarTransmissor(marco);
    reinf::TEvento2010(marco).enviar();
    const std::int64_t matriz = evento2010(1);
    const std::int64_t filial = evento2010(2);
    for (const std::int64_t id : {matriz, filial}) {
        const auto r =
            rows("SELECT SITUACAO_RFB, XML_RETORNO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {id});
        // A rejected event goes back to, or stays at, "NE", which keeps it among the rows the
        // viewer lists.
        ASSERT_EQ(erpdb::asText(r.at(0).at(0)), "NE");
        // What the send stored: the batch's receipt, which names no occurrence.
        EXPECT_EQ(erpdb::asText(r.at(0).at(1)).rfind("<retornoLoteEventosAssincrono>", 0), 0u);
        // With no description in the stored return, the texts expected below cannot have been
        // taken from that XML.
        EXPECT_EQ(erpdb::asText(r.at(0).at(1)).find("<dscResp>"), std::string::npos);
    }

    mostra(marco, T::teR2010);
    db::MemDataset& cds = janela->cdsRetorno;
    // One row per event here, not one per invoice as when the return itself names the occurrences.
    // Stopping on another count keeps the loop below from reading past the rows.
    ASSERT_EQ(cds.RecordCount(), 2);
    struct Esperado {
        std::string documento, mensagem;
    };
    // The head office's event covers 999 and 1001, so no single document can be shown and the
    // field stays empty. The branch's covers only 1002, which is shown. Each message reads code,
    // description and location, and several are joined by a carriage return.
    const Esperado esperados[] = {
        // Two invoices: the message names its invoice by its location only.
        {"", "MS0030 - Base de cálculo inválida " + local + "\rMS0041 - Prestador sem cadastro /Reinf/evtServTom"},
        {"1002", "MS0040 - Data de emissão inválida " + localNota(1)},
    };
    cds.First();
    for (const Esperado& e : esperados) {
        SCOPED_TRACE(e.documento);
        EXPECT_EQ(cds.FieldByName("SITUACAO").AsString(), "Com Erro");
        EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Limpeza Brilho Servi");
        EXPECT_EQ(cds.FieldByName("DOCUMENTO").AsString().toStdString(), e.documento);
        EXPECT_EQ(cds.FieldByName("MENSAGEM").AsString().toStdString(), e.mensagem);
        // The row still offers the stored XML.
        EXPECT_EQ(cds.FieldByName("BOTA_XML_RETORNO").AsString(), "<retornoLoteEventosA");
        EXPECT_FALSE(cds.FieldByName("XML_ENVIO").AsString().isEmpty());
        // Advances in step with the expected list, so the head office's row has to come first.
        cds.Next();
    }
    EXPECT_EQ(erros(), QStringList());
}

// Works on the two R-4010 events of March: grid row 0 has a sent XML and no return, row 1 has
// both. The tests choose a row according to which XML they need.
class AcoesXml : public Retorno {
protected:
    void SetUp() override
    {
        Retorno::SetUp();
        const auto ids = eventos("R4010");
        // The accented letters make a wrong encoding visible when the written file is compared
        // with the stored text.
        envio = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Reinf><evtRetPF><nome>João Conceição"
                               "</nome></evtRetPF></Reinf>");
        grava(ids.at(0), "NE", "MS0001 - Erro", envio.toStdString(), erpdb::SqlValue());
        grava(ids.at(1), "NE", "MS0002 - Erro", envio.toStdString(), "<retorno>ação</retorno>");
        // Shown only after both events were written, because the list is loaded at that moment.
        mostra(marco, T::teR4010);
        janela->cxGrid1->setFocusedRow(0);
    }
    // The private folder stays after the run, for the program the file went to: the tests clear it.
    void TearDown() override
    {
        // Removes the folder that holds each recorded file. The same path may be recorded twice,
        // or a test may already have removed the folder; removing one that no longer exists does
        // no harm.
        for (const QString& a : abertos)
            QDir(QFileInfo(a).absolutePath()).removeRecursively();
        Retorno::TearDown();
    }
    // A file that cannot be opened gives a marker text instead of an empty string, so it can never
    // pass for a file that was written empty.
    QString le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<não lido>");
    }
    // Keeps the order in which the dialogs appeared and covers those since the script was last
    // cleared.
    std::vector<ShownDialog> dialogos(ShownDialog::Kind kind) const
    {
        std::vector<ShownDialog> out;
        for (const ShownDialog& d : script->shown())
            if (d.kind == kind)
                out.push_back(d);
        return out;
    }
    QString envio;
};

TEST_F(AcoesXml, AnEmptyXmlShowsVazioAndItsButtonDoesNothing)
{
    // The empty column shows a fixed word instead of a blank cell. The filled one shows its first
    // 20 characters, the last of which is the space after the version.
    EXPECT_EQ(janela->cxGrid1->displayedText(0, *janela->cxGrid1DBTableView1BOTA_XML_RETORNO), "VAZIO");
    EXPECT_EQ(janela->cxGrid1->displayedText(0, *janela->cxGrid1DBTableView1BOTA_XML_ENVIO), "<?xml version=\"1.0\" ");
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_RETORNO, 0);
    // The click must not even ask what to do, so no dialog of any kind may appear.
    EXPECT_TRUE(script->shown().empty());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AcoesXml, SalvarWritesTheStoredBytes)
{
    const QString destino = hostDir.filePath(QStringLiteral("envio.xml"));
    // Answers are queued before the click, because the dialogs run while the click is being
    // handled: first the choice, then the file name.
    script->answerCaption(QStringLiteral("Salvar"));
    script->answerFile(destino);
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    const auto perguntas = dialogos(ShownDialog::Kind::Captions);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].caption, "XML Envio Reinf");
    EXPECT_EQ(perguntas[0].captions, (QStringList{"Salvar", "Visualizar", "Cancelar"}));
    const auto salvar = dialogos(ShownDialog::Kind::SaveFile);
    ASSERT_EQ(salvar.size(), 1u);
    EXPECT_EQ(salvar[0].file.title, "Salvar XML Envio Reinf");
    EXPECT_EQ(salvar[0].file.filter, "Arquivo do tipo XML|*.xml");
    EXPECT_EQ(salvar[0].file.defaultExt, "xml");
    // Reads raw bytes without decoding, so a changed encoding, an added byte order mark or
    // converted line breaks would all fail the comparison.
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), envio.toUtf8());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(erros(), QStringList());

    // The returned XML of the second row, its own title; a cancelled save dialog writes nothing.
    script->clear();
    script->answerCaption(QStringLiteral("Salvar"));
    // An empty optional stands for a save dialog that was cancelled.
    script->answerFile(std::nullopt);
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_RETORNO, 1);
    ASSERT_EQ(dialogos(ShownDialog::Kind::Captions).size(), 1u);
    EXPECT_EQ(dialogos(ShownDialog::Kind::Captions)[0].caption, "XML Retorno Reinf");
    ASSERT_EQ(dialogos(ShownDialog::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(dialogos(ShownDialog::Kind::SaveFile)[0].file.title, "Salvar XML Retorno Reinf");
    // The file from the first save still holds the first row's sent XML, so the cancelled save did
    // not fall back to the earlier name.
    EXPECT_EQ(le(destino), envio);
}

TEST_F(AcoesXml, AFailedWriteReachesTheApplicationsHandler)
{
    // The folder "sem-pasta" is never created, so opening the file for writing fails.
    const QString destino = hostDir.filePath(QStringLiteral("sem-pasta/envio.xml"));
    script->answerCaption(QStringLiteral("Salvar"));
    script->answerFile(destino);
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    // Exactly one message is required, which also protects the access to the first entry below.
    ASSERT_EQ(erros().size(), 1);
    EXPECT_TRUE(erros()[0].startsWith(QStringLiteral("Não foi possível gravar o arquivo ")))
        << erros()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(destino));
}

TEST_F(AcoesXml, VisualizarWritesOnePrivateFileAndNeverFollowsALink)
{
    script->answerCaption(QStringLiteral("Visualizar"));
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    ASSERT_EQ(abertos.size(), 1);
    const QString arquivo = abertos[0];
    EXPECT_EQ(QFileInfo(arquivo).fileName(), "reinf.xml");
    EXPECT_EQ(le(arquivo), envio);
    const QString pasta = QFileInfo(arquivo).absolutePath();
    // The file must be in a folder of its own below the temporary one, not directly in it.
    // Canonical paths are compared because the temporary folder may itself be reached through a
    // link.
    EXPECT_NE(QDir(pasta).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    EXPECT_TRUE(QDir(pasta).canonicalPath().startsWith(QDir(QDir::tempPath()).canonicalPath()));
    struct stat st {};
    // `lstat` does not follow links, so the directory check below would fail if the folder were a
    // link to a directory.
    ASSERT_EQ(::lstat(QFile::encodeName(pasta).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask also keeps the set-id and sticky bits, so the mode must be exactly read, write and
    // enter for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());

    // Someone plants a link where the file goes: it is replaced, its target left alone.
    const QString alvo = hostDir.filePath(QStringLiteral("alvo.txt"));
    {
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    // The file has to go first, since a link cannot be created over an existing name.
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(QFile::link(alvo, arquivo));
    script->answerCaption(QStringLiteral("Visualizar"));
    // Uses the other row and the other XML, so the new content can be told apart from what the
    // first view wrote.
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_RETORNO, 1);
    ASSERT_EQ(abertos.size(), 2);
    EXPECT_EQ(abertos[1], arquivo); // the same file, overwritten
    EXPECT_FALSE(QFileInfo(arquivo).isSymLink());
    EXPECT_EQ(le(arquivo), "<retorno>ação</retorno>");
    // Writing through the link would have put the returned XML into this file.
    EXPECT_EQ(le(alvo), "intocado");
    EXPECT_EQ(erros(), QStringList());
}

TEST_F(AcoesXml, TheFileVisualizarHandedOverOutlivesTheLibrary)
{
    script->answerCaption(QStringLiteral("Visualizar"));
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    ASSERT_EQ(abertos.size(), 1);
    const QString arquivo = abertos[0];
    // The program that opens it may read it after this one ended.
    janela.reset();
    // The viewer is released before the context, and the file is read only after both are gone.
    context.reset();
    EXPECT_EQ(le(arquivo), envio);
    // Also proves that the folder was still there and could be deleted; `TearDown` then finds
    // nothing left to remove for this path.
    EXPECT_TRUE(QDir(QFileInfo(arquivo).absolutePath()).removeRecursively());
}

TEST_F(AcoesXml, VisualizarWithoutAProgramForTheFileSaysWhereItWasSaved)
{
    // The window is already open, but the callback reads the flag at the moment of the click.
    abreArquivos = false;
    script->answerCaption(QStringLiteral("Visualizar"));
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    // The opening was attempted once and refused, yet the file must exist with its content, since
    // the notice sends the user to it.
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(le(abertos[0]), envio);
    const auto avisos = dialogos(ShownDialog::Kind::MessageDlg);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].text,
              QString::fromUtf8("Nenhum programa instalado abre o arquivo. O XML foi salvo em ")
                  + QDir::toNativeSeparators(abertos[0]) + ".");
    // The XML was saved, so the notice is an information and not an error.
    EXPECT_EQ(avisos[0].type, ui::MsgDlgType::Information);
}

TEST_F(AcoesXml, CancelarWritesNothing)
{
    script->answerCaption(QStringLiteral("Cancelar"));
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    // Closing the question with no button chosen must act like "Cancelar".
    script->answerCaption(QString()); // closed without a choice
    clicaReticencias(janela->cxGrid1DBTableView1BOTA_XML_ENVIO, 0);
    EXPECT_EQ(dialogos(ShownDialog::Kind::Captions).size(), 2u);
    EXPECT_TRUE(dialogos(ShownDialog::Kind::SaveFile).empty());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

// The viewer's list is read-only: Enter in it moves the focus on to the next control, as Tab
// does between controls, and leaves the cell, the row and every XML alone.
TEST_F(AcoesXml, EnterInTheListMovesTheFocusOnAndKeepsTheCell)
{
    // Qt reports a focus widget only for the active window, so the test waits for activation
    // before it relies on the focus.
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    QTableView* tabela = janela->cxGrid1->tableView();
    // Row 1, column 2 is the second event's Documento cell. Choosing a cell away from the first
    // makes any jump of the selection visible.
    tabela->setCurrentIndex(tabela->model()->index(1, 2));
    tabela->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tabela);
    // A table view could take this key as a step to another cell or as the start of an edit; the
    // checks below rule out both a move and a dialog.
    QTest::keyClick(tabela, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(janela->B_Sair))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(tabela->currentIndex().row(), 1);
    EXPECT_EQ(tabela->currentIndex().column(), 2);
    // Record numbers start at 1, so grid row 1 is record 2: the dataset stayed on the same row as
    // the grid.
    EXPECT_EQ(janela->cdsRetorno.RecNo(), 2);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(script->shown().empty());
}

} // namespace
