// Base of a DFe component: configuration, service table, logging hook, error raising, and the
// clock and random source its documents use.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/core/TDateTime.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/IniFile.h"
#include "platform/dfe/RandomSource.h"
#include "platform/dfe/TConfiguracoes.h"

namespace dfe {

class TDFeSSL;

/// Hook of the log: receives every logged line; setting `tratado` on a line logged by
/// GerarException makes it return instead of raising.
using TDFeOnGerarLog = std::function<void(const std::string& mensagem, bool& tratado)>;
/// Display of a logged notice (a message box in the application) when WebServices.Visualizar is on.
using TDFeOnExibirMensagem = std::function<void(const std::string& mensagem)>;
using TDFeOnStatusChange = std::function<void()>;

class TComponenteDFe {
public:
    /// Takes the configuration the derived component built (its own CreateConfiguracoes).
    explicit TComponenteDFe(std::unique_ptr<TConfiguracoes> configuracoes);
    virtual ~TComponenteDFe();
    TComponenteDFe(const TComponenteDFe&) = delete;
    TComponenteDFe& operator=(const TComponenteDFe&) = delete;

    TConfiguracoes& Configuracoes() { return *m_configuracoes; }
    const TConfiguracoes& Configuracoes() const { return *m_configuracoes; }
    /// The certificate layer (certificate, signature, schema validation), owned.
    TDFeSSL& SSL() { return *m_ssl; }
    const TDFeSSL& SSL() const { return *m_ssl; }

    // ---- model facts, given by the derived component --------------------------------------
    virtual std::string GetNomeModeloDFe() const = 0;
    virtual std::string GetNameSpaceURI() const = 0;
    /// Schema text of a service name; empty when the name is not a service.
    virtual std::string GetSchemaDoServico(const std::string& servico) const;
    /// A schema version number as text; the base gives "" for 0 and the point form otherwise.
    virtual std::string VersaoSchemaToStr(double versao) const;
    virtual double StrToVersaoSchema(const std::string& texto) const;

    // ---- logging and errors ------------------------------------------------------------------
    TDFeOnGerarLog OnGerarLog;
    TDFeOnExibirMensagem OnExibirMensagem;
    TDFeOnStatusChange OnStatusChange;

    /// Hands a line to the log hook (the certificate password, when set, is masked).
    /// Returns whether the hook marked it handled.
    bool GravaLog(const std::string& mensagem);
    /// Logs the line and, with `exibir` and WebServices.Visualizar on, shows it.
    void FazerLog(const std::string& mensagem, bool exibir);
    /// Logs "ERRO: " + message and raises EDFeException with the message, unless the hook
    /// marked the line handled.
    void GerarException(const std::string& mensagem);
    /// The text with the configured secrets replaced by "****" (for logs and messages).
    std::string MascararSegredos(const std::string& texto) const;
    /// Calls OnStatusChange (the derived component stores its own status and calls this on change).
    void NotificarStatus();

    // ---- service table ---------------------------------------------------------------------
    /// The service table: the file of Arquivos.IniServicos, or the built-in table
    /// (ServicosEmbutidos) when none is named; looked at on every call, valid until the next one.
    /// The file is read again only when it changed. A file named that is missing, no file or
    /// unreadable raises EDFeException naming it: the built-in table would reach the published
    /// hosts, not the ones the file names.
    const IniFile& LerServicos() const;
    /// Which table LerServicos reads, for messages: "tabela de serviços " + the file, or
    /// "tabela de serviços embutida".
    std::string OrigemServicos() const;
    /// The built-in service table as INI text.
    virtual std::string ServicosEmbutidos() const = 0;
    /// Address of `servico` in `secao` for version `versao`: the key servico + "_" + version
    /// ("0.00"); else, of the keys starting with servico + "_" (case ignored), the one with the
    /// highest version not above the requested one; else the key equal to the service name;
    /// else empty. Empty as well when the section is missing.
    std::string LerURLDeParams(const std::string& secao, const std::string& servico, double versao) const;
    /// Version lookup of a service. Nothing reads the result in this system: it returns the
    /// requested version.
    virtual double LerVersaoDeParams(const std::string& modelo, const std::string& uf, TAmbiente ambiente,
                                     const std::string& servico, double versao) const;

    // ---- clock and random source ------------------------------------------------------------
    const core::Clock& Relogio() const { return *m_relogio; }
    /// Replaces the clock (tests hand in a core::FixedClock); the certificate layer's validity
    /// check follows it.
    void SetRelogio(std::unique_ptr<core::Clock> relogio);
    RandomSource& Aleatorio() { return *m_aleatorio; }
    /// Replaces the random source (tests hand in a FixedRandom or a seeded one).
    void SetAleatorio(std::unique_ptr<RandomSource> aleatorio);

private:
    std::unique_ptr<TConfiguracoes> m_configuracoes;
    std::unique_ptr<core::Clock> m_relogio;
    std::unique_ptr<RandomSource> m_aleatorio;
    std::unique_ptr<TDFeSSL> m_ssl;
    /// The table of `texto`, parsed again only when the text is not the one parsed last.
    const IniFile& servicosDoTexto(std::string texto) const;

    mutable std::optional<IniFile> m_servicos; // the table last read, parsed
    mutable std::string m_textoServicos; // and its text
    mutable std::optional<FileStamp> m_arquivoServicos; // the file it was read from (none: built in)
    mutable std::filesystem::file_time_type m_servicosLidosEm; // when that file was read
    /// The address of a section, service and version in the table parsed last.
    mutable std::map<std::tuple<std::string, std::string, double>, std::string> m_urls;
    static std::string procurarURL(const IniFile& servicos, const std::string& secao, const std::string& servico,
                                   double versao);
};

} // namespace dfe
