#pragma once
// Installation settings of the library: secrets and names that never appear in code or SQL text.
#include <QString>

namespace shell {

/// Read once at start-up. Empty by default: nothing is built in.
struct Settings {
    /// Password of the application role KAVRO_USER, enabled only when the data module connects
    /// by itself. Bound as a parameter, never written into SQL text, logs or messages.
    QString rolePassword;
    /// Design-time "SERVER NAME", "USER NAME" and "PASSWORD" of the database component.
    QString serverName;
    QString userName;
    QString password;

    /// Where the authority is reached (the transmission component's own settings; empty keeps
    /// the component's default). A change at the authority, or a test server, needs no new build.
    QString reinfIniServicos; ///< service table file (Arquivos.IniServicos)
    QString reinfArquivoCAs; ///< PEM bundle trusted for the server (Certificados.ArquivoCAs)
    QString reinfNameSpaceServico; ///< root of the request namespace
    QString reinfNameSpaceSchemas; ///< root of the event schema namespaces
    QString reinfHostSoapProducao;
    QString reinfHostSoapHomologacao;
    QString reinfHostRestProducao;
    QString reinfHostRestHomologacao;

    /// The software house the contributor event declares (the maker of this software); no item
    /// is declared while the tax number is empty.
    QString reinfSoftHouseCnpj; ///< 14 digits
    QString reinfSoftHouseRazao;
    QString reinfSoftHouseContato;
    QString reinfSoftHouseTelefone; ///< digits with area code
    QString reinfSoftHouseEmail;

    /// Minutes a claim of an apportionment that its holder stopped renewing is watched before it
    /// may be taken over (1 to 1439); 0 when the environment gave something else.
    int reinfReservaMinutos = 10;
    /// KAVRO_REINF_RESERVA_MINUTOS as the environment gave it, for the message that refuses a value
    /// out of range; empty when unset, and when set empty or to blanks (the default applies, as
    /// for any variable of the environment set empty).
    QString reinfReservaMinutosTexto;
    /// Test knob only: the same lease in seconds (KAVRO_TESTE_RESERVA_SEGUNDOS, 0: unused), so
    /// tests with real processes need not wait minutes.
    int reinfReservaSegundosTeste = 0;

    /// From the environment: KAVRO_ROLE_PASSWORD, KAVRO_SERVER_NAME, KAVRO_USER_NAME, KAVRO_PASSWORD,
    /// and KAVRO_REINF_SERVICOS, KAVRO_REINF_CAS, KAVRO_REINF_NS_SERVICO, KAVRO_REINF_NS_SCHEMAS,
    /// KAVRO_REINF_HOST_SOAP_PRODUCAO, _SOAP_HOMOLOGACAO, _REST_PRODUCAO, _REST_HOMOLOGACAO,
    /// KAVRO_REINF_SOFTHOUSE_CNPJ, _RAZAO, _CONTATO, _TELEFONE, _EMAIL, and KAVRO_REINF_RESERVA_MINUTOS
    /// (a whole number of minutes; empty or blank is unset; anything outside 1 to 1439 leaves 0,
    /// and the claim refuses it).
    static Settings fromEnvironment();
};

} // namespace shell
