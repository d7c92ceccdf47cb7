// The registration of the 28 bank rule classes, and what families of them share.
#include "bankslips/banks/BankRules.h"

#include "bankslips/banks/BankRule_p.h"

namespace bankslips {

namespace banks {

// Holds check digits and free fields that several bank classes share, and hands the 28 classes to
// the registry. The remainder from digits::resto11 becomes one character here: 4 gives "7", while
// 1 would give 10, which needs two characters, so it becomes "P". The family A helpers build on
// each other, the digit closing the free field. Nothing here keeps state of its own; values come
// from the slip and its account on each call.
QString regra237(const QString& digits)
{
    const int r = digits::resto11(digits, 7);
    return r == 1 ? QStringLiteral("P") : r == 0 ? QStringLiteral("0") : QString::number(11 - r);
}

// Covers 17 places: agency 4, Carteira 3, our-number 10. CodigoConvenio takes no part, so a new
// agreement changes the barcode but not this digit.
QString digitoFamiliaA(const TqxTitulo& t)
{
    return Modulo10(zeros(conta(t).CodigoAgencia, 4) + zeros(t.Carteira, 3) + zeros(t.NossoNumero, 10));
}

QString campoLivreFamiliaA(const TqxTitulo& t)
{
    // The widths 4 + 3 + 7 + 10 and the digit fill the 25 places of the barcode's free field;
    // changing one width shifts every field after it.
    return zeros(conta(t).CodigoAgencia, 4) + zeros(t.Carteira, 3) + zeros(t.Cedente().CodigoConvenio, 7)
        + zeros(t.NossoNumero, 10) + digitoFamiliaA(t);
}

// The caller chooses x, which fills the seven places before the closing zero: bank 237 passes the
// beneficiary code for some correspondents and the account number for others.
QString campoLivre237(const TqxTitulo& t, const QString& x)
{
    return zeros(conta(t).CodigoAgencia, 4) + zeros(t.Carteira, 2) + zeros(t.NossoNumero, 11) + zeros(x, 7)
        + QStringLiteral("0");
}

} // namespace banks

void registerBankRules()
{
    BankRegistry& registry = BankRegistry::instance();
    registry.RegisterClass(banks::classeTqxBanco707());
    registry.RegisterClass(banks::classeTqxBanco237());
    registry.RegisterClass(banks::classeTqxBanco001());
    registry.RegisterClass(banks::classeTqxBanco004());
    registry.RegisterClass(banks::classeTqxBanco275());
    registry.RegisterClass(banks::classeTqxBanco356());
    registry.RegisterClass(banks::classeTqxBanco033());
    registry.RegisterClass(banks::classeTqxBanco341());
    registry.RegisterClass(banks::classeTqxBanco453());
    registry.RegisterClass(banks::classeTqxBanco422());
    registry.RegisterClass(banks::classeTqxBanco399());
    registry.RegisterClass(banks::classeTqxBanco479());
    registry.RegisterClass(banks::classeTqxBanco409());
    registry.RegisterClass(banks::classeTqxBanco347());
    registry.RegisterClass(banks::classeTqxBanco653());
    registry.RegisterClass(banks::classeTqxBanco745());
    registry.RegisterClass(banks::classeTqxBanco748());
    registry.RegisterClass(banks::classeTqxBanco756());
    registry.RegisterClass(banks::classeTqxBanco104());
    registry.RegisterClass(banks::classeTqxBanco246());
    registry.RegisterClass(banks::classeTqxBanco212());
    registry.RegisterClass(banks::classeTqxBanco643());
    registry.RegisterClass(banks::classeTqxBanco224());
    registry.RegisterClass(banks::classeTqxBanco021());
    registry.RegisterClass(banks::classeTqxBanco604());
    registry.RegisterClass(banks::classeTqxBanco329());
    registry.RegisterClass(banks::classeTqxBanco457());
    registry.RegisterClass(banks::classeTqxBanco094());
}

} // namespace bankslips
