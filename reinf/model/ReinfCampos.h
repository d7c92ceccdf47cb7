// Field rules shared by every EFD-Reinf event writer: field kinds and their text forms, omission
// of empty optional values, size and list-limit alerts, owning lists, and group descriptors
// walked by one generic XML writer and one generic INI reader.
//
// Each event group is described once by a table of rows (fields, sub-groups, lists, hooks);
// the same table writes the group and reads it back from an INI text, so the two cannot drift.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"
#include "platform/dfe/TGerador.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/TListaReinf.h"
#include "reinf/model/TReinfEvento.h"

namespace dfe {
class IniFile;
}

namespace reinf {

// ---------------------------------------------------------------------------------------------
// Field kinds and the INI readers
// ---------------------------------------------------------------------------------------------

// The field rule itself (formats, omission, size alerts, escaping) is the platform writer's,
// dfe::TGerador, with its one rounding rule (half away from zero); the rows below only say
// which kind, size and occurrence each element has.
using dfe::TTipoCampo;

/// Occurrence 0-1 (left out when empty) or 1 (always written).
enum class TOcorrencia { Opcional = 0, Obrigatoria = 1 };

/// Number reader of the INI imports: "," or "." as decimal separator; when several separators
/// occur only the last one counts; an empty or invalid text gives 0.
double LerDecimalIni(std::string_view texto);
/// Date reader of the INI imports, in the short date format "dd/mm/yyyy": "0" or an empty text
/// gives no date. Any other text that is not a date raises core::Error naming section and key.
core::TDateTime LerDataIni(std::string_view texto, std::string_view secao, std::string_view chave);
/// Plain decimal, padded on the left with "0" to the minimum size.
std::string FormatarInteiro(long long valor, int tamanhoMinimo);
/// A value the writer brings to a fixed width: trimmed and padded on the left with "0". A
/// longer value is kept whole rather than cut: cutting would send other content than the
/// user's, while the whole value draws the size alert and the schema's rejection.
std::string AjustarLargura(std::string_view valor, int largura);

/// INI frame shared by the events: the first section (named after the event element) gives
/// "Id", "Sequencial" (0) and, when `modo` is given, "ModoLancamento" ("inclusao"); "ideEvento"
/// gives "procEmi" ("1") and "verProc"; "ideContri" gives "tpInsc" ("1") and "nrInsc".
/// OrgaoPublico follows the component's contributor type, not the text.
void LerIniCabecalho(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento, TIdeEvento& ideEvento,
                     TideContri& ideContri, TTipoOperacao* modo, TContribuinte tipoContribuinte);
/// The header of the periodic events: the frame above plus "perApur" of "ideEvento" and, with
/// `retificacao`, "indRetif" ("1") and "nrRecibo". The closings and the reopening (R-2098,
/// R-2099, R-4099) read the period alone.
void LerIniCabecalhoPeriodico(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento,
                              TIdeEvento2& ideEvento, TideContri& ideContri, TContribuinte tipoContribuinte,
                              bool retificacao = true);
/// "indRetif" ("1") and "nrRecibo" of "ideEvento", for every periodic event (R-3010 included).
void LerIniRetificacao(const dfe::IniFile& ini, TIndRetificacao& indRetif, std::string& nrRecibo);
/// The INI import of the events: `ler` fills the event from the text, then the event is
/// generated and its document stored through the XML property (signed, and validated when its
/// kind has a schema); errors reach the caller. Returns true.
bool ImportarIni(TReinfEvento& evento, const std::string& AIniString,
                 const std::function<void(const dfe::IniFile&)>& ler);

// ---------------------------------------------------------------------------------------------
// Owning lists of the event model
// ---------------------------------------------------------------------------------------------

/// A sub-object created on first access; `Inst` tells whether it exists without creating it.
template <class T> class TPreguicoso {
public:
    T& get()
    {
        if (!m_obj)
            m_obj = std::make_unique<T>();
        return *m_obj;
    }
    bool Inst() const { return static_cast<bool>(m_obj); }
    const T* peek() const { return m_obj.get(); }
    void reset() { m_obj.reset(); }

private:
    std::unique_ptr<T> m_obj;
};

// ---------------------------------------------------------------------------------------------
// Group descriptors
// ---------------------------------------------------------------------------------------------

/// What the rows of an event may test: layout version, contributor type, mode of a table
/// event, the contributor's inscription type and the period.
struct TContextoEvento {
    TVersaoReinf VersaoDF = TVersaoReinf::v2_01_02;
    TContribuinte TipoContribuinte = TContribuinte::tcPessoaJuridica;
    TTipoOperacao ModoLancamento = TTipoOperacao::toInclusao;
    TtpInsc TpInsc = TtpInsc::tiCNPJ;
    std::string perApur;
};

/// The context of an event's rows: the event's layout version (taken by the writer frame), the
/// component's contributor type and what the event itself gives.
TContextoEvento ContextoDoEvento(const TReinfEvento& evento, TtpInsc tpInsc,
                                 TTipoOperacao modo = TTipoOperacao::toInclusao, std::string perApur = {});

/// State of one INI import: the document, the event's context (read first) and the numbers of
/// the enclosing list items, appended to the section names of nested groups.
struct TLeituraIni {
    const dfe::IniFile& Ini;
    TContextoEvento Contexto;
    std::string Sufixo;
    /// The value of a key, or the default when the key is missing.
    std::string Ler(const std::string& secao, const std::string& chave, const std::string& padrao) const;
    bool Existe(const std::string& secao, const std::string& chave) const;
};

template <class T> using TCondicao = std::function<bool(const T&, const TContextoEvento&)>;
using TCondicaoIni = std::function<bool(const TLeituraIni&, const std::string& secao)>;

/// Per-row options. `se`: the row is written only when it holds. `seIni`: the row is read only
/// when it holds (given the row's own section). `chaveIni`/`secaoIni`: the INI key or section
/// when it differs from the element name. `padraoIni`: the INI default.
template <class T> struct TOpcoes {
    TCondicao<T> se{};
    TCondicaoIni seIni{};
    std::string chaveIni{};
    std::string secaoIni{};
    std::string padraoIni{};
    bool semIni = false;
    /// Lists: the list goes on while this holds for the next numbered section, in place of the
    /// sentinel-key test (a sentinel made of several keys).
    TCondicaoIni continuaIni{};
};

/// One row of a group: its writer and its INI reader. `chaveIni` is the key a field reads (the
/// first one is a list's sentinel); empty for groups and hooks.
template <class T> struct TLinha {
    std::function<void(dfe::TGerador&, T&, const TContextoEvento&)> escrever;
    std::function<void(T&, const std::string& secao, const TLeituraIni&)> ler;
    std::string chaveIni;
};

/// The rows of one group, in element order.
template <class T> class TGrupoCampos {
public:
    TGrupoCampos(std::initializer_list<TLinha<T>> linhas) : m_linhas(linhas) {}

    void Escrever(dfe::TGerador& g, T& obj, const TContextoEvento& c) const
    {
        for (const auto& l : m_linhas)
            if (l.escrever)
                l.escrever(g, obj, c);
    }
    void Ler(T& obj, const std::string& secao, const TLeituraIni& leitura) const
    {
        for (const auto& l : m_linhas)
            if (l.ler)
                l.ler(obj, secao, leitura);
    }
    /// The first key the group reads: the sentinel of a list of such groups.
    std::string ChaveSentinela() const
    {
        for (const auto& l : m_linhas)
            if (!l.chaveIni.empty())
                return l.chaveIni;
        return {};
    }

private:
    std::vector<TLinha<T>> m_linhas;
};

namespace detalhe {
template <class T> bool deveEscrever(const TOpcoes<T>& op, const T& obj, const TContextoEvento& c)
{
    return !op.se || op.se(obj, c);
}
inline bool deveLer(const TCondicaoIni& seIni, const TLeituraIni& l, const std::string& secao)
{
    return !seIni || seIni(l, secao);
}
inline std::string chave(const char* nome, const std::string& chaveIni)
{
    return chaveIni.empty() ? std::string(nome) : chaveIni;
}

template <class T, class Valor, class Ler>
TLinha<T> campo(TTipoCampo tipo, const char* nome, int minimo, int maximo, TOcorrencia oc, TOpcoes<T> op, Valor valor,
                Ler ler)
{
    TLinha<T> linha;
    linha.chaveIni = op.semIni ? std::string() : chave(nome, op.chaveIni);
    linha.escrever = [=](dfe::TGerador& g, T& obj, const TContextoEvento& c) {
        if (deveEscrever(op, obj, c))
            g.wCampo(tipo, "", nome, minimo, maximo, static_cast<int>(oc), valor(obj));
    };
    if (!op.semIni) {
        std::string k = linha.chaveIni;
        linha.ler = [=](T& obj, const std::string& secao, const TLeituraIni& l) {
            if (deveLer(op.seIni, l, secao))
                ler(obj, l.Ler(secao, k, op.padraoIni), secao, k);
        };
    }
    return linha;
}
} // namespace detalhe

/// Text field.
template <class T>
TLinha<T> Texto(const char* nome, std::string T::*membro, int minimo, int maximo, TOcorrencia oc, TOpcoes<T> op = {})
{
    return detalhe::campo<T>(
        TTipoCampo::tcStr, nome, minimo, maximo, oc, std::move(op),
        [membro](const T& o) -> const std::string& { return o.*membro; },
        [membro](T& o, const std::string& v, const std::string&, const std::string&) { o.*membro = v; });
}

/// Integer field (padded on the left to the minimum size).
template <class T, class N>
TLinha<T> Inteiro(const char* nome, N T::*membro, int minimo, int maximo, TOcorrencia oc, TOpcoes<T> op = {})
{
    return detalhe::campo<T>(
        TTipoCampo::tcInt, nome, minimo, maximo, oc, std::move(op),
        [membro](const T& o) { return static_cast<std::int64_t>(o.*membro); },
        [membro](T& o, const std::string& v, const std::string&, const std::string&) {
            try {
                o.*membro = static_cast<N>(std::stoll(v));
            } catch (const std::exception&) {
                o.*membro = 0;
            }
        });
}

/// Date field, "yyyy-mm-dd" (exactly 10 characters).
template <class T> TLinha<T> Data(const char* nome, core::TDateTime T::*membro, TOcorrencia oc, TOpcoes<T> op = {})
{
    if (op.padraoIni.empty())
        op.padraoIni = "0";
    return detalhe::campo<T>(
        TTipoCampo::tcDat, nome, 10, 10, oc, std::move(op), [membro](const T& o) { return o.*membro; },
        [membro](T& o, const std::string& v, const std::string& s, const std::string& k) {
            o.*membro = LerDataIni(v, s, k);
        });
}

/// Decimal field with two places (tcDe2) or one (tcDe1).
template <class T>
TLinha<T> Decimal(const char* nome, double T::*membro, int minimo, int maximo, TOcorrencia oc, TOpcoes<T> op = {},
                  TTipoCampo tipo = TTipoCampo::tcDe2)
{
    return detalhe::campo<T>(
        tipo, nome, minimo, maximo, oc, std::move(op), [membro](const T& o) { return o.*membro; },
        [membro](T& o, const std::string& v, const std::string&, const std::string&) { o.*membro = LerDecimalIni(v); });
}

/// Coded enumeration written as text through its conversion pair.
template <class T, class E>
TLinha<T> Codigo(const char* nome, E T::*membro, std::string (*paraTexto)(E), E (*doTexto)(bool&, std::string_view),
                 int minimo, int maximo, TOcorrencia oc, TOpcoes<T> op = {})
{
    return detalhe::campo<T>(
        TTipoCampo::tcStr, nome, minimo, maximo, oc, std::move(op),
        [membro, paraTexto](const T& o) { return paraTexto(o.*membro); },
        [membro, doTexto](T& o, const std::string& v, const std::string&, const std::string&) {
            bool ok = false;
            o.*membro = doTexto(ok, v);
        });
}

/// A sub-group reached through `acesso` (which may create it on first access); written as its
/// own element, read from its own section (name + enclosing list numbers).
template <class T, class G>
TLinha<T> GrupoDe(const char* nome, std::function<G&(T&)> acesso, const TGrupoCampos<G>& desc, TOpcoes<T> op = {})
{
    TLinha<T> linha;
    const TGrupoCampos<G>* d = &desc;
    linha.escrever = [=](dfe::TGerador& g, T& obj, const TContextoEvento& c) {
        if (!detalhe::deveEscrever(op, obj, c))
            return;
        g.wGrupo(nome);
        d->Escrever(g, acesso(obj), c);
        g.wGrupo(std::string("/") + nome);
    };
    if (!op.semIni) {
        std::string base = op.secaoIni.empty() ? std::string(nome) : op.secaoIni;
        linha.ler = [=](T& obj, const std::string&, const TLeituraIni& l) {
            std::string secao = base + l.Sufixo;
            if (detalhe::deveLer(op.seIni, l, secao))
                d->Ler(acesso(obj), secao, l);
        };
    }
    return linha;
}

/// Sub-group held as a member.
template <class T, class G>
TLinha<T> Grupo(const char* nome, G T::*membro, const TGrupoCampos<G>& desc, TOpcoes<T> op = {})
{
    return GrupoDe<T, G>(
        nome, [membro](T& o) -> G& { return o.*membro; }, desc, std::move(op));
}

/// Sub-group created on first access through a member function.
template <class T, class G>
TLinha<T> Grupo(const char* nome, G& (T::*metodo)(), const TGrupoCampos<G>& desc, TOpcoes<T> op = {})
{
    return GrupoDe<T, G>(
        nome, [metodo](T& o) -> G& { return (o.*metodo)(); }, desc, std::move(op));
}

/// A group element around rows of the same object; its name may depend on the context
/// (the mode group "inclusao" / "alteracao" / "exclusao").
template <class T>
TLinha<T> Envolver(std::function<std::string(const TContextoEvento&)> nome, const TGrupoCampos<T>& desc,
                   TOpcoes<T> op = {})
{
    TLinha<T> linha;
    const TGrupoCampos<T>* d = &desc;
    linha.escrever = [=](dfe::TGerador& g, T& obj, const TContextoEvento& c) {
        if (!detalhe::deveEscrever(op, obj, c))
            return;
        std::string n = nome(c);
        g.wGrupo(n);
        d->Escrever(g, obj, c);
        g.wGrupo("/" + n);
    };
    linha.ler = [=](T& obj, const std::string& secao, const TLeituraIni& l) { d->Ler(obj, secao, l); };
    return linha;
}

/// Name of the mode group of a table event.
std::string NomeModoLancamento(TTipoOperacao modo);

/// The mode group of a table event ("inclusao" / "alteracao" / "exclusao") around `desc`.
template <class T> TLinha<T> GrupoModo(const TGrupoCampos<T>& desc)
{
    return Envolver<T>([](const TContextoEvento& c) { return NomeModoLancamento(c.ModoLancamento); }, desc);
}

/// A text the writer brings to a width that may depend on the layout (AjustarLargura: padded,
/// never cut), then writes with that width as its size. INI: the raw text.
template <class T>
TLinha<T> TextoAjustado(const char* nome, std::string T::*membro, std::function<int(const TContextoEvento&)> largura,
                        TOcorrencia oc, TOpcoes<T> op = {})
{
    TLinha<T> linha;
    linha.chaveIni = detalhe::chave(nome, op.chaveIni);
    linha.escrever = [=](dfe::TGerador& g, T& obj, const TContextoEvento& c) {
        if (!detalhe::deveEscrever(op, obj, c))
            return;
        const int w = largura(c);
        g.wCampo(TTipoCampo::tcStr, "", nome, w, w, static_cast<int>(oc), AjustarLargura(obj.*membro, w));
    };
    std::string k = linha.chaveIni;
    linha.ler = [=](T& obj, const std::string& secao, const TLeituraIni& l) {
        if (detalhe::deveLer(op.seIni, l, secao))
            obj.*membro = l.Ler(secao, k, op.padraoIni);
    };
    return linha;
}

/// A repeated group: one element per item in list order, then an alert when the count is above
/// the layout's limit. INI: numbered sections (stem + enclosing numbers + the item number with
/// `largura` digits, from 1), up to 9, 99 or 999 items; the list ends at the first number whose
/// sentinel key (the item group's first key) is missing, empty or "FIM".
template <class T, class L>
TLinha<T> Lista(const char* nome, L T::*membro, const TGrupoCampos<typename L::Item>& desc, int limite,
                const char* descricao, int largura, TOpcoes<T> op = {})
{
    using Item = typename L::Item;
    TLinha<T> linha;
    const TGrupoCampos<Item>* d = &desc;
    linha.escrever = [=](dfe::TGerador& g, T& obj, const TContextoEvento& c) {
        if (!detalhe::deveEscrever(op, obj, c))
            return;
        L& lista = obj.*membro;
        for (int i = 0; i < lista.Count(); ++i) {
            g.wGrupo(nome);
            d->Escrever(g, lista.Items(i), c);
            g.wGrupo(std::string("/") + nome);
        }
        g.wAlertaOcorrencias("", nome, descricao, static_cast<std::size_t>(lista.Count()),
                             static_cast<std::size_t>(limite));
    };
    if (!op.semIni) {
        std::string base = op.secaoIni.empty() ? std::string(nome) : op.secaoIni;
        linha.ler = [=](T& obj, const std::string&, const TLeituraIni& l) {
            const std::string sentinela = d->ChaveSentinela();
            int maximo = largura <= 1 ? 9 : largura == 2 ? 99 : 999;
            for (int i = 1; i <= maximo; ++i) {
                std::string numero = FormatarInteiro(i, largura);
                std::string secao = base + l.Sufixo + numero;
                if (!detalhe::deveLer(op.seIni, l, secao))
                    break;
                if (op.continuaIni) {
                    if (!op.continuaIni(l, secao))
                        break;
                } else if (std::string valor = l.Ler(secao, sentinela, "FIM"); valor.empty() || valor == "FIM") {
                    break;
                }
                TLeituraIni filho{l.Ini, l.Contexto, l.Sufixo + numero};
                d->Ler((obj.*membro).New(), secao, filho);
            }
        };
    }
    return linha;
}

/// A hook for a rule the rows above cannot express.
template <class T>
TLinha<T> Especial(std::function<void(dfe::TGerador&, T&, const TContextoEvento&)> escrever,
                   std::function<void(T&, const std::string&, const TLeituraIni&)> ler = {})
{
    TLinha<T> linha;
    linha.escrever = std::move(escrever);
    linha.ler = std::move(ler);
    return linha;
}

// Conditions used by many events.

/// Layout version `v` or later.
template <class T> TCondicao<T> APartirDe(TVersaoReinf v)
{
    return [v](const T&, const TContextoEvento& c) { return c.VersaoDF >= v; };
}
/// Layout version `v` or earlier.
template <class T> TCondicao<T> AteVersao(TVersaoReinf v)
{
    return [v](const T&, const TContextoEvento& c) { return c.VersaoDF <= v; };
}
/// The text member holds something besides blanks.
template <class T> TCondicao<T> SePreenchido(std::string T::*membro)
{
    return [membro](const T& o, const TContextoEvento&) {
        return (o.*membro).find_first_not_of(" \t\r\n") != std::string::npos;
    };
}
/// Not an exclusion.
template <class T> TCondicao<T> ForaDeExclusao()
{
    return [](const T&, const TContextoEvento& c) { return c.ModoLancamento != TTipoOperacao::toExclusao; };
}
/// INI: the section holds the key with a non-empty value.
TCondicaoIni ChavePreenchida(std::string chave);
/// INI: the event's mode is not exclusion / is alteration.
TCondicaoIni IniForaDeExclusao();
TCondicaoIni IniAlteracao();
/// INI: layout version `v` or later (keys the writer gates on the same version).
TCondicaoIni IniAPartirDe(TVersaoReinf v);

/// The header of R-3010, dated by day: "indRetif" ("1"), "nrRecibo" and "dtApuracao" (a date,
/// "0") of "ideEvento", then the frame of LerIniCabecalho.
void LerIniCabecalhoApuracao(const dfe::IniFile& ini, const std::string& elemento, TReinf& evento,
                             TIdeEvento3& ideEvento, TideContri& ideContri, TContribuinte tipoContribuinte);

/// iniValid (7-7, mandatory) and fimValid (7-7, optional): idePeriodo and novaValidade.
const TGrupoCampos<TidePeriodo>& GrupoPeriodo();

/// The new validity that the information group of a table event carries for an alteration:
/// created on first access, written only when it exists.
class TComNovaValidade {
public:
    TidePeriodo& novaValidade() { return m_novaValidade.get(); }
    bool novaValidadeInst() const { return m_novaValidade.Inst(); }

private:
    TPreguicoso<TidePeriodo> m_novaValidade;
};

/// novaValidade of a table event: written for an alteration and only when the lazy object
/// exists; read (and so created) for an alteration.
template <class T> TLinha<T> NovaValidade()
{
    return Grupo<T, TidePeriodo>("novaValidade", &T::novaValidade, GrupoPeriodo(),
                                 {.se =
                                      [](const T& i, const TContextoEvento& c) {
                                          return c.ModoLancamento == TTipoOperacao::toAlteracao && i.novaValidadeInst();
                                      },
                                  .seIni = IniAlteracao()});
}

} // namespace reinf
