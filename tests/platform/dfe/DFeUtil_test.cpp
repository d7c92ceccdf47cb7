// Text helpers of the DFe layer: padding, accents, UTF-8, declarations, element extraction,
// entities, and numbers that ignore the process locale.
#include "platform/dfe/DFeUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/ScopedLocale.h"

using namespace dfe;

// A width passed to these helpers is a character count over UTF-8 text, so the accented literals
// show results that a byte count would get wrong.
TEST(DFeUtil, DigitosEPreenchimento)
{
    EXPECT_EQ(onlyNumbers("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(onlyNumbers("sem"), "");
    EXPECT_EQ(padLeft("42", 5), "00042");
    // The leftmost characters are kept: 1234567 at width 5 loses 67, not 12. A number longer than
    // its field therefore loses its low digits unless the last argument is false, as in the next
    // check.
    EXPECT_EQ(padLeft("1234567", 5), "12345") << "cut to the width";
    EXPECT_EQ(padLeft("1234567", 5, '0', false), "1234567");
    EXPECT_EQ(padRight("12345678", 14), "12345678000000");
    // The four characters of this word take six bytes, so a byte count would find width 6 already
    // reached and add no blanks.
    EXPECT_EQ(padRight("ação", 6, ' '), "ação  ") << "widths count characters, not bytes";
    EXPECT_EQ(leftChars("ação", 2), "aç");
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(collapseBlanks("a   b\t\tc"), "a b c");
    EXPECT_EQ(removeLineBreaks("a\r\nb\nc"), "abc");
    // A CR LF pair gives one blank and a lone CR or LF gives one each. LF followed by CR is not a
    // pair, hence the two blanks before e.
    EXPECT_EQ(lineBreaksToBlanks("a\r\nb\nc\rd\n\re"), "a b c d  e");
    // C0 controls but tab, LF and CR, and U+FFFE/U+FFFF go; DEL, C1 and other characters stay.
    EXPECT_EQ(removeInvalidXmlChars("\x01"
                                    "a\tb\r\n\x1C\x7F\xC2\x85\xEF\xBF\xBF\xEF\xBF\xBD\x1F"),
              "a\tb\r\n\x7F\xC2\x85\xEF\xBF\xBD");
}

TEST(DFeUtil, RetiraAcentos)
{
    // The ordinal signs count as accented letters too: º turns into o and ª into a.
    EXPECT_EQ(removeAccents("Ação Çedilha Ñandu Über crème brûlée nº 1ª"),
              "Acao Cedilha Nandu Uber creme brulee no 1a");
    EXPECT_EQ(removeAccents("€ × ÷ 中"), "€ × ÷ 中") << "characters without a plain letter stay";
}

TEST(DFeUtil, Utf8)
{
    EXPECT_TRUE(isValidUtf8("ação"));
    EXPECT_FALSE(isValidUtf8("a\xE7\xE3o")); // Latin-1 bytes
    EXPECT_FALSE(isValidUtf8("\xC0\xAF")); // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_EQ(utf8Length("ação"), 4u);
    // Byte 80 becomes the euro sign, which is its Windows-1252 meaning; in strict Latin-1 it would
    // be a control character.
    EXPECT_EQ(latin1ToUtf8("a\xE7\xE3o \x80"), "ação €");
    EXPECT_EQ(toUtf8("\xEF\xBB\xBFok"), "ok");
    // The length is explicit because UTF-16 text holds zero bytes, where a plain literal would
    // end. FF FE marks the low byte first, so 61 00 is a and E7 00 is ç. The literal is split
    // because the hex escape would otherwise take the a as another digit.
    EXPECT_EQ(toUtf8(std::string("\xFF\xFE"
                                 "a\0\xE7\0",
                                 6)),
              "aç");
    EXPECT_EQ(toUtf8(std::string("\xFE\xFF\0a\0\xE7", 6)), "aç");
    // Without a byte order mark the bytes decide: valid UTF-8 comes back as it was, and anything
    // else, as in the next check, is converted as single-byte text.
    EXPECT_EQ(toUtf8("ação"), "ação");
    EXPECT_EQ(toUtf8("a\xE7\xE3o"), "ação");
}

TEST(DFeUtil, DeclaracaoXml)
{
    const std::string decl(kUtf8Declaration);
    EXPECT_EQ(ensureUtf8Declaration("<a/>"), decl + "<a/>");
    EXPECT_EQ(ensureUtf8Declaration(decl + "<a/>"), decl + "<a/>");
    EXPECT_EQ(ensureUtf8Declaration("<?xml version=\"1.0\"?><a/>"), "<?xml version=\"1.0\"?><a/>")
        << "no encoding means UTF-8";
    // The content is converted together with the declaration. Changing only the label would leave
    // the single byte E7 in a document that claims to be UTF-8.
    EXPECT_EQ(ensureUtf8Declaration("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>"), decl + "<a>ç</a>");
    EXPECT_TRUE(hasXmlDeclaration("\xEF\xBB\xBF  <?xml version=\"1.0\"?><a/>"));
    EXPECT_FALSE(hasXmlDeclaration("<a/>"));
    EXPECT_EQ(removeFirstDeclaration(decl + "<a><?pi x?></a>"), "<a><?pi x?></a>");
    EXPECT_EQ(removeFirstDeclaration("<a/>"), "<a/>");
    // Only the listed texts are removed, even inside the document. The leading declaration differs
    // from the listed one, so it stays.
    EXPECT_EQ(removeDeclarations(decl + "<a><?xml version=\"1.0\"?><b/></a>", {"<?xml version=\"1.0\"?>"}),
              decl + "<a><b/></a>");
}

TEST(DFeUtil, ConteudoDeElemento)
{
    struct Caso {
        const char* nome;
        const char* xml;
        const char* elemento;
        const char* esperado;
    };
    // An unclosed, a self-closing and an absent element all give the same empty string, so a
    // caller cannot tell them apart. In the nested case the first end tag belongs to the inner
    // element and must not end the outer one. A name without a prefix also matches a prefixed tag,
    // and the > inside a quoted attribute does not close the tag.
    const Caso casos[] = {
        {"simple", "<a><b>x</b></a>", "b", "x"},
        {"case ignored", "<A><RetornoLote>1</RETORNOLOTE></A>", "retornolote", "1"},
        {"with prefix and attributes", R"(<s:Body><v1:Result xmlns:v1="u" a='>'>ok</v1:Result></s:Body>)", "Result",
         "ok"},
        {"prefix asked for", "<v1:R>1</v1:R><R>2</R>", "v1:R", "1"},
        {"nested same name", "<Reinf><evt><Reinf>in</Reinf></evt></Reinf>", "Reinf", "<evt><Reinf>in</Reinf></evt>"},
        {"first of many", "<x>1</x><x>2</x>", "x", "1"},
        {"self-closing", "<a><b/></a>", "b", ""},
        {"not closed", "<a><b>x</a>", "b", ""},
        {"absent", "<a/>", "b", ""},
        {"name prefix of another", "<bb>1</bb><b>2</b>", "b", "2"},
        {"comment and CDATA skipped", "<a><!-- <b>no</b> --><![CDATA[<b>no</b>]]><b>yes</b></a>", "b", "yes"},
        {"content kept raw", "<a>&lt;x&gt;</a>", "a", "&lt;x&gt;"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(elementContent(c.xml, c.elemento), c.esperado);
    }
}

TEST(DFeUtil, Entidades)
{
    EXPECT_EQ(escapeXml(R"(a&b<c>"d'e)"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
    EXPECT_EQ(decodeEntities("&amp;&lt;&gt;&quot;&apos;&#39;&#x41;&#233;&#xE7;"), "&<>\"''Aéç");
    // Decoding is a single pass: &amp;lt; yields the text &lt; and not a bare <. Unknown names, a
    // lone ampersand, bad hex digits and character zero are copied unchanged.
    EXPECT_EQ(decodeEntities("&amp;lt; &unknown; & &#xZZ; &#0;"), "&lt; &unknown; & &#xZZ; &#0;");
    EXPECT_EQ(decodeEntities(escapeXml("ação & <x>")), "ação & <x>");
    EXPECT_EQ(unwrapCData(" <![CDATA[<a>]]> "), "<a>");
    EXPECT_EQ(unwrapCData("x"), "x");
}

TEST(DFeUtil, DecimaisArredondamMetadeParaLongeDoZero)
{
    struct Caso {
        double valor;
        int casas;
        const char* esperado;
    };
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1,00; the expected 1,01 needs rounding on the decimal digits. A result of zero loses its
    // minus sign, as with -0.004, and a carry may add a digit, as when 99.99999 becomes 100,0000.
    const Caso casos[] = {
        {1234.5, 2, "1234,50"}, {1234.567, 2, "1234,57"}, {1.005, 2, "1,01"},
        {2.675, 2, "2,68"},     {-2.675, 2, "-2,68"},     {0.125, 2, "0,13"},
        {9.995, 2, "10,00"},    {-0.004, 2, "0,00"},      {0, 2, "0,00"},
        {0.5, 0, "1"},          {-0.5, 0, "-1"},          {12345678901.23, 2, "12345678901,23"},
        {0.05, 1, "0,1"},       {1e-7, 2, "0,00"},        {99.99999, 4, "100,0000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(formatDecimal(c.valor, c.casas, ','), c.esperado);
    }
    EXPECT_EQ(formatDecimal(2.21, 2), "2.21");
}

TEST(DFeUtil, NumerosIgnoramOLocalDoProcesso)
{
    auto local = testsupport::brazilianLocale();
    if (!local.ok())
        GTEST_SKIP() << "pt_BR locale not installed (Debian package locales-all)";
    char teste[16];
    // Proves that the locale is really in force. If printf still wrote a point, the checks below
    // would pass without testing anything.
    std::snprintf(teste, sizeof teste, "%.1f", 2.5);
    ASSERT_STREQ(teste, "2,5");
    EXPECT_EQ(formatDecimal(1.5, 2), "1.50");
    EXPECT_EQ(formatDecimal(1234.5, 2, ','), "1234,50");
    EXPECT_EQ(formatDouble(2.21), "2.21");
    EXPECT_EQ(parseDouble("1.51"), 1.51);
    // parseDouble accepts only the point and refuses the whole text otherwise, rather than
    // stopping at 1; parseDecimal is the one that takes the comma.
    EXPECT_FALSE(parseDouble("1,51"));
    EXPECT_EQ(parseDecimal("1,51"), 1.51);
    EXPECT_EQ(parseInteger(" -42 "), -42);
    EXPECT_FALSE(parseInteger("4x"));
}

TEST(DFeUtil, DatasECaminhos)
{
    const auto dt = core::EncodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(formatDateIso(dt), "2024-03-05");
    EXPECT_EQ(formatYearMonth(dt), "2024-03");
    EXPECT_EQ(formatTimestamp(dt), "20240305140709");
    EXPECT_EQ(formatDateBr(dt), "05/03/2024");
    EXPECT_EQ(formatDateTimeBr(dt), "05/03/2024 14:07:09");
    EXPECT_EQ(pathWithDelim("C:\\prog\\\\Lib\\Schemas\\Reinf"), "C:/prog/Lib/Schemas/Reinf/");
    EXPECT_EQ(pathWithDelim("/opt/x/"), "/opt/x/");
    // An empty path stays empty, because adding the delimiter would turn it into the root
    // directory.
    EXPECT_EQ(pathWithDelim(""), "");
    EXPECT_EQ(changeFileExt("/a.b/c.txt", ".xml"), "/a.b/c.xml");
    // The dot in the folder name is not an extension, so the new one is appended and the folder is
    // left alone.
    EXPECT_EQ(changeFileExt("/a.b/c", ".xml"), "/a.b/c.xml");
    // The six characters of ../../ become six underscores and the slash after etc one more, so no
    // separator is left.
    EXPECT_EQ(safeFileName("../../etc/passwd"), "______etc_passwd");
    EXPECT_EQ(safeFileName("ID1234-R5001"), "ID1234-R5001");
    EXPECT_EQ(safeFileName(".."), "_");
    EXPECT_EQ(applicationPath().back(), '/');
}

TEST(DFeUtil, BuscaSemCaixa)
{
    struct Caso {
        std::string_view texto, agulha;
        std::size_t de, esperado;
    };
    constexpr auto npos = std::string_view::npos;
    // The start offset is inclusive and the result counts from the beginning of the text:
    // searching from 1 skips the match at 0 and finds the one at 10. An empty needle matches at
    // the offset itself. A needle longer than what remains gives npos.
    const Caso casos[] = {
        {"<a><b/><Signature>", "<signature", 0, 7},
        {"<a><b/><SIGNATURE", "<signature", 0, 7},
        {"<a><b/><Signatur", "<signature", 0, npos},
        {"<signature<signature", "<signature", 1, 10},
        {"x<", "<signature", 0, npos},
        {"abc<", "<", 0, 3},
        {"abc", "<", 0, npos},
        {"aXbxc", "xc", 0, 3},
        {"aXbxc", "Xb", 0, 1},
        {"", "<", 0, npos},
        {"abc", "", 2, 2},
    };
    for (const auto& c : casos)
        EXPECT_EQ(findIgnoreCase(c.texto, c.agulha, c.de), c.esperado) << c.texto << " / " << c.agulha;
}
