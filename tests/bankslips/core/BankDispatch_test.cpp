// The registry of rule classes and the dispatch: its six messages, release on every path,
// hook errors unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "TestRules.h"
#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/TqxTitulo.h"
#include "platform/core/Errors.h"
#include "tests/support/MessageOf.h"

using namespace bankslips;

namespace {

int liveRules = 0;

// Counts its objects, and its hooks raise: the object must still be released.
class TqxBanco902 : public BankRule {
public:
    TqxBanco902() { ++liveRules; }
    ~TqxBanco902() override { --liveRules; }
    QString GetNomeBanco() const { return QStringLiteral("Banco de Teste"); }
    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const { return Modulo10(ATitulo.NossoNumero); }
    QString GetCampoLivreCodigoBarra(const TqxTitulo&) const { throw core::Error("falha do banco"); }
};

// Publishes a hook name with another signature: that is no hook.
class TqxBanco903 : public BankRule {
public:
    QString GetNomeBanco() const { return {}; }
};

// A bank whose code holds a letter, and one registered only after a first lookup.
class TqxBancoA1B : public BankRule {
public:
    QString GetNomeBanco() const { return QStringLiteral("Banco A1B"); }
};
class TqxBanco904 : public BankRule {
public:
    QString GetNomeBanco() const { return QStringLiteral("Banco 904"); }
};

class BankDispatch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testrules::registerTestRules();
        BankRegistry::instance().RegisterClass(BankRuleClass::of<TqxBanco902>(
            QStringLiteral("TqxBanco902"),
            {{QStringLiteral("GetNomeBanco"), publish<&TqxBanco902::GetNomeBanco>()},
             {QStringLiteral("CalcularDigitoNossoNumero"), publish<&TqxBanco902::CalcularDigitoNossoNumero>()},
             {QStringLiteral("GetCampoLivreCodigoBarra"), publish<&TqxBanco902::GetCampoLivreCodigoBarra>()}}));
        BankRegistry::instance().RegisterClass(
            BankRuleClass::of<TqxBanco903>(QStringLiteral("TqxBanco903"),
                                           {{QStringLiteral("CalcularDigitoNossoNumero"),
                                             publish<&TqxBanco903::GetNomeBanco>()},
                                            {QStringLiteral("getnomebanco"), publish<&TqxBanco903::GetNomeBanco>()}}));
    }
};

using testing_support::messageOf;

TqxTitulo& slipOf(TqxTitulo& t, const char* banco)
{
    t.Cedente().ContaBancaria().Banco().setCodigo(QString::fromLatin1(banco));
    t.NossoNumero = "123";
    t.DataVencimento = core::EncodeDate(2026, 12, 14);
    return t;
}

} // namespace

TEST_F(BankDispatch, AsSeisMensagens)
{
    struct Caso {
        const char* nome;
        const char* banco;
        int operacao; // 0 Nome, 1 CalcularDigitoNossoNumero, 2 DigitoNossoNumero, 3 CodigoBarra
        const char* esperado;
    };
    const Caso casos[] = {
        {"Nome sem classe", "999", 0, "O banco 999 não está disponível"},
        {"Nome de código vazio", "", 0, "O banco 000 não está disponível"},
        {"Nome sem hook", "901", 0, "O nome do banco 901 não está disponível"},
        {"Nome com o nome em outra caixa", "903", 0, "O nome do banco 903 não está disponível"},
        {"dígito sem classe", "999", 1, "Os boletos para o banco 999 não estão disponíveis"},
        {"dígito sem hook", "901", 1, "O cálculo do dígito do nosso número para o banco 901 não está disponível"},
        {"dígito com outra assinatura", "903", 1,
         "O cálculo do dígito do nosso número para o banco 903 não está disponível"},
        {"DigitoNossoNumero sem hook", "901", 2,
         "O cálculo do dígito do nosso número para o banco 901 não está disponível"},
        {"código de barras sem classe", "999", 3, "Os boletos para o banco 999 não estão disponíveis"},
        {"código de barras sem hook", "901", 3,
         "A geração de código de barras para títulos do banco 901 não está disponível"},
        // No remapping: a 229 account is named as it is stored.
        {"código 229", "229", 3, "Os boletos para o banco 229 não estão disponíveis"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TqxTitulo t;
        slipOf(t, c.banco);
        t.ChaveASBACE = "antes";
        const std::string message = messageOf([&] {
            switch (c.operacao) {
            case 0: t.Cedente().ContaBancaria().Banco().Nome(); break;
            case 1: t.CalcularDigitoNossoNumero(); break;
            case 2: t.DigitoNossoNumero(); break;
            default: t.CodigoBarra(); break;
            }
        });
        EXPECT_EQ(message, c.esperado);
        EXPECT_EQ(t.ChaveASBACE, "antes"); // a failed dispatch changes nothing
    }
}

TEST_F(BankDispatch, ChamaOHookELiberaORegraEmTodoCaminho)
{
    TqxTitulo t;
    slipOf(t, "902");
    EXPECT_EQ(t.Cedente().ContaBancaria().Banco().Nome(), "Banco de Teste");
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), "0"); // Modulo10 of 123
    EXPECT_EQ(t.DigitoNossoNumero(), "0");
    EXPECT_EQ(liveRules, 0);
    // The hook's error reaches the caller unchanged, after the rule object is released.
    EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), "falha do banco");
    EXPECT_EQ(liveRules, 0);
    t.NossoNumero = "12x";
    // A non-digit is named with the field that holds it and the bank.
    EXPECT_EQ(messageOf([&] { t.CalcularDigitoNossoNumero(); }),
              "'x' não é um valor inteiro válido (campo NossoNumero, valor \"12x\", banco 902 - Banco de Teste)");
    EXPECT_EQ(liveRules, 0);
}

TEST_F(BankDispatch, RegistroPorNomeExato)
{
    BankRegistry& registry = BankRegistry::instance();
    EXPECT_NE(registry.FindClass(u"TqxBanco341"), nullptr);
    EXPECT_EQ(registry.FindClass(u"tqxbanco341"), nullptr);
    EXPECT_EQ(registry.FindClass(u"TqxBanco34"), nullptr);
    // The same class again is a no-op; another class under a taken name is refused.
    const qsizetype count = registry.ClassNames().size();
    testrules::registerTestRules();
    EXPECT_EQ(registry.ClassNames().size(), count);
    EXPECT_THROW(registry.RegisterClass(BankRuleClass::of<TqxBanco903>(QStringLiteral("TqxBanco902"), {})),
                 core::Error);
    EXPECT_EQ(registry.ClassNames().indexOf("TqxBanco341"), registry.ClassNames().indexOf("TqxBanco021") - 1);
}

TEST_F(BankDispatch, CodigosComLetraEClassesRegistradasDepois)
{
    BankRegistry& registry = BankRegistry::instance();
    registry.RegisterClass(
        BankRuleClass::of<TqxBancoA1B>(QStringLiteral("TqxBancoA1B"),
                                       {{QStringLiteral("GetNomeBanco"), publish<&TqxBancoA1B::GetNomeBanco>()}}));
    TqxBanco banco;
    banco.setCodigo(QStringLiteral("a1b"));
    EXPECT_EQ(banco.Nome(), "Banco A1B");
    banco.setCodigo(QStringLiteral("a1c"));
    EXPECT_EQ(messageOf([&] { banco.Nome(); }), "O banco A1C não está disponível");

    // A lookup that found nothing is not remembered.
    banco.setCodigo(QStringLiteral("904"));
    EXPECT_EQ(messageOf([&] { banco.Nome(); }), "O banco 904 não está disponível");
    registry.RegisterClass(
        BankRuleClass::of<TqxBanco904>(QStringLiteral("TqxBanco904"),
                                       {{QStringLiteral("GetNomeBanco"), publish<&TqxBanco904::GetNomeBanco>()}}));
    EXPECT_EQ(banco.Nome(), "Banco 904");
    // Short codes are widened before the lookup: "21" is bank 021.
    banco.setCodigo(QStringLiteral("21"));
    EXPECT_EQ(messageOf([&] { banco.Nome(); }), "O nome do banco 021 não está disponível");
}

TEST(FormatarMensagem, SubstituiNaOrdem)
{
    EXPECT_EQ(FormatarMensagem("banco %s - %s", {u"341", u"Itaú %s"}).toStdString(), "banco 341 - Itaú %s");
    EXPECT_EQ(FormatarMensagem("sem argumento %s", {}).toStdString(), "sem argumento %s");
}
