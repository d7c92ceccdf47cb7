/*
 * Builds, for each test, a company, its certificate and an apportionment in the ERP database,
 * starts a fake authority and points the transmitter at both. A test inserts event and process
 * rows, has the code under test load them into the component's event collections, then checks the
 * loaded fields with the header helpers and the generated documents with validar. The transmitter
 * is reached through getInstance(), so the component and its events are those of that one
 * instance, not of the fixture. SetUp configures it last, from the rows inserted before.
 */
#pragma once
// Fixture of the event classes' tests: an ERP database with one company and its apportionment of
// March 2024, the transmitter configured for it against the fake authority (which accepts
// everything unless scripted), and the checks of a loaded event against the authority's schema.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"

namespace apuracaoteste {

namespace fs = std::filesystem;

// Id of the single apportionment row; the event rows inserted by the fixture hang from it.
constexpr std::int64_t apuracao = 10;

class EventosApuracaoTest : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        using reinfteste::Pki;
        // Static, so the server certificate is issued once per process and shared by the tests,
        // while the fake authority is new for each of them.
        static const testsupport::CertificadoServidor servidor = Pki::instancia().pki.emitirServidor(false, "servidor");
        testsupport::OpcoesFake o;
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = servidor.certPem;
        o.chaveServidor = servidor.chavePem;
        o.pastaSchemas = reinfteste::pastaSchemas().string();
        fake = std::make_unique<testsupport::FakeAuthority>(o);
        shell::Settings settings;
        // The fake writes the service table itself, so it has to exist before the settings can
        // name that table.
        settings.reinfIniServicos =
            QString::fromStdString(fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-eventos").string()));
        settings.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        const fs::path schemas = fs::path(hostDir.path().toStdString()) / "Lib" / "Schemas";
        // The link below does not create its parent folders, so they are made first. A failure in
        // either call throws and ends the set-up.
        fs::create_directories(schemas);
        fs::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");
        makeContext(settings);
        attached();
        // The two companies share the first eight digits of the CNPJ, as head office and branch
        // do. The numbers are stored with punctuation, which the header check expects to be gone.
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES"
            " (1, 'Empresa de Teste', '12.345.678/0001-90', 'SP'),"
            " (2, 'Empresa de Teste - Filial', '12.345.678/0002-71', 'SP')");
        sql("INSERT INTO KAVRO_NFE.PARAMETROS (CODIGO_EMPRESA, CAMINHO_CERTIFICADO, SENHA_CERTIFICADO) VALUES (1, ?1, "
            "?2)",
            {Pki::instancia().certificado.pfx, Pki::instancia().certificado.senha});
        // The start date is what the periodic header is checked against: 2024-03-01 has to come
        // out as "2024-03".
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, AMBIENTE) "
            "VALUES (?1, 1, '2024-03-01 00:00:00', 1)",
            {apuracao});
        // It is given only the apportionment's id, so the rows of the company, its parameters and
        // the apportionment have to be in place by now.
        transmissor().configurarTransmissor(apuracao);
    }

    reinf::TTransmissor& transmissor() { return reinf::TTransmissor::getInstance(); }
    reinf::TComponenteReinf& componente() { return transmissor().vComponenteReinf(); }
    reinf::TReinfEventos& eventos() { return componente().Eventos().ReinfEventos(); }

    /// An event row of the apportionment.
    void evento(std::int64_t id, const char* tipo, const char* situacao = "NE")
    {
        // SITUACAO_EVENTO is fixed at 'N'; only SITUACAO_RFB follows the argument.
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO,"
            " SITUACAO_RFB) VALUES (?1, ?2, ?3, 'N', ?4)",
            {id, apuracao, tipo, situacao});
    }
    /// A process (1 administrative, 2 judicial) with one suspension.
    void processo(std::int64_t id, int tipo, const char* numero, std::int64_t suspensao, int indicativo,
                  std::int64_t codigoSuspensao)
    {
        // A process that clashes with a stored key is skipped, so a second call with the same id
        // just adds a suspension. The tipo and numero of that later call are then dropped.
        sql("INSERT OR IGNORE INTO KAVRO_FIS.REINF_PROCESSO (ID_REINF_PROCESSO, CODIGO_TIPO_PROCESSO, NUMERO_PROCESSO,"
            " INICIO_VALIDADE, CODIGO_AUTORIA_DA_ACAO) VALUES (?1, ?2, ?3, '2024-01-01 00:00:00', 1)",
            {id, static_cast<std::int64_t>(tipo), numero});
        sql("INSERT INTO KAVRO_FIS.REINF_PROCESSO_SUSPENSAO (ID_REINF_PROCESSO_SUSPENSAO, ID_REINF_PROCESSO,"
            " CODIGO_SUSPENSAO, CODIGO_INDICATIVO_SUSPENSAO, DATA_DECISAO, CODIGO_INDICATIVO_DEPOSITO)"
            " VALUES (?1, ?2, ?3, ?4, '2024-01-15 00:00:00', 'N')",
            {suspensao, id, codigoSuspensao, static_cast<std::int64_t>(indicativo)});
    }

    /// The state and protocol of a row.
    std::pair<std::string, std::string> situacao(std::int64_t id)
    {
        // NULL columns read as "", so a row with neither value gives the same pair as an id that
        // has no row.
        const auto r = rows("SELECT COALESCE(SITUACAO_RFB, ''), COALESCE(NUMERO_PROTOCOLO, '')"
                            " FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                            {id});
        return r.empty() ? std::pair<std::string, std::string>{}
                         : std::pair{erpdb::asText(r[0][0]), erpdb::asText(r[0][1])};
    }

    /// Generates, signs and validates the component's events, then checks each one with xmllint
    /// against the authority's schema `stem` of 2_01_02; returns the signed documents.
    std::vector<std::string> validar(const std::string& stem)
    {
        componente().Eventos().GerarXMLs();
        std::vector<std::string> docs;
        // The documents are returned collection by collection, in the order of each collection, so
        // a test can pick them by index.
        for (auto* colecao : eventos().Colecoes())
            for (int i = 0; i < colecao->Count(); ++i) {
                const std::string xml = colecao->Evento(i).XML();
                std::string saida;
                // A refusal is reported with xmllint's output and the document, but the loop goes
                // on: the returned list holds the refused documents too.
                EXPECT_TRUE(reinfteste::xmllintValida(xml,
                                                      (reinfteste::pastaSchemas() / (stem + "-v2_01_02.xsd")).string(),
                                                      saida))
                    << saida << "\n"
                    << xml;
                docs.push_back(xml);
            }
        return docs;
    }

    // Owned here so that the authority stays up through the whole test body; a new one replaces it
    // only with a new fixture object.
    std::unique_ptr<testsupport::FakeAuthority> fake;
};

/// The header every loader fills from the apportionment of the fixture.
template <class TEvento, class TIde> void esperarCabecalho(const TEvento& e, const TIde& ide, std::int64_t id)
{
    // The event carries the id of its database row. The header comes as a separate argument, so
    // events that do not keep it in ideEvento can be checked too.
    EXPECT_EQ(e.Sequencial, id);
    EXPECT_EQ(ide.ProcEmi, reinf::TprocEmi::peAplicEmpregador);
    EXPECT_EQ(ide.VerProc, "2_01_02");
    EXPECT_EQ(e.ideContri.TpInsc, reinf::TtpInsc::tiCNPJ);
    // Digits only, from the stored '12.345.678/0001-90'.
    EXPECT_EQ(e.ideContri.NrInsc, "12345678000190");
}

/// The periodic header: also original, March 2024.
template <class TEvento> void esperarCabecalhoPeriodico(const TEvento& e, std::int64_t id)
{
    esperarCabecalho(e, e.ideEvento, id);
    EXPECT_EQ(e.ideEvento.indRetif, reinf::TIndRetificacao::trOriginal);
    EXPECT_EQ(e.ideEvento.perApur, "2024-03");
}

} // namespace apuracaoteste
