// XML text reader of the authority's answers (see TLeitor.h for the rules it keeps).
#include "platform/dfe/TLeitor.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace dfe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The cast matters where char is signed: bytes of accented UTF-8 letters would be negative there
// and would be trimmed as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Works on ASCII letters alone, independent of the locale, so the bytes of multi-byte characters
// are compared exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Position of needle in hay from 'from' on (memmem: these texts are searched a lot).
std::size_t findExact(std::string_view hay, std::string_view needle, std::size_t from = 0)
{
    // The start is tested against the size before the subtraction, which would otherwise wrap
    // around to a huge length.
    if (needle.empty() || from >= hay.size() || needle.size() > hay.size() - from)
        return npos;
    const void* p = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - hay.data()) : npos;
}

// The same with ASCII letters compared without case. The needles start with "<", found by memchr.
std::size_t findNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0)
{
    if (needle.empty() || needle.size() > hay.size())
        return npos;
    const char first = needle.front();
    const bool letter = lower(first) != first || (first >= 'a' && first <= 'z');
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (!letter) {
            // The length covers just the positions where the needle still fits. With 10 characters
            // of text, a needle of 4 and i at 2, it is 5, that is positions 2 to 6.
            const void* p = std::memchr(hay.data() + i, first, hay.size() - needle.size() + 1 - i);
            if (!p)
                return npos;
            // Jumps to the candidate found; if the rest does not match, the loop's increment
            // resumes right after it.
            i = static_cast<std::size_t>(static_cast<const char*>(p) - hay.data());
        } else if (lower(hay[i]) != lower(first)) {
            continue;
        }
        if (equalsNoCase(hay.substr(i + 1, needle.size() - 1), needle.substr(1)))
            return i;
    }
    return npos;
}

// Writes one to four bytes by the size of the code point: 0xE7 gives the lead byte 0xC3 (0xC0 plus
// 3) and then 0xA7 (0x80 plus 0x27). The caller has already ruled out surrogates and values above
// 0x10FFFF, which have no valid encoding.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// One entity at the start of s ("&...;"): its length and the text it stands for; 0 when s does
// not start with a known entity (the "&" is then kept as it stands).
std::size_t decodeEntity(std::string_view s, std::string& out)
{
    static constexpr struct {
        std::string_view nome;
        char valor;
    } nomeadas[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    for (const auto& n : nomeadas)
        if (s.substr(0, n.nome.size()) == n.nome) {
            out += n.valor;
            return n.nome.size();
        }
    // The shortest numeric reference, with a single digit, has 4 characters; the test also makes
    // the reads of s[1] and s[2] valid.
    if (s.size() < 4 || s[1] != '#')
        return 0;
    const bool hex = (s[2] == 'x' || s[2] == 'X');
    const std::size_t digitsFrom = hex ? 3 : 2;
    const std::size_t end = s.find(';', digitsFrom);
    // A code point has at most 6 hexadecimal or 7 decimal digits; longer runs are not references.
    if (end == npos || end == digitsFrom || end - digitsFrom > (hex ? 6u : 7u))
        return 0;
    std::uint32_t cp = 0;
    const auto digits = s.substr(digitsFrom, end - digitsFrom);
    // The parse must use up the whole run, so a sign or a foreign letter between the mark and the
    // semicolon rejects the reference. The x of the hexadecimal form was skipped above because
    // from_chars does not accept it.
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return 0;
    // Zero, surrogates and values beyond the Unicode range stand for no character that can be
    // written, so the reference stays in the text as it is.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    appendUtf8(out, cp);
    // For the reference to decimal 231, the digits lie at 2 to 4 and the semicolon at 5, so 6
    // characters are consumed.
    return end + 1;
}

// Digits of a fixed position (1-based, as the layouts count), or nothing when not all digits.
bool positionNumber(std::string_view text, std::size_t pos1, std::size_t len, int& value)
{
    if (pos1 - 1 >= text.size())
        return false;
    // At the end of the text the part can be shorter than len and still counts if it has a digit:
    // a last "5" in a two-digit field reads as 5.
    const auto part = text.substr(pos1 - 1, len);
    if (part.empty())
        return false;
    // Checking the digits first keeps from_chars from accepting a sign or stopping halfway. The
    // callers ask for at most 4 digits, so an int cannot overflow.
    for (char c : part)
        if (c < '0' || c > '9')
            return false;
    value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return true;
}

} // namespace

// Levels and cursors hold offsets into the text and must be dropped together with it. Views
// returned earlier by Grupo or rExtrai point into the old text and may not be used after this
// call.
void TLeitor::Arquivo(std::string texto)
{
    m_arquivo = std::move(texto);
    for (auto& n : m_niveis)
        n = Nivel{};
    for (auto& c : m_cursores)
        c = Cursor{};
    // The selo numbers keep rising across texts, so a cursor can tell by the number whether its
    // parent range is still the one it was counting in.
    m_niveis[0] = Nivel{0, m_arquivo.size(), m_proximoSelo++};
    m_atual = 0;
}

std::string_view TLeitor::texto(const Nivel& n) const noexcept
{
    // A range that starts past the end gives an empty view, where substr would throw.
    if (n.inicio >= m_arquivo.size())
        return {};
    return std::string_view(m_arquivo).substr(n.inicio, n.tamanho);
}

std::string_view TLeitor::Grupo() const noexcept
{
    if (m_atual == 0)
        return m_arquivo;
    return texto(m_niveis[m_atual]);
}

// Finds the item-th element named tag inside the range of the level above and makes it the current
// group, which the rCampo methods and rAtributo then read. Levels must be extracted from the top
// down: after a new level 1, an old level 2 still points into the former element until it is
// extracted again.
std::string_view TLeitor::rExtrai(int nivel, std::string_view tag, int item)
{
    // A level out of range returns without touching the current group, unlike a search that finds
    // nothing.
    if (nivel < 1 || nivel > NivelMaximo)
        return {};
    // Level 0 is the whole text even before Arquivo was ever set.
    if (m_niveis[0].selo == 0)
        m_niveis[0] = Nivel{0, m_arquivo.size(), m_proximoSelo++};

    Nivel& alvo = m_niveis[nivel];
    const Nivel& pai = m_niveis[nivel - 1];
    const std::string_view texPai = (nivel == 1) ? std::string_view(m_arquivo) : texto(pai);
    m_atual = nivel;
    // Emptied before the search, so that after a miss the field readers see an empty group and not
    // the previous element. The fresh selo also invalidates the cursor of the level below, which
    // was counting inside the old range.
    alvo = Nivel{0, 0, m_proximoSelo++};
    if (tag.empty() || item < 1)
        return {};

    std::string fecha;
    fecha.reserve(tag.size() + 3);
    // Tag names are matched with exact case here, whereas rCampoTexto ignores case.
    fecha.append("</").append(tag).append(">");
    std::string abre;
    abre.reserve(tag.size() + 1);
    abre.append("<").append(tag);
    const std::size_t abreTam = tag.size() + 1;
    // First start tag of the element in [de, ate). "<name/>" is taken too, so that an element in
    // the short empty form ends a list.
    const auto primeiroInicio = [&](std::size_t de, std::size_t ate) {
        for (std::size_t p = findExact(texPai, abre, de); p != npos && p < ate; p = findExact(texPai, abre, p + 1)) {
            if (p + abreTam >= texPai.size())
                break;
            // The next character tells the name from a longer one: a search for ide must not stop
            // at ideEvento, where an E follows.
            const char depois = texPai[p + abreTam];
            if (depois == '>' || depois == ' ' || depois == ':' || depois == '/')
                return p;
        }
        return npos;
    };

    // The item-th element is the first one after the (item - 1)-th closing tag. Lists are read
    // as 1, 2, 3 ...: counting goes on from where the previous item stopped.
    Cursor& cursor = m_cursores[nivel];
    // The cursor is reused while parent, tag and direction fit. Reading item 3 after item 2
    // resumes with one closing tag counted and passes one more; going back to item 1 after item 3
    // finds two counted, more than the 0 needed, and starts again.
    if (!(cursor.fechamentos >= 0 && cursor.seloPai == pai.selo && cursor.tag == tag && cursor.fechamentos <= item - 1))
        cursor = Cursor{std::string(tag), pai.selo, 0, 0, false};
    while (cursor.fechamentos < item - 1) {
        const std::size_t p = findExact(texPai, fecha, cursor.posicao);
        if (p == npos)
            return {};
        // Recorded before the position moves on, because it describes the stretch that ends at
        // this closing tag.
        cursor.semInicio = primeiroInicio(cursor.posicao, p) == npos;
        cursor.posicao = p + fecha.size();
        ++cursor.fechamentos;
    }
    // With no start tag between the last two closing tags, this occurrence would be the previous
    // one again (stray closing tags of a malformed answer): the list ends there instead of
    // repeating one element, which would also make reading such a text quadratic.
    if (item >= 2 && cursor.semInicio)
        return {};
    const std::size_t inicio = primeiroInicio(cursor.posicao, npos);
    if (inicio == npos)
        return {};
    // A start tag that does not end right after the name may carry attributes, so its own end is
    // looked up to see whether a slash closes it.
    if (texPai[inicio + abreTam] != '>') {
        // An element in the short empty form has no content and counts as absent.
        const std::size_t fimTag = texPai.find('>', inicio + abreTam);
        if (fimTag == npos || texPai[fimTag - 1] == '/')
            return {};
    }
    // The first closing tag of that name ends the element, so elements that contain others of the
    // same name are not supported.
    const std::size_t fim = findExact(texPai, fecha, inicio + abreTam);
    if (fim == npos)
        return {};

    // Positions found in the parent's text are relative to it, but levels store offsets into the
    // whole text: a parent at 100 and a match at 20 give 120.
    const std::size_t base = (nivel == 1) ? 0 : pai.inicio;
    alvo.inicio = base + inicio;
    // The stored range includes the element's own start and closing tags, which lets rAtributo
    // read the attributes of the group itself.
    alvo.tamanho = fim + fecha.size() - inicio;
    return texto(alvo);
}

// Returns the trimmed content of the first matching element in the current group, with entities
// and CDATA marks still in place; rCampoStr decodes them. An absent element, an empty one and one
// without a closing tag all give an empty text, so callers cannot tell them apart.
std::string TLeitor::rCampoTexto(std::string_view tag) const
{
    const std::string_view g = Grupo();
    if (tag.empty())
        return {};
    std::string abre = "<";
    abre.append(tag);
    std::string fecha = "</";
    fecha.append(tag).append(">");

    std::size_t inicio = npos;
    for (std::size_t p = findNoCase(g, abre); p != npos; p = findNoCase(g, abre, p + 1)) {
        const std::size_t depois = p + abre.size();
        // A longer name that starts alike is passed over: with cStat wanted, cStatus has a u at
        // this place and the search goes on.
        if (depois < g.size() && (g[depois] == '>' || g[depois] == ' ')) {
            inicio = p;
            break;
        }
    }
    if (inicio == npos)
        return {};
    const std::size_t fimAbre = g.find('>', inicio + abre.size());
    // A slash just before the end of the start tag means there is no closing tag to look for;
    // searching on would take the content of a later element.
    if (fimAbre == npos || g[fimAbre - 1] == '/')
        return {}; // short empty form: no value
    const std::size_t fim = findNoCase(g, fecha, fimAbre + 1);
    if (fim == npos)
        return {};
    std::size_t valor = fimAbre + 1;
    if (g[inicio + abre.size()] == ' ') {
        // With attributes the value begins after the last ">" before the closing tag.
        valor = g.rfind('>', fim - 1) + 1;
    }
    return std::string(trim(g.substr(valor, fim - valor)));
}

std::string TLeitor::rCampoStr(std::string_view tag) const { return DecodificarTexto(rCampoTexto(tag)); }

int TLeitor::rCampoInt(std::string_view tag) const { return LerInteiro(rCampoTexto(tag)); }

double TLeitor::rCampoDecimal(std::string_view tag) const { return LerDecimal(rCampoTexto(tag)); }

// An absent or empty element gives the null date, while a text that is not a date raises
// ELeitorValor.
core::TDateTime TLeitor::rCampoDataHora(std::string_view tag) const { return LerDataHora(rCampoTexto(tag)); }

// An absent element raises ELeitorValor here, because the strict reader refuses an empty text,
// where rCampoInt returns 0.
int TLeitor::rCampoIntEstrito(std::string_view tag) const { return LerInteiroEstrito(rCampoTexto(tag)); }

// Without elemento the search starts at the beginning of the current group, usually its own start
// tag; with it, at the first place where that element opens. A missing attribute gives an empty
// text.
std::string TLeitor::rAtributo(std::string_view nome, std::string_view elemento) const
{
    const std::string_view g = Grupo();
    if (nome.empty())
        return {};
    std::size_t de = 0;
    if (!elemento.empty()) {
        std::string abre = "<";
        abre.append(elemento);
        de = g.find(abre);
        if (de == npos)
            return {};
    }
    std::size_t depois = npos;
    for (std::size_t p = g.find(nome, de); p != npos; p = g.find(nome, p + 1)) {
        const std::size_t q = p + nome.size();
        // Skips matches that merely begin a longer name, since the name has to be followed by an
        // equals sign or a blank.
        if (q < g.size() && (g[q] == '=' || g[q] == ' ')) {
            depois = q;
            break;
        }
    }
    if (depois == npos)
        return {};
    const std::size_t aspa = g.find_first_of("\"'", depois);
    if (aspa == npos)
        return {};
    // The value ends at the same kind of quote that opened it, so an apostrophe may stand inside a
    // value in double quotes.
    const std::size_t fecha = g.find(g[aspa], aspa + 1);
    if (fecha == npos)
        return {};
    return DecodificarTexto(g.substr(aspa + 1, fecha - aspa - 1));
}

std::string TLeitor::DecodificarTexto(std::string_view texto)
{
    static constexpr std::string_view abreCdata = "<![CDATA[";
    static constexpr std::string_view fechaCdata = "]]>";
    std::string out;
    out.reserve(texto.size());
    // One CDATA mark anywhere switches the whole text to this branch: the marks are dropped and
    // entities stay as written, because inside CDATA an ampersand is plain text.
    if (texto.find(abreCdata) != npos) {
        for (std::size_t i = 0; i < texto.size();) {
            if (texto.compare(i, abreCdata.size(), abreCdata) == 0) {
                i += abreCdata.size();
                continue;
            }
            if (texto.compare(i, fechaCdata.size(), fechaCdata) == 0) {
                i += fechaCdata.size();
                continue;
            }
            out += texto[i++];
        }
        return std::string(trim(out));
    }
    for (std::size_t i = 0; i < texto.size();) {
        if (texto[i] == '&') {
            // Decoded output is not scanned again, so an escaped ampersand followed by "lt;"
            // yields the text of an entity and not a less-than sign.
            const std::size_t n = decodeEntity(texto.substr(i), out);
            if (n > 0) {
                i += n;
                continue;
            }
        }
        out += texto[i++];
    }
    return std::string(trim(out));
}

// Joins the digits found and ignores everything else: "12.345" gives 12345 and "-5" gives 5.
// Without any digit the result is 0; LerInteiroEstrito is the reader that keeps the sign and
// refuses other characters.
int TLeitor::LerInteiro(std::string_view texto)
{
    std::string digitos;
    for (char c : texto)
        if (c >= '0' && c <= '9')
            digitos += c;
    if (digitos.empty())
        return 0;
    int valor = 0;
    const auto [ptr, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
    // With digits alone in the buffer, a failure here means the number does not fit an int, as
    // with 3000000000.
    if (ec != std::errc() || ptr != digitos.data() + digitos.size())
        throw ELeitorValor("'" + std::string(texto) + "' não é um valor inteiro válido");
    return valor;
}

int TLeitor::LerInteiroEstrito(std::string_view texto)
{
    const std::string_view t = trim(texto);
    std::string_view digitos = t;
    bool negativo = false;
    if (!digitos.empty() && (digitos.front() == '-' || digitos.front() == '+')) {
        negativo = digitos.front() == '-';
        digitos.remove_prefix(1);
    }
    // Read into a wider type because the sign is applied afterwards: the digits of -2147483648
    // exceed an int until they are negated.
    long long valor = 0;
    const auto [ptr, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
    // The sign has been taken off already, but from_chars accepts a minus of its own; the extra
    // test refuses texts such as "+-5".
    if (digitos.empty() || digitos.front() == '-' || ec != std::errc() || ptr != digitos.data() + digitos.size())
        throw ELeitorValor("'" + std::string(t) + "' não é um valor inteiro válido");
    if (negativo)
        valor = -valor;
    if (valor < INT_MIN || valor > INT_MAX)
        throw ELeitorValor("'" + std::string(t) + "' não é um valor inteiro válido");
    return static_cast<int>(valor);
}

double TLeitor::LerDecimal(std::string_view texto)
{
    std::string t(trim(texto));
    // With several separators, those on the left go until one is left: 1.234.567,89.
    std::size_t separadores = 0;
    for (char c : t)
        if (c == '.' || c == ',')
            ++separadores;
    std::string normal;
    normal.reserve(t.size());
    for (char c : t) {
        if (c == '.' || c == ',') {
            // In 1.234.567,89 the count starts at 3: the two dots are dropped at 3 and 2, and the
            // comma, at 1, becomes the decimal point, giving 1234567.89. A lone separator is taken
            // as the decimal one, so "1.234" is a little over one.
            if (separadores-- > 1)
                continue;
            normal += '.';
        } else {
            normal += c;
        }
    }
    std::string_view n = normal;
    // A leading plus is removed because from_chars does not accept it.
    if (!n.empty() && n.front() == '+')
        n.remove_prefix(1);
    if (n.empty())
        return 0.0;
    double valor = 0.0;
    const auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), valor);
    // Text that is no number gives 0 instead of an exception, unlike the integer readers. The
    // finite test is needed because from_chars also reads "inf" and "nan".
    if (ec != std::errc() || ptr != n.data() + n.size() || !std::isfinite(valor))
        return 0.0;
    return valor;
}

core::TDateTime TLeitor::LerDataHora(std::string_view texto)
{
    const std::string_view t = trim(texto);
    if (t.empty())
        return core::TDateTime();
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    bool ok;
    // A slash anywhere selects the day-first layout. The fields are then read by position, without
    // checking the separators between them; in both layouts the time starts at position 12.
    if (t.find('/') != npos) // dd/mm/yyyy hh:nn:ss
        ok = positionNumber(t, 1, 2, dia) && positionNumber(t, 4, 2, mes) && positionNumber(t, 7, 4, ano);
    else // yyyy-mm-ddThh:nn:ss
        ok = positionNumber(t, 1, 4, ano) && positionNumber(t, 6, 2, mes) && positionNumber(t, 9, 2, dia);
    // Hour and minute are required, so a date alone is refused.
    ok = ok && positionNumber(t, 12, 2, hora) && positionNumber(t, 15, 2, minuto);
    // Seconds may be missing and then count as 0. What follows position 19, such as a zone offset,
    // is ignored: "2024-03-15T10:20:30-03:00" gives 10:20:30.
    if (ok && !positionNumber(t, 18, 2, segundo))
        segundo = 0;
    if (ok && (ano < 1 || hora > 23 || minuto > 59 || segundo > 59))
        ok = false;
    core::TDateTime data;
    // Month and day are left to the calendar check, which knows the length of each month.
    if (ok && !core::TryEncodeDate(ano, mes, dia, data))
        ok = false;
    if (!ok)
        throw ELeitorValor("'" + std::string(t) + "' não é uma data e hora válida");
    return core::EncodeDateTime(ano, mes, dia, hora, minuto, segundo);
}

} // namespace dfe
