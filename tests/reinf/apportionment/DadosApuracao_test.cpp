// The responsible person and the competence of an apportionment row on the demo month.
#include <gtest/gtest.h>

#include <QSet>

#include "erpdb/DemoDatabase.h"
#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/ResponsaveisTeste.h"
#include "reinf/apportionment/DadosApuracao.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "support/LibraryFixture.h"

namespace {

using testing_support::ShownDialog;

// Exists for the order of construction: a base class is built before the members of the class
// derived from it. DadosApuracao's query takes context->session() in its initializer, so
// attached() has to run here; in SetUp it would come too late.
class ComContexto : public testing_support::LibraryFixture {
protected:
    ComContexto() { attached(); }
};

// Each test starts with the query open on the apportionments of company 1 and its current row
// already in edit mode.
class DadosApuracao : public ComContexto {
protected:
    void SetUp() override
    {
        erpdb::fillDemoData(handle);
        erpdb::fillDemoMonth(handle, hostDir.path());
        reinf_testing::insereResponsaveis(handle);
        // The SQL, the update object and the company parameter must be in place before Open. The
        // tests edit the row in the dataset and do not apply the cached updates.
        lista.SQL().setText(reinf::sqlApuracoes().join('\n'));
        reinf::defineAtualizacaoApuracao(atualizacao);
        lista.setCachedUpdates(true);
        lista.setUpdateObject(&atualizacao);
        lista.ParamByName("CODIGO_EMPRESA").setAsFloat(1);
        lista.Open();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // empty list.
        ASSERT_FALSE(lista.IsEmpty());
        lista.Edit();
        // Recognizable old values: afterwards a test can tell a reference or name that was cleared
        // or replaced from one left alone.
        lista.FieldByName("ID_RESONSAVEL_BLOCO_4000").setAsFloat(777);
        lista.FieldByName("NOME").setAsString("Anterior");
    }
    void TearDown() override { lista.Close(); }

    // Declared before the query, which holds a pointer to it: members are destroyed in reverse
    // order, so the query goes first.
    db::UpdateSQL atualizacao;
    db::Query lista{context->session(), "Data_Base"};
};

// Runs the validation over a table of codes and checks the answer, the warning shown and what is
// left in the row.
TEST_F(DadosApuracao, TheResponsiblePersonIsResolvedOrRefusedWithItsWarning)
{
    struct Caso {
        const char* codigo;
        bool aceito;
        const char* aviso; // nullptr: no message
        const char* referencia; // the stored reference afterwards
        const char* nome;
    };
    // The accepted code stores the entity's id, 90001 + 100000 = 190001, and its name. A blank
    // code is accepted as well and clears both. An unknown code or an inactive person is refused
    // and also clears both.
    const Caso casos[] = {
        {"90001", true, nullptr, "190001", "Ana Ativa"},
        {"  ", true, nullptr, "", ""},
        {"123456", false, "Atenção! O Responsável 123456 inválido ou não cadastrado.", "", ""},
        {"90002", false, "Atenção! O Responsável \"Ivo Inativo\" Não está ativo.", "", ""},
        // A legal entity keeps the former reference: only the name goes.
        {"90003", false, "Atenção! O Responsável \"Empresa Ltda\" Não é do tipo \"Pessoa Física\".", "777", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // All cases share one row and one dialog script, so the messages, reference and name of
        // the previous case are reset first.
        script->clear();
        lista.FieldByName("ID_RESONSAVEL_BLOCO_4000").setAsFloat(777);
        lista.FieldByName("NOME").setAsString("Anterior");
        const QString codigo = QString::fromUtf8(c.codigo);
        // A blank code leaves the field null, while the validation still receives the raw spaces
        // and has to trim or otherwise recognize them itself.
        if (codigo.trimmed().isEmpty())
            lista.FieldByName("CODIGO_ENTIDADE").Clear();
        else
            lista.FieldByName("CODIGO_ENTIDADE").setAsString(codigo);
        EXPECT_EQ(reinf::validaResponsavelDirf(context->session(), lista, codigo, *script), c.aceito);
        if (c.aviso) {
            // Fatal on purpose: the next lines index the first dialog, which must exist.
            ASSERT_EQ(script->shown().size(), 1u);
            EXPECT_EQ(script->shown()[0].kind, ShownDialog::Kind::MessageDlg);
            EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
            EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
            EXPECT_EQ(script->shown()[0].text, QString::fromUtf8(c.aviso));
        } else {
            EXPECT_TRUE(script->shown().empty());
        }
        // Compared as text, so a cleared reference reads as "".
        EXPECT_EQ(lista.FieldByName("ID_RESONSAVEL_BLOCO_4000").AsString(), QString::fromUtf8(c.referencia));
        EXPECT_EQ(lista.FieldByName("NOME").AsString(), QString::fromUtf8(c.nome));
    }
}

TEST_F(DadosApuracao, ARefusedCodeStillTypedStopsTheDirfActions)
{
    const QString aviso = QString::fromUtf8("Não foi informado o Responsável pela apuração DIRF! Favor proceder com a "
                                            "parametrização para continuar o processo de apuração!");
    lista.FieldByName("CODIGO_ENTIDADE").setAsString("90001");
    ASSERT_TRUE(reinf::validaResponsavelDirf(context->session(), lista, "90001", *script));
    EXPECT_TRUE(reinf::responsavelDirfInformado(lista, *script));
    EXPECT_TRUE(script->shown().empty());

    // The refusal empties the stored reference but the code stays in its field. The check before a
    // DIRF action must therefore not be satisfied by a typed code alone.
    lista.FieldByName("CODIGO_ENTIDADE").setAsString("90002");
    ASSERT_FALSE(reinf::validaResponsavelDirf(context->session(), lista, "90002", *script));
    // Drops the refusal's own warning, so the dialog counted next comes from the check.
    script->clear();
    EXPECT_FALSE(reinf::responsavelDirfInformado(lista, *script));
    ASSERT_EQ(script->shown().size(), 1u);
    EXPECT_EQ(script->shown()[0].text, aviso);
    EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);

    script->clear();
    lista.FieldByName("CODIGO_ENTIDADE").Clear();
    EXPECT_FALSE(reinf::responsavelDirfInformado(lista, *script));
    ASSERT_EQ(script->shown().size(), 1u);
}

TEST_F(DadosApuracao, ATypedCompetenceGivesTheMonthsFirstDayAndItsVersion)
{
    // The expected version comes from the database function itself, so the test does not fix a
    // version number. The double quotes make SQLite read the dotted name as one identifier.
    const auto versao = [&](const char* dia) {
        return QString::fromStdString(erpdb::asText(
            rows("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF\"(?1)", {std::string(dia)}).at(0).at(0)));
    };
    lista.FieldByName("VERSAO").setAsString("x");
    const core::TDateTime antes = lista.FieldByName("DATA_INICIAL").AsDateTime();
    // A two-digit year is refused quietly: the result is false and neither the date nor the "x"
    // placed in VERSAO changes.
    EXPECT_FALSE(reinf::aplicaCompetencia(context->session(), lista, "15/03/24"));
    EXPECT_EQ(lista.FieldByName("DATA_INICIAL").AsDateTime(), antes);
    EXPECT_EQ(lista.FieldByName("VERSAO").AsString(), "x");

    ASSERT_TRUE(reinf::aplicaCompetencia(context->session(), lista, "15/03/2024"));
    EXPECT_EQ(lista.FieldByName("DATA_INICIAL").AsDateTime(), core::EncodeDate(2024, 3, 1));
    EXPECT_EQ(lista.FieldByName("VERSAO").AsString(), versao("2024-03-01 00:00:00"));
    // Without this, an empty version on both sides would satisfy the comparison above.
    EXPECT_FALSE(lista.FieldByName("VERSAO").AsString().isEmpty());

    // A text of full length whose day is not a number throws instead of returning false.
    EXPECT_THROW(reinf::aplicaCompetencia(context->session(), lista, "xx/03/2024"), std::exception);
}

TEST_F(DadosApuracao, TheProtocolListHoldsTheLatestContributorAndNoExcludedRow)
{
    // Leaves the edit that SetUp opened; this test works with a month of its own.
    lista.Cancel();
    const auto id = std::get<std::int64_t>(rows("SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO')").at(0).at(0));
    sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO, AMBIENTE,"
        " USUARIO_TRANSMISSAO) VALUES (?1, 1, '2030-01-01 00:00:00', 'EV', 0, 'ENVIO')",
        {id});
    std::int64_t evento = 990000;
    // Inserts one event and returns its id, so that a later row can refer to it. A null protocol
    // and a zero reference are stored as NULL.
    const auto linha = [&](const char* tipo, const char* situacao, const char* protocolo, const char* quando,
                           std::int64_t referencia = 0) {
        ++evento;
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
            " NUMERO_PROTOCOLO, DATA_TRANSMISSAO, ID_REINF_EVENTO_REFERENCIA) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {evento, id, tipo, situacao, protocolo ? erpdb::SqlValue(std::string(protocolo)) : erpdb::SqlValue(),
             std::string(quando), referencia ? erpdb::SqlValue(referencia) : erpdb::SqlValue()});
        return evento;
    };
    // The rows go in out of order, R2099 first, so the expected sequence has to come from the
    // query and not from insertion.
    linha("R2099", "A", "P-2099", "2030-02-05 10:00:00");
    linha("R1000", "A", "P-1000-a", "2030-02-01 10:00:00");
    linha("R1000", "A", "P-1000-b", "2030-02-02 10:00:00");
    // The latest contributor with a protocol, but the R9000 below refers to it and excludes it,
    // which leaves P-1000-b as the one listed. The later "NE" row has no protocol and must not
    // take its place.
    const auto excluido = linha("R1000", "A", "P-1000-c", "2030-02-03 10:00:00");
    linha("R9000", "A", "P-9000", "2030-02-04 10:00:00", excluido);
    linha("R1000", "NE", nullptr, "2030-02-06 10:00:00");
    const auto cprb = linha("R2060", "A", "P-2060", "2030-02-04 09:00:00");
    // This detail row ties the R2060 event to company 1, whose formatted CNPJ is expected in
    // DOCUMENTO.
    sql("INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA)"
        " VALUES (990001, ?1, ?2, 1)",
        {id, cprb});
    const std::string cnpj = erpdb::asText(
        rows("SELECT \"KAVRO.FORMATA_CNPJ\"(\"KAVRO.SO_NUMERO\"(CGC)) FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")
            .at(0)
            .at(0));

    db::Query protocolos(context->session(), "Data_Base");
    protocolos.SQL().setText(reinf::sqlProtocolos().join('\n'));
    protocolos.ParamByName("id_reinf_apuracao").setAsFloat(double(id));
    protocolos.Open();
    QStringList vistos;
    for (; !protocolos.Eof(); protocolos.Next()) {
        vistos << (protocolos.FieldByName("ORDEM").AsString() + "|" + protocolos.FieldByName("TIPO_EVENTO").AsString()
                   + "|" + protocolos.FieldByName("NUMERO_PROTOCOLO").AsString() + "|"
                   + protocolos.FieldByName("DOCUMENTO").AsString() + "|"
                   + protocolos.FieldByName("USUARIO_TRANSMISSAO").AsString());
        EXPECT_FALSE(protocolos.FieldByName("USUARIO_EMISSAO").AsString().isEmpty());
    }
    // The authorized exclusion is listed itself; the row it excludes is not.
    EXPECT_EQ(vistos,
              (QStringList{"1|R1000|P-1000-b||ENVIO", "8|R2060|P-2060|Cnpj: " + QString::fromStdString(cnpj) + "|ENVIO",
                           "10|R2099|P-2099||ENVIO", "16|R9000|P-9000||ENVIO"}));
}

TEST_F(DadosApuracao, TheProtocolListOfASentMonthHoldsEveryAuthorizedEvent)
{
    lista.Cancel();
    const auto fevereiro =
        std::get<std::int64_t>(rows("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                                    " AND DATA_INICIAL = '2024-02-01 00:00:00'")
                                   .at(0)
                                   .at(0));
    // What the closing panel shows green: every authorized event with its protocol.
    QStringList autorizados;
    // The reference list is read straight from the event table, independently of the query under
    // test.
    for (const auto& r : rows("SELECT TIPO_EVENTO, ID_REINF_EVENTO, NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO"
                              " WHERE ID_REINF_APURACAO = ?1 AND SITUACAO_RFB = 'A' ORDER BY 1, 2",
                              {fevereiro}))
        autorizados << QString::fromStdString(erpdb::asText(r.at(0)) + "|" + erpdb::asText(r.at(1)) + "|"
                                              + erpdb::asText(r.at(2)));
    // Guards the demo data: if one of these kinds were missing, the comparison below would prove
    // less than it seems to.
    for (const char* tipo : {"R1000", "R2010", "R2099", "R4010", "R4020", "R4099"})
        EXPECT_TRUE(autorizados.filter(QString::fromUtf8(tipo) + "|").size() > 0) << tipo;

    db::Query protocolos(context->session(), "Data_Base");
    protocolos.SQL().setText(reinf::sqlProtocolos().join('\n'));
    protocolos.ParamByName("id_reinf_apuracao").setAsFloat(double(fevereiro));
    protocolos.Open();
    QStringList listados;
    QString tipoAnterior;
    QStringList grupos;
    int ordemAnterior = 0;
    for (; !protocolos.Eof(); protocolos.Next()) {
        const QString tipo = protocolos.FieldByName("TIPO_EVENTO").AsString();
        const QString linha = tipo + "|" + protocolos.FieldByName("ID_REINF_EVENTO").AsString() + "|"
            + protocolos.FieldByName("NUMERO_PROTOCOLO").AsString();
        // Repeated lines of one event count once: the comparison is about which events are listed,
        // not how many lines each takes.
        if (!listados.contains(linha))
            listados << linha;
        // One group per kind: a kind's lines stand together, in the kinds' order.
        EXPECT_GE(protocolos.FieldByName("ORDEM").AsInteger(), ordemAnterior) << linha.toStdString();
        ordemAnterior = protocolos.FieldByName("ORDEM").AsInteger();
        // A kind is noted at each change, so one that came back later would appear twice: R2010,
        // R2099, R2010 gives three entries but two distinct kinds, and the size check below fails.
        if (tipo != tipoAnterior)
            grupos << tipo;
        tipoAnterior = tipo;
    }
    // The query follows its own order of kinds, while the reference list is ordered by kind and
    // event, so the lines are sorted before comparing.
    listados.sort();
    EXPECT_EQ(listados, autorizados);
    EXPECT_EQ(grupos.size(), QSet<QString>(grupos.begin(), grupos.end()).size()) << grupos.join(' ').toStdString();
    EXPECT_LT(grupos.indexOf("R2099"), grupos.indexOf("R4010"));
}

} // namespace
