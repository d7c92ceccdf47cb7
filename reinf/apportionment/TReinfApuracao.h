#pragma once
// The engine of one apportionment: computes its events in the database, sends a whole period in
// the order the authority needs, holds the closings back until what they cover is authorized,
// waits once for a closing still processing, reopens and excludes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

namespace reinf {

class TEvento1000;
class TEvento1050;
class TEvento1070;
class TEvento2010;
class TEvento2050;
class TEvento2055;
class TEvento2060;
class TEvento2098;
class TEvento2099;
class TEvento4010;
class TEvento4020;
class TEvento4040;
class TEvento4080;
class TEvento4099;
class TEvento9000;

class TReinfApuracao {
public:
    /// How the engine waits before querying a closing still processing.
    using Espera = std::function<void(std::chrono::milliseconds)>;

    /// Creates one object of each event class for the apportionment; the wait is a real sleep
    /// on the calling thread.
    explicit TReinfApuracao(std::int64_t pIdAPuracao);
    /// Frees the fifteen event objects.
    ~TReinfApuracao();
    TReinfApuracao(const TReinfApuracao&) = delete;
    TReinfApuracao& operator=(const TReinfApuracao&) = delete;

    /// Replaces the wait (tests record it instead of sleeping).
    void definirEspera(Espera espera) { m_espera = std::move(espera); }

    // ---- computations in the database (no transmitter, no transaction of their own) -------------
    void gerarDadosContribuinteReinf();
    void gerarEntidadesLigadas();
    void gerarProcessosJudiciais();
    void gerarServicosTomados();
    void gerarComercializacaoProducao();
    void gerarAquisicaoProducaoRural();
    void gerarCPRB();
    void GerarPagamentosCreditosPessoaFisica();
    void GerarPagamentosCreditosPessoaJuridica();
    void GerarPagamentosCreditosNaoIdentificados();
    void GerarRetencaRecebimento();
    void gerarFechamento();
    void gerarFechamento4099();
    /// KAVRO_FIS.PKG_REINF_APURACAO.REABRIRAPURACAO: the reopening in the database only.
    void reabrirApuracao();

    // ---- actions that talk to the authority ------------------------------------------------------
    // Each first claims the apportionment (ReservaApuracao: refused with the holder's name and
    // start while another session holds it), then configures the transmitter.
    /// The whole period: every row left waiting for the authority, closings included, asked again; exclusions; R-1000, R-1050, R-1070; R-2010 ... R-4080; R-2099, then
    /// R-4099, each queried once more after a wait when it is still processing. Any failure ends it
    /// as core::Error "Erro ao Tentar Transmitir. " + the cause; rows sent before keep their results.
    /// Pending R-4040 payments the layout cannot take end it before the first request.
    void enviarApuracao();
    /// Queries row `pIdEvento`'s protocol; the row records the outcome.
    void consultarRegistro(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    void consultarFechamento(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    void consultarFechamento4099(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    /// Reopening at the authority: a reopening still waiting for the authority is asked first (or,
    /// posted with no answer, posted again); then the R-2098 rows and the R-4099 as a reopening
    /// (subject to its gate), each only for a series not reopened yet. Unless both series then
    /// stand reopened at the authority, core::Error names each reopening still missing and how it
    /// stands: the caller leaves the apportionment as it was. Errors reach the caller unchanged.
    void reabrirReinf();
    /// Exclusions: the kind's exclusion routine prepares the R-9000 row(s), then every pending
    /// R-9000 of the apportionment is sent. The routine's errors reach the caller, the sends' do not.
    void excluirServicosTomados();
    void ExcluirEntidadeLigada(std::int64_t pIdReinfEvento);
    void excluirComercializacaoProducao(std::int64_t pIdReinfEvento);
    void excluiraAquisicaoProducaoRural(std::int64_t pIdReinfEvento);
    void excluirCPRB(std::int64_t pIdReinfEvento);
    void ExcluirPagamentosCreditosPessoaFisica(std::int64_t pIdReinfEvento);
    void ExcluirPagamentosCreditosPessoaJuridica(std::int64_t pIdReinfEvento);
    void ExcluirPagamentosCreditosBeneficiarioNI(std::int64_t pIdReinfEvento);
    void ExcluirRetencaoRecebimento(std::int64_t pIdReinfEvento);

    // ---- the owned objects the forms read -------------------------------------------------------
    TEvento2010& Evento2010() const { return *FEvento2010; }
    TEvento2050& Evento2050() const { return *FEvento2050; }
    TEvento2055& Evento2055() const { return *FEvento2055; }
    TEvento2099& Evento2099() const { return *FEvento2099; }
    TEvento4010& Evento4010() const { return *FEvento4010; }
    TEvento4020& Evento4020() const { return *FEvento4020; }
    TEvento4040& Evento4040() const { return *FEvento4040; }
    TEvento4080& Evento4080() const { return *FEvento4080; }
    TEvento4099& Evento4099() const { return *FEvento4099; }
    /// Whether the apportionment has an authorized R-2099 that no exclusion names (read afresh).
    bool PossuiFechamentoAutrorizado() const;
    /// Before a closing: a reopening still waiting for the authority is asked again (or posted
    /// again when its answer never came); when one still waits, core::Error names it, and no
    /// closing may be made. Talks to the authority only when there is such a row.
    void verificarReaberturas();
    /// Exclusions over several rows as one action: from here until excluirPendentes the exclusion
    /// operations prepare their R-9000 rows without sending them.
    void adiarExclusoes() { m_exclusoesAdiadas = true; }
    /// Ends the deferral and sends every pending exclusion once (Evento9000().Recusas() then says
    /// which the authority refused).
    void excluirPendentes();
    /// Ends the deferral without sending (an action that failed half-way).
    void cancelarAdiamento() { m_exclusoesAdiadas = false; }
    TEvento9000& Evento9000() const { return *FEvento9000; }

private:
    void configurar();
    /// Every closing and reopening object back to "nothing sent".
    void reiniciarStatus();
    /// Queries once every row of the apportionment left waiting for the authority ("P", by its
    /// protocol or, without one, by the receipt query), closings, reopenings and exclusions
    /// included, so that what the authority decided meanwhile is recorded before anything new
    /// is sent.
    void consultarPendentes();
    /// Queries one row and, for an R-1000 it authorizes, records the authorized validity.
    void consultarUm(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    template <class TFechamento> void esperarEConsultar(TFechamento& fechamento);
    template <class F> void excluir(F gerarExclusao);

    const std::int64_t FIdApuracaoReinf;
    Espera m_espera;
    bool m_exclusoesAdiadas = false;
    // In the order they are created.
    std::unique_ptr<TEvento1000> FEvento1000;
    std::unique_ptr<TEvento1050> FEvento1050;
    std::unique_ptr<TEvento1070> FEvento1070;
    std::unique_ptr<TEvento2010> FEvento2010;
    std::unique_ptr<TEvento2050> FEvento2050;
    std::unique_ptr<TEvento2055> FEvento2055;
    std::unique_ptr<TEvento2060> FEvento2060;
    std::unique_ptr<TEvento2098> FEvento2098;
    std::unique_ptr<TEvento2099> FEvento2099;
    std::unique_ptr<TEvento4010> FEvento4010;
    std::unique_ptr<TEvento4020> FEvento4020;
    std::unique_ptr<TEvento4040> FEvento4040;
    std::unique_ptr<TEvento4080> FEvento4080;
    std::unique_ptr<TEvento4099> FEvento4099;
    std::unique_ptr<TEvento9000> FEvento9000;
};

} // namespace reinf
