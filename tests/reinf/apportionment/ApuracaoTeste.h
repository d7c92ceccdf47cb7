#pragma once
// The detail form's computations of a month, and where the transmitter finds the schemas, as the
// tests of real sessions set them up.
#include <filesystem>

#include <QString>

#include "platform/db/Database.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/TReinfApuracao.h"

namespace reinfteste {

/// The product's schema folder under the host folder, where the transmitter looks for it.
inline void ligarSchemas(const QString& pastaHost)
{
    const std::filesystem::path schemas = std::filesystem::path(pastaHost.toStdString()) / "Lib" / "Schemas";
    std::filesystem::create_directories(schemas);
    std::filesystem::create_directory_symlink(pastaSchemas(), schemas / "Reinf");
}

/// "Apurar" of every family, committed together; with the closings when `fechar`.
inline void apurarMes(reinf::TReinfApuracao& motor, db::Database& base, bool fechar)
{
    base.StartTransaction();
    motor.gerarServicosTomados();
    motor.gerarAquisicaoProducaoRural();
    motor.GerarPagamentosCreditosPessoaFisica();
    motor.GerarPagamentosCreditosPessoaJuridica();
    motor.gerarDadosContribuinteReinf();
    motor.gerarEntidadesLigadas();
    motor.gerarProcessosJudiciais();
    motor.gerarComercializacaoProducao();
    motor.GerarPagamentosCreditosNaoIdentificados();
    motor.GerarRetencaRecebimento();
    motor.gerarCPRB();
    if (fechar) {
        motor.gerarFechamento();
        motor.gerarFechamento4099();
    }
    base.Commit();
}

} // namespace reinfteste
