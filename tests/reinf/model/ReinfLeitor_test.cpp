// Reading rules of the answers' text reader: groups, leaves, attributes and value kinds.
#include <chrono>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TLeitor.h"
#include "reinf/model/CommonReinfRetorno.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfRetEventos.h"

namespace {

// Chooses the reading method that executar calls. Inteiro and Estrito both read integers but
// differ on bad input: for Inteiro an empty leaf is 0 and "-5" gives 5, while Estrito fails on the
// empty leaf and keeps the sign of "-2".
enum class Tipo { Grupo, Texto, Inteiro, Decimal, DataHora, Estrito, Codigo, Atributo };

// The views do not own their text. They are filled from string literals, which last for the whole
// run; a row built from a temporary string would leave them dangling.
struct Caso {
    const char* nome;
    std::string_view xml;
    std::vector<std::string_view> grupos; // "nome" or "nome#n" (occurrence n), level by level
    Tipo tipo;
    std::string_view campo; // leaf or attribute name
    std::string_view esperado; // "ausente" when a group is not found; "erro" when the read fails
};

// Runs one case and gives its outcome as text.
std::string executar(const Caso& c)
{
    // A new reader for each case, so no group or position found by one case can affect the next.
    dfe::TLeitor l;
    l.Arquivo(std::string(c.xml));
    // Incremented before each search, so the first name is looked up at level 1 and each later one
    // inside the group found just before it.
    int nivel = 0;
    for (std::string_view g : c.grupos) {
        int item = 1;
        if (const auto p = g.find('#'); p != std::string_view::npos) {
            // The number has to be taken before the name is cut, since the next line drops
            // everything from the '#'. With "e#2" the item is 2 and the name "e"; without a '#'
            // the item stays 1.
            item = std::stoi(std::string(g.substr(p + 1)));
            g = g.substr(0, p);
        }
        // An empty result is how the reader says a group was not found, so the field is not read
        // at all and the outcome differs from that of an empty leaf.
        if (l.rExtrai(++nivel, g, item).empty())
            return "ausente";
    }
    // Only the reading is guarded. A value error becomes the outcome "erro"; another kind of
    // exception escapes and fails the test.
    try {
        char buf[64];
        switch (c.tipo) {
        case Tipo::Grupo: return std::string(l.Grupo());
        case Tipo::Texto: return l.rCampoStr(c.campo);
        case Tipo::Inteiro: return std::to_string(l.rCampoInt(c.campo));
        case Tipo::Estrito: return std::to_string(l.rCampoIntEstrito(c.campo));
        // Written with two decimals whatever the locale, and the string is built from the buffer
        // up to the end that to_chars returns. The last separator is the decimal one:
        // "1.234.567,89" gives "1234567.89" and "1234.56" stays as it is.
        case Tipo::Decimal: return {buf, std::to_chars(buf, buf + sizeof buf, l.rCampoDecimal(c.campo), std::chars_format::fixed, 2).ptr};
        case Tipo::DataHora: {
            const core::TDateTime d = l.rCampoDataHora(c.campo);
            // An empty leaf gives a null date, shown as "0", and not an error. The time is kept as
            // written: "10:11:12.345-03:00" gives 10:11:12, with the fraction dropped and no shift
            // for the offset.
            return d.isNull() ? "0" : core::ToIsoText(d);
        }
        case Tipo::Codigo: {
            bool ok = false;
            // The flag is ignored on purpose of the case: what counts is the value an unknown code
            // falls back to, so "9" comes out as "1".
            return reinf::tpInscToStr(reinf::StrTotpInsc(ok, l.rCampoStr(c.campo)));
        }
        // The current group is <r> while the attribute stands on the <e> inside it, so the search
        // is not limited to the group's own start tag.
        case Tipo::Atributo: return l.rAtributo(c.campo);
        }
    } catch (const dfe::ELeitorValor&) {
        return "erro";
    }
    // Reached only with a value outside the enumeration, and matches no expected text in the
    // table.
    return "?";
}

// A search resumes after the closing tag of the previous occurrence. In
// "<s><o>1<o>2</o>3</o><o>4</o></s>" the first one ends at the first closing tag, as
// "<o>1<o>2</o>"; the second is therefore "<o>4</o>", and there is no third. Case counts for
// groups and attributes but not for leaves: IDESTATUS is not found as a group, while CDRETORNO is
// read as cdRetorno.
const Caso casos[] = {
    // Groups: names with case, the short empty form absent, the first closing tag ends a group.
    {"ideStatus curto é ausente", "<r><ideStatus/></r>", {"r", "ideStatus"}, Tipo::Grupo, "", "ausente"},
    {"ideStatus curto com espaço é ausente", "<r><ideStatus /></r>", {"r", "ideStatus"}, Tipo::Grupo, "", "ausente"},
    {"forma curta encerra a lista mesmo com irmão depois",
     "<r><e>1</e><e/><e>3</e></r>",
     {"r", "e#2"},
     Tipo::Grupo,
     "",
     "ausente"},
    {"grupo em maiúsculas não é achado",
     "<r><IDESTATUS><cdRetorno>1</cdRetorno></IDESTATUS></r>",
     {"r", "ideStatus"},
     Tipo::Grupo,
     "",
     "ausente"},
    {"folha em maiúsculas é lida",
     "<r><ideStatus><CDRETORNO> 1 </CDRETORNO></ideStatus></r>",
     {"r", "ideStatus"},
     Tipo::Texto,
     "cdRetorno",
     "1"},
    {"terceira ocorrência", "<s><o>a</o><o>b</o><o>c</o></s>", {"s", "o#3"}, Tipo::Grupo, "", "<o>c</o>"},
    {"quarta ocorrência encerra a lista", "<s><o>a</o><o>b</o><o>c</o></s>", {"s", "o#4"}, Tipo::Grupo, "", "ausente"},
    {"fechamentos soltos: a primeira ocorrência", "<s></o></o><o>a</o></s>", {"s", "o#1"}, Tipo::Grupo, "", "<o>a</o>"},
    {"fechamentos soltos não repetem o elemento", "<s></o></o><o>a</o></s>", {"s", "o#2"}, Tipo::Grupo, "", "ausente"},
    {"grupo aninhado não se repete", "<s><o>1<o>2</o>3</o><o>4</o></s>", {"s", "o#3"}, Tipo::Grupo, "", "ausente"},
    {"grupo aninhado: a ocorrência seguinte",
     "<s><o>1<o>2</o>3</o><o>4</o></s>",
     {"s", "o#2"},
     Tipo::Grupo,
     "",
     "<o>4</o>"},
    {"primeiro fechamento encerra o grupo", "<r><g>1<g>2</g>3</g></r>", {"r", "g"}, Tipo::Grupo, "", "<g>1<g>2</g>"},
    {"grupo sem fechamento não é achado", "<r><g>1</r>", {"r", "g"}, Tipo::Grupo, "", "ausente"},
    {"nome mais longo não casa", "<r><gg>x</gg><g>y</g></r>", {"r", "g"}, Tipo::Grupo, "", "<g>y</g>"},
    {"grupo com atributos", R"(<r><g a="1">y</g></r>)", {"r", "g"}, Tipo::Texto, "g", "y"},
    {"grupo com dois-pontos após o nome", "<r><g:x>y</g></r>", {"r", "g"}, Tipo::Grupo, "", "<g:x>y</g>"},
    {"texto vazio", "", {"r"}, Tipo::Grupo, "", "ausente"},
    {"nível procurado no grupo do nível anterior", "<a><b>1</b></a><b>2</b>", {"a", "b"}, Tipo::Grupo, "", "<b>1</b>"},
    // Leaves: any depth, trimmed, attributes on the start tag, missing ones empty.
    {"folha em qualquer profundidade", "<r><g><h><v> x </v></h></g></r>", {"r"}, Tipo::Texto, "v", "x"},
    {"folha com atributos", R"(<r><v a="1">7</v></r>)", {"r"}, Tipo::Texto, "v", "7"},
    {"folha ausente é vazia", "<r><w>1</w></r>", {"r"}, Tipo::Texto, "v", ""},
    {"folha curta é vazia", "<r><v/><w>1</w></r>", {"r"}, Tipo::Texto, "v", ""},
    // Text kind.
    {"entidade", "<r><v>A &amp; B</v></r>", {"r"}, Tipo::Texto, "v", "A & B"},
    {"entidades nomeadas", "<r><v>&lt;&gt;&quot;&#39;&apos;</v></r>", {"r"}, Tipo::Texto, "v", "<>\"''"},
    {"referência hexadecimal", "<r><v>n&#xE3;o</v></r>", {"r"}, Tipo::Texto, "v", "não"},
    {"referência decimal", "<r><v>n&#227;o</v></r>", {"r"}, Tipo::Texto, "v", "não"},
    {"referência inválida fica como está",
     "<r><v>&#x110000;&#0;&bogus;</v></r>",
     {"r"},
     Tipo::Texto,
     "v",
     "&#x110000;&#0;&bogus;"},
    {"sem dupla decodificação", "<r><v>&amp;lt;</v></r>", {"r"}, Tipo::Texto, "v", "&lt;"},
    {"CDATA", "<r><v><![CDATA[x<y]]></v></r>", {"r"}, Tipo::Texto, "v", "x<y"},
    {"CDATA não decodifica entidades", "<r><v><![CDATA[a&amp;b]]></v></r>", {"r"}, Tipo::Texto, "v", "a&amp;b"},
    // Integer kind.
    {"inteiro negativo perde o sinal", "<r><v>-5</v></r>", {"r"}, Tipo::Inteiro, "v", "5"},
    {"inteiro vazio é 0", "<r><v></v></r>", {"r"}, Tipo::Inteiro, "v", "0"},
    {"inteiro com letras", "<r><v>MS0008</v></r>", {"r"}, Tipo::Inteiro, "v", "8"},
    {"inteiro grande demais", "<r><v>99999999999</v></r>", {"r"}, Tipo::Inteiro, "v", "erro"},
    // Decimal kind.
    {"decimal com vírgula e milhar", "<r><v>1.234,56</v></r>", {"r"}, Tipo::Decimal, "v", "1234.56"},
    {"decimal com ponto", "<r><v>1234.56</v></r>", {"r"}, Tipo::Decimal, "v", "1234.56"},
    {"decimal com vírgula", "<r><v>150,00</v></r>", {"r"}, Tipo::Decimal, "v", "150.00"},
    {"decimal com vários separadores", "<r><v>1.234.567,89</v></r>", {"r"}, Tipo::Decimal, "v", "1234567.89"},
    {"decimal ilegível é 0", "<r><v>abc</v></r>", {"r"}, Tipo::Decimal, "v", "0.00"},
    {"decimal vazio é 0", "<r><v/></r>", {"r"}, Tipo::Decimal, "v", "0.00"},
    {"decimal infinito é 0", "<r><v>inf</v></r>", {"r"}, Tipo::Decimal, "v", "0.00"},
    // Date-time kind.
    {"data com fração e fuso",
     "<r><v>2024-03-05T10:11:12.345-03:00</v></r>",
     {"r"},
     Tipo::DataHora,
     "v",
     "2024-03-05 10:11:12"},
    {"data sem segundos", "<r><v>2024-03-05T10:11</v></r>", {"r"}, Tipo::DataHora, "v", "2024-03-05 10:11:00"},
    {"data vazia é 0", "<r><v></v></r>", {"r"}, Tipo::DataHora, "v", "0"},
    {"data ilegível", "<r><v>2024-XX-05T10:11:12</v></r>", {"r"}, Tipo::DataHora, "v", "erro"},
    {"data sem hora", "<r><v>2024-03-05</v></r>", {"r"}, Tipo::DataHora, "v", "erro"},
    {"data com barras", "<r><v>05/03/2024 10:11:12</v></r>", {"r"}, Tipo::DataHora, "v", "2024-03-05 10:11:12"},
    {"data impossível", "<r><v>2024-02-30T10:00:00</v></r>", {"r"}, Tipo::DataHora, "v", "erro"},
    {"hora impossível", "<r><v>2024-03-05T25:00:00</v></r>", {"r"}, Tipo::DataHora, "v", "erro"},
    {"segundos ilegíveis são 0",
     "<r><v>2024-03-05T10:11:xx</v></r>",
     {"r"},
     Tipo::DataHora,
     "v",
     "2024-03-05 10:11:00"},
    // Strict integer (status codes of the REST form).
    {"estrito vazio", "<r><v></v></r>", {"r"}, Tipo::Estrito, "v", "erro"},
    {"estrito com letras", "<r><v>1a</v></r>", {"r"}, Tipo::Estrito, "v", "erro"},
    {"estrito com espaços", "<r><v> 7 </v></r>", {"r"}, Tipo::Estrito, "v", "7"},
    {"estrito negativo", "<r><v>-2</v></r>", {"r"}, Tipo::Estrito, "v", "-2"},
    // Code kind.
    {"código desconhecido dá o primeiro valor", "<r><tpInsc>9</tpInsc></r>", {"r"}, Tipo::Codigo, "tpInsc", "1"},
    {"código conhecido", "<r><tpInsc>4</tpInsc></r>", {"r"}, Tipo::Codigo, "tpInsc", "4"},
    // Attributes.
    {"atributo com entidade e aspas simples", "<r><e id='A&amp;B'/></r>", {"r"}, Tipo::Atributo, "id", "A&B"},
    {"atributo com caixa diferente não conta", R"(<r><e Id="X"/></r>)", {"r"}, Tipo::Atributo, "id", ""},
    {"atributo sem aspas é vazio", "<r><e id=X/></r>", {"r"}, Tipo::Atributo, "id", ""},
    {"atributo seguido de espaço", R"(<r><e id = "Y"/></r>)", {"r"}, Tipo::Atributo, "id", "Y"},
};

} // namespace

TEST(TLeitor, RegrasDeLeitura)
{
    // EXPECT keeps the loop going after a mismatch, so one run reports all failing cases by name.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(executar(c), c.esperado);
    }
}

TEST(TLeitor, AtributoProcuradoAPartirDoElemento)
{
    dfe::TLeitor l;
    l.Arquivo(R"(<a id="1"><b id="2"/></a>)");
    ASSERT_FALSE(l.rExtrai(1, "a").empty());
    EXPECT_EQ(l.rAtributo("id"), "1");
    // With an element name the search starts at that element, so the outer id="1" is passed over.
    // Without one it starts at the current group.
    EXPECT_EQ(l.rAtributo("id", "b"), "2");
    // An element that does not exist gives an empty text, the same as a missing attribute, and
    // raises no error.
    EXPECT_EQ(l.rAtributo("id", "c"), "");
}

TEST(TLeitor, ListaLongaLidaEmOrdem)
{
    // Each occurrence is found after the previous one's closing tag, also when the cursor of a
    // level is reused out of order.
    std::string xml = "<s>";
    // The value of each item equals its occurrence number, so reading the wrong one shows up at
    // once.
    for (int i = 1; i <= 500; ++i)
        xml += "<o><v>" + std::to_string(i) + "</v></o>";
    xml += "</s>";
    dfe::TLeitor l;
    l.Arquivo(xml);
    ASSERT_FALSE(l.rExtrai(1, "s").empty());
    int n = 1;
    // The list has no count to ask for: the first empty result ends it. Inside the loop rCampoInt
    // reads from the occurrence just extracted.
    for (; !l.rExtrai(2, "o", n).empty(); ++n)
        ASSERT_EQ(l.rCampoInt("v"), n);
    // Occurrence 501 is the first one missing, which means that all 500 were visited.
    EXPECT_EQ(n, 501);
    // Goes back from the failed 501 to 7, and then to 3, so the reader cannot rely on being asked
    // for rising numbers.
    ASSERT_FALSE(l.rExtrai(2, "o", 7).empty());
    EXPECT_EQ(l.rCampoInt("v"), 7);
    ASSERT_FALSE(l.rExtrai(2, "o", 3).empty());
    EXPECT_EQ(l.rCampoInt("v"), 3);
}

TEST(TLeitor, TextoHostilLidoEmTempoLinear)
{
    // Many stray closing tags before one large element, and deep nesting: read once, not once per
    // closing tag. The bound is generous; a quadratic read takes minutes here.
    std::string xml = "<Reinf><retornoLoteEventos><retornoEventos>";
    for (int i = 0; i < 100000; ++i)
        xml += "</evento>";
    // Two million characters behind 100000 stray closing tags: a reader that went over the element
    // once per tag would handle about 200 billion characters.
    xml += "<evento id=\"X\">" + std::string(2000000, 'x') + "</evento>";
    // These 200000 opening tags have no closing tag after them, so none of them forms a group.
    for (int i = 0; i < 100000; ++i)
        xml += "<evento><evento>";
    xml += "</retornoEventos></retornoLoteEventos></Reinf>";
    // Taken after the text is built, so only loading and reading are timed. The steady clock is
    // not affected by changes to the system time.
    const auto inicio = std::chrono::steady_clock::now();
    ReinfRetEventos::TRetEnvioLote r;
    // The text goes into the answer's own reader first, because LerXml takes no argument and reads
    // from there.
    r.Leitor.Arquivo(xml);
    EXPECT_TRUE(r.LerXml());
    // Only the large closed element counts; the stray closing tags and the unclosed openings add
    // nothing.
    EXPECT_EQ(r.evento.Count(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

TEST(TLeitor, NovoTextoEsqueceOsGrupos)
{
    dfe::TLeitor l;
    l.Arquivo("<s><o>1</o><o>2</o></s>");
    ASSERT_FALSE(l.rExtrai(1, "s").empty());
    // Leaves the reader on the second item of the first text, the state that loading another text
    // has to discard.
    ASSERT_FALSE(l.rExtrai(2, "o", 2).empty());
    l.Arquivo("<s><o>9</o></s>");
    // Before any search the current group is the whole new text, not the "<o>2</o>" found last.
    EXPECT_EQ(l.Grupo(), "<s><o>9</o></s>");
    ASSERT_FALSE(l.rExtrai(1, "s").empty());
    // The new list has one item, so a position kept from the old text would show here as a wrong
    // hit.
    EXPECT_TRUE(l.rExtrai(2, "o", 2).empty());
    // The failed search for item 2 must not prevent finding item 1 afterwards.
    EXPECT_EQ(l.rExtrai(2, "o", 1), "<o>9</o>");
}

TEST(TColecaoRetorno, IndiceForaDaLista)
{
    CommonReinf::TregOcorrsCollection lista;
    // New and Add both append an item and return a reference to it, so a field can be set in the
    // same statement.
    lista.New().codResp = "MS1";
    lista.Add().codResp = "MS2";
    EXPECT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.Items(1).codResp, "MS2");
    // A field nobody set reads as 0.
    EXPECT_EQ(lista.Items(0).tpOcorr, 0);
    // Indexes run from 0 to Count() - 1, so with two items 2 is the first one refused. A bad
    // index, negative ones included, throws and does not create an item.
    EXPECT_THROW(lista.Items(2), core::Error);
    EXPECT_THROW(lista.Items(-1), core::Error);
    CommonReinf::TregOcorrsCollectionItem outro;
    outro.codResp = "MS9";
    lista.Items(0) = outro; // replacing an item
    EXPECT_EQ(lista.Items(0).codResp, "MS9");
    // Copying the list copies its items: the later change to the original must not show in the
    // copy, which keeps "MS9".
    const CommonReinf::TregOcorrsCollection copia = lista;
    lista.Items(0).codResp = "mudou";
    EXPECT_EQ(copia.Items(0).codResp, "MS9");
}
