// Installation settings from the environment.
#include "shell/Settings.h"

#include <QProcessEnvironment>

namespace shell {

// Takes one snapshot of the process environment and copies its variables into a fresh Settings.
// Text values are taken as they stand, an unset variable giving an empty string, while the two
// lease durations are parsed. Unusable minutes become 0, which the claim refuses, whereas unusable
// seconds leave that field at its default.
Settings Settings::fromEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Settings s;
    s.rolePassword = env.value(QStringLiteral("KAVRO_ROLE_PASSWORD"));
    s.serverName = env.value(QStringLiteral("KAVRO_SERVER_NAME"));
    s.userName = env.value(QStringLiteral("KAVRO_USER_NAME"));
    s.password = env.value(QStringLiteral("KAVRO_PASSWORD"));
    s.reinfIniServicos = env.value(QStringLiteral("KAVRO_REINF_SERVICOS"));
    s.reinfArquivoCAs = env.value(QStringLiteral("KAVRO_REINF_CAS"));
    s.reinfNameSpaceServico = env.value(QStringLiteral("KAVRO_REINF_NS_SERVICO"));
    s.reinfNameSpaceSchemas = env.value(QStringLiteral("KAVRO_REINF_NS_SCHEMAS"));
    s.reinfHostSoapProducao = env.value(QStringLiteral("KAVRO_REINF_HOST_SOAP_PRODUCAO"));
    s.reinfHostSoapHomologacao = env.value(QStringLiteral("KAVRO_REINF_HOST_SOAP_HOMOLOGACAO"));
    s.reinfHostRestProducao = env.value(QStringLiteral("KAVRO_REINF_HOST_REST_PRODUCAO"));
    s.reinfHostRestHomologacao = env.value(QStringLiteral("KAVRO_REINF_HOST_REST_HOMOLOGACAO"));
    s.reinfSoftHouseCnpj = env.value(QStringLiteral("KAVRO_REINF_SOFTHOUSE_CNPJ"));
    s.reinfSoftHouseRazao = env.value(QStringLiteral("KAVRO_REINF_SOFTHOUSE_RAZAO"));
    s.reinfSoftHouseContato = env.value(QStringLiteral("KAVRO_REINF_SOFTHOUSE_CONTATO"));
    s.reinfSoftHouseTelefone = env.value(QStringLiteral("KAVRO_REINF_SOFTHOUSE_TELEFONE"));
    s.reinfSoftHouseEmail = env.value(QStringLiteral("KAVRO_REINF_SOFTHOUSE_EMAIL"));
    // Empty or blank is unset, as for any variable of the environment. Anything else but a whole
    // number of minutes within a day is refused where it is used, never replaced by the default in
    // silence.
    if (!env.value(QStringLiteral("KAVRO_REINF_RESERVA_MINUTOS")).trimmed().isEmpty()) {
        s.reinfReservaMinutosTexto = env.value(QStringLiteral("KAVRO_REINF_RESERVA_MINUTOS"));
        bool numero = false;
        const int minutos = s.reinfReservaMinutosTexto.trimmed().toInt(&numero);
        // toInt clears numero for text that is not a whole number or does not fit an int. So " 15
        // " gives 15 and "1439" gives 1439, while "1440", "0", "-5" and "abc" all give 0.
        s.reinfReservaMinutos = numero && minutos > 0 && minutos < 24 * 60 ? minutos : 0;
    }
    bool numero = false;
    const int segundos = env.value(QStringLiteral("KAVRO_TESTE_RESERVA_SEGUNDOS")).toInt(&numero);
    // Zero, negative and non-numeric input all keep the field's 0, meaning unused. Unlike the
    // minutes, the seconds have no upper bound here beyond that of int.
    if (numero && segundos > 0)
        s.reinfReservaSegundosTeste = segundos;
    return s;
}

} // namespace shell
