// Grouping of the R-2010 return messages by invoice, and the invoice numbers.
#include "reinf/apportionment/MensagensRetornoR2010.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/db/Query.h"
#include "platform/dfe/DFeUtil.h"
#include "reinf/apportionment/TGenericReinf.h"

namespace reinf {

namespace {

/// Where one tag occurs, asked with start points that move forward: what a search has read is not
/// read again, so the text is read once per tag however many elements are asked for (searching
/// from each element to the end made long returns quadratic). A search stops at its bound, so that
/// a tag missing from the rest of the text is not looked for ahead of the walk.
class Marca {
public:
    Marca(const QString& xml, QString tag) : m_xml(xml), m_tag(std::move(tag)) {}

    /// The first occurrence starting at or after `de` and before `ate`; -1 when there is none there.
    qsizetype apos(qsizetype de, qsizetype ate)
    {
        const bool conhecido = m_de >= 0 && de >= m_de && (m_achado >= 0 ? de <= m_achado : de <= m_lido);
        if (!conhecido) {
            m_de = de;
            m_lido = de;
            m_achado = -1;
        }
        if (m_achado < 0 && m_lido < ate) {
            m_achado = procurar(m_lido, ate);
            m_lido = ate;
        }
        return m_achado >= 0 && m_achado < ate ? m_achado : -1;
    }
    qsizetype tamanho() const { return m_tag.size(); }

private:
    /// The first occurrence starting in [de, ate), -1 when none.
    qsizetype procurar(qsizetype de, qsizetype ate) const
    {
        const qsizetype fim = std::min(m_xml.size(), ate + m_tag.size() - 1);
        if (de >= fim)
            return -1;
        const qsizetype i = QStringView(m_xml).sliced(de, fim - de).indexOf(m_tag);
        return i < 0 ? -1 : de + i;
    }

    const QString& m_xml;
    const QString m_tag;
    // No occurrence starts in [m_de, m_lido) but m_achado, the first one from m_de (-1: none yet).
    qsizetype m_de = -1;
    qsizetype m_lido = -1;
    qsizetype m_achado = -1;
};

/// The opening and closing tags of one element name.
struct Tags {
    Tags(const QString& xml, const QString& nome)
        : abre(xml, QLatin1Char('<') + nome + QLatin1Char('>')),
          fecha(xml, QStringLiteral("</") + nome + QLatin1Char('>'))
    {
    }
    Marca abre;
    Marca fecha;
};

struct Elemento {
    qsizetype inicio = -1;
    qsizetype fim = -1; // just after the closing tag
    qsizetype conteudo = -1;
    qsizetype tamanho = 0;
};

/// The first element opening at or after `de` and before `ate`; none when it is not there or not
/// closed.
std::optional<Elemento> procurar(Tags& tags, qsizetype de, qsizetype ate)
{
    const qsizetype i = tags.abre.apos(de, ate);
    if (i < 0)
        return std::nullopt;
    const qsizetype conteudo = i + tags.abre.tamanho();
    const qsizetype j = tags.fecha.apos(conteudo, std::numeric_limits<qsizetype>::max() / 2);
    if (j < 0)
        return std::nullopt;
    return Elemento{i, j + tags.fecha.tamanho(), conteudo, j - conteudo};
}

/// The digits between "nfs[" and the next "]" of a location; none when they are not a position.
std::optional<int> posicaoNota(QStringView local)
{
    const qsizetype i = local.indexOf(QLatin1String("nfs["));
    if (i < 0)
        return std::nullopt;
    const qsizetype j = local.indexOf(QLatin1Char(']'), i + 4);
    if (j < 0)
        return std::nullopt;
    const QStringView digitos = local.mid(i + 4, j - i - 4);
    if (digitos.isEmpty())
        return std::nullopt;
    for (const QChar c : digitos)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const int n = digitos.toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString decodificado(QStringView texto)
{
    const QByteArray utf8 = texto.toUtf8();
    return QString::fromStdString(dfe::decodeEntities(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
}

void acrescentar(QString& mensagem, int& numero, const QString& descricao)
{
    if (!mensagem.isEmpty())
        mensagem += QLatin1Char('\r');
    mensagem += QString::number(++numero);
    mensagem += QLatin1String(" - ");
    mensagem += descricao;
}

} // namespace

std::vector<MensagensNotaR2010> agruparMensagensR2010(const QString& pXmlRetorno)
{
    Tags local(pXmlRetorno, QStringLiteral("localErroAviso"));
    Tags descricao(pXmlRetorno, QStringLiteral("dscResp"));
    const auto texto = [&pXmlRetorno](const Elemento& e) {
        return QStringView(pXmlRetorno).mid(e.conteudo, e.tamanho);
    };
    std::vector<MensagensNotaR2010> grupos;
    std::vector<int> numeros;
    MensagensNotaR2010 semLocal;
    int numeroSemLocal = 0;

    qsizetype inicio = 0;
    while (const auto d = procurar(descricao, inicio, pXmlRetorno.size())) {
        // The occurrence's location: the last one closed between the previous description and this.
        std::optional<int> posicao;
        qsizetype de = inicio;
        while (const auto l = procurar(local, de, d->inicio)) {
            if (l->fim > d->inicio)
                break;
            posicao = posicaoNota(texto(*l));
            de = l->fim;
        }
        const QString mensagem = decodificado(texto(*d));
        if (!posicao) {
            acrescentar(semLocal.mensagem, numeroSemLocal, mensagem);
        } else if (!grupos.empty() && grupos.back().posicao == *posicao) {
            acrescentar(grupos.back().mensagem, numeros.back(), mensagem);
        } else {
            grupos.push_back({*posicao, {}});
            numeros.push_back(0);
            acrescentar(grupos.back().mensagem, numeros.back(), mensagem);
        }
        inicio = d->fim;
    }
    if (numeroSemLocal > 0)
        grupos.push_back(std::move(semLocal));
    return grupos;
}

const char* const sqlNotasR2010 =
    "SELECT n.serie, n.numero_nota num_Docto, n.data_emissao dt_EmissaoNF, SUM(NVL(i.valor_total, 0)) vlr_Bruto,"
    " n.sequencial_nota_entrada"
    " FROM kavro_fis.reinf_servicos_tomados s"
    " JOIN kavro_mat.item_entrada i ON i.sequencial_item_entrada = s.sequencial_item_entrada"
    " JOIN kavro_mat.nota_entrada n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada"
    " WHERE s.id_reinf_apuracao = :id_reinf_apuracao"
    " AND n.codigo_fornecedor = :codigo_fornecedor"
    " AND n.codigo_empresa = :codigo_empresa"
    " GROUP BY n.sequencial_nota_entrada, n.serie, n.numero_nota, n.data_emissao"
    " ORDER BY n.numero_nota, n.sequencial_nota_entrada";

QString buscarNotaR2010(int pPosicao, double pIdApuracao, std::int64_t pCodigoFornecedor, std::int64_t pCodigoEmpresa)
{
    const std::unique_ptr<db::Query> notas = TGenericReinf::getInstance().getDataSet(QString::fromUtf8(sqlNotasR2010));
    notas->ParamByName(QStringLiteral("id_reinf_apuracao")).setAsFloat(pIdApuracao);
    notas->ParamByName(QStringLiteral("codigo_fornecedor")).setAsInteger(pCodigoFornecedor);
    notas->ParamByName(QStringLiteral("codigo_empresa")).setAsInteger(pCodigoEmpresa);
    notas->Open();
    // The running number of the loader's nfs is the row's place in this order.
    if (notas->RecordCount() == 1)
        return notas->FieldByName(QStringLiteral("num_Docto")).AsString();
    if (pPosicao > 0 && pPosicao <= notas->RecordCount()) {
        notas->setRecNo(pPosicao);
        return notas->FieldByName(QStringLiteral("num_Docto")).AsString();
    }
    return {};
}

} // namespace reinf
