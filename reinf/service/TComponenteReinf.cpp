// The EFD-Reinf transmission component.
#include "reinf/service/TComponenteReinf.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/ReinfWebServices.h"

namespace reinf {

namespace {

// Each address in the built-in table appends a path that starts with "/", so a slash left on the
// host would be doubled. A host of "h//" comes out as "h"; one made only of slashes or blanks
// comes out empty, and its table lines then hold just the path.
std::string semBarraFinal(std::string host)
{
    // Trimmed before the loop, since a trailing blank would hide the slash from back().
    host = dfe::trim(host);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

} // namespace

// CreateConfiguracoes has to be static: it runs to feed the base constructor, before this object's
// own members exist.
TComponenteReinf::TComponenteReinf() : dfe::TComponenteDFe(CreateConfiguracoes())
{
    SSL().SSLDgst = dfe::TSSLDgst::dgstSHA256;
    m_eventos = std::make_unique<TEventos>(this);
    // Built after the event set, because the batch operation refers to it.
    m_webServices = std::make_unique<TWebServices>(*this);
}

// Defined here and not in the header, where TEventos and TWebServices are only forward-declared:
// unique_ptr needs the complete types to delete them.
TComponenteReinf::~TComponenteReinf()
{
    // The batch operation refers to the event set: it goes first.
    m_webServices.reset();
    m_eventos.reset();
}

std::unique_ptr<TConfiguracoesReinf> TComponenteReinf::CreateConfiguracoes()
{
    return std::make_unique<TConfiguracoesReinf>();
}

void TComponenteReinf::AssinarEventos()
{
    // An exception here leaves SaveToFiles uncalled, so nothing is saved by this method unless the
    // whole set was generated.
    m_eventos->GerarXMLs();
    if (Configuracoes().Geral().Salvar)
        m_eventos->SaveToFiles();
}

// Envia clears the batch operation before it runs it.
bool TComponenteReinf::Enviar() { return m_webServices->Envia(); }

// The overload without arguments makes the same call with Envia's defaults: an empty batch text
// and two empty callbacks.
bool TComponenteReinf::Enviar(const std::string& loteArmazenado,
                              std::function<void(const std::string&)> antesDaConexao,
                              std::function<void(const std::string&)> antesDoEnvio)
{
    return m_webServices->Envia(loteArmazenado, std::move(antesDaConexao), std::move(antesDoEnvio));
}

bool TComponenteReinf::Consultar(const std::string& AProtocolo) { return m_webServices->Consulta(AProtocolo); }

bool TComponenteReinf::ConsultaReciboEvento(const std::string& APerApur, TTipoEvento ATipoEvento,
                                            const std::string& AnrInscEstab, const std::string& AcnpjPrestador,
                                            const std::string& AnrInscTomador, core::TDateTime AdtApur,
                                            const std::string& AcpfCnpjBenef, const std::string& AcnpjFonte)
{
    return m_webServices->ConsultaReciboEvento(APerApur, ATipoEvento, AnrInscEstab, AcnpjPrestador, AnrInscTomador,
                                               AdtApur, AcpfCnpjBenef, AcnpjFonte);
}

void TComponenteReinf::SetStatus(TStatusReinf stNewStatus)
{
    if (stNewStatus == m_status)
        return;
    // Stored before the notification, so a handler that reads Status() sees the new value, and one
    // that sets the same status again returns at once instead of recursing.
    m_status = stNewStatus;
    NotificarStatus();
}

std::string TComponenteReinf::GetNameSpaceURI() const
{
    // Joined without a separator, so the configured root must bring its own ending slash.
    return Configuracoes().Geral().NameSpaceServico + "RecepcaoLoteReinf";
}

std::string TComponenteReinf::GetSchemaDoServico(const std::string& servico) const
{
    bool ok = false;
    // The layout means something only when ok comes back true; it is not used before that test.
    const TLayOutReinf layout = ServicoToLayOutReinf(ok, servico);
    if (!ok)
        return {};
    return SchemaReinfToStr(LayOutReinfToSchema(layout));
}

std::string TComponenteReinf::VersaoSchemaToStr(double versao) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(versao > 0))
        return {};
    // Two fixed decimals keep the trailing zero: 1.4 becomes "1.40", then "140", and ends as
    // "1_4_0". With two digits before the point the last decimal is lost: 10.5 gives "1050" and
    // ends as "1_0_5".
    const std::string digitos = dfe::replaceAll(dfe::formatDecimal(versao, 2, '.'), ".", "");
    std::string out;
    for (std::size_t i = 0; i < 3 && i < digitos.size(); ++i) {
        if (i > 0)
            out += '_';
        out += digitos[i];
    }
    return out;
}

double TComponenteReinf::StrToVersaoSchema(const std::string& texto) const
{
    if (texto.empty())
        return 0.0;
    // Only the first three digits count, so zero-padded parts read differently from single digits:
    // "2_01_01" gives 2.01, while "2_1_1" gives 2.11. A short "2_1" is padded to "210" and gives
    // 2.10.
    const std::string digitos = dfe::padRight(dfe::replaceAll(texto, "_", ""), 3, '0');
    const std::string numero = digitos.substr(0, 1) + "." + digitos.substr(1);
    // Text that is not a number gives 0.0, the same result as an empty one, so a caller cannot
    // tell them apart.
    return dfe::parseDouble(numero).value_or(0.0);
}

void TComponenteReinf::LerServicoDeParams(TLayOutReinf LayOutServico, double& Versao, std::string& URL) const
{
    const auto& conf = Configuracoes();
    // Assigned before the lookup, which takes it as input; whatever the caller had in Versao is
    // overwritten.
    Versao = VersaoReinfToDbl(conf.Geral().VersaoDF);
    URL = LerURLDeParams(SecaoServicos(), LayOutReinfToServico(LayOutServico), Versao);
}

std::string TComponenteReinf::SecaoServicos() const
{
    // Any environment other than taHomologacao selects production. Both names must match the
    // sections written by ServicosEmbutidos.
    return Configuracoes().WebServices().Ambiente == dfe::TAmbiente::taHomologacao ? "Reinf_H" : "Reinf_P";
}

std::string TComponenteReinf::LerVersaoDeParams(TLayOutReinf LayOutServico) const
{
    const auto& conf = Configuracoes();
    const double versao =
        dfe::TComponenteDFe::LerVersaoDeParams(GetNomeModeloDFe(), conf.WebServices().UF, conf.WebServices().Ambiente,
                                               LayOutReinfToServico(LayOutServico),
                                               VersaoReinfToDbl(conf.Geral().VersaoDF));
    // Two decimals with a point is also how versions are written in the table's keys, such as
    // "_1.40".
    return dfe::formatDecimal(versao, 2, '.');
}

// The text is put together from the current settings at each call, so a changed host shows up in
// the next table built.
std::string TComponenteReinf::ServicosEmbutidos() const
{
    const auto& g = Configuracoes().Geral();
    // Writes one section, with keys in the form service_version=address. Versions 1.30 to 1.40 use
    // the SOAP host, with paths that change between versions, and 2.10 uses the REST host. fimP is
    // added only to the two 1.40 lines.
    const auto secao = [](const char* nome, const std::string& soap, const std::string& rest, const char* fimP) {
        std::string t = std::string("[") + nome + "]\r\n";
        t += "EnviarLoteEventos_1.30=" + soap + "/RecepcaoLoteReinf.svc\r\n";
        t += "ConsultarLoteEventos_1.30=" + soap + "/ConsultasReinf.svc\r\n";
        t += "EnviarLoteEventos_1.32=" + soap + "/WsREINF/RecepcaoLoteReinf.svc\r\n";
        t += "ConsultarLoteEventos_1.32=" + soap + "/WsREINF/ConsultasReinf.svc\r\n";
        t += "EnviarLoteEventos_1.40=" + soap + "/WsREINF/RecepcaoLoteReinf.svc" + fimP + "\r\n";
        t += "ConsultarLoteEventos_1.40=" + soap + "/WsREINFConsultas/ConsultasReinf.svc" + fimP + "\r\n";
        t += "EnviarLoteEventos_2.10=" + rest + "/recepcao/lotes\r\n";
        t += "ConsultarLoteEventos_2.10=" + rest + "/consulta\r\n";
        return t;
    };
    // The table as it always shipped: two production lines end in a blank that reading trims.
    return ";;;;;;;;;;;;;; ENDERECOS DO Reinf ;;;;;;;;;;;;;;;;\r\n"
        + secao("Reinf_H", semBarraFinal(g.HostSoapHomologacao), semBarraFinal(g.HostRestHomologacao), "") + "\r\n"
        + secao("Reinf_P", semBarraFinal(g.HostSoapProducao), semBarraFinal(g.HostRestProducao), " ");
}

} // namespace reinf
