#pragma once
// Rule classes registered by the tests of the slip core: bank 341's free field, worked out from
// the slip as the bank's manual gives it, and classes that lack hooks.
#include <QString>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxTitulo.h"

namespace testrules {

using namespace bankslips;

// Itaú: portfolio, our-number, DAC of agency + account + portfolio + our-number, agency,
// account, DAC of agency + account, "000".
class TqxBanco341 : public BankRule {
public:
    QString GetNomeBanco() const { return QStringLiteral("Banco Itaú S.A."); }
    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& conta = ATitulo.Cedente().ContaBancaria();
        return Modulo10(
            AjustarCampo(conta.CodigoAgencia, 4, false, u'0') + AjustarCampo(conta.NumeroConta, 5, false, u'0')
            + AjustarCampo(ATitulo.Carteira, 3, false, u'0') + AjustarCampo(ATitulo.NossoNumero, 8, false, u'0'));
    }
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& conta = ATitulo.Cedente().ContaBancaria();
        const QString agencia = AjustarCampo(conta.CodigoAgencia, 4, false, u'0');
        const QString numeroConta = AjustarCampo(conta.NumeroConta, 5, false, u'0');
        return AjustarCampo(ATitulo.Carteira, 3, false, u'0') + AjustarCampo(ATitulo.NossoNumero, 8, false, u'0')
            + CalcularDigitoNossoNumero(ATitulo) + agencia + numeroConta + Modulo10(agencia + numeroConta)
            + QStringLiteral("000");
    }
};

// A bank "021" whose free field is the our-number widened to 25 (for the ASBACE key).
class TqxBanco021 : public BankRule {
public:
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        return AjustarCampo(ATitulo.NossoNumero, 25, false, u'0');
    }
};

// A rule class that publishes no hook at all.
class TqxBanco901 : public BankRule {};

inline void registerTestRules()
{
    BankRegistry& registry = BankRegistry::instance();
    registry.RegisterClass(BankRuleClass::of<TqxBanco341>(
        QStringLiteral("TqxBanco341"),
        {{QStringLiteral("GetNomeBanco"), publish<&TqxBanco341::GetNomeBanco>()},
         {QStringLiteral("CalcularDigitoNossoNumero"), publish<&TqxBanco341::CalcularDigitoNossoNumero>()},
         {QStringLiteral("GetCampoLivreCodigoBarra"), publish<&TqxBanco341::GetCampoLivreCodigoBarra>()}}));
    registry.RegisterClass(BankRuleClass::of<TqxBanco021>(QStringLiteral("TqxBanco021"),
                                                          {{QStringLiteral("GetCampoLivreCodigoBarra"),
                                                            publish<&TqxBanco021::GetCampoLivreCodigoBarra>()}}));
    registry.RegisterClass(BankRuleClass::of<TqxBanco901>(QStringLiteral("TqxBanco901"), {}));
}

/// A slip of bank `banco` with agency 0057, account 12345, portfolio 109.
inline void fillItau(TqxTitulo& t, const QString& nossoNumero = QStringLiteral("12345678"))
{
    t.Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
    t.Cedente().ContaBancaria().CodigoAgencia = QStringLiteral("0057");
    t.Cedente().ContaBancaria().NumeroConta = QStringLiteral("12345");
    t.Carteira = QStringLiteral("109");
    t.NossoNumero = nossoNumero;
}

} // namespace testrules
