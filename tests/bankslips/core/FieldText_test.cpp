// Field text, edit masks, leading zeros and the bank code setter.
#include <gtest/gtest.h>

#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxBanco.h"
#include "platform/core/Errors.h"

using namespace bankslips;

TEST(FieldText, AjustarCampo)
{
    struct Caso {
        const char* nome;
        QString valor;
        int largura;
        bool esquerda;
        QChar preenchimento;
        QString esperado;
    };
    const Caso casos[] = {
        {"1 em 3 com zeros", "1", 3, false, u'0', "001"},
        {"ação à esquerda", QStringLiteral("ação"), 10, true, u' ', "ACAO      "},
        {"joão entre brancos", QStringLiteral("  joão "), 6, false, u'0', "00JOAO"},
        {"preenchimento '-' vira branco", "ab", 4, false, u'-', "  AB"},
        {"interrogação vira branco", "a?b", 3, true, u' ', "A B"},
        {"largura 0", "abc", 0, true, u' ', ""},
        {"largura negativa", "abc", -2, false, u' ', ""},
        {"texto cortado à esquerda", "abcdef", 3, true, u' ', "ABC"},
        {"texto cortado à direita com branco", "abcdef", 3, false, u' ', "DEF"},
        {"zeros à esquerda podem sair", "000123", 3, false, u'0', "123"},
        {"letra de preenchimento em maiúscula", "1", 3, false, u'x', "XX1"},
        {"ß e ordinais viram brancos", QStringLiteral("ßº1ª"), 4, true, u' ', "  1 "},
        {"acentos maiúsculos e minúsculos", QStringLiteral("ÀÁÂÃÄçÈéÊëÌíÎïñÒóÔõÖùÚûÜ"), 25, true, u' ',
         "AAAAACEEEEIIIINOOOOOUUUU "},
        {"Å, Æ, Ø, ×, Ý e Ð viram brancos", QStringLiteral("ÅÆØ×ÝÐ"), 6, true, u'0', "      "},
        {"tab e CR no meio", "a\tb\rc", 5, true, u' ', "A B C"},
        {"controles nas pontas saem", "\t\r\nab\n", 2, true, u' ', "AB"},
        {"os 31 sinais ficam", "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, u' ',
         "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
        {"outra escrita vira branco", QStringLiteral("aЖb"), 3, true, u' ', "A B"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(AjustarCampo(c.valor, c.largura, c.esquerda, c.preenchimento).toStdString(),
                  c.esperado.toStdString());
    }
}

TEST(FieldText, NumeroMaiorQueOCampoNuncaECortado)
{
    // Cutting our-number 1234567890 to 34567890 would name another slip.
    try {
        AjustarCampo("1234567890", 8, false, u'0');
        FAIL() << "cut silently";
    } catch (const core::Error& e) {
        EXPECT_STREQ(e.what(), "O valor 1234567890 não cabe no campo de 8 posições");
    }
    EXPECT_THROW(AjustarCampo("A12", 2, false, u'0'), core::Error);
    // On purpose, in the call.
    EXPECT_EQ(AjustarCampo("1234567890", 8, false, u'0', Excesso::Cortar).toStdString(), "34567890");
    // Texts are cut as before.
    EXPECT_EQ(AjustarCampo("1234567890", 8, true, u'0').toStdString(), "12345678");
    EXPECT_EQ(AjustarCampo("1234567890", 8, false, u' ').toStdString(), "34567890");
}

TEST(FieldText, AplicarMascara)
{
    struct Caso {
        const char* mascara;
        const char* valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {"!000\\.000\\.000\\-00;0; ", "12345678909", "123.456.789-09"},
        {"!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195", "12.345.678/0001-95"},
        {"00000-000;0; ", "01310100", "01310-100"},
        // "!" fills from the right; without it the missing places trail.
        {"!000\\.000\\.000\\-00;0; ", "123456789", "  1.234.567-89"},
        {"00000-000;0; ", "0131", "0131 -   "},
        {"!00\\.000\\.000\\/0000\\-00;0; ", "", "  .   .   /    -  "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(AplicarMascara(QString::fromLatin1(c.mascara), QString::fromLatin1(c.valor)).toStdString(),
                  c.esperado);
    }
}

TEST(FieldText, RemoverZerosEsquerda)
{
    const std::pair<const char*, const char*> casos[] = {{"000", ""},   {"", ""},      {"00123", "123"},
                                                         {"0-5", "-5"}, {"A12", "12"}, {"  0 7x", "7x"},
                                                         {"100", "100"}};
    for (const auto& [valor, esperado] : casos) {
        SCOPED_TRACE(valor);
        EXPECT_EQ(RemoverZerosEsquerda(QString::fromLatin1(valor)).toStdString(), esperado);
    }
}

TEST(FieldText, CodigoDoBanco)
{
    const std::pair<const char*, const char*> casos[] = {{"1", "001"},  {"21", "021"},    {"", ""},       {"000", ""},
                                                         {"a1", "0A1"}, {" 341 ", "341"}, {"0341", "341"}};
    for (const auto& [valor, esperado] : casos) {
        SCOPED_TRACE(valor);
        TqxBanco banco;
        banco.setCodigo(QStringLiteral("999"));
        banco.setCodigo(QString::fromLatin1(valor));
        EXPECT_EQ(banco.Codigo().toStdString(), esperado);
    }
    // 1234 would be cut to 234, another bank: refused, the code stays.
    TqxBanco banco;
    banco.setCodigo(QStringLiteral("341"));
    EXPECT_THROW(banco.setCodigo(QStringLiteral("1234")), core::Error);
    EXPECT_EQ(banco.Codigo().toStdString(), "341");
}
