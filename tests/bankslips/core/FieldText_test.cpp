// Field text, edit masks, leading zeros and the bank code setter.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bankslips/core/EValorNaoInteiro.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxBanco.h"
#include "platform/core/Errors.h"
#include "tests/support/MessageOf.h"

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
        // Exactly as wide as the field, and still cleaned or trimmed.
        {"da largura com branco na frente", " 12", 3, false, u'0', "012"},
        {"da largura com branco atrás", "12 ", 3, true, u'0', "120"},
        {"da largura em minúsculas", "ab1", 3, true, u' ', "AB1"},
        {"da largura com acentos", QStringLiteral("çã1"), 3, false, u'0', "CA1"},
        {"da largura com interrogação", "1?2", 3, false, u'0', "1 2"},
        {"da largura e limpo", "0057", 4, false, u'0', "0057"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(AjustarCampo(c.valor, c.largura, c.esquerda, c.preenchimento).toStdString(),
                  c.esperado.toStdString());
        // The same text put together in a buffer, after a first field.
        FieldBuffer<64> buffer;
        buffer.append(u"<").appendField(c.valor, c.largura, c.esquerda, c.preenchimento);
        EXPECT_EQ(buffer.toString().toStdString(), "<" + c.esperado.toStdString());
    }
}

TEST(FieldText, FieldBufferRecusaOQueNaoCabe)
{
    // A number wider than its field is refused in a buffer too, with AjustarCampo's message.
    FieldBuffer<8> numero;
    EXPECT_EQ(testing_support::messageOf([&] { numero.appendField("1234567890", 8, false, u'0'); }),
              "O valor 1234567890 não cabe no campo de 8 posições");
    numero.appendField("1234567890", 8, false, u'0', Excesso::Cortar);
    EXPECT_EQ(numero.toString().toStdString(), "34567890");
    // Past its room: an error, not a write past the end.
    FieldBuffer<4> curto;
    curto.appendField("12", 3, false, u'0');
    EXPECT_THROW(curto.appendField("1", 2, false, u'0'), std::length_error);
    EXPECT_THROW(curto.append(u"ab"), std::length_error);
    curto.append(u"9");
    EXPECT_EQ(curto.toString().toStdString(), "0129");
    EXPECT_EQ(curto.mid(1, 2).toString().toStdString(), "12");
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

// A value pasted from elsewhere brings no-break spaces and other blanks along: trimmed as the ASCII
// blank is, by ApararCampo and by every field.
TEST(FieldText, BrancosDeQualquerEscritaSaemDasPontas)
{
    const QChar nbsp(0x00A0), ideografico(0x3000), figura(0x2007), proximaLinha(0x0085);
    const struct {
        const char* nome;
        QString valor;
        QString aparado;
        QString numero4; // AjustarCampo, 4 wide, right-aligned, "0"
    } casos[] = {
        {"no-break space na frente", nbsp + QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("0012")},
        {"no-break spaces atrás", QStringLiteral("1234") + nbsp + nbsp, QStringLiteral("1234"), QStringLiteral("1234")},
        {"espaço ideográfico e de algarismo", ideografico + QStringLiteral("7") + figura, QStringLiteral("7"),
         QStringLiteral("0007")},
        {"controle C1 e DEL", proximaLinha + QStringLiteral("12") + QChar(0x7F), QStringLiteral("12"),
         QStringLiteral("0012")},
        {"brancos misturados", QStringLiteral(" \t") + nbsp + QStringLiteral("12 ") + nbsp, QStringLiteral("12"),
         QStringLiteral("0012")},
        {"só brancos", nbsp + QStringLiteral(" ") + nbsp, QString(), QStringLiteral("0000")},
        {"no meio fica um branco", QStringLiteral("1") + nbsp + QStringLiteral("2"), QStringLiteral("1") + nbsp + u'2',
         QStringLiteral("01 2")},
        {"nada a aparar", QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("0012")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(ApararCampo(c.valor), c.aparado);
        EXPECT_EQ(AjustarCampo(c.valor, 4, false, u'0'), c.numero4);
        FieldBuffer<4> buffer;
        buffer.appendField(c.valor, 4, false, u'0');
        EXPECT_EQ(buffer.toString(), c.numero4);
    }
}

// Digits of another script typed in a number field: refused as the platform refuses a character
// that is not a digit, with the character as typed and the text it was in, never a blank.
TEST(FieldText, DigitosDeOutraEscritaNumNumeroSaoRecusados)
{
    const QString arabe = QStringLiteral("\u0661\u0660\u0669"); // Arabic-Indic 109
    const QString larga = QStringLiteral("\uFF10\uFF19"); // full-width 09
    const QString misturado = QStringLiteral("12\u06F3"); // Persian 3 after 12
    for (const QString* v : {&arabe, &larga, &misturado}) {
        SCOPED_TRACE(v->toStdString());
        for (const int largura : {2, 3, 8}) {
            try {
                AjustarCampo(*v, largura, false, u'0');
                ADD_FAILURE() << "no error";
            } catch (const EValorNaoInteiro& e) {
                const QChar primeiro = *v == misturado ? QChar(0x06F3) : v->front();
                EXPECT_EQ(e.caractere(), primeiro);
                EXPECT_EQ(e.origem(), v);
                EXPECT_EQ(std::string(e.what()),
                          "'" + QString(primeiro).toStdString() + "' não é um valor inteiro válido");
            }
        }
        FieldBuffer<8> buffer;
        EXPECT_THROW(buffer.appendField(*v, 8, false, u'0'), EValorNaoInteiro);
        // "0" after it is a number too; a text field keeps them blanks, as every other script.
        EXPECT_THROW(AjustarCampo(*v, 8, true, u'0'), EValorNaoInteiro);
        EXPECT_EQ(AjustarCampo(*v, static_cast<int>(v->size()), true, u' ').trimmed(),
                  *v == misturado ? QStringLiteral("12") : QString());
    }
}

// A number wider than its field is refused with the value as it was given (less its blanks around),
// not as the field would have cleaned it.
TEST(FieldText, RecusaDeLarguraMostraOValorComoDado)
{
    EXPECT_EQ(testing_support::messageOf([] { AjustarCampo(QStringLiteral(" abc1234567\u00A0"), 8, false, u'0'); }),
              "O valor abc1234567 não cabe no campo de 8 posições");
    EXPECT_EQ(testing_support::messageOf([] { AjustarCampo(QStringLiteral("12ç34"), 4, false, u'0'); }),
              "O valor 12ç34 não cabe no campo de 4 posições");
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
