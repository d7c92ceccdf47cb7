// The R-2010 return messages grouped by invoice, and the invoice numbers of an event's
// establishment, on the demo month.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <random>

#include <QTemporaryDir>

#include "platform/dfe/DFeUtil.h"
#include "reinf/RetornosR2010Teste.h"
#include "reinf/apportionment/AgrupadorMensagensR2010.h"
#include "reinf/apportionment/MensagensRetornoR2010.h"
#include "support/LibraryFixture.h"

namespace {

using reinf::MensagensNotaR2010;
using reinfteste::localNota;
using reinfteste::retornoR2010;

/// "posicao:mensagem" per group of `agrupador`'s grouping, lines shown with "|".
std::vector<std::string> grupos(reinf::AgrupadorMensagensR2010& agrupador, const std::string& xml)
{
    // The texts are copied into strings of their own, so the result does not change when the same
    // grouper is used again.
    std::vector<std::string> out;
    for (const MensagensNotaR2010& g : agrupador.agrupar(QString::fromStdString(xml)))
        out.push_back(std::to_string(g.posicao) + ":" + g.mensagem.toStdString());
    for (auto& s : out)
        for (auto& c : s)
            if (c == '\r')
                c = '|';
    return out;
}

/// The same with a grouper of its own.
std::vector<std::string> grupos(const std::string& xml)
{
    // The grouper may end with this call, since what is returned holds copies.
    reinf::AgrupadorMensagensR2010 agrupador;
    return grupos(agrupador, xml);
}

using V = std::vector<std::string>;

// Expected groups read "position:1 - text|2 - text", numbered from 1 within each group.
// Occurrences join a group only while the invoice stays the same; those that name no invoice are
// gathered under position 0, after all the others, wherever they stood in the return.
TEST(AgruparMensagensR2010, GroupsTheOccurrencesByTheInvoiceTheirLocationNames)
{
    struct Case {
        const char* nome;
        std::vector<reinfteste::OcorrenciaR2010> ocorrencias;
        V esperado;
    };
    const Case cases[] = {
        {"two errors in the first invoice, one in the second",
         {{localNota(1), "MS0030", "Base inválida"},
          {localNota(1, "infoTpServ[2]/vlrRetencao"), "MS0031", "Retenção inválida"},
          {localNota(2), "MS0032", "Serviço não informado"}},
         {"1:1 - Base inválida|2 - Retenção inválida", "2:1 - Serviço não informado"}},
        {"errors without location make one last row",
         {{"", "MS0010", "Prestador sem cadastro"},
          {localNota(2), "MS0032", "Serviço não informado"},
          {"/Reinf/evtServTom/ideEvento/perApur", "MS0011", "Período fechado"}},
         {"2:1 - Serviço não informado", "0:1 - Prestador sem cadastro|2 - Período fechado"}},
        {"an error without location does not split an invoice's run",
         {{localNota(3), "MS1", "a"}, {"", "MS2", "b"}, {localNota(3), "MS3", "c"}, {localNota(1), "MS4", "d"}},
         {"3:1 - a|2 - c", "1:1 - d", "0:1 - b"}},
        {"an invoice met again after another starts a new row",
         {{localNota(1), "MS1", "a"}, {localNota(2), "MS2", "b"}, {localNota(1), "MS3", "c"}},
         {"1:1 - a", "2:1 - b", "1:1 - c"}},
        {"a location not followed by infoTpServ still names its invoice",
         {{localNota(2, "vlrBruto"), "MS0040", "Valor bruto inválido"}},
         {"2:1 - Valor bruto inválido"}},
        {"references are decoded once, accents kept",
         {{localNota(1), "MS0050", "Série &quot;A&quot; não permitida para a emissão &#231;&#xE3;o &amp; &lt;x&gt;"}},
         {"1:1 - Série \"A\" não permitida para a emissão ção & <x>"}},
        {"no occurrence, no row", {}, {}},
    };
    // One folder serves the schema checks of all the cases.
    const QTemporaryDir pasta;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(grupos(retornoR2010(c.ocorrencias)), c.esperado);
        // The test returns are the authority's: the totalizer validates against its schema.
        EXPECT_EQ(reinfteste::validaTotalizador(reinfteste::totalizadorR2010(c.ocorrencias),
                                                pasta.path().toStdString()),
                  "");
    }
    // The check itself refuses what the authority would not write (a seven-character code).
    EXPECT_NE(reinfteste::validaTotalizador(reinfteste::totalizadorR2010({{"", "MS00301", "x"}}),
                                            pasta.path().toStdString()),
              "");
}

// Broken returns have to give a defined answer, and long ones have to give it quickly: the time
// limit below catches a search that starts over for every occurrence.
TEST(AgruparMensagensR2010, MalformedReturnsEndAtOnceWithTheirRows)
{
    std::string muitas;
    // i % 3 + 1 runs 1, 2, 3, 1, ..., so no two neighbours share an invoice and each of the 20000
    // occurrences makes a group of its own.
    for (int i = 0; i < 20000; ++i)
        muitas += "<localErroAviso>/nfs[" + std::to_string(i % 3 + 1) + "]/infoTpServ</localErroAviso><dscResp>e"
            + std::to_string(i) + "</dscResp>";
    // Descriptions with no location after them, and locations closed only at the very end: each
    // used to search to the end of the text.
    std::string semLocal, fechadasNoFim;
    for (int i = 0; i < 100000; ++i)
        semLocal += "<regOcorrs><codResp>MS0010</codResp><dscResp>e" + std::to_string(i) + "</dscResp></regOcorrs>";
    // Each location opens before its description but the only closing tag comes after the last
    // one. No location is complete when a description starts, so all of them end up under position
    // 0.
    for (int i = 0; i < 20000; ++i)
        fechadasNoFim += "<localErroAviso>/nfs[1]/infoTpServ<dscResp>e" + std::to_string(i) + "</dscResp>";
    fechadasNoFim += "</localErroAviso>";
    struct Case {
        const char* nome;
        std::string xml;
        std::size_t linhas; // groups expected
        std::string primeiro; // first group, "" for none
        std::string fim = {}; // when given, primeiro is the first group's start and this its end
    };
    const Case cases[] = {
        {"nfs[ outside any location", "<descRetorno>nfs[1]/infoTpServ</descRetorno><dscResp>Erro</dscResp>", 1,
         "0:1 - Erro"},
        {"nfs[ and nothing else", "<Reinf>nfs[1]/infoTpServ nfs[2]</Reinf>", 0, ""},
        {"locations without descriptions",
         "<localErroAviso>/nfs[1]/infoTpServ</localErroAviso><localErroAviso>/nfs[2]/infoTpServ</localErroAviso>", 0,
         ""},
        {"an unclosed location", "<localErroAviso>/nfs[1]/infoTpServ<dscResp>Erro</dscResp>", 1, "0:1 - Erro"},
        {"an unclosed description", "<localErroAviso>/nfs[1]/infoTpServ</localErroAviso><dscResp>Erro", 0, ""},
        {"a closing tag before its opening",
         "</dscResp><localErroAviso>/nfs[2]/x</localErroAviso><dscResp>Erro</dscResp>", 1, "2:1 - Erro"},
        {"an empty, a non-numeric and an oversized position",
         "<localErroAviso>nfs[]</localErroAviso><dscResp>a</dscResp><localErroAviso>nfs[x1]</localErroAviso><dscResp>b"
         "</dscResp><localErroAviso>nfs[99999999999]</localErroAviso><dscResp>c</dscResp><localErroAviso>nfs[1"
         "</localErroAviso><dscResp>d</dscResp>",
         1, "0:1 - a|2 - b|3 - c|4 - d"},
        {"position zero", "<localErroAviso>/nfs[0]/infoTpServ</localErroAviso><dscResp>z</dscResp>", 1, "0:1 - z"},
        {"twenty thousand occurrences", muitas, 20000, "1:1 - e0"},
        {"a hundred thousand occurrences without location", semLocal, 1, "0:1 - e0|2 - e1|", "|100000 - e99999"},
        {"twenty thousand locations closed at the end", fechadasNoFim, 1, "0:1 - e0|2 - e1|", "|20000 - e19999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // Runs on another thread so that this one can give up waiting.
        auto tarefa = std::async(std::launch::async, [&c] { return grupos(c.xml); });
        if (tarefa.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the grouping did not end within a second";
            std::fflush(nullptr);
            // A future from std::async waits for its task when destroyed, so leaving the test
            // normally would hang on the very grouping that did not end. _Exit skips that wait,
            // and since it need not flush the streams, the failure message is flushed just before.
            std::_Exit(1);
        }
        // An exception thrown by the grouping comes out here and fails the test.
        const V g = tarefa.get();
        // Checked before front() is used; a wrong count leaves the test at once.
        ASSERT_EQ(g.size(), c.linhas);
        if (!g.empty() && c.fim.empty()) {
            EXPECT_EQ(g.front(), c.primeiro);
        } else if (!g.empty()) {
            // These groups hold tens of thousands of lines, so only their two ends are compared,
            // and a failure prints no more than 80 characters of each.
            EXPECT_TRUE(g.front().starts_with(c.primeiro)) << g.front().substr(0, 80);
            EXPECT_TRUE(g.front().ends_with(c.fim))
                << g.front().substr(g.front().size() - std::min<std::size_t>(80, g.front().size()));
        }
    }
}

/// The walk in its plainest form, every search running from where it stands to the end of the
/// text: slow on long returns, but simple enough to hold the grouping to.
V gruposDeReferencia(const std::string& xml)
{
    // Only the opening tag has to lie before `ate`; the closing one may be anywhere after it. That
    // is why the caller compares the end of a location with the start of the description.
    const auto elemento = [&xml](const std::string& nome, std::size_t de, std::size_t ate)
        -> std::optional<std::pair<std::size_t, std::size_t>> { // opening, just after the closing
        const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
        const std::size_t i = xml.find(abre, de);
        if (i == std::string::npos || i >= ate)
            return std::nullopt;
        const std::size_t j = xml.find(fecha, i + abre.size());
        if (j == std::string::npos)
            return std::nullopt;
        return std::pair{i, j + fecha.size()};
    };
    // The tags take size + 2 and size + 3 characters, 2 * size + 5 together. For
    // "<dscResp>a</dscResp>" the range is 20 long and the name 7, which leaves 20 - 14 - 5 = 1
    // character, "a", starting at offset 9.
    const auto conteudo = [&xml](const std::string& nome, std::pair<std::size_t, std::size_t> e) {
        return xml.substr(e.first + nome.size() + 2, e.second - e.first - 2 * nome.size() - 5);
    };
    // In "/nfs[3]/y" the "nfs[" is at 1, the digits start at 5 and the "]" is at 6, giving 3. Only
    // the first "nfs[" of the location is looked at.
    const auto posicao = [](const std::string& l) -> std::optional<int> {
        const std::size_t i = l.find("nfs[");
        const std::size_t j = i == std::string::npos ? i : l.find(']', i + 4);
        if (j == std::string::npos || j == i + 4)
            return std::nullopt;
        int n = 0;
        const auto r = std::from_chars(l.data() + i + 4, l.data() + j, n);
        // from_chars stops at the first character it cannot use, so the end pointer has to reach
        // the "]": "1x" would otherwise pass as 1. Overflow comes back as an error, and zero and
        // negative numbers are refused because 0 marks the group without invoice.
        if (r.ec != std::errc() || r.ptr != l.data() + j || n <= 0)
            return std::nullopt;
        return n;
    };
    std::vector<std::pair<int, std::vector<std::string>>> grupos;
    std::vector<std::string> semLocal;
    std::size_t inicio = 0;
    // One description per turn. One without a closing tag ends the walk and yields nothing.
    while (const auto d = elemento("dscResp", inicio, xml.size())) {
        std::optional<int> n;
        // Locations are looked for only between the end of the previous description and the start
        // of this one, so a location serves a single description and is not carried over to the
        // next.
        std::size_t de = inicio;
        while (const auto l = elemento("localErroAviso", de, d->first)) {
            // A location that closes after the description has begun does not belong to it.
            if (l->second > d->first)
                break;
            // The last location before the description decides, even when it names no invoice: the
            // assignment then clears a position found earlier.
            n = posicao(conteudo("localErroAviso", *l));
            de = l->second;
        }
        // Decoded after the tags have been found, so an escaped "&lt;" cannot be taken for the
        // start of a tag.
        const std::string texto = dfe::decodeEntities(conteudo("dscResp", *d));
        if (!n)
            semLocal.push_back(texto);
        else if (!grupos.empty() && grupos.back().first == *n)
            grupos.back().second.push_back(texto);
        else
            grupos.push_back({*n, {texto}});
        // Moves past the closing tag, so each turn starts further on and the loop ends.
        inicio = d->second;
    }
    // Added after the walk, which puts position 0 last.
    if (!semLocal.empty())
        grupos.push_back({0, semLocal});
    V out;
    for (const auto& [n, linhas] : grupos) {
        std::string g = std::to_string(n) + ":";
        for (std::size_t k = 0; k < linhas.size(); ++k)
            g += (k ? "|" : "") + std::to_string(k + 1) + " - " + linhas[k];
        out.push_back(g);
    }
    return out;
}

TEST(AgruparMensagensR2010, GroupsJumbledReturnsAsThePlainWalkDoes)
{
    // Pieces that make well-formed returns, and every way of breaking them.
    const char* const pecas[] = {"<localErroAviso>",
                                 "</localErroAviso>",
                                 "<dscResp>",
                                 "</dscResp>",
                                 "/nfs[1]/x",
                                 "/nfs[2]",
                                 "nfs[",
                                 "]",
                                 "12",
                                 "0",
                                 "x",
                                 "&amp;",
                                 "&#231;",
                                 "<regOcorrs>",
                                 "<",
                                 ">",
                                 "<localErroAviso>/nfs[1]/x</localErroAviso>",
                                 "<localErroAviso>/nfs[3]/y</localErroAviso>",
                                 "<dscResp>a</dscResp>",
                                 "<dscResp>b &lt;c&gt;</dscResp>"};
    // A fixed seed draws the same texts on every run with the same library, so a failure can be
    // repeated.
    std::mt19937 sorte(57);
    std::uniform_int_distribution<int> quantas(0, 40), qual(0, std::size(pecas) - 1);
    int comPosicao = 0;
    // One grouper for all of them: what one return left in its room never shows in the next.
    reinf::AgrupadorMensagensR2010 agrupador;
    for (int caso = 0; caso < 3000; ++caso) {
        std::string xml;
        // The number of pieces is drawn once per text, from 0 to 40; zero gives the empty return,
        // which has to give no groups.
        for (int k = quantas(sorte); k > 0; --k)
            xml += pecas[qual(sorte)];
        SCOPED_TRACE(xml);
        const V esperado = gruposDeReferencia(xml);
        // Stops at the first text that differs, which the trace prints, instead of reporting
        // thousands.
        ASSERT_EQ(grupos(agrupador, xml), esperado);
        // The group of position 0 comes last, so a first group that starts with '0' means that no
        // invoice was located. Other positions never start with '0', being printed from a positive
        // int.
        comPosicao += !esperado.empty() && esperado.front().front() != '0';
    }
    // The pieces do make located groups, not only the empty answer.
    EXPECT_GT(comPosicao, 100);
}

// The grouper writes into the texts of its earlier answers when nobody else holds them, and must
// leave them alone when somebody does. The test tells the two apart by the address of the
// characters.
TEST(AgruparMensagensR2010, KeepsItsTextsForTheNextReturnAndLeavesCopiesAlone)
{
    using reinfteste::OcorrenciaR2010;
    std::vector<OcorrenciaR2010> longas, curtas;
    // i / 1000 + 1 gives 1, 2 and 3 for a thousand lines each: three groups with long texts.
    for (int i = 0; i < 3000; ++i)
        longas.push_back({localNota(i / 1000 + 1), "MS0030", "Base inválida na linha " + std::to_string(i)});
    curtas.push_back({localNota(1), "MS0030", "Base inválida"});
    curtas.push_back({"", "MS0010", "Prestador sem cadastro"});
    const QString longo = QString::fromStdString(retornoR2010(longas));
    const QString curto = QString::fromStdString(retornoR2010(curtas));

    reinf::AgrupadorMensagensR2010 agrupador;
    const auto ponteiros = [&agrupador](const QString& xml) {
        std::vector<const QChar*> p;
        // Taken by reference: a copied QString shares its characters, and the extra holder would
        // change what is being measured. constData() does not detach them either.
        for (const MensagensNotaR2010& g : agrupador.agrupar(xml))
            p.push_back(g.mensagem.constData());
        return p;
    };
    const std::vector<const QChar*> primeiros = ponteiros(longo);
    ASSERT_EQ(primeiros.size(), 3u);
    // A shorter return, then the long one again: each text is written where it was.
    EXPECT_EQ(ponteiros(curto), (std::vector<const QChar*>{primeiros[0], primeiros[1]}));
    // The third text has to be where it was as well, though the short return between had no use
    // for it.
    EXPECT_EQ(ponteiros(longo), primeiros);
    EXPECT_EQ(grupos(agrupador, retornoR2010(curtas)), (V{"1:1 - Base inválida", "0:1 - Prestador sem cadastro"}));

    // A caller that keeps a text keeps it as it was, whatever the grouper writes next.
    const std::span<const MensagensNotaR2010> g = agrupador.agrupar(longo);
    // Copying the items copies their QStrings, which share characters with the grouper's own until
    // one side writes.
    const std::vector<MensagensNotaR2010> guardados(g.begin(), g.end());
    const std::string segundo = guardados[1].mensagem.toStdString();
    // Invoice 2 starts at i = 1000 and its lines are numbered from 1 again. The 34 counts bytes of
    // UTF-8, where "á" takes two, and so ends on the "2" of the second line.
    EXPECT_EQ(segundo.substr(0, 34), "1 - Base inválida na linha 1000\r2");
    EXPECT_EQ(grupos(agrupador, retornoR2010(curtas)), (V{"1:1 - Base inválida", "0:1 - Prestador sem cadastro"}));
    const std::span<const MensagensNotaR2010> outra = agrupador.agrupar(longo);
    // Two groupings have run since the copy was made; it still reads the same.
    EXPECT_EQ(guardados[1].mensagem.toStdString(), segundo);
    EXPECT_EQ(outra[1].mensagem.toStdString(), segundo);
    // Equal texts at different addresses: the grouper moved to new room because the old one was
    // still held.
    EXPECT_NE(outra[1].mensagem.constData(), guardados[1].mensagem.constData());
}

TEST(AgruparMensagensR2010, ReferencesDecodeAsTheDocumentKitReadsThem)
{
    // Decoded: the five names, decimal and hexadecimal numbers with leading zeros, a character
    // beyond the first plane. Kept as written: no ";" within twelve characters, unknown names,
    // zero, surrogates, beyond U+10FFFF, signs, an "&" inside another reference's reach.
    const char* const descricoes[] = {
        "&amp;&lt;&gt;&quot;&apos;",
        "&#231;&#xE3;&#XE3;&#x0000e3;&#0000000231;",
        "emoji &#x1F600; fim",
        "&amp sem ponto e virgula",
        "&#00000000000231; longo demais",
        "&nbsp; &AMP; &#; &#x; &#0; &#xD800; &#1114112; &#x110000; &#+65; &#-65; &#x-41;",
        "&a&amp; &&lt;&",
        "fim &",
        "&#4294967361;",
    };
    // The last description is 2^32 + 65: a 32-bit count that wrapped would turn it into "A"
    // instead of leaving it as written.
    for (const char* d : descricoes) {
        SCOPED_TRACE(d);
        // The description appears twice, once after a location and once without, so it is decoded
        // both in an invoice's group and in the one of position 0.
        const std::string xml = std::string("<localErroAviso>/nfs[1]/x</localErroAviso><dscResp>") + d
            + "</dscResp><dscResp>" + d + "</dscResp>";
        EXPECT_EQ(grupos(xml), gruposDeReferencia(xml));
    }
    // Written out as the UTF-8 bytes of U+1F600, so the result is also held to a fixed value and
    // not only to the reference walk. In a QString this character takes two units.
    EXPECT_EQ(grupos("<dscResp>emoji &#x1F600;</dscResp>"), V{"0:1 - emoji \xF0\x9F\x98\x80"});
}

// The demo month: the cleaning supplier's services taken by the head office (invoices 1001 and,
// added here, 999) and by the branch (invoice 1002).
class BuscarNotaR2010 : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        attached();
        // Prepares the month on the fixture's own database handle, so attached() has to come
        // first.
        const reinfteste::MesDemoR2010 mes = reinfteste::preparaMesDemoR2010(handle, hostDir.path());
        marco = mes.marco;
        fornecedor = mes.fornecedor;
        // The services are computed from the prepared month, and only then are there invoices to
        // number.
        sql("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.APURARSERVICOSTOMADOS\"(?1)", {marco});
    }
    std::int64_t marco = 0;
    std::int64_t fornecedor = 0;
};

TEST_F(BuscarNotaR2010, NumbersTheEstablishmentsInvoicesByInvoiceNumber)
{
    struct Case {
        int posicao;
        std::int64_t empresa;
        const char* nota;
    };
    // Invoices are ordered as numbers: 999 comes before 1001, while text order would put "1001"
    // first. With two invoices, positions start at 1 and anything outside 1 to 2 gives an empty
    // text.
    const Case cases[] = {
        {1, 1, "999"},
        {2, 1, "1001"},
        {3, 1, ""},
        {0, 1, ""},
        {-1, 1, ""},
        // The branch's own invoice, whatever the position: it has only one.
        {1, 2, "1002"},
        {0, 2, "1002"},
        {2, 2, "1002"},
        // An establishment without services taken of the supplier.
        {1, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.posicao) + " / " + std::to_string(c.empresa));
        EXPECT_EQ(reinf::buscarNotaR2010(c.posicao, double(marco), fornecedor, c.empresa).toStdString(), c.nota);
    }
    // Another apportionment's services are not counted.
    EXPECT_EQ(reinf::buscarNotaR2010(1, double(marco + 100), fornecedor, 1), QString());
}

} // namespace
