#pragma once
// The detail form's computations of a month, as the tests run them.
#include "platform/db/Database.h"
#include "reinf/apportionment/TReinfApuracao.h"

namespace reinfteste {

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
