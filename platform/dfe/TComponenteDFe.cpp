// Base of a DFe component.
#include "platform/dfe/TComponenteDFe.h"

#include <chrono>
#include <filesystem>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/TDFeSSL.h"

namespace dfe {

// Holds what a DFe component shares: settings, clock, random source, TLS object, log and error
// reporting, and the table of service addresses. Log and error texts pass through MascararSegredos
// before a handler or an exception gets them. An address lookup runs from LerURLDeParams through
// LerServicos, which refreshes the table when needed, to procurarURL, whose answers are cached
// until another table is parsed. The TLS object borrows the clock by raw pointer, so the two must
// be changed together.
TComponenteDFe::TComponenteDFe(std::unique_ptr<TConfiguracoes> configuracoes)
    : m_configuracoes(configuracoes ? std::move(configuracoes) : std::make_unique<TConfiguracoes>()),
      m_relogio(std::make_unique<core::SystemClock>()), m_aleatorio(std::make_unique<SeededRandom>()),
      m_ssl(std::make_unique<TDFeSSL>())
{
    m_ssl->SetRelogio(m_relogio.get());
}

TComponenteDFe::~TComponenteDFe() = default;

std::string TComponenteDFe::GetSchemaDoServico(const std::string& /*servico*/) const { return {}; }

// Two decimals and a point, so 4.0 gives "4.00". Zero and below mean no version and give empty
// text, which matches the 0.0 that StrToVersaoSchema returns for unreadable text.
std::string TComponenteDFe::VersaoSchemaToStr(double versao) const
{
    if (versao <= 0)
        return {};
    return formatDecimal(versao, 2, '.');
}

double TComponenteDFe::StrToVersaoSchema(const std::string& texto) const { return parseDecimal(texto).value_or(0.0); }

std::string TComponenteDFe::MascararSegredos(const std::string& texto) const
{
    std::string out = texto;
    // A failure text may quote what it was given (a file name, a command line): whatever it
    // quotes, the secrets never leave the component in clear.
    for (const std::string* segredo :
         {&m_configuracoes->Certificados().Senha, &m_configuracoes->WebServices().ProxyPass}) {
        if (!segredo->empty())
            out = replaceAll(out, *segredo, "****");
    }
    return out;
}

// Returns what the handler left in tratado, or false when there is no handler.
bool TComponenteDFe::GravaLog(const std::string& mensagem)
{
    bool tratado = false;
    if (OnGerarLog)
        OnGerarLog(MascararSegredos(mensagem), tratado);
    return tratado;
}

void TComponenteDFe::FazerLog(const std::string& mensagem, bool exibir)
{
    GravaLog(mensagem);
    if (exibir && m_configuracoes->WebServices().Visualizar && OnExibirMensagem)
        OnExibirMensagem(MascararSegredos(mensagem));
}

void TComponenteDFe::GerarException(const std::string& mensagem)
{
    const std::string texto = MascararSegredos(mensagem);
    // A handler that sets tratado takes over the error, and this method then returns normally.
    // Callers must therefore be ready to go on after the call.
    if (GravaLog("ERRO: " + texto))
        return;
    throw EDFeException(texto);
}

void TComponenteDFe::NotificarStatus()
{
    if (OnStatusChange)
        OnStatusChange();
}

const IniFile& TComponenteDFe::LerServicos() const
{
    const std::string& arquivo = m_configuracoes->Arquivos().IniServicos;
    // Every exchange looks its address up. The file is read again only when its time of change
    // or size moved, or when it changed so shortly before the last reading that a rewrite in the
    // same tick of the file system's clock could not be told apart.
    if (trim(arquivo).empty()) {
        // Forgetting the mark makes the file be read again if the setting later returns to it.
        m_arquivoServicos.reset();
        return servicosDoTexto(ServicosEmbutidos());
    }
    // The mark is taken before the reading. If the file changes in between, the stored mark is the
    // older one and the next call sees a difference.
    const FileStamp marca = fileStamp(arquivo);
    if (!marca.regular)
        throw EDFeException("Tabela de serviços não encontrada: " + arquivo);
    if (m_servicos && marca.changed && m_arquivoServicos == marca
        && m_servicosLidosEm - *marca.changed > std::chrono::seconds(2))
        return *m_servicos;
    const auto lidoEm = std::filesystem::file_time_type::clock::now();
    const auto bytes = readFile(arquivo);
    if (!bytes)
        throw EDFeException("Tabela de serviços não pôde ser lida: " + arquivo);
    const IniFile& servicos = servicosDoTexto(toUtf8(*bytes));
    // Stored only after a successful reading, so a failure leaves the earlier mark and table as
    // they were.
    m_arquivoServicos = marca;
    m_servicosLidosEm = lidoEm;
    return servicos;
}

std::string TComponenteDFe::OrigemServicos() const
{
    const std::string& arquivo = m_configuracoes->Arquivos().IniServicos;
    return trim(arquivo).empty() ? std::string("tabela de serviços embutida") : "tabela de serviços " + arquivo;
}

// Identical text keeps both the parsed table and the cached addresses, so rereading an unchanged
// file costs no parse. The returned reference refers to the current table, which the next
// different text replaces.
const IniFile& TComponenteDFe::servicosDoTexto(std::string texto) const
{
    if (!m_servicos || texto != m_textoServicos) {
        m_servicos = IniFile::FromText(texto);
        m_textoServicos = std::move(texto);
        m_urls.clear();
    }
    return *m_servicos;
}

std::string TComponenteDFe::LerURLDeParams(const std::string& secao, const std::string& servico, double versao) const
{
    // Must come before the cache lookup, since it may parse a new table and clear m_urls.
    const IniFile& servicos = LerServicos();
    // The answers of this table, kept until another table is parsed.
    auto chave = std::make_tuple(secao, servico, versao);
    if (const auto achada = m_urls.find(chave); achada != m_urls.end())
        return achada->second;
    std::string url = procurarURL(servicos, secao, servico, versao);
    // An empty answer is cached as well, so a missing address is searched for only once per table.
    m_urls.emplace(std::move(chave), url);
    return url;
}

std::string TComponenteDFe::procurarURL(const IniFile& servicos, const std::string& secao, const std::string& servico,
                                        double versao)
{
    if (!servicos.SectionExists(secao))
        return {};
    const std::string exata = servico + "_" + formatDecimal(versao, 2, '.');
    if (const auto url = servicos.Value(secao, exata); url && !url->empty())
        return *url;

    const std::string prefixo = servico + "_";
    double melhor = -1.0;
    std::string url;
    for (const auto& chave : servicos.ReadSection(secao)) {
        if (chave.size() <= prefixo.size()
            || !equalsIgnoreCase(std::string_view(chave).substr(0, prefixo.size()), prefixo))
            continue;
        // A longer service name with the same start, such as "Envio_Lote_4.00", leaves
        // "Lote_4.00", which is not a number and is skipped.
        const auto v = parseDouble(std::string_view(chave).substr(prefixo.size()));
        if (!v || *v > versao || *v <= melhor)
            continue;
        const std::string valor = servicos.ReadString(secao, chave, {});
        // Tested before melhor is raised, so an empty entry does not hide a lower version that has
        // an address.
        if (valor.empty())
            continue;
        melhor = *v;
        url = valor;
    }
    if (!url.empty())
        return url;
    return servicos.ReadString(secao, servico, {});
}

double TComponenteDFe::LerVersaoDeParams(const std::string& /*modelo*/, const std::string& /*uf*/,
                                         TAmbiente /*ambiente*/, const std::string& /*servico*/, double versao) const
{
    return versao;
}

void TComponenteDFe::SetRelogio(std::unique_ptr<core::Clock> relogio)
{
    if (!relogio)
        return;
    m_relogio = std::move(relogio);
    // The assignment above destroyed the old clock, so the TLS object must get the new pointer
    // before it next asks for the time. A null argument was ignored, which keeps a clock in place.
    m_ssl->SetRelogio(m_relogio.get());
}

void TComponenteDFe::SetAleatorio(std::unique_ptr<RandomSource> aleatorio)
{
    if (aleatorio)
        m_aleatorio = std::move(aleatorio);
}

} // namespace dfe
