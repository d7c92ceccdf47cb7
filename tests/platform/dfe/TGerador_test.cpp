// The XML writer: groups, the field rule of each kind, escaping and the alert list.
#include "platform/dfe/TGerador.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dfe;

namespace {

// Sets the comma as decimal separator and an alert format whose parts are split by bars, so each
// expected alert can be read as path, id, description and message. A field without description
// shows up as two bars in a row.
TGerador geradorDeEvento()
{
    TGerador g;
    g.Opcoes.DecimalChar = ',';
    g.Opcoes.FormatoAlerta = "%TAGNIVEL%|%ID%|%DESCRICAO%|%MSG%";
    return g;
}

} // namespace

TEST(TGerador, RegraDosCampos)
{
    using T = TTipoCampo;
    // Each case writes into a fresh generator and states the whole XML and the whole alert list it
    // must leave. The wCampo arguments are type, id, tag, minimum and maximum size, 1 for
    // mandatory or 0 for optional, the value and, where given, a description.
    struct Caso {
        const char* nome;
        std::function<void(TGerador&)> escreve;
        const char* xml;
        std::vector<std::string> alertas;
    };
    // Size problems never cut a value: it is written whole and an alert is added. An empty value
    // disappears when optional and becomes an empty element with an alert when mandatory, while a
    // mandatory numeric zero is written out. Decimals are limited with room for the comma:
    // 123456789012,34 has 15 characters and passes a maximum of 14, while 1234567890123,45 has 16
    // and does not. Whether an optional decimal is zero is decided after rounding, so 0.004 with
    // two places is left out.
    const Caso casos[] = {
        {"text trimmed, accents removed, blanks collapsed, escaped",
         [](TGerador& g) { g.wCampo(T::tcStr, "C1", "nm", 1, 70, 1, "  Ação   & <Cia>\r\n \"X\"  "); },
         "<nm>Acao &amp; &lt;Cia&gt; &quot;X&quot;</nm>",
         {}},
        {"plain text as given",
         [](TGerador& g) { g.wCampo(T::tcStr, "C7", "nm", 1, 70, 1, " Rua 7, n. 15-A "); },
         "<nm>Rua 7, n. 15-A</nm>",
         {}},
        {"one inner run of blanks or a tab collapsed",
         [](TGerador& g) { g.wCampo(T::tcStr, "C8", "nm", 1, 70, 1, "A  B\tC"); },
         "<nm>A B C</nm>",
         {}},
        {"a line break, CR LF, CR or LF, one blank between the words; a tab one blank as before",
         [](TGerador& g) { g.wCampo(T::tcStr, "C12", "obs", 1, 70, 1, "Linha1\r\nLinha2\tTab\rA\nB"); },
         "<obs>Linha1 Linha2 Tab A B</obs>",
         {}},
        {"line breaks in a row and blanks around them one blank, at the ends none",
         [](TGerador& g) { g.wCampo(T::tcStr, "C13", "obs", 1, 70, 1, "\r\nA \r\n\r\n B\n\rC\r\n"); },
         "<obs>A B C</obs>",
         {}},
        {"apostrophe escaped",
         [](TGerador& g) { g.wCampo(T::tcStr, "C9", "nm", 1, 70, 1, "O'Brien"); },
         "<nm>O&#39;Brien</nm>",
         {}},
        {"characters XML 1.0 does not allow removed, DEL kept",
         [](TGerador& g) {
             // Forbidden characters go before blanks are collapsed: taking out 0x1C leaves two
             // blanks, which then become one. The last three bytes encode U+FFFE, which is valid
             // UTF-8 but not an XML character.
             g.wCampo(T::tcStr, "C10", "nm", 1, 70, 1, "\x01Jos\xC3\xA9 \x1C da\x7F Silva\x1F\xEF\xBF\xBE");
         },
         "<nm>Jose da\x7F Silva</nm>",
         {}},
        {"a mandatory text of control characters only is empty",
         [](TGerador& g) { g.wCampo(T::tcStr, "C11", "nmCtt", 1, 70, 1, "\x01\x1C"); },
         "<nmCtt/>",
         {"nmCtt|C11||Nenhum valor informado"}},
        {"an optional one is omitted",
         [](TGerador& g) { g.wCampo(T::tcStr, "C12", "obs", 1, 70, 0, " \x02 "); },
         "",
         {}},
        {"optional blank text omitted", [](TGerador& g) { g.wCampo(T::tcStr, "C2", "nm", 1, 70, 0, "   "); }, "", {}},
        {"mandatory empty text: empty element and alert",
         [](TGerador& g) { g.wCampo(T::tcStr, "C3", "nmCtt", 1, 70, 1, ""); },
         "<nmCtt/>",
         {"nmCtt|C3||Nenhum valor informado"}},
        {"too long: written whole, alert with the value",
         [](TGerador& g) { g.wCampo(T::tcStr, "C4", "cod", 1, 3, 1, "ABCD", "Código"); },
         "<cod>ABCD</cod>",
         {"cod|C4|Código|Tamanho maior que o máximo permitido [ABCD]"}},
        {"too short",
         [](TGerador& g) { g.wCampo(T::tcStr, "C5", "per", 7, 7, 1, "2024-3"); },
         "<per>2024-3</per>",
         {"per|C5||Tamanho menor que o mínimo permitido [2024-3]"}},
        {"sizes count characters, not entities",
         [](TGerador& g) { g.wCampo(T::tcStr, "C6", "x", 1, 3, 1, "a&b"); },
         "<x>a&amp;b</x>",
         {}},
        {"integer padded to the minimum",
         [](TGerador& g) { g.wCampo(T::tcInt, "I1", "seq", 3, 5, 1, 7); },
         "<seq>007</seq>",
         {}},
        {"optional integer zero omitted", [](TGerador& g) { g.wCampo(T::tcInt, "I2", "n", 1, 5, 0, 0); }, "", {}},
        {"mandatory integer zero written padded",
         [](TGerador& g) { g.wCampo(T::tcInt, "I3", "n", 2, 5, 1, 0); },
         "<n>00</n>",
         {}},
        {"integer from a text that is not one",
         [](TGerador& g) { g.wCampo(T::tcInt, "I4", "n", 1, 5, 1, "12a"); },
         "<n>0</n>",
         {}},
        {"integer from a fraction", [](TGerador& g) { g.wCampo(T::tcInt, "I5", "n", 1, 5, 1, 2.5); }, "<n>0</n>", {}},
        {"decimal two places, comma",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D1", "vlr", 1, 14, 1, 1234.5); },
         "<vlr>1234,50</vlr>",
         {}},
        {"decimal rounded half away from zero",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D2", "vlr", 1, 14, 1, 1234.567); },
         "<vlr>1234,57</vlr>",
         {}},
        {"negative decimal",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D3", "vlr", 1, 14, 1, -0.5); },
         "<vlr>-0,50</vlr>",
         {}},
        {"optional decimal zero omitted", [](TGerador& g) { g.wCampo(T::tcDe2, "D4", "vlr", 1, 14, 0, 0.0); }, "", {}},
        {"optional decimal rounding to zero omitted",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D5", "vlr", 1, 14, 0, 0.004); },
         "",
         {}},
        {"mandatory decimal zero",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D6", "vlr", 1, 14, 1, 0.0); },
         "<vlr>0,00</vlr>",
         {}},
        {"the separator counts in the size: 14 digits fit 1-14",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D7", "vlr", 1, 14, 1, 123456789012.34); },
         "<vlr>123456789012,34</vlr>",
         {}},
        {"and 15 digits do not",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D8", "vlr", 1, 14, 1, 1234567890123.45); },
         "<vlr>1234567890123,45</vlr>",
         {"vlr|D8||Tamanho maior que o máximo permitido [1234567890123,45]"}},
        {"decimal from text",
         [](TGerador& g) { g.wCampo(T::tcDe2, "D9", "vlr", 1, 14, 1, "10,5"); },
         "<vlr>10,50</vlr>",
         {}},
        {"decimal with one place",
         [](TGerador& g) { g.wCampo(T::tcDe1, "D10", "aliq", 1, 4, 1, 2.25); },
         "<aliq>2,3</aliq>",
         {}},
        {"date",
         [](TGerador& g) { g.wCampo(T::tcDat, "T1", "dt", 10, 10, 1, core::EncodeDate(2024, 3, 5)); },
         "<dt>2024-03-05</dt>",
         {}},
        {"optional empty date omitted",
         [](TGerador& g) { g.wCampo(T::tcDat, "T2", "dt", 10, 10, 0, core::TDateTime()); },
         "",
         {}},
        {"mandatory empty date",
         [](TGerador& g) { g.wCampo(T::tcDat, "T3", "dt", 10, 10, 1, core::TDateTime()); },
         "<dt/>",
         {"dt|T3||Nenhum valor informado"}},
        {"date and time",
         [](TGerador& g) { g.wCampo(T::tcDatHor, "T4", "dh", 19, 19, 1, core::EncodeDateTime(2024, 3, 5, 14, 7, 9)); },
         "<dh>2024-03-05T14:07:09</dh>",
         {}},
        {"field prefix, groups without it",
         [](TGerador& g) {
             // The prefix is added by wCampo alone. Group names are written as given, attributes
             // included, so a group that needs a prefix must carry it in its own text.
             g.Prefixo = "v1:";
             g.wGrupo(R"(consultar xmlns:v1="urn:x")");
             g.wCampo(T::tcStr, "P1", "tipoEvento", 4, 4, 1, "2010");
             g.wCampo(T::tcInt, "P2", "tpInsc", 1, 1, 1, 1);
             g.wGrupo("/consultar");
         },
         R"(<consultar xmlns:v1="urn:x"><v1:tipoEvento>2010</v1:tipoEvento><v1:tpInsc>1</v1:tpInsc></consultar>)",
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Text and alerts build up inside the generator, so sharing one between cases would mix
        // their results.
        TGerador g = geradorDeEvento();
        c.escreve(g);
        EXPECT_EQ(g.ArquivoFormatoXML(), c.xml);
        EXPECT_EQ(g.ListaDeAlertas(), c.alertas);
    }
}

TEST(TGerador, GruposEAlertasDeOcorrencia)
{
    TGerador g = geradorDeEvento();
    // The text after the first blank holds attributes. They go into the opening tag but stay out
    // of the path shown in alerts, which reads Reinf/evtInfoContri.
    g.wGrupo(R"(Reinf xmlns="http://www.reinf.esocial.gov.br/schemas/evtInfoContribuinte/v2_01_02")");
    g.wGrupo(R"(evtInfoContri id="ID1123456780000002024030514070900042")");
    g.wGrupo("ideEvento");
    g.wCampo(TTipoCampo::tcStr, "A1", "verProc", 1, 20, 1, "");
    g.wGrupo("/ideEvento");
    // A group with nothing in it keeps separate opening and closing tags, unlike an empty field,
    // which is written as one self-closed element.
    for (int i = 0; i < 3; ++i) {
        g.wGrupo("softHouse");
        g.wGrupo("/softHouse");
    }
    // Three occurrences exceed the maximum of 2 and raise an alert; the next call, with 2 of 2,
    // raises none. Both come before evtInfoContri is closed, because the alert path is built from
    // the groups still open.
    g.wAlertaOcorrencias("A2", "softHouse", "Software house", 3, 2);
    g.wAlertaOcorrencias("A3", "softHouse", "Software house", 2, 2);
    g.wGrupo("/evtInfoContri");
    g.wGrupo("/Reinf");
    EXPECT_EQ(g.ArquivoFormatoXML(),
              R"(<Reinf xmlns="http://www.reinf.esocial.gov.br/schemas/evtInfoContribuinte/v2_01_02">)"
              R"(<evtInfoContri id="ID1123456780000002024030514070900042"><ideEvento><verProc/></ideEvento>)"
              "<softHouse></softHouse><softHouse></softHouse><softHouse></softHouse></evtInfoContri></Reinf>");
    EXPECT_EQ(g.ListaDeAlertas(),
              (std::vector<std::string>{"Reinf/evtInfoContri/ideEvento/verProc|A1||Nenhum valor informado",
                                        "Reinf/evtInfoContri/softHouse|A2|Software house|"
                                        "Número de ocorrências maior que o máximo permitido - Máximo 2"}));

    // The default alert format of the settings.
    TGerador padrao;
    // Three characters against a maximum of 2 trigger the alert that shows the default format.
    padrao.wCampo(TTipoCampo::tcStr, "B1", "nm", 1, 2, 1, "abc", "Nome");
    EXPECT_EQ(padrao.ListaDeAlertas().at(0), "TAG:nm ID:B1/nm(Nome) - Tamanho maior que o máximo permitido [abc].");

    // Clearing must empty the alerts together with the text, or a reused generator would report
    // problems of the previous document.
    g.LimparArquivo();
    EXPECT_EQ(g.ArquivoFormatoXML(), "");
    EXPECT_TRUE(g.ListaDeAlertas().empty());
}

// The three values break UTF-8 in different ways: a lone 0xE9, a lead byte with nothing after it,
// and an encoded surrogate (U+D800). The last literal is split in two because the letter b is a
// hex digit and would otherwise be read as part of the escape before it.
TEST(TGerador, TextoQueNaoEUtf8ERecusado)
{
    // Latin-1 bytes as an old INI file holds them.
    for (const char* valor : {"Jos\xE9", "\xC3",
                              "a\xED\xA0\x80"
                              "b"}) {
        SCOPED_TRACE(valor);
        TGerador g = geradorDeEvento();
        // Two groups are opened first so that the exception has a path to report.
        g.wGrupo("evtRetPJ");
        g.wGrupo("ideBenef");
        try {
            g.wCampo(TTipoCampo::tcStr, "", "nmBenef", 1, 70, 1, valor);
            // ADD_FAILURE does not return, so the remaining values are still tried.
            ADD_FAILURE() << "escreveu " << g.ArquivoFormatoXML();
        } catch (const ETextoNaoUtf8& e) {
            EXPECT_EQ(e.Campo(), "nmBenef");
            EXPECT_EQ(e.Caminho(), "evtRetPJ/ideBenef/nmBenef");
            EXPECT_STREQ(e.what(), "O campo nmBenef (evtRetPJ/ideBenef/nmBenef) tem um texto que não é UTF-8 válido");
        }
        // The text is checked before anything of the field is written, so the output still ends at
        // the last opened group.
        EXPECT_EQ(g.ArquivoFormatoXML(), "<evtRetPJ><ideBenef>");
    }
}

TEST(TGerador, OpcoesDeTexto)
{
    TGerador g;
    g.Opcoes.RetirarAcentos = false;
    // Each element goes on its own line, two blanks deeper per level, and the first line gets no
    // break before it.
    g.Opcoes.IdentarXML = true;
    g.wGrupo("a");
    g.wCampo(TTipoCampo::tcStr, "", "b", 0, 0, 1, "ação");
    g.wGrupo("/a");
    EXPECT_EQ(g.ArquivoFormatoXML(), "<a>\n  <b>ação</b>\n</a>");
    // The setter replaces all the text written so far. wTexto then appends its argument unescaped,
    // on a new line because indentation is still on.
    g.SetArquivoFormatoXML("<x/>");
    g.wTexto("<y/>");
    EXPECT_EQ(g.ArquivoFormatoXML(), "<x/>\n<y/>");

    // Blanks kept as they come: each line break still one blank, a tab still a tab.
    TGerador h;
    // Turning this off stops the collapsing but not the treatment of line breaks: CR LF counts as
    // a single break and gives one blank, and so does a lone LF or CR. With the default setting
    // the tab would become a blank too.
    h.Opcoes.RetirarEspacos = false;
    h.wCampo(TTipoCampo::tcStr, "", "b", 0, 0, 1, "A\r\nB\tC\nD\rE");
    EXPECT_EQ(h.ArquivoFormatoXML(), "<b>A B\tC D E</b>");
}
