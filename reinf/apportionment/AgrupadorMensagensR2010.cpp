// Grouping of the R-2010 return messages by invoice.
#include "reinf/apportionment/AgrupadorMensagensR2010.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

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

// The character of a numeric reference's digits ("231", "xE3"), when they name one.
std::optional<char32_t> caractereNumerico(const char16_t* d, qsizetype n)
{
    const bool hex = n > 0 && (d[0] == u'x' || d[0] == u'X');
    if (hex) {
        ++d;
        --n;
    }
    if (n <= 0)
        return std::nullopt;
    std::uint32_t cp = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = d[k];
        int v = -1;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        if (v < 0)
            return std::nullopt;
        cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
        if (cp > 0x10FFFF)
            return std::nullopt;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(cp);
}

bool nomeIgual(const char16_t* nome, qsizetype n, std::string_view literal)
{
    if (n != qsizetype(literal.size()))
        return false;
    for (qsizetype k = 0; k < n; ++k)
        if (nome[k] != char16_t(literal[std::size_t(k)]))
            return false;
    return true;
}

/// The character the reference at `p[i]` ("&") stands for, and the reference's length: the same
/// references as dfe::decodeEntities reads (the five named ones and the numeric ones, ";" within
/// 12 characters); none for anything else, which stays as it stands.
std::optional<std::pair<char32_t, qsizetype>> referencia(const char16_t* p, qsizetype n, qsizetype i)
{
    const qsizetype fim = std::min(n, i + 13);
    qsizetype semi = i + 1;
    while (semi < fim && p[semi] != u';')
        ++semi;
    if (semi >= fim)
        return std::nullopt;
    const char16_t* nome = p + i + 1;
    const qsizetype tamanho = semi - i - 1;
    std::optional<char32_t> c;
    if (nomeIgual(nome, tamanho, "amp"))
        c = U'&';
    else if (nomeIgual(nome, tamanho, "lt"))
        c = U'<';
    else if (nomeIgual(nome, tamanho, "gt"))
        c = U'>';
    else if (nomeIgual(nome, tamanho, "quot"))
        c = U'"';
    else if (nomeIgual(nome, tamanho, "apos"))
        c = U'\'';
    else if (tamanho > 1 && nome[0] == u'#')
        c = caractereNumerico(nome + 1, tamanho - 1);
    if (!c)
        return std::nullopt;
    return std::pair{*c, semi - i + 1};
}

/// The description with its references decoded, written at `out` when `escrever`; returns its
/// length.
template <bool escrever> qsizetype decodificar(QStringView texto, char16_t* out)
{
    const char16_t* p = texto.utf16();
    const qsizetype n = texto.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] != u'&') {
            if constexpr (escrever)
                out[w] = p[i];
            ++w;
            ++i;
            continue;
        }
        const auto r = referencia(p, n, i);
        if (!r) {
            if constexpr (escrever)
                out[w] = u'&';
            ++w;
            ++i;
        } else if (QChar::requiresSurrogates(r->first)) {
            if constexpr (escrever) {
                out[w] = QChar::highSurrogate(r->first);
                out[w + 1] = QChar::lowSurrogate(r->first);
            }
            w += 2;
            i += r->second;
        } else {
            if constexpr (escrever)
                out[w] = static_cast<char16_t>(r->first);
            ++w;
            i += r->second;
        }
    }
    return w;
}

qsizetype digitos(int numero)
{
    qsizetype n = 1;
    for (; numero >= 10; numero /= 10)
        ++n;
    return n;
}

} // namespace

std::span<const MensagensNotaR2010> AgrupadorMensagensR2010::agrupar(const QString& pXmlRetorno)
{
    Tags local(pXmlRetorno, QStringLiteral("localErroAviso"));
    Tags descricao(pXmlRetorno, QStringLiteral("dscResp"));
    const auto texto = [&pXmlRetorno](const Elemento& e) {
        return QStringView(pXmlRetorno).mid(e.conteudo, e.tamanho);
    };

    // First where each description stands, the group it goes to and how long it decodes, then
    // each group's text written once at its exact size: grown message by message, a group was
    // copied whenever it outgrew its room (the single group of a return without locations, of
    // megabytes, again and again), and each description went through three copies of its own.
    m_ocorrencias.clear();
    m_grupos.clear();
    Grupo semLocal{0};
    constexpr std::size_t kSemLocal = std::numeric_limits<std::size_t>::max();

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
        std::size_t grupo = kSemLocal;
        if (posicao) {
            if (m_grupos.empty() || m_grupos.back().posicao != *posicao)
                m_grupos.push_back({*posicao});
            grupo = m_grupos.size() - 1;
        }
        Grupo& g = grupo == kSemLocal ? semLocal : m_grupos[grupo];
        // "\r" between lines, "k - " and the description.
        ++g.linhas;
        g.tamanho += (g.linhas > 1 ? 1 : 0) + digitos(g.linhas) + 3 + decodificar<false>(texto(*d), nullptr);
        m_ocorrencias.push_back({grupo, d->conteudo, d->tamanho});
        inicio = d->fim;
    }
    if (semLocal.linhas > 0)
        m_grupos.push_back(semLocal);

    const std::size_t quantos = m_grupos.size();
    if (m_mensagens.size() < quantos)
        m_mensagens.resize(quantos);
    m_escrita.resize(quantos);
    m_numeros.assign(quantos, 0);
    for (std::size_t i = 0; i < quantos; ++i) {
        MensagensNotaR2010& m = m_mensagens[i];
        m.posicao = m_grupos[i].posicao;
        // The room of an earlier text is written over, unless a caller still holds that text.
        const qsizetype tamanho = m_grupos[i].tamanho;
        if (m.mensagem.isDetached() && m.mensagem.capacity() >= tamanho)
            m.mensagem.resize(tamanho);
        else
            m.mensagem = QString(tamanho, Qt::Uninitialized);
        m_escrita[i] = reinterpret_cast<char16_t*>(m.mensagem.data());
    }
    for (const Ocorrencia& o : m_ocorrencias) {
        const std::size_t i = o.grupo == kSemLocal ? quantos - 1 : o.grupo;
        char16_t*& out = m_escrita[i];
        if (m_numeros[i] > 0)
            *out++ = u'\r';
        char numero[12];
        const char* const fimNumero = std::to_chars(numero, numero + sizeof numero, ++m_numeros[i]).ptr;
        out = std::copy(static_cast<const char*>(numero), fimNumero, out);
        *out++ = u' ';
        *out++ = u'-';
        *out++ = u' ';
        out += decodificar<true>(QStringView(pXmlRetorno).mid(o.conteudo, o.tamanho), out);
    }
    return {m_mensagens.data(), quantos};
}

} // namespace reinf
