// XML writer of the DFe documents.
#include "platform/dfe/TGerador.h"

#include <cmath>
#include <utility>

#include "platform/dfe/DFeUtil.h"

namespace dfe {

namespace {

// The -1 for other kinds is what ehDecimal tests, so a new decimal kind has to be added here;
// otherwise the wCampo overloads would treat its values as text.
int casasDecimais(TTipoCampo tipo)
{
    switch (tipo) {
    case TTipoCampo::tcDe1: return 1;
    case TTipoCampo::tcDe2: return 2;
    case TTipoCampo::tcDe3: return 3;
    case TTipoCampo::tcDe4: return 4;
    case TTipoCampo::tcDe6: return 6;
    default: return -1;
    }
}

bool ehDecimal(TTipoCampo tipo) { return casasDecimais(tipo) >= 0; }
// Decides whether the date overload of wCampo formats the value itself or hands its raw number to
// the double overload.
bool ehData(TTipoCampo tipo)
{
    return tipo == TTipoCampo::tcDat || tipo == TTipoCampo::tcDatHor || tipo == TTipoCampo::tcHor;
}

std::string duas(int v) { return padLeft(std::to_string(v), 2); }

// A trimmed value that no clean-up or escaping would change.
bool textoLimpo(std::string_view texto)
{
    char anterior = 0;
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        // A tab, a line break or a byte above 0x7E fails the test and sends the value through the
        // full clean-up. Two blanks in a row fail as well, since they may have to be collapsed.
        if (u < 0x20 || u > 0x7E || c == '&' || c == '<' || c == '>' || c == '"' || c == '\''
            || (c == ' ' && anterior == ' '))
            return false;
        anterior = c;
    }
    return true;
}

} // namespace

// The base class is initialised before the members, so the message is built from both texts before
// they are moved away.
ETextoNaoUtf8::ETextoNaoUtf8(std::string campo, std::string caminho)
    : EDFeException("O campo " + campo + " (" + caminho + ") tem um texto que não é UTF-8 válido"),
      m_campo(std::move(campo)), m_caminho(std::move(caminho))
{
}

// With the groups forgotten, indentation and alert paths start again from the top level, even if
// the new text has open elements.
void TGerador::SetArquivoFormatoXML(std::string xml)
{
    m_xml = std::move(xml);
    m_grupos.clear();
}

void TGerador::LimparArquivo()
{
    m_xml.clear();
    m_grupos.clear();
    m_alertas.clear();
}

void TGerador::quebra()
{
    // The empty-text test keeps the document from starting with a line break. With two groups
    // open, the next element is indented by four blanks.
    if (!Opcoes.IdentarXML || m_xml.empty())
        return;
    m_xml += Opcoes.QuebraDeLinha;
    m_xml.append(2 * m_grupos.size(), ' ');
}

std::string TGerador::caminho(std::string_view tag) const
{
    std::string out;
    // With groups a and b open, the tag c gives a/b/c.
    for (const auto& g : m_grupos)
        out += g + "/";
    out += tag;
    return out;
}

void TGerador::wGrupo(std::string_view texto)
{
    if (!texto.empty() && texto.front() == '/') {
        // The group is popped before the break so that the closing tag lines up with its opening
        // one. The name is not compared with the open group, so callers must close groups in
        // reverse order; a close with nothing open still writes its tag.
        if (!m_grupos.empty())
            m_grupos.pop_back();
        quebra();
        appendTag(texto);
        return;
    }
    // The break is written before the group is pushed, which puts the start tag at its parent's
    // depth and the children one level deeper.
    quebra();
    appendTag(texto);
    // The group's name is the text up to its first blank (attributes follow).
    const auto blank = texto.find_first_of(" \t");
    // Without a blank the search gives npos and substr takes the whole text.
    m_grupos.emplace_back(texto.substr(0, blank));
}

// Elements inside the raw text do not enter the group list, so it should hold balanced XML.
void TGerador::wTexto(std::string_view xml)
{
    quebra();
    m_xml += xml;
}

void TGerador::wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view alerta)
{
    std::string linha = Opcoes.FormatoAlerta;
    linha = replaceAll(linha, "%TAGNIVEL%", caminho(tag));
    linha = replaceAll(linha, "%ID%", id);
    linha = replaceAll(linha, "%TAG%", tag);
    linha = replaceAll(linha, "%DESCRICAO%", descricao);
    // The message is put in last because it can quote the field's value; a placeholder text inside
    // that value is then not replaced by the steps above.
    linha = replaceAll(linha, "%MSG%", alerta);
    m_alertas.push_back(std::move(linha));
}

void TGerador::wAlertaOcorrencias(std::string_view id, std::string_view tag, std::string_view descricao,
                                  std::size_t quantidade, std::size_t maximo)
{
    if (quantidade > maximo)
        wAlerta(id, tag, descricao, std::string(ERR_MSG_MAXIMO_OCORRENCIAS) + std::to_string(maximo));
}

void TGerador::verificarTamanho(std::string_view id, std::string_view tag, std::string_view descricao,
                                std::string_view texto, int min, int max)
{
    // Characters are counted, not bytes: "ação" has size 4 although it takes 6 bytes in UTF-8. A
    // limit of 0 or less switches its check off.
    const auto tamanho = static_cast<long long>(utf8Length(texto));
    if (min > 0 && tamanho < min)
        wAlerta(id, tag, descricao, std::string(ERR_MSG_MENOR) + " [" + std::string(texto) + "]");
    if (max > 0 && tamanho > max)
        wAlerta(id, tag, descricao, std::string(ERR_MSG_MAIOR) + " [" + std::string(texto) + "]");
}

void TGerador::appendTag(std::string_view texto)
{
    m_xml += '<';
    m_xml += texto;
    m_xml += '>';
}

// The content is written as given, so callers pass it already escaped. Prefixo goes into both tags
// to keep them matching.
void TGerador::escreverCampo(std::string_view tag, std::string_view conteudo, bool vazio)
{
    quebra();
    m_xml += '<';
    m_xml += Prefixo;
    m_xml += tag;
    if (vazio) {
        m_xml += "/>";
        return;
    }
    m_xml += '>';
    m_xml += conteudo;
    m_xml += "</";
    m_xml += Prefixo;
    m_xml += tag;
    m_xml += '>';
}

std::string TGerador::formatarDecimal(double valor, TTipoCampo tipo) const
{
    // Kinds without decimal places of their own are formatted with two.
    const int casas = casasDecimais(tipo);
    return formatDecimal(valor, casas < 0 ? 2 : casas, Opcoes.DecimalChar);
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                      std::string_view valor, std::string_view descricao)
{
    // Each overload handles the kinds that fit its value and passes the others on. The chain ends
    // because integers finish in the int64 overload, decimals in the double one and the remaining
    // kinds here or in the date one.
    if (tipo == TTipoCampo::tcInt) {
        const auto n = parseInteger(valor);
        wCampo(tipo, id, tag, min, max, ocorrencias, static_cast<std::int64_t>(n.value_or(0)), descricao);
        return;
    }
    if (ehDecimal(tipo)) {
        const auto trimmed = trim(valor);
        wCampo(tipo, id, tag, min, max, ocorrencias, parseDecimal(trimmed).value_or(0.0), descricao);
        return;
    }
    // Text (dates given as text are written the same way).
    std::string texto = trim(valor);
    // Printable ASCII without markup characters or runs of blanks is already clean.
    const bool limpo = textoLimpo(texto);
    if (!limpo && !texto.empty()) {
        // Checked before the clean-up, which works on characters and needs whole UTF-8 sequences.
        // An optional field raises the exception too.
        if (!isValidUtf8(texto))
            throw ETextoNaoUtf8(std::string(tag), caminho(tag));
        // A control character pasted into a name would make the whole document unreadable.
        texto = removeInvalidXmlChars(texto);
        if (Opcoes.RetirarAcentos)
            texto = removeAccents(texto);
        // A line break stands between two words: gluing them would change the text.
        texto = lineBreaksToBlanks(texto);
        if (Opcoes.RetirarEspacos)
            texto = trim(collapseBlanks(texto));
    }
    // Tested after the clean-up, because a value made up of removed characters is empty by now. A
    // mandatory field then leaves an alert and a short empty element, an optional one nothing.
    if (texto.empty()) {
        if (ocorrencias > 0) {
            wAlerta(id, tag, descricao, ERR_MSG_VAZIO);
            escreverCampo(tag, {}, true);
        }
        return;
    }
    // Sizes count the characters of the value, not of its entities.
    verificarTamanho(id, tag, descricao, texto, min, max);
    if (limpo)
        escreverCampo(tag, texto, false);
    else
        escreverCampo(tag, escapeXml(texto), false);
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                      double valor, std::string_view descricao)
{
    if (tipo == TTipoCampo::tcInt) {
        const double r = std::trunc(valor);
        // A number with a fraction does not count as an integer: 12.0 is written as 12, while
        // 12.5, infinities and NaN become 0.
        wCampo(tipo, id, tag, min, max, ocorrencias,
               static_cast<std::int64_t>(std::isfinite(r) && r == valor ? r : 0.0), descricao);
        return;
    }
    if (!ehDecimal(tipo)) {
        wCampo(tipo, id, tag, min, max, ocorrencias, std::string_view(formatDouble(valor)), descricao);
        return;
    }
    const std::string texto = formatarDecimal(valor, tipo);
    // Zero is judged on the rounded text: 0.004 with two places gives "0.00", so an optional field
    // is left out.
    const bool zero = texto.find_first_of("123456789") == std::string::npos;
    // Zero counts as empty only when optional; a mandatory zero is written ("0,00").
    if (zero && ocorrencias == 0)
        return;
    // The separator counts in the sizes: a stated 1-14 allows 2 to 15 characters.
    verificarTamanho(id, tag, descricao, texto, min > 0 ? min + 1 : min, max > 0 ? max + 1 : max);
    escreverCampo(tag, texto, false);
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                      std::int64_t valor, std::string_view descricao)
{
    if (ehDecimal(tipo)) {
        wCampo(tipo, id, tag, min, max, ocorrencias, static_cast<double>(valor), descricao);
        return;
    }
    if (tipo != TTipoCampo::tcInt) {
        wCampo(tipo, id, tag, min, max, ocorrencias, std::string_view(std::to_string(valor)), descricao);
        return;
    }
    if (valor == 0 && ocorrencias == 0)
        return;
    std::string texto = std::to_string(valor < 0 ? -valor : valor);
    // The digits are padded before the sign is added: -5 with a minimum of 3 becomes "005" and
    // then "-005". The sign counts in the size check, so a maximum of 3 raises an alert here.
    if (min > 0 && texto.size() < static_cast<std::size_t>(min))
        texto = padLeft(texto, static_cast<std::size_t>(min));
    if (valor < 0)
        texto = "-" + texto;
    verificarTamanho(id, tag, descricao, texto, min, max);
    escreverCampo(tag, texto, false);
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                      core::TDateTime valor, std::string_view descricao)
{
    if (!ehData(tipo)) {
        wCampo(tipo, id, tag, min, max, ocorrencias, valor.value, descricao);
        return;
    }
    // No date at all is treated like an empty text: alert and empty element when mandatory,
    // nothing when optional.
    if (valor.isNull()) {
        if (ocorrencias > 0) {
            wAlerta(id, tag, descricao, ERR_MSG_VAZIO);
            escreverCampo(tag, {}, true);
        }
        return;
    }
    const auto hora = [&valor] {
        const auto h = core::DecodeTime(valor);
        return duas(h.hour) + ":" + duas(h.minute) + ":" + duas(h.second);
    };
    std::string texto;
    // The sizes min and max are not checked for these kinds, whose layouts are fixed: 10
    // characters for a date, 19 with the time and 8 for a time alone.
    switch (tipo) {
    case TTipoCampo::tcDat: texto = formatDateIso(valor); break;
    case TTipoCampo::tcDatHor: texto = formatDateIso(valor) + "T" + hora(); break;
    default: texto = hora(); break;
    }
    escreverCampo(tag, texto, false);
}

} // namespace dfe
