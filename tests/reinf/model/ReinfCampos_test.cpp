// Field rules of the event writers, through the group rows an event describes itself with:
// formats, rounding, omission, empty mandatory elements, escaping, alerts; and the INI readers.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfCampos.h"

using namespace reinf;

namespace {

// One field for each kind of row under test. The defaults are the blank state, an empty text, zero
// and no date, which the omission cases use by passing Amostra{}.
struct Amostra {
    std::string texto;
    double valor = 0;
    long long numero = 0;
    core::TDateTime data;
    TtpSimNao simNao = TtpSimNao::tpSim;
};

struct Item {
    std::string chave;
    std::string nome;
};

struct ComLista {
    TListaReinf<Item> itens;
};

// The expected texts, such as 1234,57, depend on the decimal comma set here. Each case takes a new
// generator so that text and alerts from one do not reach the next.
dfe::TGerador geradorDeEvento()
{
    dfe::TGerador g;
    g.Opcoes.DecimalChar = ',';
    return g;
}

// Returns the whole text held by the generator, not just what this call added. The generator comes
// in by reference so that the caller can inspect its alerts afterwards.
template <class T>
std::string escrever(const TGrupoCampos<T>& d, T& obj, dfe::TGerador& g, const TContextoEvento& c = {})
{
    d.Escrever(g, obj, c);
    return g.ArquivoFormatoXML();
}

// Joins the alerts into one text, so a case can search for a fragment without knowing which alert
// holds it, and a failure prints them all.
std::string alertas(const dfe::TGerador& g)
{
    std::string s;
    for (const auto& a : g.ListaDeAlertas())
        s += a + "\n";
    return s;
}

constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

} // namespace

TEST(ReinfCampos, RegraDoCampo)
{
    struct Caso {
        const char* nome;
        TLinha<Amostra> linha;
        Amostra valor;
        const char* esperado;
        const char* alerta; // part of the alert text, or "" for none
    };
    // Builds a sample in which the given function sets what the case needs and everything else
    // keeps its default.
    auto com = [](auto preencher) {
        Amostra g;
        preencher(g);
        return g;
    };
    // The two numbers after the field are the minimum and maximum size. They raise alerts but
    // never cut the text. Rounding follows the decimal value: 2.675 is stored in binary slightly
    // below itself, so rounding the stored number would give 2,67, while 2,68 is required.
    const Caso casos[] = {
        {"valor arredondado", Decimal("v", &Amostra::valor, 1, 14, Obr), com([](Amostra& g) { g.valor = 1234.567; }),
         "<v>1234,57</v>", ""},
        {"duas casas sempre", Decimal("v", &Amostra::valor, 1, 14, Obr), com([](Amostra& g) { g.valor = 1234.5; }),
         "<v>1234,50</v>", ""},
        {"meio centavo para longe do zero", Decimal("v", &Amostra::valor, 1, 14, Obr),
         com([](Amostra& g) { g.valor = 2.675; }), "<v>2,68</v>", ""},
        {"meio centavo pequeno", Decimal("v", &Amostra::valor, 1, 14, Obr), com([](Amostra& g) { g.valor = 0.125; }),
         "<v>0,13</v>", ""},
        {"meio centavo negativo", Decimal("v", &Amostra::valor, 1, 14, Obr), com([](Amostra& g) { g.valor = -0.125; }),
         "<v>-0,13</v>", ""},
        {"sem separador de milhar", Decimal("v", &Amostra::valor, 1, 14, Obr),
         com([](Amostra& g) { g.valor = 1234567.891; }), "<v>1234567,89</v>", ""},
        {"opcional zero ausente", Decimal("v", &Amostra::valor, 1, 14, Opc), Amostra{}, "", ""},
        {"obrigatorio zero", Decimal("v", &Amostra::valor, 1, 14, Obr), Amostra{}, "<v>0,00</v>", ""},
        {"uma casa", Decimal("v", &Amostra::valor, 1, 4, Obr, {}, TTipoCampo::tcDe1),
         com([](Amostra& g) { g.valor = 12; }), "<v>12,0</v>", ""},
        {"texto obrigatorio vazio", Texto("t", &Amostra::texto, 1, 70, Obr), Amostra{}, "<t/>",
         "Nenhum valor informado"},
        {"texto opcional em branco ausente", Texto("t", &Amostra::texto, 1, 70, Opc),
         com([](Amostra& g) { g.texto = "   "; }), "", ""},
        {"e comercial escapado", Texto("t", &Amostra::texto, 1, 70, Obr),
         com([](Amostra& g) { g.texto = "A & B <C>"; }), "<t>A &amp; B &lt;C&gt;</t>", ""},
        {"acentos, brancos e quebras", Texto("t", &Amostra::texto, 1, 70, Obr),
         com([](Amostra& g) { g.texto = "  Ação   em\r\ncurso  "; }), "<t>Acao em curso</t>", ""},
        {"texto longo escrito inteiro", Texto("t", &Amostra::texto, 1, 3, Obr),
         com([](Amostra& g) { g.texto = "ABCDE"; }), "<t>ABCDE</t>", "Tamanho maior que o máximo permitido [ABCDE]"},
        {"texto curto escrito inteiro", Texto("t", &Amostra::texto, 11, 11, Obr),
         com([](Amostra& g) { g.texto = "123"; }), "<t>123</t>", "Tamanho menor que o mínimo permitido [123]"},
        {"data", Data("d", &Amostra::data, Obr), com([](Amostra& g) { g.data = core::EncodeDate(2024, 3, 5); }),
         "<d>2024-03-05</d>", ""},
        {"data opcional sem data ausente", Data("d", &Amostra::data, Opc), Amostra{}, "", ""},
        {"data obrigatoria sem data", Data("d", &Amostra::data, Obr), Amostra{}, "<d/>", "Nenhum valor informado"},
        {"inteiro com zeros a esquerda", Inteiro("n", &Amostra::numero, 7, 7, Obr),
         com([](Amostra& g) { g.numero = 12345; }), "<n>0012345</n>", ""},
        {"inteiro opcional zero ausente", Inteiro("n", &Amostra::numero, 1, 7, Opc), Amostra{}, "", ""},
        {"inteiro obrigatorio zero", Inteiro("n", &Amostra::numero, 7, 7, Obr), Amostra{}, "<n>0000000</n>", ""},
        {"codigo", Codigo("c", &Amostra::simNao, SimNaoToStr, StrToSimNao, 1, 1, Obr),
         com([](Amostra& g) { g.simNao = TtpSimNao::tpNao; }), "<c>N</c>", ""},
        {"condicao falsa nada escreve",
         Texto("t", &Amostra::texto, 1, 70, Obr, {.se = APartirDe<Amostra>(TVersaoReinf::v2_01_01)}),
         com([](Amostra& g) { g.texto = "x"; }), "", ""},
        {"condicao de versao ate",
         Texto("t", &Amostra::texto, 1, 70, Obr, {.se = AteVersao<Amostra>(TVersaoReinf::v1_05_01)}),
         com([](Amostra& g) { g.texto = "x"; }), "<t>x</t>", ""},
        {"condicao de texto preenchido",
         Decimal("v", &Amostra::valor, 1, 14, Obr, {.se = SePreenchido(&Amostra::texto)}),
         com([](Amostra& g) { g.texto = " "; }), "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TGrupoCampos<Amostra> d{c.linha};
        auto g = geradorDeEvento();
        Amostra obj = c.valor;
        TContextoEvento ctx;
        // The version makes the two conditions differ: "from 2_01_01" is false and writes nothing,
        // while "up to 1_05_01" is true because the limit itself is included.
        ctx.VersaoDF = TVersaoReinf::v1_05_01;
        EXPECT_EQ(escrever(d, obj, g, ctx), c.esperado);
        // A case without an expected alert demands an empty list, so an unexpected alert fails
        // even when the XML is right.
        if (*c.alerta)
            EXPECT_NE(alertas(g).find(c.alerta), std::string::npos) << alertas(g);
        else
            EXPECT_TRUE(g.ListaDeAlertas().empty()) << alertas(g);
    }
}

TEST(ReinfCampos, ListaEscreveTudoEAlertaAcimaDoLimite)
{
    static const TGrupoCampos<Item> dItem{Texto("chave", &Item::chave, 1, 5, Obr)};
    // The limit is 2 and the test adds three items. Going over it leaves the output complete and
    // is reported by an alert, so no data is dropped silently.
    static const TGrupoCampos<ComLista> d{Lista("item", &ComLista::itens, dItem, 2, "Lista de itens", 1)};
    ComLista obj;
    for (const char* k : {"a", "b", "c"})
        obj.itens.New().chave = k;
    auto g = geradorDeEvento();
    EXPECT_EQ(escrever(d, obj, g),
              "<item><chave>a</chave></item><item><chave>b</chave></item><item><chave>c</chave></item>");
    // This has to stop the test on failure, because the next check reads the first alert.
    ASSERT_EQ(g.ListaDeAlertas().size(), 1u);
    EXPECT_NE(g.ListaDeAlertas()[0].find("Número de ocorrências maior que o máximo permitido - Máximo 2"),
              std::string::npos);
}

TEST(ReinfCampos, LeituraIniDeListasAninhadas)
{
    struct Pai {
        std::string id;
        TListaReinf<Item> filhos;
    };
    struct Raiz {
        TListaReinf<Pai> pais;
    };
    static const TGrupoCampos<Item> dItem{Texto("chave", &Item::chave, 1, 5, Obr),
                                          Texto("nome", &Item::nome, 1, 5, Opc)};
    // The last argument of a list is the number of digits in its section index. Children use two
    // digits after the parent's index, so filho102 is child 02 of pai1.
    static const TGrupoCampos<Pai> dPai{Texto("id", &Pai::id, 1, 5, Obr),
                                        Lista("filho", &Pai::filhos, dItem, 9, "", 2)};
    static const TGrupoCampos<Raiz> d{Lista("pai", &Raiz::pais, dPai, 9, "", 1)};
    // Two ways to end a list are covered. The key value FIM in filho201 leaves the second parent
    // without children, and the empty id in pai3 ends the parents, so pai4 is not read although it
    // has an id. Two parents remain.
    const auto ini = dfe::IniFile::FromText("[pai1]\nid=P1\n[filho101]\nchave=a\nnome=x\n[filho102]\nchave=b\n"
                                            "[pai2]\nid=P2\n[filho201]\nchave=FIM\n[pai3]\nid=\n[pai4]\nid=P4\n");
    Raiz r;
    d.Ler(r, "", TLeituraIni{ini, {}, ""});
    ASSERT_EQ(r.pais.Count(), 2);
    ASSERT_EQ(r.pais.Items(0).filhos.Count(), 2);
    EXPECT_EQ(r.pais.Items(0).filhos.Items(1).chave, "b");
    EXPECT_EQ(r.pais.Items(0).filhos.Items(0).nome, "x");
    EXPECT_EQ(r.pais.Items(1).filhos.Count(), 0);
}

TEST(ReinfCampos, LeitorDeValoresIni)
{
    // Either separator can be the decimal one. When both occur the last one decides: "1.234,56"
    // and "1,234.56" are the same number. Text that is not entirely a number gives 0, so "12x"
    // does not become 12.
    const struct {
        const char* texto;
        double esperado;
    } casos[] = {
        {"1234,56", 1234.56},
        {"1234.56", 1234.56},
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {" 12,5 ", 12.5},
        {"-3,25", -3.25},
        {"", 0},
        {"abc", 0},
        {"12x", 0},
        {"7", 7},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_DOUBLE_EQ(LerDecimalIni(c.texto), c.esperado);
    }
    // Both "0" and an empty text mean no date. An impossible date such as 31/02/2024 throws
    // instead, so a typing error is not mistaken for a missing date.
    EXPECT_TRUE(LerDataIni("0", "s", "k").isNull());
    EXPECT_TRUE(LerDataIni("", "s", "k").isNull());
    EXPECT_EQ(LerDataIni("05/03/2024", "s", "k"), core::EncodeDate(2024, 3, 5));
    EXPECT_EQ(LerDataIni("5/3/2024", "s", "k"), core::EncodeDate(2024, 3, 5));
    EXPECT_THROW(LerDataIni("31/02/2024", "s", "k"), core::Error);
}

TEST(ReinfCampos, LarguraFixaCompletaSemCortar)
{
    // Outer blanks are removed before the zeros are added: " 12 " becomes "12" and then "0012" at
    // width 4.
    EXPECT_EQ(AjustarLargura(" 12 ", 4), "0012");
    EXPECT_EQ(AjustarLargura("1234", 4), "1234");
    EXPECT_EQ(AjustarLargura("12345", 4), "12345"); // kept whole: the size alert and the schema catch it
    EXPECT_EQ(AjustarLargura("", 2), "00");
    EXPECT_EQ(FormatarInteiro(7, 3), "007");
    // The sign counts towards the width and stays in front of the zeros, which leaves room for a
    // single zero before the 7.
    EXPECT_EQ(FormatarInteiro(-7, 3), "-07");
}

TEST(ReinfCampos, IndiceForaDaLista)
{
    TListaReinf<Item> l;
    l.New();
    EXPECT_NO_THROW(l.Items(0));
    // The exception is caught by hand because the message is checked too: it must carry the index
    // that was asked for.
    try {
        l.Items(1);
        FAIL();
    } catch (const core::Error& e) {
        EXPECT_STREQ(e.what(), "Índice da lista fora dos limites (1)");
    }
    EXPECT_THROW(l.Items(-1), core::Error);
    // The reference returned is the element stored in the list, now at index 1, the position that
    // threw a moment ago. Filling it in therefore changes the list.
    Item& novo = l.Add();
    EXPECT_EQ(&novo, &l.Items(1));
}

TEST(ReinfCampos, SubObjetoCriadoNoPrimeiroAcesso)
{
    // Asking whether the object exists must not create it; get() does. The second get() returns
    // the same object, since the key set through the first is still there.
    TPreguicoso<Item> p;
    EXPECT_FALSE(p.Inst());
    p.get().chave = "x";
    EXPECT_TRUE(p.Inst());
    EXPECT_EQ(p.get().chave, "x");
}

TEST(ReinfCampos, CabecalhoIniDosEventosPeriodicos)
{
    // An empty derived type is enough, because the fields the header reader fills, Id and
    // Sequencial, come from the base.
    struct Evento : TReinf {};
    // The text has no procEmi and no tpInsc, so the first block also shows the defaults for
    // missing keys: the employer's application and CNPJ.
    const auto ini = dfe::IniFile::FromText("[evtX]\nId=ID1\nSequencial=9\n"
                                            "[ideEvento]\nindRetif=2\nnrRecibo=1-00-1234\nperApur=2024-05\n"
                                            "verProc=V1\n[ideContri]\nnrInsc=12345678000190\n");
    {
        SCOPED_TRACE("com retificacao");
        Evento e;
        TIdeEvento2 ide;
        TideContri contri;
        // The kind of taxpayer does not come from the INI text. The caller supplies it, and a
        // public body sets the OrgaoPublico flag.
        LerIniCabecalhoPeriodico(ini, "evtX", e, ide, contri, TContribuinte::tcOrgaoPublico);
        EXPECT_EQ(e.Id, "ID1");
        EXPECT_EQ(e.Sequencial, 9);
        EXPECT_EQ(ide.indRetif, TIndRetificacao::trRetificacao);
        EXPECT_EQ(ide.NrRecibo, "1-00-1234");
        EXPECT_EQ(ide.perApur, "2024-05");
        EXPECT_EQ(ide.ProcEmi, TprocEmi::peAplicEmpregador);
        EXPECT_EQ(ide.VerProc, "V1");
        EXPECT_EQ(contri.TpInsc, TtpInsc::tiCNPJ);
        EXPECT_EQ(contri.NrInsc, "12345678000190");
        EXPECT_TRUE(contri.OrgaoPublico);
    }
    {
        SCOPED_TRACE("so o periodo");
        Evento e;
        TIdeEvento2 ide;
        TideContri contri;
        // The final false leaves out the rectification data. The same text holds indRetif=2 and a
        // receipt number, yet the event stays original with no receipt, while the period is still
        // read.
        LerIniCabecalhoPeriodico(ini, "evtX", e, ide, contri, TContribuinte::tcPessoaJuridica, false);
        EXPECT_EQ(ide.indRetif, TIndRetificacao::trOriginal);
        EXPECT_EQ(ide.NrRecibo, "");
        EXPECT_EQ(ide.perApur, "2024-05");
    }
    {
        SCOPED_TRACE("padroes");
        TIdeEvento2 ide;
        // The field is preset to rectifying so that the check proves the reader writes the default
        // when the key is missing, rather than leaving the old value in place.
        ide.indRetif = TIndRetificacao::trRetificacao;
        LerIniRetificacao(dfe::IniFile::FromText("[ideEvento]\n"), ide.indRetif, ide.NrRecibo);
        EXPECT_EQ(ide.indRetif, TIndRetificacao::trOriginal);
    }
}
