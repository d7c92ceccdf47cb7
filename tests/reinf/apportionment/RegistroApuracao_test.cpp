// The apportionment record on the demo month: the list statement against plain selects, the
// month names, the writes, the month test, the defaults of a new row and the checks before post.
#include <gtest/gtest.h>

#include "erpdb/DemoDatabase.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "support/LibraryFixture.h"

namespace {

using testing_support::ShownDialog;

// The context exists before the queries that use it.
class ComContexto : public testing_support::LibraryFixture {
protected:
    ComContexto() { attached(); }
};

// Tests reach the data by two paths: sql() and rows() run plain statements directly, while lista
// goes through its cached updates and the update object. Results are read back with texto(), so a
// check after ApplyUpdates tests what the database holds and not what the list still has in
// memory.
class RegistroApuracao : public ComContexto {
protected:
    void SetUp() override
    {
        // The month is filled in after the base data, and both come before any test opens the
        // list. SetUp leaves lista closed, because each test picks its company through abre().
        erpdb::fillDemoData(handle);
        erpdb::fillDemoMonth(handle, hostDir.path());
        lista.SQL().setText(reinf::sqlApuracoes().join('\n'));
        reinf::defineAtualizacaoApuracao(atualizacao);
        lista.setCachedUpdates(true);
        lista.setUpdateObject(&atualizacao);
    }
    void TearDown() override { lista.Close(); }

    // Reopens the list for one company, or for all of them when empresa is 0. It closes first
    // because a test may call it several times, and rows added by plain SQL since the last opening
    // are only sure to show after a new one.
    void abre(double empresa)
    {
        lista.Close();
        lista.ParamByName("CODIGO_EMPRESA").setAsFloat(empresa);
        lista.Open();
    }
    // Returns the single cell of a one-row, one-column select. Any other shape comes back as text
    // such as "<0 rows>", so a failed comparison shows what went wrong instead of reading past the
    // result. NULL becomes "<NULL>", which keeps it apart from an empty string.
    std::string texto(const std::string& select, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(select, binds);
        if (r.size() != 1 || r[0].size() != 1)
            return "<" + std::to_string(r.size()) + " rows>";
        return erpdb::isNull(r[0][0]) ? "<NULL>" : erpdb::asText(r[0][0]);
    }
    // Stores a row behind the list's back and returns its identifier. Only five columns are given,
    // so the responsible entity stays null, which the list test relies on. Each call also uses up
    // one value of the sequence. inicio is a bare date such as "2024-01-01"; the midnight time is
    // added here.
    std::int64_t apuracao(std::int64_t empresa, const std::string& inicio, const char* situacao = "AB")
    {
        // at() throws when the sequence gives no row, and std::get throws when the value is not an
        // integer, so a broken setup stops the test here instead of storing a bad key.
        const auto id = std::get<std::int64_t>(rows("SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO')").at(0).at(0));
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO, AMBIENTE)"
            " VALUES (?1, ?2, ?3, ?4, 0)",
            {id, empresa, inicio + " 00:00:00", situacao});
        return id;
    }
    /// The list's rows as "ID|COMPETENCIA|RAZAO_SOCIAL|SITUACAO_DESC|AMBIENTE_DESC|VERSAO|CODIGO_ENTIDADE|NOME".
    QStringList linhas()
    {
        QStringList out;
        // The walk moves the list's own cursor and leaves it at the end. With a single row, the
        // checks that follow a call still read that row; with more, a test must position the list
        // again before it reads fields.
        for (lista.First(); !lista.Eof(); lista.Next()) {
            QStringList campos;
            for (const char* c : {"ID_REINF_APURACAO", "COMPETENCIA", "RAZAO_SOCIAL", "SITUACAO_DESC", "AMBIENTE_DESC",
                                  "VERSAO", "CODIGO_ENTIDADE", "NOME"})
                campos << lista.FieldByName(c).AsString();
            out << campos.join('|');
        }
        return out;
    }

    // Declared before lista and therefore destroyed after it, since lista keeps a pointer to this
    // object from SetUp on.
    db::UpdateSQL atualizacao;
    // This initialiser runs after the ComContexto constructor and before SetUp, which is why the
    // context has to come from a base class and cannot be made in SetUp.
    db::Query lista{context->session(), "Data_Base"};
};

TEST_F(RegistroApuracao, TheListGivesWhatAPlainSelectGivesNewestFirst)
{
    abre(1);
    // The same texts, written out by a select of their own.
    QStringList esperado;
    for (const auto& r :
         rows("SELECT A.ID_REINF_APURACAO, A.DATA_INICIAL, E.RAZAO_SOCIAL, A.SITUACAO, A.AMBIENTE,"
              " \"KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF\"(A.DATA_INICIAL), N.CODIGO_ENTIDADE, N.NOME"
              " FROM KAVRO_FIS.REINF_APURACAO A JOIN KAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
              " LEFT JOIN KAVRO_VEN.ENTIDADE N ON N.ID_ENTIDADE = A.ID_RESONSAVEL_BLOCO_4000"
              " WHERE A.CODIGO_EMPRESA = 1 ORDER BY A.DATA_INICIAL DESC")) {
        // Dates arrive as text: from "2024-03-01 00:00:00", substr(5, 2) gives "03" and substr(0,
        // 4) gives "2024", which make "Março/2024". Only the two demo months are told apart, so a
        // third month in the demo data would need its own name here.
        const std::string inicio = erpdb::asText(r[1]);
        const std::string mes = inicio.substr(5, 2) == "03" ? "Março" : "Fevereiro";
        const std::string situacao = erpdb::asText(r[3]) == "AB" ? "Aberto" : "Enviado";
        const std::string ambiente = erpdb::asText(r[4]) == "1" ? "Homologação" : "Produção";
        esperado << QString::fromStdString(erpdb::asText(r[0]) + "|" + mes + "/" + inicio.substr(0, 4) + "|01 - "
                                           + erpdb::asText(r[2]) + "|" + situacao + "|" + ambiente + "|"
                                           + erpdb::asText(r[5]) + "|" + erpdb::asText(r[6]) + "|"
                                           + erpdb::asText(r[7]));
    }
    // Guards against two empty lists comparing equal, and makes the at(0) below valid.
    ASSERT_EQ(esperado.size(), 2);
    EXPECT_EQ(linhas(), esperado);
    EXPECT_TRUE(linhas().at(0).contains("|Março/2024|01 - Kavro Alimentos S.A.|Aberto|Homologação|2_01_02|107|"
                                        "Marina Duarte"))
        << linhas().join('\n').toStdString();

    // Without a responsible entity both columns are empty; company 0 lists every company's rows.
    apuracao(3, "2024-01-01");
    abre(3);
    EXPECT_EQ(linhas().size(), 1);
    EXPECT_TRUE(lista.FieldByName("CODIGO_ENTIDADE").IsNull());
    EXPECT_TRUE(lista.FieldByName("NOME").IsNull());
    EXPECT_EQ(lista.FieldByName("RAZAO_SOCIAL").AsString(), "03 - Transportadora Pampa Ltda.");
    abre(0);
    // Two rows of company 1 plus the one just added for company 3.
    EXPECT_EQ(lista.RecordCount(), 3);
    abre(2);
    EXPECT_TRUE(lista.IsEmpty());
    // Stored columns keep their kinds through the outer select.
    EXPECT_TRUE(db::isDateTimeType(lista.FieldByName("DATA_INICIAL").DataType()));
    EXPECT_TRUE(db::isDateTimeType(lista.FieldByName("DATA_FECHAMENTO").DataType()));
}

TEST_F(RegistroApuracao, EveryMonthHasItsCapitalisedNameInTheListAndInTheSharedTable)
{
    const char* const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                 "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    for (int m = 1; m <= 12; ++m)
        apuracao(3, QString("2023-%1-01").arg(m, 2, 10, QChar('0')).toStdString());
    abre(3);
    ASSERT_EQ(lista.RecordCount(), 12);
    lista.First();
    // Counts down because the list is newest first: the rows were added from January to December,
    // so December has to come out on top. This checks the ordering as well as the names.
    for (int m = 12; m >= 1; --m, lista.Next()) {
        SCOPED_TRACE(m);
        const QString esperado = QString::fromUtf8(nomes[m - 1]) + "/2023";
        EXPECT_EQ(lista.FieldByName("COMPETENCIA").AsString(), esperado);
        // Day 28 exists in every month and is not the first, so this also shows that the day plays
        // no part in the text.
        EXPECT_EQ(reinf::textoCompetencia(core::EncodeDate(2023, m, 28)), esperado);
        EXPECT_EQ(reinf::mesesCompetencia()[static_cast<std::size_t>(m - 1)], QString::fromUtf8(nomes[m - 1]));
    }
}

TEST_F(RegistroApuracao, TheWritesNeverTouchTheKeyTheCompanyTheFirstDayOrTheAuthorizedValidity)
{
    for (const db::SqlStrings* s : {&atualizacao.InsertSQL(), &atualizacao.ModifySQL(), &atualizacao.DeleteSQL()})
        EXPECT_FALSE(s->Text().contains("AUTORIZADA")) << s->Text().toStdString();
    abre(1);
    const std::int64_t marco = lista.FieldByName("ID_REINF_APURACAO").AsInteger();
    // Changed by plain SQL after the list was opened, so the list's copy of the row is out of
    // date. If the update statement wrote this column, applying the edit below could put the old
    // value back over 2099-12-31.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET VALIDADE_FINAL_AUTORIZADA = '2099-12-31 00:00:00' WHERE"
        " ID_REINF_APURACAO = ?1",
        {marco});
    lista.Edit();
    lista.FieldByName("CONTATO_NOME").setAsString("Paulo Serra");
    lista.FieldByName("CONTATO_EMAIL").setAsString("paulo@kavro.com.br");
    // The first day and the company can be assigned in the list without an error, but the update
    // leaves them out: the row read back below still has 2024-03-01 and company 1.
    lista.FieldByName("DATA_INICIAL").setAsDateTime(core::EncodeDate(2024, 5, 1));
    lista.FieldByName("CODIGO_EMPRESA").setAsInteger(3);
    lista.FieldByName("SITUACAO_DESC").setAsString("qualquer"); // computed: written nowhere
    lista.Post();
    lista.ApplyUpdates();
    lista.CommitUpdates();
    EXPECT_EQ(texto("SELECT CONTATO_NOME || ' ' || CONTATO_EMAIL || ' ' || DATA_INICIAL || ' ' || CODIGO_EMPRESA || ' '"
                    " || VALIDADE_FINAL_AUTORIZADA || ' ' || SITUACAO FROM KAVRO_FIS.REINF_APURACAO WHERE"
                    " ID_REINF_APURACAO = ?1",
                    {marco}),
              "Paulo Serra paulo@kavro.com.br 2024-03-01 00:00:00 1 2099-12-31 00:00:00 AB");

    // Inserted with every stored column, then deleted by its identifier.
    lista.Append();
    // The key is given by hand: the insert statement stores the identifier it finds in the row.
    lista.FieldByName("ID_REINF_APURACAO").setAsInteger(900);
    lista.FieldByName("CODIGO_EMPRESA").setAsInteger(3);
    lista.FieldByName("DATA_INICIAL").setAsDateTime(core::EncodeDate(2024, 4, 1));
    lista.FieldByName("SITUACAO").setAsString("AB");
    lista.FieldByName("AMBIENTE").setAsInteger(1);
    lista.FieldByName("CONTATO_CPF").setAsString("12345678909");
    lista.FieldByName("VALIDADE_FINAL_CONTRIBUINTE").setAsDateTime(core::EncodeDate(2099, 12, 31));
    lista.FieldByName("ID_RESONSAVEL_BLOCO_4000").setAsInteger(7);
    lista.Post();
    lista.ApplyUpdates();
    lista.CommitUpdates();
    // Joining with || gives NULL as soon as one operand is NULL, so a column lost by the insert
    // turns the whole text into "<NULL>" and fails the comparison.
    EXPECT_EQ(texto("SELECT CODIGO_EMPRESA || ' ' || DATA_INICIAL || ' ' || AMBIENTE || ' ' || CONTATO_CPF || ' ' ||"
                    " VALIDADE_FINAL_CONTRIBUINTE || ' ' || ID_RESONSAVEL_BLOCO_4000 FROM KAVRO_FIS.REINF_APURACAO"
                    " WHERE ID_REINF_APURACAO = 900"),
              "3 2024-04-01 00:00:00 1 12345678909 2099-12-31 00:00:00 7");
    lista.Delete();
    lista.ApplyUpdates();
    lista.CommitUpdates();
    EXPECT_EQ(texto("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = 900"), "0");
}

TEST_F(RegistroApuracao, MasksAndFormatsAfterOpen)
{
    abre(1);
    reinf::formataApuracao(lista);
    EXPECT_EQ(lista.FieldByName("CONTATO_TEL_FIXO").EditMask(), "!\\(99\\)9999-9999;0;_");
    EXPECT_EQ(lista.FieldByName("CONTATO_TEL_CELULAR").EditMask(), "!\\(99\\)99999-9999;0;_");
    EXPECT_EQ(lista.FieldByName("CONTATO_CPF").EditMask(), "000.000.000\\-00;0;_");
    // In these formats mm is the month and nn the minutes.
    EXPECT_EQ(lista.FieldByName("DATA_FECHAMENTO").DisplayFormat(), "dd/mm/yyyy hh:nn");
    EXPECT_EQ(lista.FieldByName("DATA_TRANSMISSAO").DisplayFormat(), "dd/mm/yyyy hh:nn");
    // The stored digits show through the masks.
    lista.Last();
    // The 0 in the middle part of a mask means that its literal characters are not part of the
    // stored value: the digits 1132514000 are shown as (11)3251-4000. The row is the oldest one,
    // February, since the list is newest first.
    EXPECT_EQ(lista.FieldByName("CONTATO_TEL_FIXO").DisplayText(), "(11)3251-4000");
    EXPECT_EQ(lista.FieldByName("CONTATO_TEL_CELULAR").DisplayText(), "(11)98765-4321");
    EXPECT_EQ(lista.FieldByName("DATA_FECHAMENTO").DisplayText(), "04/03/2024 10:00");
}

TEST_F(RegistroApuracao, TheMonthTestTakesAnyDayOfTheMonthAndOnlyThatCompany)
{
    apuracao(3, "2024-02-01");
    struct Caso {
        core::TDateTime data;
        double empresa;
        bool existe;
    };
    // Company 1 has February and March 2024, so 31 January and 1 April test the days just outside
    // on either side. Company 3 has only the February row added above, so the same March date is
    // true for company 1 and false for it.
    const Caso casos[] = {
        {core::EncodeDate(2024, 3, 1), 1, true},
        {core::EncodeDate(2024, 3, 17), 1, true},
        {core::EncodeDateTime(2024, 3, 31, 23, 59, 0), 1, true}, // the time does not count
        {core::EncodeDate(2024, 4, 1), 1, false},
        {core::EncodeDate(2024, 1, 31), 1, false},
        {core::EncodeDate(2024, 3, 17), 2, false},
        {core::EncodeDate(2024, 2, 29), 3, true}, // a leap February's last day
        {core::EncodeDate(2024, 3, 1), 3, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(core::ToIsoText(c.data) + " " + std::to_string(c.empresa));
        EXPECT_EQ(reinf::existeApuracaoNoPeriodo(context->session(), c.data, c.empresa), c.existe);
    }
}

// The defaults of a new row, as the row gives them and as the database stores them.
class DadosIniciais : public RegistroApuracao {
protected:
    void SetUp() override
    {
        // The base fills the tables first; empresas is opened on them below. dados only gets its
        // statement here and is handed to preencheNovaApuracao still closed.
        RegistroApuracao::SetUp();
        empresas.SQL().setText(reinf::sqlEmpresasApuracao().join('\n'));
        dados.SQL().setText(reinf::sqlDadosIniciaisApuracao().join('\n'));
        empresas.Open();
    }
    void TearDown() override
    {
        empresas.Close();
        dados.Close();
        RegistroApuracao::TearDown();
    }
    /// A new row of company `empresa` on the first day of March 2025, stored; its identifier.
    std::int64_t novo(std::int64_t empresa)
    {
        abre(double(empresa));
        // The defaults are taken from the company on which empresas stands, so it must be
        // positioned before the new row is filled.
        EXPECT_TRUE(empresas.Locate("CODIGO_EMPRESA", core::Variant(empresa)));
        lista.Append();
        reinf::preencheNovaApuracao(lista, empresas, dados);
        EXPECT_TRUE(lista.FieldByName("VERSAO").IsNull());
        EXPECT_EQ(lista.FieldByName("SITUACAO_DESC").AsString(), "Aberto");
        EXPECT_EQ(lista.FieldByName("RAZAO_SOCIAL").AsString(), empresas.FieldByName("RAZAO_SOCIAL").AsString());
        // No number before the row is stored.
        EXPECT_TRUE(lista.FieldByName("ID_REINF_APURACAO").IsNull());
        lista.FieldByName("DATA_INICIAL").setAsDateTime(core::EncodeDate(2025, 3, 1));
        // The number has to be in the row before Post, because the insert statement writes the key
        // as it stands and draws none itself.
        reinf::numeraNovaApuracao(lista);
        const std::int64_t id = lista.FieldByName("ID_REINF_APURACAO").AsInteger();
        lista.Post();
        lista.ApplyUpdates();
        lista.CommitUpdates();
        return id;
    }
    // The stored row as one text. The four indicators run together without separators, so "1000"
    // is 1 for the first and 0 for the other three. Contact and validity columns show "-" when
    // null; a null in another column makes the whole result "<NULL>".
    std::string gravado(std::int64_t id)
    {
        return texto("SELECT CODIGO_EMPRESA || '|' || SITUACAO || '|' || AMBIENTE || '|' || CLASSIFICACAO_TRIBUTARIA ||"
                     " '|' || INDICATIVO_ESCRITURACAO_ECD || INDICATIVO_DESONERACAO_FOLHA ||"
                     " POSSUI_ACORDO_ISENCAO_MULTA || SITUACAO_PESSOA_JURIDICA || '|' || COALESCE(CONTATO_NOME, '-') ||"
                     " '|' || COALESCE(CONTATO_CPF, '-') || '|' || COALESCE(CONTATO_TEL_FIXO, '-') || '|' ||"
                     " COALESCE(CONTATO_TEL_CELULAR, '-') || '|' || COALESCE(CONTATO_EMAIL, '-') || '|' ||"
                     " COALESCE(VALIDADE_INICIAL_CONTRIBUINTE, '-') || '|' || COALESCE(VALIDADE_FINAL_CONTRIBUINTE,"
                     " '-') FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1",
                     {id});
    }
    db::Query empresas{context->session(), "Data_Base"};
    db::Query dados{context->session(), "Data_Base"};
};

TEST_F(DadosIniciais, ACompanyWithHistoryTakesItsLatestRowAndANullEndBecomesTheLastDayOf2099)
{
    // Read before novo() draws a number, since afterwards the sequence has already moved on.
    const std::string sequencia = texto("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME ="
                                        " 'SQ_REINF_APURACAO'");
    const std::int64_t id = novo(1);
    EXPECT_EQ(std::to_string(id - 1), sequencia); // the sequence's next value
    const std::string cpf = texto("SELECT CONTATO_CPF FROM KAVRO_FIS.REINF_APURACAO WHERE DATA_INICIAL ="
                                  " '2024-03-01 00:00:00'");
    EXPECT_EQ(gravado(id),
              "1|AB|1|99|1000|Marina Duarte|" + cpf
                  + "|1132514000|11987654321|fiscal@kavroalimentos.com.br|2024-03-01 00:00:00|"
                    "2099-12-31 00:00:00");
}

TEST_F(DadosIniciais, ALatestRowWithoutAStartGivesItsFirstDayAndAStoredEndIsKept)
{
    // Without a stored start, the new row takes the first day of the latest row, 2024-03-01, not
    // its own period of March 2025. ends_with looks at the two validity dates only, the last
    // fields of gravado().
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET VALIDADE_INICIAL_CONTRIBUINTE = NULL, VALIDADE_FINAL_CONTRIBUINTE ="
        " '2030-06-30 00:00:00' WHERE DATA_INICIAL = '2024-03-01 00:00:00'");
    const std::string g = gravado(novo(1));
    EXPECT_TRUE(g.ends_with("|2024-03-01 00:00:00|2030-06-30 00:00:00")) << g;
}

// The start follows the server clock even though novo() gives the row the period of March 2025,
// because the defaults are filled in before that date is set. The end is 2099-12-01 here, against
// 2099-12-31 for a company whose latest row has no end.
TEST_F(DadosIniciais, AFirstApportionmentTakesTheFixedDefaultsFromTheServersMonthToTheFirstOfDecember2099)
{
    // The fixture's server clock stands at 15/12/2026.
    EXPECT_EQ(gravado(novo(3)), "3|AB|0|06|0000|-|-|-|-|-|2026-12-01 00:00:00|2099-12-01 00:00:00");
    EXPECT_EQ(lista.FieldByName("AMBIENTE_DESC").AsString(), "Produção");
}

TEST_F(DadosIniciais, AFailingSequenceReadStopsTheNumberingAndTheRowStaysUnstored)
{
    sql("DELETE FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_APURACAO'");
    abre(3);
    ASSERT_TRUE(empresas.Locate("CODIGO_EMPRESA", core::Variant(std::int64_t(3))));
    lista.Append();
    // The defaults read no sequence; the number is taken when the row is stored.
    reinf::preencheNovaApuracao(lista, empresas, dados);
    try {
        reinf::numeraNovaApuracao(lista);
        FAIL() << "no error";
    } catch (const core::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Sequence kavro_fis.sq_reinf_apuracao não existe!");
    }
    // The failure leaves the row being inserted, without a key and with nothing written, so
    // numbering can be tried again or the row cancelled.
    EXPECT_EQ(lista.State(), db::DataSetState::Insert);
    EXPECT_TRUE(lista.FieldByName("ID_REINF_APURACAO").IsNull());
    EXPECT_EQ(texto("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 3"), "0");
}

TEST_F(RegistroApuracao, TheChecksBeforePostShowTheirMessageAndAbortSilently)
{
    struct Caso {
        const char* nome;
        bool novo;
        core::TDateTime inicio; // 0: none
        const char* mensagem; // nullptr: passes
    };
    const char* semPeriodo = "Não foi informado o período da apuração.";
    const char* duplicada = "Já existe uma apuração cadastrada no período informado. Altere a competencia da apuração";
    // In the last case the row being edited is February's own, so its month is taken by itself.
    // Asking about the month on an edit would refuse a row because of its own record, hence only
    // new rows are compared.
    const Caso casos[] = {
        {"novo sem período", true, core::TDateTime(), semPeriodo},
        {"novo em mês tomado", true, core::EncodeDate(2024, 3, 20), duplicada},
        {"novo em mês livre", true, core::EncodeDate(2024, 4, 1), nullptr},
        {"alterado sem período", false, core::TDateTime(), semPeriodo},
        {"alterado para mês tomado", false, core::EncodeDate(2024, 2, 1), nullptr},
    };
    abre(1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        script->clear();
        lista.Last();
        if (c.novo) {
            lista.Append();
            lista.FieldByName("CODIGO_EMPRESA").setAsInteger(1);
        } else {
            lista.Edit();
        }
        if (c.inicio == core::TDateTime())
            lista.FieldByName("DATA_INICIAL").Clear();
        else
            lista.FieldByName("DATA_INICIAL").setAsDateTime(c.inicio);
        std::vector<std::pair<core::TDateTime, double>> perguntas;
        // Passes the real query's answer on and records each question, so the test can tell a
        // check that found nothing from one that never asked.
        const auto existe = [&](core::TDateTime d, double e) {
            perguntas.emplace_back(d, e);
            return reinf::existeApuracaoNoPeriodo(context->session(), d, e);
        };
        if (c.mensagem) {
            // The message is already on screen when Abort is thrown; the exception only stops the
            // caller from posting and carries no second message to show.
            EXPECT_THROW(reinf::verificaApuracao(lista, *script, existe), core::Abort);
            ASSERT_EQ(script->shown().size(), 1u);
            const ShownDialog& d = script->shown().at(0);
            EXPECT_EQ(d.kind, ShownDialog::Kind::MessageBox);
            EXPECT_EQ(d.text, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(d.caption, "Apuração Reinf");
            EXPECT_EQ(d.icon, ui::MessageIcon::Error);
            EXPECT_EQ(d.boxButtons, ui::MessageButtons::OK);
        } else {
            EXPECT_NO_THROW(reinf::verificaApuracao(lista, *script, existe));
            EXPECT_TRUE(script->shown().empty());
        }
        // Only a new row with a period is compared with the other months.
        EXPECT_EQ(perguntas.size(), c.novo && c.inicio != core::TDateTime() ? 1u : 0u);
        // Drops the pending insert or edit, so nothing is posted and the next case starts from the
        // same two stored rows.
        lista.Cancel();
    }
}

} // namespace
