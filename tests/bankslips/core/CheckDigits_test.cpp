// Check digits and the due-date factor: the edge cases and the banks' published examples.
#include <gtest/gtest.h>

#include <functional>

#include "bankslips/SlipChecker.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/TqxBanco.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

namespace {

// Checks the modulo 10 and modulo 11 digit functions and the due-date factor against fixed
// results, the platform's own conversion error and a second implementation. Tables pair an input
// with its expected text, and a loop runs each row under its own trace. Error texts are not
// written out: they are obtained from core::StrToInt at run time, so the digit functions are held
// to whatever the platform says.
struct Caso {
    const char* nome;
    // A callable and not an input text, so that one table can hold functions with different
    // parameters.
    std::function<QString()> calcular;
    const char* esperado;
};

// Goes through TqxBanco, so the rows also cover the choice of digit rule for bank codes and the
// empty digit of a bank without a code.
QString digitoBanco(const char* codigo)
{
    TqxBanco banco;
    banco.setCodigo(QString::fromLatin1(codigo));
    return banco.Digito();
}

} // namespace

// Modulo11 and Modulo11Alternativo differ at the edge: for remainder 0 the first gives 0 (bank
// 756, sum 55) and the second gives 1, while remainder 1 gives 0 in both. With the last argument
// true the bare remainder comes back, which can be the two characters "10".
TEST(CheckDigits, TabelaDeCasos)
{
    // Modulo10 doubles every other digit from the right and adds the digits of each product:
    // 005712345 gives 23, hence 7. Modulo11 weights from 2 upwards, from the right: 237 gives 7*2
    // + 3*3 + 2*4 = 31, remainder 9, digit 2. Base 5 restarts after weight 5, so 12345 sums to 46,
    // remainder 2. Modulo10Pesos counts its places from the left: the same last digit 1 yields 0
    // in "1" and 1 in "01".
    const Caso casos[] = {
        {"Modulo10 de 0", [] { return Modulo10("0"); }, "0"},
        {"Modulo10 de 1", [] { return Modulo10("1"); }, "8"},
        {"Modulo10 vazio", [] { return Modulo10(""); }, "0"},
        // Itaú's manual: DAC of agency/account 0057/12345 and of 0057 12345 110 12345678.
        {"Itaú agência e conta", [] { return Modulo10("005712345"); }, "7"},
        {"Itaú nosso número", [] { return Modulo10("00571234511012345678"); }, "8"},
        {"Modulo11 de 237", [] { return Modulo11("237", 9, false); }, "2"},
        {"Modulo11 de 748 (resto 1)", [] { return Modulo11("748", 9, false); }, "0"},
        {"Modulo11 bruto com soma 21", [] { return Modulo11("53", 9, true); }, "10"},
        {"Modulo11 resto 10", [] { return Modulo11("53", 9, false); }, "1"},
        {"Modulo11 base 5 volta ao peso 2", [] { return Modulo11("12345", 5, true); }, "2"},
        {"Modulo11Base9", [] { return Modulo11Base9("341"); }, "7"},
        {"Modulo11Alternativo resto 0", [] { return Modulo11Alternativo("0", 9, false); }, "1"},
        {"Modulo11Alternativo resto 1", [] { return Modulo11Alternativo("703", 9, false); }, "0"},
        {"Modulo11Alternativo resto 10", [] { return Modulo11Alternativo("53", 9, false); }, "1"},
        {"Modulo11Alternativo bruto", [] { return Modulo11Alternativo("703", 9, true); }, "1"},
        {"Modulo10Pesos de 21 dígitos", [] { return Modulo10Pesos("000000000000000000009"); }, "7"},
        {"Modulo10Pesos peso 0 na primeira", [] { return Modulo10Pesos("1"); }, "0"},
        {"Modulo10Pesos sem subtrair", [] { return Modulo10Pesos("01"); }, "1"},
        // The bank code's digit as every slip prints it ("001-9"); 748 has remainder 1.
        {"banco 001", [] { return digitoBanco("001"); }, "9"},
        {"banco 033", [] { return digitoBanco("033"); }, "7"},
        {"banco 104", [] { return digitoBanco("104"); }, "0"},
        {"banco 237", [] { return digitoBanco("237"); }, "2"},
        {"banco 341", [] { return digitoBanco("341"); }, "7"},
        {"banco 399", [] { return digitoBanco("399"); }, "9"},
        {"banco 422", [] { return digitoBanco("422"); }, "7"},
        {"banco 756", [] { return digitoBanco("756"); }, "0"},
        {"banco 021", [] { return digitoBanco("021"); }, "3"},
        {"banco 748", [] { return digitoBanco("748"); }, "0"},
        {"banco sem código", [] { return digitoBanco(""); }, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.calcular().toStdString(), c.esperado);
    }
}

TEST(CheckDigits, NaoDigitoLevantaOErroDeConversaoDaPlataforma)
{
    std::string platformMessage;
    try {
        core::StrToInt(QStringLiteral("x"));
    } catch (const core::Error& e) {
        platformMessage = e.what();
    }
    // If StrToInt had not raised, the text would still be empty and the comparisons below would
    // have nothing to hold on to.
    ASSERT_FALSE(platformMessage.empty());
    // The bad character stands last, in the middle, first and alone, so a function that checks
    // just one end of the text would fail here.
    const std::function<void()> calls[] = {[] { Modulo10("12x"); }, [] { Modulo11("1x2", 9, false); },
                                           [] { Modulo11Base9("x"); }, [] { Modulo11Alternativo("x1", 9, true); },
                                           [] { Modulo10Pesos("x"); }};
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const core::Error& e) {
            EXPECT_EQ(e.what(), platformMessage);
        }
    }
    // A blank, a sign: each raises too.
    EXPECT_THROW(Modulo10("1 2"), core::Error);
    EXPECT_THROW(Modulo11("-12", 9, false), core::Error);
    // Every character is a digit, so it is the length that is refused; the table above still
    // accepts 21.
    EXPECT_THROW(Modulo10Pesos("0000000000000000000001"), core::Error); // 22 digits
}

TEST(CheckDigits, Modulo10NomeiaOPrimeiroNaoDigitoDaDireita)
{
    const auto platformMessage = [](QChar c) {
        return testing_support::messageOf([c] { core::StrToInt(QString(c)); });
    };
    // The value is a QString and the named character a QChar because some rows lie outside ASCII.
    struct Caso {
        const char* nome;
        QString valor;
        QChar nomeado;
    };
    // The places matter because alternate digits are doubled: in "12x4" the x falls on a plain
    // place, in "123x" on a doubled one, and both paths must detect it.
    const Caso casos[] = {
        {"dois, o da direita", "a1b", u'b'},
        {"em casa par", "12x4", u'x'},
        {"em casa ímpar", "123x", u'x'},
        {"no começo", "x2345678901", u'x'},
        // Past ASCII with the low bits of a digit: "¹" is 0xB9, "ı" 0x131 ("1" is 0x31).
        {"¹", QStringLiteral("12¹4"), QChar(0x00B9)},
        {"ı", QStringLiteral("ı2"), QChar(0x0131)},
        {"dígito arábico", QStringLiteral("1٣"), QChar(0x0663)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(testing_support::messageOf([&] { Modulo10(c.valor); }), platformMessage(c.nomeado));
        // The QStringView overload is called separately, so that both ways in name the same
        // character.
        EXPECT_EQ(testing_support::messageOf([&] { Modulo10(QStringView(c.valor)); }), platformMessage(c.nomeado));
    }
}

TEST(CheckDigits, Modulo10ConfereComOVerificadorDoTeste)
{
    // Every length up to 60, digits varying with the place, against the test's own mod 10.
    for (int n = 0; n <= 60; ++n) {
        std::string digits;
        // 7 shares no factor with 10, so any ten neighbouring places hold all ten digits, and n *
        // 3 shifts where the run starts.
        for (int i = 0; i < n; ++i)
            digits += static_cast<char>('0' + (i * 7 + n * 3) % 10);
        SCOPED_TRACE(digits);
        const QString value = QString::fromStdString(digits);
        const QString expected = QString::number(slipchecker::mod10(digits));
        EXPECT_EQ(Modulo10(value), expected);
        EXPECT_EQ(Modulo10(QStringView(value)), expected);
    }
}

// The factor counts days from 07/10/1997, reaches 9999 on 21/02/2025 and goes on at 1000 the next
// day, repeating every 9000 days. 14/12/2026 is 660 days after that restart, hence 1660. Dates
// before the base give a negative number instead of an error, and the text is not padded to four
// digits; refusing such dates is left to the barcode.
TEST(CheckDigits, FatorDeVencimentoNoCicloDaFederacao)
{
    struct Fator {
        int ano, mes, dia;
        const char* esperado;
    };
    const Fator fatores[] = {
        {1997, 10, 7, "0"},     {1997, 10, 6, "-1"},    {2000, 7, 3, "1000"},   {2020, 1, 1, "8121"},
        {2025, 2, 20, "9998"},  {2025, 2, 21, "9999"},  {2025, 2, 22, "1000"},  {2025, 2, 23, "1001"},
        {2026, 12, 14, "1660"}, {2049, 10, 13, "9999"}, {2049, 10, 14, "1000"},
    };
    for (const Fator& f : fatores) {
        SCOPED_TRACE(std::to_string(f.dia) + "/" + std::to_string(f.mes) + "/" + std::to_string(f.ano));
        EXPECT_EQ(CalcularFatorVencimento(core::EncodeDate(f.ano, f.mes, f.dia)).toStdString(), f.esperado);
    }
    // The time of day is dropped.
    EXPECT_EQ(CalcularFatorVencimento(core::EncodeDateTime(2025, 2, 21, 23, 59, 0)).toStdString(), "9999");
}
