#pragma once
// What the 28 bank rule classes share: field widths, the slip's parts, the file hooks of the banks
// without files and of Itaú's CNAB400 layout, and the class descriptor with the six published hooks.
#include <algorithm>

#include <QString>
#include <QStringList>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/files/Cnab400ItauLayout.h"

namespace bankslips::banks {

/// F/n: right-aligned, "0" in front; a number wider than n is refused.
inline QString zeros(const QString& v, int n) { return AjustarCampo(v, n, false, u'0'); }
/// The last n characters, "0" in front: only where the bank's rule takes them on purpose.
inline QString ultimos(const QString& v, int n) { return AjustarCampo(v, n, false, u'0', Excesso::Cortar); }
/// F/n, or F/largest for a number with more than n digits: a display box that shows in full the
/// number its barcode carries in `largest` digits (a wider one is refused).
inline QString zerosAte(const QString& v, int n, int largest)
{
    const QString inteiro = zeros(v, largest);
    for (int i = 0; i < largest - n; ++i)
        if (inteiro[i] != u'0')
            return inteiro;
    return inteiro.right(n);
}
/// F/n blank: right-aligned with blanks in front.
inline QString brancos(const QString& v, int n) { return AjustarCampo(v, n, false, u' '); }
/// F/n left: the first n characters, filled on the right.
inline QString esquerda(const QString& v, int n, QChar fill = u' ') { return AjustarCampo(v, n, true, fill); }

inline const TqxContaBancaria& conta(const TqxTitulo& t) { return t.Cedente().ContaBancaria(); }

/// Bank 237's rule: r = raw Modulo11 base 7; r = 1 gives "P", r = 0 gives "0", else 11 - r.
QString regra237(const QString& digits);
/// Family A (707, 246, 212, 643, 224, 604): Modulo10 of Ag/4 + Cart/3 + NN/10.
QString digitoFamiliaA(const TqxTitulo& t);
/// Family A: Ag/4 + Cart/3 + Conv/7 + NN/10 + DV.
QString campoLivreFamiliaA(const TqxTitulo& t);
/// Bank 237's free field with the account (or the code at the bank) in the last part:
/// Ag/4 + Cart/2 + NN/11 + X/7 + "0".
QString campoLivre237(const TqxTitulo& t, const QString& x);
/// A field's text as every field takes it (`ApararCampo`): where a rule counts its characters,
/// compares it, joins it to another or shows it trimmed, blanks around it are no part of it.
inline QString aparado(const QString& v) { return ApararCampo(v); }
/// The bank-use text made n wide when it is not blank (else the caller's).
inline void usoAte(const TqxTitulo& t, int n, QString& AUsoBanco)
{
    if (!aparado(conta(t).UsoBanco).isEmpty())
        AUsoBanco = ultimos(conta(t).UsoBanco, n);
}
/// W: 7, or the length of the beneficiary code when it is longer.
inline int larguraCedente(const TqxTitulo& t)
{
    return std::max<int>(7, static_cast<int>(aparado(t.Cedente().CodigoCedente).size()));
}

/// The our-number digit of the slip through the slip (the display texts use it).
inline QString dv(const TqxTitulo& t) { return t.CalcularDigitoNossoNumero(); }

/// The hooks of a bank whose remittance and return are not available: both raise, naming the
/// bank's code and display name.
template <class Self> class ArquivosIndisponiveis : public BankRule {
public:
    bool GerarRemessa(TqxCobranca&, QStringList&) const
    {
        throw core::Error(FormatarMensagem("Geração de arquivo remessa não está disponível para o banco %s - %s",
                                           {QString::fromLatin1(Self::Codigo), Self().GetNomeBanco()})
                              .toStdString());
    }
    bool LerRetorno(TqxCobranca&, const QStringList&) const
    {
        throw core::Error(FormatarMensagem("Processamento de arquivo retorno não está disponível para o banco %s - %s",
                                           {QString::fromLatin1(Self::Codigo), Self().GetNomeBanco()})
                              .toStdString());
    }
};

/// The hooks of a bank with CNAB400 files in Itaú's layout, checked against the bank's code and
/// display name.
template <class Self> class ArquivosCnab400Itau : public BankRule {
public:
    bool GerarRemessa(TqxCobranca& ACobranca, QStringList& ARemessa) const
    {
        return layout().GerarRemessa(ACobranca, ARemessa);
    }
    bool LerRetorno(TqxCobranca& ACobranca, const QStringList& ARetorno) const
    {
        return layout().LerRetorno(ACobranca, ARetorno);
    }

private:
    static Cnab400ItauLayout layout() { return {QString::fromLatin1(Self::Codigo), Self().GetNomeBanco()}; }
};

/// The hooks of a bank whose files do nothing: its remittance answers False at once and writes
/// nothing; its return, which it cannot read, is refused as the banks without files refuse it
/// (an answer of no slips would take for read a file whose payments were never looked at).
template <class Self> class ArquivosSemEfeito : public ArquivosIndisponiveis<Self> {
public:
    bool GerarRemessa(TqxCobranca&, QStringList&) const { return false; }
};

/// The class "TqxBanco" + T::Codigo with its six hooks.
template <class T> BankRuleClass classe()
{
    return BankRuleClass::of<T>(QStringLiteral("TqxBanco") + QString::fromLatin1(T::Codigo),
                                {{QStringLiteral("GetNomeBanco"), publish<&T::GetNomeBanco>()},
                                 {QStringLiteral("CalcularDigitoNossoNumero"),
                                  publish<&T::CalcularDigitoNossoNumero>()},
                                 {QStringLiteral("GetCampoLivreCodigoBarra"), publish<&T::GetCampoLivreCodigoBarra>()},
                                 {QStringLiteral("FormatarBoleto"), publish<&T::FormatarBoleto>()},
                                 {QStringLiteral("GerarRemessa"), publish<&T::GerarRemessa>()},
                                 {QStringLiteral("LerRetorno"), publish<&T::LerRetorno>()}});
}

// One descriptor per bank, each in the bank's own source.
BankRuleClass classeTqxBanco707();
BankRuleClass classeTqxBanco237();
BankRuleClass classeTqxBanco001();
BankRuleClass classeTqxBanco004();
BankRuleClass classeTqxBanco275();
BankRuleClass classeTqxBanco356();
BankRuleClass classeTqxBanco033();
BankRuleClass classeTqxBanco341();
BankRuleClass classeTqxBanco453();
BankRuleClass classeTqxBanco422();
BankRuleClass classeTqxBanco399();
BankRuleClass classeTqxBanco479();
BankRuleClass classeTqxBanco409();
BankRuleClass classeTqxBanco347();
BankRuleClass classeTqxBanco653();
BankRuleClass classeTqxBanco745();
BankRuleClass classeTqxBanco748();
BankRuleClass classeTqxBanco756();
BankRuleClass classeTqxBanco104();
BankRuleClass classeTqxBanco246();
BankRuleClass classeTqxBanco212();
BankRuleClass classeTqxBanco643();
BankRuleClass classeTqxBanco224();
BankRuleClass classeTqxBanco021();
BankRuleClass classeTqxBanco604();
BankRuleClass classeTqxBanco329();
BankRuleClass classeTqxBanco457();
BankRuleClass classeTqxBanco094();

} // namespace bankslips::banks
