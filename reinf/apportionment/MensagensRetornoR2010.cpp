// Grouping of the R-2010 return messages by invoice, and the invoice numbers.
#include "reinf/apportionment/MensagensRetornoR2010.h"

#include <memory>
#include <optional>

#include "platform/db/Query.h"
#include "platform/dfe/DFeUtil.h"
#include "reinf/apportionment/TGenericReinf.h"

namespace reinf {

namespace {

struct Elemento {
    qsizetype inicio = -1;
    qsizetype fim = -1; // just after the closing tag
    QString texto;
};

/// The first element `nome` opening at or after `de` and before `ate`; none when it is not there
/// or not closed.
std::optional<Elemento> procurar(const QString& xml, const QString& nome, qsizetype de, qsizetype ate)
{
    const QString abre = QLatin1Char('<') + nome + QLatin1Char('>');
    const QString fecha = QStringLiteral("</") + nome + QLatin1Char('>');
    const qsizetype i = xml.indexOf(abre, de);
    if (i < 0 || i >= ate)
        return std::nullopt;
    const qsizetype conteudo = i + abre.size();
    const qsizetype j = xml.indexOf(fecha, conteudo);
    if (j < 0)
        return std::nullopt;
    return Elemento{i, j + fecha.size(), xml.mid(conteudo, j - conteudo)};
}

/// The digits between "nfs[" and the next "]" of a location; none when they are not a position.
std::optional<int> posicaoNota(const QString& local)
{
    const qsizetype i = local.indexOf(QLatin1String("nfs["));
    if (i < 0)
        return std::nullopt;
    const qsizetype j = local.indexOf(QLatin1Char(']'), i + 4);
    if (j < 0)
        return std::nullopt;
    const QString digitos = local.mid(i + 4, j - i - 4);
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

QString decodificado(const QString& texto) { return QString::fromStdString(dfe::decodeEntities(texto.toStdString())); }

void acrescentar(QString& mensagem, int& numero, const QString& descricao)
{
    if (!mensagem.isEmpty())
        mensagem += QLatin1Char('\r');
    mensagem += QString::number(++numero) + QStringLiteral(" - ") + descricao;
}

} // namespace

std::vector<MensagensNotaR2010> agruparMensagensR2010(const QString& pXmlRetorno)
{
    const QString local = QStringLiteral("localErroAviso");
    const QString descricao = QStringLiteral("dscResp");
    std::vector<MensagensNotaR2010> grupos;
    std::vector<int> numeros;
    MensagensNotaR2010 semLocal;
    int numeroSemLocal = 0;

    qsizetype inicio = 0;
    while (const auto d = procurar(pXmlRetorno, descricao, inicio, pXmlRetorno.size())) {
        // The occurrence's location: the last one closed between the previous description and this.
        std::optional<int> posicao;
        qsizetype de = inicio;
        while (const auto l = procurar(pXmlRetorno, local, de, d->inicio)) {
            if (l->fim > d->inicio)
                break;
            posicao = posicaoNota(l->texto);
            de = l->fim;
        }
        const QString texto = decodificado(d->texto);
        if (!posicao) {
            acrescentar(semLocal.mensagem, numeroSemLocal, texto);
        } else if (!grupos.empty() && grupos.back().posicao == *posicao) {
            acrescentar(grupos.back().mensagem, numeros.back(), texto);
        } else {
            grupos.push_back({*posicao, {}});
            numeros.push_back(0);
            acrescentar(grupos.back().mensagem, numeros.back(), texto);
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
