// Field rules of the event writers: text forms, the field rule, alerts and the INI readers.
#include "reinf/model/ReinfCampos.h"

#include <algorithm>
#include <charconv>

#include "platform/dfe/IniFile.h"

namespace reinf {

namespace {

// Compared by hand because std::isspace depends on the locale and is undefined for negative char
// values, such as bytes of accented text.
bool ehBranco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters, so it must not outlive them. Text made only
// of blanks gives an empty view.
std::string_view aparar(std::string_view s)
{
    while (!s.empty() && ehBranco(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && ehBranco(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The minus sign counts towards the minimum size: -5 with size 3 gives "-05". Lista numbers its
// INI sections with this, so item 7 with three digits reads "007".
std::string FormatarInteiro(long long valor, int tamanhoMinimo)
{
    std::string digitos = std::to_string(valor < 0 ? -valor : valor);
    // A size of 0 with a negative value would give -1 here, which the cast would turn into a huge
    // padding count; hence the floor at 0.
    const std::size_t largura = static_cast<std::size_t>(std::max(0, tamanhoMinimo - (valor < 0 ? 1 : 0)));
    if (digitos.size() < largura)
        digitos.insert(0, largura - digitos.size(), '0');
    return valor < 0 ? "-" + digitos : digitos;
}

std::string AjustarLargura(std::string_view valor, int largura)
{
    // Trimming comes before measuring, so outer blanks never count as width: " 12 " at width 4
    // becomes "0012". A blank value becomes all zeros, not an empty text.
    std::string v(aparar(valor));
    const std::size_t n = static_cast<std::size_t>(std::max(0, largura));
    if (v.size() < n)
        v.insert(0, n - v.size(), '0');
    return v;
}

double LerDecimalIni(std::string_view texto)
{
    std::string_view t = aparar(texto);
    // std::from_chars does not accept a leading plus sign.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    // "1.234,56" keeps only the comma, as a point, and parses as 1234.56. A lone separator is
    // always the decimal one, so "1.234" is 1.234, not a thousand.
    const std::size_t ultimo = t.find_last_of(",.");
    std::string limpo;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ',' || t[i] == '.') {
            if (i == ultimo)
                limpo += '.';
        } else {
            limpo += t[i];
        }
    }
    double v = 0;
    auto r = std::from_chars(limpo.data(), limpo.data() + limpo.size(), v, std::chars_format::fixed);
    // The end pointer must reach the end of the text, so "12abc" gives 0 rather than 12. The fixed
    // format makes "1e3" fail the same way.
    if (limpo.empty() || r.ec != std::errc() || r.ptr != limpo.data() + limpo.size())
        return 0;
    return v;
}

core::TDateTime LerDataIni(std::string_view texto, std::string_view secao, std::string_view chave)
{
    const std::string_view t = aparar(texto);
    if (t.empty() || t == "0")
        return {};
    int partes[3] = {0, 0, 0};
    std::size_t inicio = 0;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        // The third part runs to the end of the text, so an extra "/" stays inside it and fails
        // the full-match test below.
        const std::size_t fim = i < 2 ? t.find('/', inicio) : t.size();
        if (fim == std::string_view::npos || fim == inicio) {
            ok = false;
            break;
        }
        auto r = std::from_chars(t.data() + inicio, t.data() + fim, partes[i]);
        ok = r.ec == std::errc() && r.ptr == t.data() + fim;
        inicio = fim + 1;
    }
    core::TDateTime d;
    // Parts are stored as day, month, year and passed reversed. The lower bound on the year
    // refuses two-digit years such as "01/02/24".
    if (ok && partes[2] >= 1000 && core::TryEncodeDate(partes[2], partes[1], partes[0], d))
        return d;
    throw core::Error("'" + std::string(t) + "' não é uma data válida (seção " + std::string(secao) + ", chave "
                      + std::string(chave) + ")");
}

// ---------------------------------------------------------------------------------------------
// Descriptors
// ---------------------------------------------------------------------------------------------

void LerIniCabecalho(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento, TIdeEvento& ideEvento,
                     TideContri& ideContri, TTipoOperacao* modo, TContribuinte tipoContribuinte)
{
    bool ok = false;
    evento.Id = ini.ReadString(elemento, "Id", "");
    evento.Sequencial = ini.ReadInteger(elemento, "Sequencial", 0);
    // The periodic readers below pass null, as they have no mode to store.
    if (modo)
        *modo = StrToTipoOperacao(ok, ini.ReadString(elemento, "ModoLancamento", "inclusao"));
    ideEvento.ProcEmi = StrToprocEmi(ok, ini.ReadString("ideEvento", "procEmi", "1"));
    ideEvento.VerProc = ini.ReadString("ideEvento", "verProc", "");
    ideContri.OrgaoPublico = tipoContribuinte == TContribuinte::tcOrgaoPublico;
    ideContri.TpInsc = StrTotpInsc(ok, ini.ReadString("ideContri", "tpInsc", "1"));
    ideContri.NrInsc = ini.ReadString("ideContri", "nrInsc", "");
}

void LerIniRetificacao(const dfe::IniFile& ini, TIndRetificacao& indRetif, std::string& nrRecibo)
{
    bool ok = false;
    indRetif = StrToIndRetificacao(ok, ini.ReadString("ideEvento", "indRetif", "1"));
    nrRecibo = ini.ReadString("ideEvento", "nrRecibo", "");
}

void LerIniCabecalhoPeriodico(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento,
                              TIdeEvento2& ideEvento, TideContri& ideContri, TContribuinte tipoContribuinte,
                              bool retificacao)
{
    // Without retificacao, both fields keep what the object already held.
    if (retificacao)
        LerIniRetificacao(ini, ideEvento.indRetif, ideEvento.NrRecibo);
    ideEvento.perApur = ini.ReadString("ideEvento", "perApur", "");
    LerIniCabecalho(ini, elemento, evento, ideEvento, ideContri, nullptr, tipoContribuinte);
}

// The context is a copy, so later changes to the event do not reach it. An import must build it
// after the header values passed here have been read.
TContextoEvento ContextoDoEvento(const TReinfEvento& evento, TtpInsc tpInsc, TTipoOperacao modo, std::string perApur)
{
    TContextoEvento c;
    c.VersaoDF = evento.VersaoDF;
    c.TipoContribuinte = evento.Configuracoes().Geral().TipoContribuinte;
    c.ModoLancamento = modo;
    c.TpInsc = tpInsc;
    c.perApur = std::move(perApur);
    return c;
}

bool ImportarIni(TReinfEvento& evento, const std::string& AIniString,
                 const std::function<void(const dfe::IniFile&)>& ler)
{
    // The parsed file exists only during this call, so ler must not keep a reference to it. An
    // exception here or below leaves the event with whatever was already filled in.
    ler(dfe::IniFile::FromText(AIniString));
    evento.GerarXML();
    evento.SetXML(evento.XML());
    return true;
}

std::string TLeituraIni::Ler(const std::string& secao, const std::string& chave, const std::string& padrao) const
{
    // The default replaces only a missing key; a key found with empty text returns that empty
    // text. Lista therefore tests for empty as well as for its "FIM" default.
    auto v = Ini.Value(secao, chave);
    return v ? *v : padrao;
}

bool TLeituraIni::Existe(const std::string& secao, const std::string& chave) const
{
    return Ini.ValueExists(secao, chave);
}

std::string NomeModoLancamento(TTipoOperacao modo)
{
    // Envolver uses this name for both the opening and the closing element.
    switch (modo) {
    case TTipoOperacao::toAlteracao: return "alteracao";
    case TTipoOperacao::toExclusao: return "exclusao";
    default: return "inclusao";
    }
}

TCondicaoIni ChavePreenchida(std::string chave)
{
    // The closure owns its key because rows keep the condition long after this call. Missing and
    // empty keys both fail; unlike SePreenchido, blanks are not trimmed.
    return [chave = std::move(chave)](const TLeituraIni& l, const std::string& secao) {
        return !l.Ler(secao, chave, "").empty();
    };
}

TCondicaoIni IniForaDeExclusao()
{
    // The section is ignored. When this fails, a group row returns before reaching its accessor,
    // so a lazily created sub-object is not created.
    return
        [](const TLeituraIni& l, const std::string&) { return l.Contexto.ModoLancamento != TTipoOperacao::toExclusao; };
}

TCondicaoIni IniAlteracao()
{
    // NovaValidade relies on this: for other modes the read never touches the lazy object, so
    // novaValidadeInst stays as it was.
    return [](const TLeituraIni& l, const std::string&) {
        return l.Contexto.ModoLancamento == TTipoOperacao::toAlteracao;
    };
}

TCondicaoIni IniAPartirDe(TVersaoReinf v)
{
    // Versions compare by enumerator value, so TVersaoReinf must keep its enumerators in ascending
    // version order.
    return [v](const TLeituraIni& l, const std::string&) { return l.Contexto.VersaoDF >= v; };
}

void LerIniCabecalhoApuracao(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento,
                             TIdeEvento3& ideEvento, TideContri& ideContri, TContribuinte tipoContribuinte)
{
    LerIniRetificacao(ini, ideEvento.indRetif, ideEvento.NrRecibo);
    // An invalid date throws here, before the rest of the header is read.
    ideEvento.dtApuracao = LerDataIni(ini.ReadString("ideEvento", "dtApuracao", "0"), "ideEvento", "dtApuracao");
    LerIniCabecalho(ini, elemento, evento, ideEvento, ideContri, nullptr, tipoContribuinte);
}

const TGrupoCampos<TidePeriodo>& GrupoPeriodo()
{
    // Group rows store a pointer to this table, so it must have static storage; a local or
    // returned copy would leave them dangling. Row order is both the element order and the choice
    // of sentinel key, here "iniValid".
    static const TGrupoCampos<TidePeriodo> d{
        Texto("iniValid", &TidePeriodo::IniValid, 7, 7, TOcorrencia::Obrigatoria),
        Texto("fimValid", &TidePeriodo::FimValid, 7, 7, TOcorrencia::Opcional),
    };
    return d;
}

} // namespace reinf
