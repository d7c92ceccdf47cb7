// The EFD-Reinf transmission component: Reinf settings, the service table, status and the
// actions the apportionment uses.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TComponenteDFe.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/TConfiguracoesReinf.h"

namespace reinf {

class TEventos;
class TWebServices;

/// OnTransmissaoEventos: a request body or an extracted answer, with its kind.
using TNotifyEventosReinf = std::function<void(const std::string& AXML, TEventosReinf ATipo)>;

/// Name of the built-in service table.
inline constexpr const char* kReinfServicos = "ReinfServicos";

class TComponenteReinf : public dfe::TComponenteDFe {
public:
    TComponenteReinf();
    ~TComponenteReinf() override;

    /// A new Reinf configuration with its defaults (handed to the platform base).
    static std::unique_ptr<TConfiguracoesReinf> CreateConfiguracoes();

    TConfiguracoesReinf& Configuracoes()
    {
        return static_cast<TConfiguracoesReinf&>(dfe::TComponenteDFe::Configuracoes());
    }
    const TConfiguracoesReinf& Configuracoes() const
    {
        return static_cast<const TConfiguracoesReinf&>(dfe::TComponenteDFe::Configuracoes());
    }

    /// The event set, owned.
    TEventos& Eventos() { return *m_eventos; }
    /// The three web-service operations, owned.
    TWebServices& WebServices() { return *m_webServices; }

    // ---- actions ------------------------------------------------------------------------------
    /// Generates, signs and validates every event; saves them when Geral.Salvar.
    void AssinarEventos();
    /// Sends the events as one batch; true or raises.
    bool Enviar();
    /// Sends a batch: the stored one when given (posted again as it stands), else one made from
    /// the events; `antesDaConexao` sees the batch text right before the exchange starts, outside
    /// its time-out, and `antesDoEnvio` once the connection stands, before it is posted.
    bool Enviar(const std::string& loteArmazenado, std::function<void(const std::string&)> antesDaConexao,
                std::function<void(const std::string&)> antesDoEnvio);
    /// Queries a protocol; true or raises.
    bool Consultar(const std::string& AProtocolo);
    /// Queries the receipts the authority holds for an event's keys (the transmitter asks it
    /// what became of a batch whose events were refused or whose answer was lost); true or raises.
    bool ConsultaReciboEvento(const std::string& APerApur, TTipoEvento ATipoEvento, const std::string& AnrInscEstab,
                              const std::string& AcnpjPrestador, const std::string& AnrInscTomador,
                              core::TDateTime AdtApur, const std::string& AcpfCnpjBenef, const std::string& AcnpjFonte);

    // ---- service table and versions -----------------------------------------------------------
    /// Address of a service for the configured environment and layout; `Versao` always returns
    /// VersaoReinfToDbl(Geral.VersaoDF).
    void LerServicoDeParams(TLayOutReinf LayOutServico, double& Versao, std::string& URL) const;
    /// The section of the service table for the configured environment: "Reinf_H" or "Reinf_P".
    std::string SecaoServicos() const;
    /// The platform's version lookup for the configured layout, formatted "0.00" with a point.
    std::string LerVersaoDeParams(TLayOutReinf LayOutServico) const;
    using dfe::TComponenteDFe::LerVersaoDeParams;
    /// The built-in table "ReinfServicos", with the hosts of the settings.
    std::string ServicosEmbutidos() const override;

    // ---- status ---------------------------------------------------------------------------------
    TStatusReinf Status() const { return m_status; }
    /// Stores a new status and fires OnStatusChange, only when it differs.
    void SetStatus(TStatusReinf stNewStatus);
    TNotifyEventosReinf OnTransmissaoEventos;

    // ---- model facts ----------------------------------------------------------------------------
    std::string GetNomeModeloDFe() const override { return "Reinf"; }
    /// The reception namespace: the service namespace root + "RecepcaoLoteReinf".
    std::string GetNameSpaceURI() const override;
    /// "EnvioLoteEventos" / "ConsultaLoteEventos"; empty when not a service name.
    std::string GetSchemaDoServico(const std::string& servico) const override;
    /// "" for a number not above 0; else "0.00" with a point, point removed, the first three
    /// characters joined by "_" (2.21 gives "2_2_1").
    std::string VersaoSchemaToStr(double versao) const override;
    /// 0 for ""; else "_" removed, cut or padded with "0" to three characters, a point after the
    /// first, read as a number ("1_03_00" gives 1.03).
    double StrToVersaoSchema(const std::string& texto) const override;

private:
    TStatusReinf m_status = TStatusReinf::stIdle;
    std::unique_ptr<TEventos> m_eventos;
    std::unique_ptr<TWebServices> m_webServices;
};

} // namespace reinf
