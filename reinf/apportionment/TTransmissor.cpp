// The transmitter: configuration from the ERP database, the send with its immediate query, the
// query of a protocol and the recording of every answer on the event's row.
#include "reinf/apportionment/TTransmissor.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include <QStringList>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/apportionment/DestinoEnvio.h"
#include "reinf/apportionment/ReservaApuracao.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TransacaoPropria.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"
#include "reinf/model/TReinfEvento.h"
#include "reinf/service/ReinfWebServices.h"
#include "reinf/service/TComponenteReinf.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// Overwrites a secret before its memory is given back.
void apagar(std::string& segredo)
{
    volatile char* p = segredo.data();
    for (std::size_t i = 0; i < segredo.size(); ++i)
        p[i] = 0;
    segredo.clear();
}

db::Database& baseDeDados()
{
    return shell::LibraryContext::instance().session().database(QStringLiteral("data_base"));
}

/// While an exchange runs no caller's transaction may hold its result: a transaction the caller
/// opened is committed before the exchange, and a new one is opened for the caller's remaining
/// work once the result is recorded (whatever the outcome).
class ResultadoDuravel {
public:
    ResultadoDuravel() : m_base(baseDeDados()), m_reabrir(m_base.InTransaction())
    {
        if (m_reabrir)
            m_base.Commit();
    }
    ~ResultadoDuravel()
    {
        if (!m_reabrir || m_base.InTransaction())
            return;
        try {
            m_base.StartTransaction();
        } catch (...) {
            // the caller's commit or rollback then has nothing to act on
        }
    }
    ResultadoDuravel(const ResultadoDuravel&) = delete;
    ResultadoDuravel& operator=(const ResultadoDuravel&) = delete;

private:
    db::Database& m_base;
    bool m_reabrir;
};

/// The transaction that records a batch as posted, made before the exchange starts: it waits its
/// turn at the folder's write lock, then records, all outside the exchange's time-out. From then
/// it holds only the write lock (readers read on), through the connection, which the connect
/// time-out bounds, and is committed once the connection stands; an exchange that ended before
/// (no connection) leaves it rolled back, the row as it was.
class GravacaoDoEnvio {
public:
    explicit GravacaoDoEnvio(db::Database& base) : m_base(base) {}
    ~GravacaoDoEnvio()
    {
        if (!m_aberta || !m_base.InTransaction())
            return;
        try {
            m_base.Rollback();
        } catch (...) {
            // the connection closing rolls it back all the same
        }
    }
    GravacaoDoEnvio(const GravacaoDoEnvio&) = delete;
    GravacaoDoEnvio& operator=(const GravacaoDoEnvio&) = delete;

    /// Right before the exchange: begins the transaction with the write lock (the caller's, when
    /// one is open, decides instead) and runs `gravar` in it.
    void preparar(const std::function<void()>& gravar)
    {
        if (!m_base.InTransaction()) {
            m_base.StartTransaction();
            m_aberta = true;
        }
        gravar();
    }
    /// Once the connection stands: commits what preparar recorded.
    void confirmar()
    {
        if (m_aberta)
            m_base.Commit();
        m_aberta = false;
    }

private:
    db::Database& m_base;
    bool m_aberta = false;
};

/// A return code as an integer; anything else is a conversion error.
int inteiro(const std::string& texto)
{
    const std::string t = dfe::trim(texto);
    int valor = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), valor);
    if (t.empty() || erro != std::errc() || fim != t.data() + t.size())
        throw core::Error("'" + texto + "' não é um valor inteiro válido");
    return valor;
}

/// The kinds are compared by their digits: the authority writes "R-2099" where older answers
/// wrote "2099".
bool tipoE(const std::string& tpEv, const char* numero) { return dfe::onlyNumbers(tpEv) == numero; }

/// State of a return code: "0" authorized, "1" rejected, "2" processing; other codes keep it.
void situacaoPorRetorno(const std::string& cdRetorno, QString& situacao)
{
    const std::string c = dfe::trim(cdRetorno);
    if (c == "0")
        situacao = QStringLiteral("A");
    else if (c == "1")
        situacao = QStringLiteral("NE");
    else if (c == "2")
        situacao = QStringLiteral("P");
}

/// Lines joined by a lone carriage return.
void acrescentarLinha(QString& mensagem, const std::string& linha)
{
    if (!mensagem.isEmpty())
        mensagem += QLatin1Char('\r');
    mensagem += QString::fromStdString(linha);
}

QString texto(const std::string& s) { return QString::fromStdString(s); }

/// The session's time; without one, a recording takes today's date.
core::TDateTime agoraDaSessao()
{
    try {
        return shell::DataHoraSessao();
    } catch (const std::exception&) {
        return {};
    }
}

/// The Ids of a batch's events, as its evento elements carry them.
QStringList idsDoLote(const std::string& lote)
{
    QStringList ids;
    for (auto p = lote.find("<evento "); p != std::string::npos; p = lote.find("<evento ", p + 1)) {
        const auto fim = lote.find('>', p);
        for (const char* atributo : {" Id=\"", " id=\""}) {
            const auto a = lote.find(atributo, p);
            if (a == std::string::npos || a > fim)
                continue;
            const auto inicio = a + 5;
            ids << texto(lote.substr(inicio, lote.find('"', inicio) - inicio));
            break;
        }
    }
    return ids;
}

/// What a row posted with its answer unknown says.
QString mensagemSemResposta(const std::string& lote)
{
    return QStringLiteral("Lote enviado à Receita sem resposta registrada; o próximo envio reenvia o mesmo documento (")
        + idsDoLote(lote).join(QStringLiteral(", ")) + QStringLiteral(").");
}

/// Of two receipt-query outcomes of one row's events, the one the row goes by: an event still in
/// doubt before one the authority lacks, and that before one it holds.
DesfechoEnvio::Acervo menosAssentado(DesfechoEnvio::Acervo a, DesfechoEnvio::Acervo b)
{
    using A = DesfechoEnvio::Acervo;
    const auto peso = [](A x) { return x == A::MesmoId ? 0 : x == A::Nada ? 1 : 2; };
    return peso(b) > peso(a) ? b : a;
}

/// The Id of the event a totalizer answers: the one it names, else its list item's.
std::string idDoEvento(const std::string& idEv, const std::string& idItem) { return idEv.empty() ? idItem : idEv; }

/// The text of the event the batch carries under `id`; empty when it carries none.
std::string eventoDoLote(const std::string& lote, const std::string& id)
{
    for (const std::string& marca : {"<evento Id=\"" + id + "\"", "<evento id=\"" + id + "\""}) {
        const auto p = lote.find(marca);
        if (p == std::string::npos)
            continue;
        const auto fim = lote.find("</evento>", p);
        return lote.substr(p, fim == std::string::npos ? std::string::npos : fim - p);
    }
    return {};
}

/// A batch result is there to be read: the answer's result element with its status, read to its
/// end by the query itself.
bool resultadoLegivel(const TConsultar& op)
{
    return !op.RetWS.empty() && !dfe::elementContent(op.RetWS, "status").empty() && op.RetornoLido();
}

/// A returned event's receipt, only when the authority authorized it: a refusal carries none,
/// whatever filler its receipt leaf holds.
void tomarReciboAutorizado(const std::string& cdRetorno, const std::string& recibo, QString& destino)
{
    if (dfe::trim(cdRetorno) == "0" && !dfe::trim(recibo).empty())
        destino = texto(dfe::trim(recibo));
}

QString situacaoGravada(std::int64_t pIdEvento)
{
    auto query = TGenericReinf::getInstance().getDataSet(
        QStringLiteral("SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"));
    query->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    query->Open();
    return query->IsEmpty() ? QString() : query->FieldByName(QStringLiteral("SITUACAO_RFB")).AsString();
}

/// What one query reads, source after source.
class ApuracaoConsulta {
public:
    explicit ApuracaoConsulta(std::string protocoloConsultado) : m_protocoloConsultado(std::move(protocoloConsultado))
    {
    }

    int status = -1;
    core::TDateTime data;
    QString protocolo;
    QString recibo;
    QString situacao;
    QString mensagem;
    std::string tipo;
    /// The events the answer refused, by Id (empty Id: the row's only event).
    std::vector<std::string> recusados;

    void tomarProtocolo(const std::string& p) { protocolo = texto(p.empty() ? m_protocoloConsultado : p); }

    /// Reads the query's answer, source after source; false when nothing is to be recorded
    /// (`status` is then what the query returns). Throws when a status is no number.
    bool ler(TConsultar& op, bool novaFamilia)
    {
        if (!novaFamilia) {
            const auto& e = op.RetConsulta_R5011().evtTotalContrib;
            tomarProtocolo(e.InfoRecEv.nrProtEntr);
            tipo = e.InfoRecEv.tpEv;
            if (!lerStatus(e.IdeStatus, e.InfoRecEv.dhProcess, false, false))
                return false;
        } else {
            // An error page, an empty body or an unreadable status is no result: reading it would
            // record an authorization nobody gave.
            if (!resultadoLegivel(op)) {
                status = -1;
                return false;
            }
            const auto& lote = op.RetEnvioLote();
            status = lote.Status.cdStatus;
            data = shell::DataPadrao(lote.dadosRecepcaoLote.dhRecepcao);
            tomarProtocolo(lote.dadosRecepcaoLote.protocoloEnvio);
            switch (lote.Status.cdStatus) {
            case 0: situacao = QStringLiteral("A"); break;
            case 1:
                // Still waiting at the authority: processing, not a rejection.
                if (texto(lote.Status.descRetorno).toUpper().contains(QStringLiteral("AGUARDANDO PROCESSAMENTO"))) {
                    situacao = QStringLiteral("P");
                    status = 2;
                } else {
                    situacao = QStringLiteral("NE");
                }
                break;
            case 2: situacao = QStringLiteral("P"); break;
            case 3: situacao = QStringLiteral("NE"); break;
            default: break;
            }
            for (int i = 0; i < lote.Status.Ocorrencias.Count(); ++i) {
                const auto& o = lote.Status.Ocorrencias.Items(i);
                acrescentarLinha(mensagem, std::to_string(o.Codigo) + " - " + o.Descricao + " " + o.Localizacao);
            }
            for (int i = 0; i < lote.evento.Count(); ++i) {
                const auto& ev = lote.evento.Items(i);
                if (!ev.evtTotal.Id.empty()) {
                    const auto& t = ev.evtTotal;
                    tomarProtocolo(t.InfoRecEv.nrProtEntr);
                    tipo = t.InfoRecEv.tpEv;
                    if (!lerStatus(t.IdeStatus, t.InfoRecEv.dhProcess, true, false, idDoEvento(t.InfoRecEv.idEv, ev.Id),
                                   {t.InfoRecEv.nrRecArqBase, t.InfoTotal.nrRecArqBase}))
                        return false;
                }
                if (!ev.evtRet.Id.empty()) {
                    const auto& t = ev.evtRet;
                    tomarProtocolo(t.InfoRecEv.nrProtLote);
                    tipo = ev.evtTotal.InfoRecEv.tpEv.empty() ? t.InfoRecEv.tpEv : ev.evtTotal.InfoRecEv.tpEv;
                    if (!lerStatus(t.IdeStatus, t.InfoRecEv.dhProcess, true, true, idDoEvento(t.InfoRecEv.idEv, ev.Id),
                                   {t.InfoRecEv.nrRecArqBase, t.InfoTotal.nrRecArqBase}))
                        return false;
                }
            }
            const auto& contrib = op.RetConsulta_R9011().evtTotalContrib;
            if (!contrib.Id.empty()) {
                tomarProtocolo(contrib.InfoRecEv.nrProtEntr);
                tipo = contrib.InfoRecEv.tpEv;
                if (!lerStatus(contrib.IdeStatus, contrib.InfoRecEv.dhProcess, true, false, contrib.InfoRecEv.idEv,
                               {contrib.InfoRecEv.nrRecArqBase}))
                    return false;
            }
            const auto& cons = op.RetConsulta_R9015().evtRetCons;
            if (!cons.Id.empty()) {
                tomarProtocolo(cons.InfoRecEv.nrProtLote);
                tipo = cons.InfoRecEv.tpEv;
                if (!lerStatus(cons.IdeStatus, cons.InfoRecEv.dhProcess, true, false, cons.InfoRecEv.idEv,
                               {cons.InfoRecEv.nrRecArqBase, cons.infoCR_CNR.nrRecArqBase}))
                    return false;
            }
        }
        return true;
    }

    /// One event's status with its occurrences; false when an occurrence says to stop.
    bool lerStatus(const CommonReinf::TideStatus& ideStatus, core::TDateTime dhProcess, bool comLocal, bool deEvtRet,
                   const std::string& idEvento = {}, std::initializer_list<std::string> recibos = {})
    {
        status = inteiro(ideStatus.cdRetorno);
        for (const std::string& r : recibos)
            tomarReciboAutorizado(ideStatus.cdRetorno, r, recibo);
        data = shell::DataPadrao(dhProcess);
        situacaoPorRetorno(ideStatus.cdRetorno, situacao);
        for (int i = 0; i < ideStatus.regOcorrs.Count(); ++i) {
            const auto& o = ideStatus.regOcorrs.Items(i);
            acrescentarLinha(mensagem, o.codResp + " - " + o.dscResp + (comLocal ? " " + o.localErroAviso : ""));
            if (o.codResp == "MS0008")
                return false;
            // Already accepted earlier: the closing stands, the exclusion happened.
            if ((o.codResp == "MS1078" && (tipoE(tipo, "2099") || tipoE(tipo, "4099")))
                || (o.codResp == "MS0034" && deEvtRet && tipoE(tipo, "9000"))) {
                situacao = QStringLiteral("A");
                status = 0;
            }
        }
        if (status == 1)
            recusados.push_back(idEvento);
        return true;
    }

private:
    std::string m_protocoloConsultado;
};

} // namespace

/// What the send read from the batch operation.
struct TTransmissor::Leitura {
    QString xmlEnvio;
    QString xmlRetorno;
    core::TDateTime data;
    QString protocolo;
    QString situacao = QStringLiteral("NE");
};

TTransmissor::TTransmissor() : m_componente(std::make_unique<TComponenteReinf>())
{
    // Settings the configuration does not name come from the installation and stay put.
    const shell::LibraryContext* contexto = shell::LibraryContext::current();
    if (!contexto)
        return;
    const shell::Settings& s = contexto->settings();
    auto& cfg = m_componente->Configuracoes();
    const auto definir = [](std::string& destino, const QString& valor) {
        if (!valor.isEmpty())
            destino = valor.toStdString();
    };
    definir(cfg.Arquivos().IniServicos, s.reinfIniServicos);
    definir(cfg.Certificados().ArquivoCAs, s.reinfArquivoCAs);
    definir(cfg.Geral().NameSpaceServico, s.reinfNameSpaceServico);
    definir(cfg.Geral().NameSpaceSchemas, s.reinfNameSpaceSchemas);
    definir(cfg.Geral().HostSoapProducao, s.reinfHostSoapProducao);
    definir(cfg.Geral().HostSoapHomologacao, s.reinfHostSoapHomologacao);
    definir(cfg.Geral().HostRestProducao, s.reinfHostRestProducao);
    definir(cfg.Geral().HostRestHomologacao, s.reinfHostRestHomologacao);
}

TTransmissor::~TTransmissor() { apagar(m_senhaCertificado); }

TTransmissor& TTransmissor::getInstance() { return shell::LibraryContext::instance().singleInstance<TTransmissor>(); }

bool TTransmissor::novaFamilia() const
{
    return m_componente->Configuracoes().Geral().VersaoDF > TVersaoReinf::v1_05_01;
}

// ---- configuration ----------------------------------------------------------------------------------

void TTransmissor::configurarTransmissor(std::int64_t pIdApuracaoReinf)
{
    m_idApuracaoReinf = pIdApuracaoReinf;
    m_postado = {};
    {
        auto query = TGenericReinf::getInstance().getDataSet(QStringLiteral(
            "SELECT E.CGC, E.UF, KAVRO_FIS.PKG_REINF_APURACAO.BuscaCodigoVersaoREINF(SYSDATE) VERSAO, A.AMBIENTE,\n"
            "       P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO, P.NUMERO_SERIE_CERTIFICADO\n"
            "  FROM KAVRO_FIS.REINF_APURACAO A\n"
            "  JOIN KAVRO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = A.CODIGO_EMPRESA\n"
            "  JOIN KAVRO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = A.CODIGO_EMPRESA\n"
            " WHERE A.ID_REINF_APURACAO = :ID_REINF_APURACAO"));
        query->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracaoReinf);
        query->Open();
        if (query->IsEmpty())
            throw core::Error("Não foi possivel localizar parametros NFe para a empresa correspondente! Verifique!");
        m_cnpjContribuinte = query->FieldByName(QStringLiteral("CGC")).AsString();
        m_ambiente = query->FieldByName(QStringLiteral("AMBIENTE")).AsInteger();
        const db::Field& versao = query->FieldByName(QStringLiteral("VERSAO"));
        m_versaoLayout = versao.IsNull() ? -1 : versao.AsInteger();
        m_uf = query->FieldByName(QStringLiteral("UF")).AsString();
        m_caminhoCertificado = query->FieldByName(QStringLiteral("CAMINHO_CERTIFICADO")).AsString();
        if (m_caminhoCertificado.trimmed().isEmpty())
            throw core::Error("Nenhum arquivo de certificado configurado para a empresa "
                              "(KAVRO_NFE.PARAMETROS.CAMINHO_CERTIFICADO)! Verifique!");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m_caminhoCertificado.toStdString(), ec))
            throw core::Error(("Certificado não encontrado (" + m_caminhoCertificado + ")! Verifique!").toStdString());
        apagar(m_senhaCertificado);
        m_senhaCertificado = query->FieldByName(QStringLiteral("SENHA_CERTIFICADO")).AsString().toStdString();
        m_numeroSerie = query->FieldByName(QStringLiteral("NUMERO_SERIE_CERTIFICADO")).AsString();
    }
    // Codes outside the lists would send a layout or an environment nobody asked for.
    if (m_versaoLayout < static_cast<int>(TVersaoReinf::v1_03_00)
        || m_versaoLayout > static_cast<int>(TVersaoReinf::v2_01_02))
        throw core::Error("Versão de layout do Reinf desconhecida: " + std::to_string(m_versaoLayout));
    if (m_ambiente != static_cast<int>(dfe::TAmbiente::taProducao)
        && m_ambiente != static_cast<int>(dfe::TAmbiente::taHomologacao))
        throw core::Error("Ambiente do Reinf desconhecido: " + std::to_string(m_ambiente));

    auto& cfg = m_componente->Configuracoes();
    auto& ssl = m_componente->SSL();
    cfg.Certificados().ArquivoPFX = m_caminhoCertificado.toStdString();
    // The password goes to the certificate layer as UTF-8, the code page OpenSSL reads.
    cfg.Certificados().Senha = m_senhaCertificado;
    cfg.Certificados().VerificarValidade = true;
    cfg.Geral().VersaoDF = static_cast<TVersaoReinf>(m_versaoLayout);
    // The original's Windows libraries: here all of them mean OpenSSL, xmlsec and libcurl.
    cfg.Geral().SSLLib = dfe::TSSLLib::libWinCrypt;
    cfg.Geral().SSLHttpLib = dfe::TSSLHttpLib::httpWinHttp;
    cfg.Geral().SSLCryptLib = dfe::TSSLCryptLib::cryWinCrypt;
    cfg.Geral().SSLXmlSignLib = dfe::TSSLXmlSignLib::xsLibXml2;
    cfg.Geral().ExibirErroSchema = true;
    cfg.Geral().RetirarAcentos = true;
    cfg.Geral().FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    cfg.Geral().FormaEmissao = dfe::TFormaEmissao::teNormal;
    cfg.Geral().Salvar = false;
    // The contributor travels as digits; the ERP may store the CNPJ with its punctuation.
    cfg.Geral().IdContribuinte = dfe::onlyNumbers(m_cnpjContribuinte.toStdString());
    ssl.DescarregarCertificado();
    ssl.SSLDgst = dfe::TSSLDgst::dgstSHA256;
    ssl.SSLType = cfg.Geral().VersaoDF < TVersaoReinf::v2_01_01 ? dfe::TSSLType::LT_all : dfe::TSSLType::LT_TLSv1_2;
    cfg.WebServices().Ambiente = static_cast<dfe::TAmbiente>(m_ambiente);
    cfg.WebServices().UF = m_uf.toStdString();
    cfg.WebServices().Visualizar = false;
    cfg.WebServices().Salvar = false;
    // Held as the component's settings, read by no exchange: a batch posted again after a failure
    // may reach the authority twice (a failure once bytes went says nothing of what it took), so
    // each send is one attempt and a batch left without answer is settled by the receipt query;
    // and the query after a send goes at once and once, a batch still in process leaving its row
    // waiting to be asked again.
    cfg.WebServices().AjustaAguardaConsultaRet = true;
    cfg.WebServices().AguardarConsultaRet = 2000;
    cfg.WebServices().Tentativas = 2;
    cfg.WebServices().IntervaloTentativas = 2000;
    cfg.WebServices().TimeOut = 5000;
    cfg.WebServices().ProxyHost.clear();
    cfg.WebServices().ProxyPort.clear();
    cfg.WebServices().ProxyUser.clear();
    cfg.WebServices().ProxyPass.clear();
    cfg.Arquivos().SepararPorCNPJ = false;
    cfg.Arquivos().Salvar = false;
    cfg.Arquivos().SepararPorMes = false;
    cfg.Arquivos().AdicionarLiteral = false;
    cfg.Arquivos().SetPathSalvar({});
    cfg.Arquivos().SetPathSchemas(dfe::pathWithDelim(shell::LibraryContext::instance().hostDirectory().toStdString())
                                  + "Lib/Schemas/Reinf/");
    // A service table the installation names and that cannot be read stops the action here, before
    // anything is computed, signed or sent.
    m_componente->LerServicos();
}

void TTransmissor::verificarSchemas(std::int64_t pIdApuracaoReinf)
{
    // A kind without schema stops the send at its first event, after others went: the month is
    // refused whole instead.
    auto q = TGenericReinf::getInstance().getDataSet(
        QStringLiteral("SELECT DISTINCT TIPO_EVENTO FROM KAVRO_FIS.REINF_EVENTO"
                       " WHERE ID_REINF_APURACAO = :ID_REINF_APURACAO AND SITUACAO_RFB = 'NE'"
                       " ORDER BY TIPO_EVENTO"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracaoReinf);
    q->Open();
    const auto& cfg = m_componente->Configuracoes();
    std::string semSchema;
    for (; !q->Eof(); q->Next()) {
        const std::string tipo =
            dfe::onlyNumbers(q->FieldByName(QStringLiteral("TIPO_EVENTO")).AsString().toStdString());
        for (int i = 0; i <= static_cast<int>(TTipoEvento::teR9015); ++i) {
            const auto t = static_cast<TTipoEvento>(i);
            if (dfe::onlyNumbers(TipoEventoToStr(t)) != tipo || TipoTemSchemaNoLayout(cfg, t))
                continue;
            semSchema += (semSchema.empty() ? "" : ", ") + TipoEventoToStr(t);
        }
    }
    if (!semSchema.empty())
        throw core::Error("O layout " + VersaoDoSchemaReinf(cfg) + " em vigor não tem schema para os eventos "
                          + semSchema + " do período; nada foi enviado.");
}

void TTransmissor::limparTransmissor()
{
    m_componente->Eventos().Clear();
    m_origensDosTextos.clear();
}

void TTransmissor::origemDoTexto(std::string campo, QString tabela, QString coluna, std::int64_t registro)
{
    m_origensDosTextos.push_back({std::move(campo), std::move(tabela), std::move(coluna), registro});
}

std::string TTransmissor::ondeEstaOTexto(std::int64_t pIdEvento, const std::string& caminho) const
{
    for (const OrigemTexto& o : m_origensDosTextos) {
        // The whole end of the path, group by group: "email" of the contact is not the software house's.
        const bool noFim = caminho.size() >= o.campo.size()
            && caminho.compare(caminho.size() - o.campo.size(), o.campo.size(), o.campo) == 0
            && (caminho.size() == o.campo.size() || caminho[caminho.size() - o.campo.size() - 1] == '/');
        if (noFim)
            return " (registro " + std::to_string(o.registro) + " de " + o.tabela.toStdString() + ", coluna "
                + o.coluna.toStdString() + ")";
    }
    return " (registro " + std::to_string(pIdEvento) + " de KAVRO_FIS.REINF_EVENTO)";
}

// ---- send ---------------------------------------------------------------------------------------------

void TTransmissor::verificarCertificado()
{
    auto& cfg = m_componente->Configuracoes();
    if (cfg.Certificados().ArquivoPFX.empty() || !cfg.Certificados().VerificarValidade)
        return;
    dfe::TDFeSSL& ssl = m_componente->SSL();
    ssl.Configurar(cfg.Certificados());
    ssl.VerificarValidade();
    if (ssl.CertificadoAindaNaoValido())
        throw dfe::EDFeException("Certificado digital ainda não é válido: válido a partir de "
                                 + dfe::formatDateBr(ssl.Certificado().notBefore()));
}

void TTransmissor::anotarSemResposta(std::int64_t pIdEvento, const std::string& lote, const QString& veio)
{
    gravarNaLinha(pIdEvento, nullptr, [&] {
        TGenericReinf::getInstance().registrarMensagem(pIdEvento,
                                                       mensagemSemResposta(lote)
                                                           + (veio.isEmpty() ? QString()
                                                                             : QStringLiteral(" Retorno: ")
                                                                      + trechoLegivel(veio)));
    });
}

bool TTransmissor::gravarNaLinha(std::int64_t pIdEvento, const QString* pSituacao, const std::function<void()>& gravar)
{
    if (m_postado.idEvento != pIdEvento || m_postado.ids.isEmpty()) {
        // No batch of this action on the row: what is recorded stands only with the claim.
        ReservaApuracao::gravarComReserva(m_idApuracaoReinf, gravar);
        return true;
    }
    // The answer to a batch this session posted: recorded only while the row still holds that
    // batch as this session left it. Another session that took the month over meanwhile may have
    // settled it, or posted another document; a late answer never goes over that.
    const bool nossa = emTransacaoPropria(baseDeDados(), [&] {
        // The check reads the row inside the transaction that records: no other session can
        // commit a change of it between the two.
        QString sql = QStringLiteral("SELECT COUNT(*) N FROM KAVRO_FIS.REINF_EVENTO"
                                     " WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"
                                     "   AND NVL(SITUACAO_RFB, ' ') = NVL(:SITUACAO_RFB, ' ')");
        for (int i = 0; i < m_postado.ids.size(); ++i)
            sql += QStringLiteral(" AND XML_ENVIO LIKE :ID_%1").arg(i);
        auto guarda = TGenericReinf::getInstance().getDataSet(sql);
        guarda->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
        guarda->ParamByName(QStringLiteral("SITUACAO_RFB")).setAsString(m_postado.situacao);
        for (int i = 0; i < m_postado.ids.size(); ++i)
            guarda->ParamByName(QStringLiteral("ID_%1").arg(i))
                .setAsString(QStringLiteral("%\"") + m_postado.ids[i] + QStringLiteral("\"%"));
        guarda->Open();
        const bool daSessao = guarda->FieldByName(QStringLiteral("N")).AsInteger() == 1;
        guarda.reset();
        if (daSessao)
            gravar();
        return daSessao;
    });
    if (!nossa) {
        m_componente->GravaLog(
            (QStringLiteral("Resposta do lote (") + m_postado.ids.join(QStringLiteral(", "))
             + QString::fromUtf8(") não gravada no registro %1: o registro já não tem o lote enviado por esta "
                                 "sessão na situação \"%2\"; outra sessão o tratou depois.")
                   .arg(pIdEvento)
                   .arg(m_postado.situacao))
                .toStdString());
        // Taken over meanwhile: the action ends here, naming who took the month.
        ReservaApuracao::renovar(m_idApuracaoReinf);
        return false;
    }
    if (pSituacao)
        m_postado.situacao = *pSituacao;
    return true;
}

bool TTransmissor::enviadoMaisDeUmaVez()
{
    return m_componente->WebServices().EnvioLote().UltimaResposta().vezesEnviada > 1;
}

int TTransmissor::resolverSemResposta(std::int64_t pIdEvento, const QString& veio)
{
    Recusa semResposta;
    semResposta.mensagem = mensagemSemResposta(documentoDaLinha(pIdEvento))
        + (veio.isEmpty() ? QString() : QStringLiteral(" Retorno: ") + trechoLegivel(veio));
    // Recorded as its answer: a row the authority turns out to lack is made anew by the next
    // send, not posted again.
    semResposta.xmlRetorno = veio.isEmpty() ? semResposta.mensagem : veio;
    semResposta.data = agoraDaSessao();
    semResposta.recusados = {std::string()};
    return resolverRecusa(pIdEvento, semResposta);
}

int TTransmissor::enviarEvento(std::int64_t pIdEvento)
{
    // What the loaders named of their texts holds for this send only.
    struct Esquecer {
        std::vector<OrigemTexto>& origens;
        ~Esquecer() { origens.clear(); }
    } esquecer{m_origensDosTextos};
    // A batch posted before whose answer never came goes again as it stood, never made anew: the
    // authority refuses an Id it holds, so no second original of a declaration can reach it.
    const std::string armazenado = TGenericReinf::getInstance().envioSemResposta(pIdEvento).toStdString();
    if (armazenado.empty() && m_componente->Eventos().Count() == 0)
        return -1;
    // Before anything is signed or taken for posted: a certificate out of its validity fails
    // every exchange.
    verificarCertificado();
    // The claim of the apportionment is still ours (another session may have taken it over).
    ReservaApuracao::renovar(m_idApuracaoReinf);
    m_postado = {};
    ResultadoDuravel duravel;
    if (armazenado.empty()) {
        try {
            m_componente->AssinarEventos();
        } catch (const EReinfTextoInvalido& e) {
            // The writer names the kind and the field; where the text is stored is ours to name.
            throw EReinfTextoInvalido(std::string(e.what()) + ondeEstaOTexto(pIdEvento, e.Caminho()), e.Caminho());
        }
    }
    m_talvezRecebido = !armazenado.empty();
    // Committed once the connection stands and before the batch's first byte leaves, in one
    // transaction with the check that the claim is still ours: a send that never reached the
    // authority leaves the row as it was, and a session whose month was taken over posts nothing.
    // The transaction is made before the exchange, its write lock taken, so its wait for another
    // session's write is no part of the exchange's time-out (readers never hold it back).
    std::string postado;
    try {
        GravacaoDoEnvio gravacao(baseDeDados());
        QString situacao;
        m_componente->Enviar(
            armazenado,
            [this, pIdEvento, &gravacao, &situacao](const std::string& lote) {
                gravacao.preparar([&] {
                    ReservaApuracao::gravarComReserva(m_idApuracaoReinf, [&] {
                        TGenericReinf::getInstance().registrarEnvio(pIdEvento, texto(lote), mensagemSemResposta(lote),
                                                                    agoraDaSessao());
                        situacao = situacaoGravada(pIdEvento);
                    });
                });
            },
            [this, pIdEvento, &postado, &gravacao, &situacao](const std::string& lote) {
                gravacao.confirmar();
                m_postado = {pIdEvento, idsDoLote(lote), situacao};
                postado = lote;
            });
    } catch (const std::exception& erro) {
        if (!postado.empty()) {
            anotarSemResposta(pIdEvento, postado, texto(erro.what()));
            // An exchange that outlived the claim: what ends the action is who took the month.
            ReservaApuracao::renovar(m_idApuracaoReinf);
            // A batch posted before, its answer lost again: what the authority holds decides.
            if (m_talvezRecebido || enviadoMaisDeUmaVez())
                resolverSemResposta(pIdEvento, texto(erro.what()));
        }
        throw;
    }
    // A request the transport sent again by itself: the authority may hold its first copy.
    if (enviadoMaisDeUmaVez())
        m_talvezRecebido = true;

    auto& envio = m_componente->WebServices().EnvioLote();
    // Only the authority's batch answer with its status is an answer; an error page, garbage or
    // other XML says nothing of what it did with the batch.
    if (dfe::trim(envio.RetWS).empty() || dfe::elementContent(envio.RetWS, "status").empty() || !envio.RetornoLido()) {
        const int http = envio.UltimaResposta().status;
        const QString veio = (http ? QStringLiteral("HTTP %1 ").arg(http) : QString())
            + (envio.RetornoWS.empty() ? QStringLiteral("sem conteúdo") : texto(envio.RetornoWS));
        anotarSemResposta(pIdEvento, postado, veio);
        if (m_talvezRecebido && resolverSemResposta(pIdEvento, veio) == 0)
            return 0;
        // Every later batch would meet the same: the send stops here, saying what came back.
        throw core::Error("A Receita não deu resposta legível ao lote ("
                          + idsDoLote(postado).join(QStringLiteral(", ")).toStdString()
                          + "); o envio parou aqui e o registro guarda o lote para o próximo envio. Retorno: "
                          + trechoLegivel(veio).toStdString());
    }
    Leitura leitura;
    leitura.xmlEnvio = texto(envio.DadosMsg);
    leitura.xmlRetorno = texto(envio.RetWS);
    leitura.data = agoraDaSessao();
    leitura.protocolo = texto(envio.RetEnvioLote().dadosRecepcaoLote.protocoloEnvio);
    if (novaFamilia())
        leitura.situacao = QStringLiteral("P");
    const auto& retorno = envio.RetEnvioLote();
    // The old family answers each event of the batch at once with its totalizer: one event is
    // read as several are, so an accepted one keeps its receipt and is never posted again.
    const bool resultadoDoEvento =
        !novaFamilia() && retorno.evento.Count() == 1 && !retorno.evento.Items(0).evtTotal.Id.empty();
    if (retorno.evento.Count() <= 1 && !resultadoDoEvento)
        return enviarUmEvento(pIdEvento, leitura);
    return enviarVariosEventos(pIdEvento, leitura);
}

int TTransmissor::enviarUmEvento(std::int64_t pIdEvento, const Leitura& leitura)
{
    // The old family's answer to a document posted before tells nothing of its event again: what
    // the authority holds decides, before anything else is posted for it.
    if (!novaFamilia() && m_talvezRecebido) {
        m_numeroProtocolo.clear();
        m_dataProcessamento = shell::DataPadrao(leitura.data);
        return resolverSemResposta(pIdEvento, leitura.xmlRetorno);
    }
    // Nor on its first post: the authority may hold the event all the same, so the document
    // stays to be posted again as it stands, and that post settles it.
    if (!novaFamilia()) {
        m_numeroProtocolo.clear();
        m_dataProcessamento = shell::DataPadrao(leitura.data);
        m_mensagemRetorno = leitura.xmlRetorno;
        anotarSemResposta(pIdEvento, leitura.xmlEnvio.toStdString(), leitura.xmlRetorno);
        return -1;
    }
    // Under the new layouts only a protocol means the batch was received; without one the answer
    // is a refusal, and a "P" no query could end would hold the row.
    const bool semProtocolo = novaFamilia() && leitura.protocolo.isEmpty();
    if (semProtocolo && m_talvezRecebido) {
        m_numeroProtocolo.clear();
        m_dataProcessamento = shell::DataPadrao(leitura.data);
        Recusa recusa;
        recusa.mensagem = leitura.xmlRetorno;
        recusa.xmlRetorno = leitura.xmlRetorno;
        recusa.data = m_dataProcessamento;
        recusa.recusados = {std::string()};
        const int resultado = resolverRecusa(pIdEvento, recusa);
        return resultado == 1 ? -1 : resultado;
    }
    const QString situacao = semProtocolo ? QStringLiteral("NE") : leitura.situacao;
    m_mensagemRetorno = leitura.xmlRetorno;
    m_numeroProtocolo = leitura.protocolo;
    m_dataProcessamento = shell::DataPadrao(leitura.data);
    std::exception_ptr falhaGravacao;
    QString motivoDaFalha;
    try {
        if (!gravarNaLinha(pIdEvento, &situacao, [&] {
                TGenericReinf::getInstance().atualizarEvento(pIdEvento, leitura.protocolo, leitura.xmlRetorno,
                                                             m_dataProcessamento, leitura.xmlEnvio, leitura.xmlRetorno,
                                                             situacao, QString());
            }))
            return -1; // the row is another session's now
    } catch (const std::exception& erro) {
        falhaGravacao = std::current_exception();
        motivoDaFalha = texto(erro.what());
    } catch (...) {
        falhaGravacao = std::current_exception();
    }
    int resultado = 0;
    bool consultaGravou = false;
    if (semProtocolo) {
        resultado = -1;
    } else if (novaFamilia()) {
        if (falhaGravacao)
            m_componente->GravaLog((QStringLiteral("Recepção do lote (protocolo ") + leitura.protocolo
                                    + QString::fromUtf8(") não gravada no registro %1: ").arg(pIdEvento)
                                    + motivoDaFalha
                                    + QString::fromUtf8(" A consulta do protocolo grava o resultado que ler."))
                                       .toStdString());
        // Only a query that brought no readable result leaves the result to a later query; a
        // result read and not recorded (a write refused, the month taken over) ends the send.
        try {
            resultado = consultarNoComponente(pIdEvento, leitura.protocolo, Ilegivel::SemResultado, &consultaGravou);
        } catch (...) {
            if (!falhaGravacao)
                throw;
            // the reception's record failed first: that failure is the one said, below
        }
    }
    // A result the query recorded stands for the reception's record too (the row holds the
    // protocol and the result): the send ends with that result. Without it, the failure is said.
    if (falhaGravacao && !consultaGravou)
        std::rethrow_exception(falhaGravacao);
    if (resultado == -1 && !semProtocolo && novaFamilia()) {
        // Received, its result not read yet: the row says how it comes rather than show the
        // reception's XML.
        m_mensagemRetorno = QStringLiteral("Lote recebido pela Receita (protocolo ") + leitura.protocolo
            + QStringLiteral("); o resultado vem pela consulta do protocolo: o link \"consultar\" do painel ou o "
                             "próximo \"Enviar\".");
        gravarNaLinha(pIdEvento, nullptr,
                      [&] { TGenericReinf::getInstance().registrarMensagem(pIdEvento, m_mensagemRetorno); });
    }
    return resultado;
}

int TTransmissor::enviarVariosEventos(std::int64_t pIdEvento, const Leitura& leitura)
{
    auto& envio = m_componente->WebServices().EnvioLote();
    auto& lote = envio.RetEnvioLote();
    int resultado = -1;
    QString situacao = leitura.situacao;
    QString recibo;
    for (int i = 0; i < lote.evento.Count(); ++i) {
        const auto& total = lote.evento.Items(i).evtTotal;
        const QString xmlEnvio = texto(envio.DadosMsg);
        const QString xmlRetorno = texto(envio.RetWS);
        QString mensagem;
        QString protocolo;
        const core::TDateTime data = total.InfoRecEv.dhProcess;
        if (!tipoE(total.InfoRecEv.tpEv, "2099")) {
            protocolo = texto(total.InfoTotal.nrRecArqBase);
            situacao = dfe::trim(total.IdeStatus.cdRetorno) == "0" ? QStringLiteral("A") : QStringLiteral("NE");
        } else {
            protocolo = texto(total.InfoRecEv.nrProtEntr);
            const std::string c = dfe::trim(total.IdeStatus.cdRetorno);
            if (c == "2")
                situacao = QStringLiteral("P");
            else if (c == "1")
                situacao = QStringLiteral("NE");
            else if (c == "0" && !novaFamilia())
                situacao = QStringLiteral("A"); // an accepted closing closes the period
        }
        tomarReciboAutorizado(total.IdeStatus.cdRetorno, total.InfoTotal.nrRecArqBase, recibo);
        tomarReciboAutorizado(total.IdeStatus.cdRetorno, total.InfoRecEv.nrRecArqBase, recibo);
        for (int o = 0; o < total.IdeStatus.regOcorrs.Count(); ++o) {
            const auto& oc = total.IdeStatus.regOcorrs.Items(o);
            acrescentarLinha(mensagem, oc.codResp + " - " + oc.dscResp);
        }
        resultado = inteiro(total.IdeStatus.cdRetorno);
        // Accepted without remarks: the row says so with its receipt instead of nothing.
        if (!novaFamilia() && resultado == 0 && mensagem.isEmpty() && !recibo.isEmpty())
            mensagem = QStringLiteral("Evento autorizado pela Receita (recibo ") + recibo + QStringLiteral(").");
        m_mensagemRetorno = mensagem;
        m_numeroProtocolo = protocolo;
        m_dataProcessamento = shell::DataPadrao(data);
        if (resultado == 1 && m_talvezRecebido) {
            Recusa recusa;
            recusa.protocolo = protocolo;
            recusa.mensagem = mensagem;
            recusa.xmlRetorno = xmlRetorno;
            recusa.data = m_dataProcessamento;
            recusa.recusados = {idDoEvento(total.InfoRecEv.idEv, lote.evento.Items(i).Id)};
            resultado = resolverRecusa(pIdEvento, recusa);
            continue;
        }
        if (!gravarNaLinha(pIdEvento, &situacao, [&] {
                TGenericReinf::getInstance().atualizarEvento(pIdEvento, protocolo, mensagem, m_dataProcessamento,
                                                             xmlEnvio, xmlRetorno, situacao, recibo);
            }))
            return -1;
        if (novaFamilia() && !protocolo.isEmpty()) {
            const int consulta = consultarNoComponente(pIdEvento, protocolo);
            if (consulta > 0)
                resultado = consulta;
        }
    }
    return resultado;
}

// ---- a refusal of what the authority may hold ---------------------------------------------------------

int TTransmissor::resolverRecusa(std::int64_t pIdEvento, const Recusa& recusa)
{
    // The events the refusal names; an empty Id stands for the row's only event.
    const std::string lote = documentoDaLinha(pIdEvento);
    std::vector<std::string> ids;
    for (const std::string& id : recusa.recusados) {
        if (!id.empty()) {
            ids.push_back(id);
            continue;
        }
        for (const QString& i : idsDoLote(lote))
            ids.push_back(i.toStdString());
    }
    DesfechoEnvio desfecho;
    desfecho.saiu = true;
    desfecho.resposta = DesfechoEnvio::Resposta::Recusado;
    desfecho.talvezRecebido = true;
    desfecho.acervo = ids.empty() ? DesfechoEnvio::Acervo::Indisponivel : DesfechoEnvio::Acervo::MesmoId;
    QString recibo;
    QString mensagem = recusa.mensagem;
    for (const std::string& id : ids) {
        const Acervo a = consultarAcervo(lote, id);
        if (a.exclusao) {
            const std::string excluido = a.reciboExcluido.toStdString();
            if (a.acervo == DesfechoEnvio::Acervo::MesmoId)
                acrescentarLinha(mensagem, "A Receita já tem excluído o evento de recibo " + excluido + ".");
            else if (a.acervo == DesfechoEnvio::Acervo::Nada)
                acrescentarLinha(mensagem,
                                 "O evento de recibo " + excluido + " segue ativo na Receita: a exclusão " + id
                                     + " não foi recebida.");
            else
                acrescentarLinha(mensagem,
                                 "A Receita pode já ter recebido a exclusão " + id
                                     + " e a consulta de recibos não disse se o evento de recibo " + excluido
                                     + " está excluído; o registro aguarda e não é enviado de novo por si. Confira na "
                                       "Receita a situação do evento de recibo "
                                     + excluido + " e use \"consultar\" no painel do registro.");
            desfecho.acervo = menosAssentado(desfecho.acervo, a.acervo);
            continue;
        }
        if (a.acervo == DesfechoEnvio::Acervo::MesmoId) {
            recibo = a.recibo;
            acrescentarLinha(mensagem, "A Receita já tem o evento " + id + " (recibo " + a.recibo.toStdString() + ").");
            continue;
        }
        if (a.acervo == DesfechoEnvio::Acervo::OutroEvento)
            acrescentarLinha(mensagem,
                             "A Receita não tem o evento " + id + ", mas tem para as mesmas chaves o evento "
                                 + a.outroId.toStdString() + " (recibo " + a.recibo.toStdString()
                                 + "); nenhum novo original vai por cima dele. Confira-o na Receita e use "
                                   "\"consultar\" no painel do registro.");
        else if (a.acervo == DesfechoEnvio::Acervo::Indisponivel)
            acrescentarLinha(mensagem,
                             "A Receita pode já ter recebido o evento " + id + " e a consulta de recibos "
                                 + (a.semConsulta ? std::string("não existe para este tipo")
                                                  : std::string("não deu resposta legível"))
                                 + "; o registro aguarda e não é enviado de novo por si. Confira o evento "
                                   "na Receita e use \"consultar\" no painel do registro.");
        desfecho.acervo = menosAssentado(desfecho.acervo, a.acervo);
    }
    const DestinoLinha destino = destinoDaLinha(desfecho);
    m_mensagemRetorno = mensagem;
    const QString situacao = situacaoDoDestino(destino);
    if (!gravarNaLinha(pIdEvento, &situacao, [&] {
            TGenericReinf::getInstance().atualizarEvento(pIdEvento, recusa.protocolo, mensagem, recusa.data, QString(),
                                                         recusa.xmlRetorno, situacao,
                                                         destino == DestinoLinha::Autorizado ? recibo : QString());
        }))
        return -1;
    switch (destino) {
    case DestinoLinha::Autorizado: return 0;
    case DestinoLinha::AguardandoReceita: return 2;
    default: return 1;
    }
}

std::string TTransmissor::documentoDaLinha(std::int64_t pIdEvento)
{
    auto q = TGenericReinf::getInstance().getDataSet(
        QStringLiteral("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"));
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    return q->IsEmpty() ? std::string() : q->FieldByName(QStringLiteral("XML_ENVIO")).AsString().toStdString();
}

int TTransmissor::consultarAguardando(std::int64_t pIdEvento)
{
    // Only a row waiting for the authority, with what it posted, has something to ask without a
    // protocol.
    auto q = TGenericReinf::getInstance().getDataSet(
        QStringLiteral("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = :ID_REINF_EVENTO"
                       "   AND SITUACAO_RFB = 'P' AND XML_ENVIO IS NOT NULL"));
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    if (q->IsEmpty())
        return -1;
    // The first line is what the authority said; the lines of an earlier look at its receipts go.
    const QString anterior = q->FieldByName(QStringLiteral("MENSAGEM")).AsString();
    q.reset();
    Recusa recusa;
    recusa.recusados = {std::string()};
    QStringList linhas = anterior.split(QLatin1Char('\r'));
    linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                                [](const QString& l) { return l.startsWith(QStringLiteral("A Receita ")); }),
                 linhas.end());
    recusa.mensagem = linhas.join(QLatin1Char('\r'));
    recusa.data = agoraDaSessao();
    return resolverRecusa(pIdEvento, recusa);
}

std::optional<std::vector<TTransmissor::Recibo>> TTransmissor::listarRecibos(const std::string& evento)
{
    bool ok = false;
    const TTipoEvento tipo = StringXMLToTipoEvento(ok, evento);
    if (evento.empty() || !ok)
        return std::nullopt;
    const auto campo = [&evento](std::initializer_list<const char*> tags) {
        for (const char* tag : tags)
            if (std::string v = dfe::elementContent(evento, tag); !v.empty())
                return v;
        return std::string();
    };
    const std::string estabelecimento =
        tipo == TTipoEvento::teR2055 ? campo({"nrInscProd"}) : campo({"nrInscEstab", "nrInscEstabPrest"});
    ReservaApuracao::renovar(m_idApuracaoReinf);
    try {
        if (!m_componente->ConsultaReciboEvento(campo({"perApur"}), tipo, estabelecimento, campo({"cnpjPrestador"}),
                                                campo({"nrInscTomador"}), core::TDateTime(),
                                                campo({"cpfBenef", "cnpjBenef"}), campo({"cnpjFont"})))
            return std::nullopt;
    } catch (...) {
        return std::nullopt; // no answer: the row waits and says so
    }
    auto& op = m_componente->WebServices().ConsultarReciboEvento();
    if (!op.RetornoLido())
        return std::nullopt;
    // The list's status as its schema documents it: 0 none found, 1 one or more found, 3 an
    // error; any other code, or none, says nothing of what the authority holds.
    const auto ler = [](const auto& total) -> std::optional<std::vector<Recibo>> {
        const std::string c = dfe::trim(total.IdeStatus.cdRetorno);
        if (c != "0" && c != "1")
            return std::nullopt;
        std::vector<Recibo> recibos;
        for (int i = 0; i < total.RetornoEventos.Count(); ++i) {
            const auto& item = total.RetornoEventos.Items(i);
            recibos.push_back({item.id, dfe::trim(item.nrRecibo), item.iniValid, dfe::trim(item.situacaoEvento)});
        }
        return recibos;
    };
    return novaFamilia() ? ler(op.RetConsulta_R9011().evtTotalContrib) : ler(op.RetConsulta_R5011().evtTotalContrib);
}

TTransmissor::Acervo TTransmissor::consultarAcervo(const std::string& lote, const std::string& idEvento)
{
    Acervo a;
    a.acervo = DesfechoEnvio::Acervo::Indisponivel;
    // The keys of the query are the event's own, read from what was posted.
    const std::string evento = eventoDoLote(lote, idEvento);
    bool ok = false;
    const TTipoEvento tipo = StringXMLToTipoEvento(ok, evento);
    if (evento.empty() || !ok)
        return a;
    if (tipo == TTipoEvento::teR9000)
        return consultarExclusao(evento);
    if (tipo == TTipoEvento::teR2070) {
        a.semConsulta = true;
        return a;
    }
    const auto recibos = listarRecibos(evento);
    if (!recibos)
        return a;
    // R-1050 and R-1070 are asked by the contributor alone: the list holds every entity or
    // process, so only the row's own Id tells anything of it.
    const bool porId = tipo == TTipoEvento::teR1050 || tipo == TTipoEvento::teR1070;
    const std::string iniValid = dfe::elementContent(evento, "iniValid");
    a.acervo = DesfechoEnvio::Acervo::Nada;
    for (const Recibo& item : *recibos) {
        if (item.id == idEvento) {
            if (item.nrRecibo.empty())
                a.acervo = DesfechoEnvio::Acervo::Indisponivel;
            else {
                a.acervo = DesfechoEnvio::Acervo::MesmoId;
                a.recibo = texto(item.nrRecibo);
            }
            return a;
        }
        if (porId)
            continue;
        // R-1000's events differ by their validity: another period's is no event of these keys.
        if (tipo == TTipoEvento::teR1000 && !iniValid.empty() && !item.iniValid.empty() && item.iniValid != iniValid)
            continue;
        if (a.acervo == DesfechoEnvio::Acervo::Nada) {
            a.acervo = DesfechoEnvio::Acervo::OutroEvento;
            a.outroId = texto(item.id);
            a.recibo = texto(item.nrRecibo);
        }
    }
    return a;
}

TTransmissor::Acervo TTransmissor::consultarExclusao(const std::string& exclusao)
{
    // An exclusion has no receipt of its own to ask for: the event it excludes tells, by its
    // state in the list, whether the authority took it.
    Acervo a;
    a.acervo = DesfechoEnvio::Acervo::Indisponivel;
    a.exclusao = true;
    const std::string excluido =
        dfe::trim(dfe::elementContent(dfe::elementContent(exclusao, "infoExclusao"), "nrRecEvt"));
    a.reciboExcluido = texto(excluido);
    if (excluido.empty())
        return a;
    auto q = TGenericReinf::getInstance().getDataSet(
        QStringLiteral("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE NUMERO_RECIBO = :NUMERO_RECIBO"
                       "   AND XML_ENVIO IS NOT NULL"));
    q->ParamByName(QStringLiteral("NUMERO_RECIBO")).setAsString(a.reciboExcluido);
    q->Open();
    const std::string lote =
        q->IsEmpty() ? std::string() : q->FieldByName(QStringLiteral("XML_ENVIO")).AsString().toStdString();
    q.reset();
    for (const QString& id : idsDoLote(lote)) {
        const auto recibos = listarRecibos(eventoDoLote(lote, id.toStdString()));
        if (!recibos)
            return a;
        for (const Recibo& item : *recibos) {
            if (item.nrRecibo != excluido)
                continue;
            // 3 "Excluído": the exclusion went through; 1 or 2: the event still stands.
            a.acervo = item.situacaoEvento == "3" ? DesfechoEnvio::Acervo::MesmoId : DesfechoEnvio::Acervo::Nada;
            return a;
        }
    }
    // Not listed under its keys: the list does not say, and the row waits.
    return a;
}

// ---- query --------------------------------------------------------------------------------------------

int TTransmissor::consultar(std::int64_t pIdEvento, const QString& pNumeroProtocolo)
{
    ResultadoDuravel duravel;
    // A later query: the batch it reads was posted before, and a refusal may be of an event held.
    // What it records stands by the claim, not by what a send of this action left on the row.
    m_talvezRecebido = true;
    m_postado = {};
    if (pNumeroProtocolo.trimmed().isEmpty())
        return consultarAguardando(pIdEvento);
    return consultarNoComponente(pIdEvento, pNumeroProtocolo);
}

int TTransmissor::consultarNoComponente(std::int64_t pIdEvento, const QString& pNumeroProtocolo, Ilegivel ilegivel,
                                       bool* gravou)
{
    ReservaApuracao::renovar(m_idApuracaoReinf);
    try {
        if (!m_componente->Consultar(pNumeroProtocolo.toStdString()))
            return -1;
    } catch (...) {
        return -1; // no answer: nothing to record
    }
    ApuracaoConsulta r(pNumeroProtocolo.toStdString());
    try {
        if (!r.ler(m_componente->WebServices().Consultar(), novaFamilia()))
            return r.status;
    } catch (const std::exception&) {
        if (ilegivel == Ilegivel::Erro)
            throw;
        return -1;
    }

    // A refusal of a batch posted before: what the authority holds decides, not the refusal.
    if (m_talvezRecebido && r.status == 1 && r.situacao == QLatin1String("NE") && novaFamilia()) {
        Recusa recusa;
        recusa.protocolo = r.protocolo;
        recusa.mensagem = r.mensagem;
        recusa.data = r.data;
        recusa.recusados = r.recusados.empty() ? std::vector<std::string>{std::string()} : r.recusados;
        const int resolvido = resolverRecusa(pIdEvento, recusa);
        if (gravou)
            *gravou = resolvido != -1;
        return resolvido;
    }
    // A status no map knows leaves the row where it was: still to send, or still to query.
    if (r.situacao.isEmpty())
        r.situacao = situacaoGravada(pIdEvento);
    if (!gravarNaLinha(pIdEvento, &r.situacao, [&] {
            TGenericReinf::getInstance().atualizarEvento(pIdEvento, r.protocolo, r.mensagem, r.data, QString(),
                                                         QString(), r.situacao, r.recibo);
        }))
        return -1;
    if (gravou)
        *gravou = true;
    return r.status;
}

// ---- code maps ----------------------------------------------------------------------------------------

TindSusp TTransmissor::indicativoDeSuspencao(int pTipo) const
{
    // The model's codes are the database's in two digits (1 is "01").
    bool ok = false;
    const TindSusp valor = pTipo >= 0 && pTipo < 100 ? StrToindSusp(ok, dfe::padLeft(std::to_string(pTipo), 2))
                                                     : TindSusp::siLiminarMandadoSeguranca;
    if (!ok)
        throw core::Error("Indicativo de suspensão inválido: " + std::to_string(pTipo));
    return valor;
}

TpClassTrib TTransmissor::tipoClassificacaoTributaria(int pTipo) const
{
    bool ok = false;
    const TpClassTrib valor =
        pTipo >= 0 && pTipo < 100 ? StrToClassTrib(ok, dfe::padLeft(std::to_string(pTipo), 2)) : TpClassTrib::ct00;
    if (!ok)
        throw core::Error("Classificação tributária inválida: " + std::to_string(pTipo));
    return valor;
}

} // namespace reinf
