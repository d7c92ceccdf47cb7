// Bank 453 (BANCO RURAL): fixed weights over agency, contract and our-number.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Weighs agency, contract and our-number into one check digit, which the free field then carries
// behind the same contract and our-number. The slip identifies the beneficiary by account type and
// account number instead, so the contract fields affect the barcode and the digit but not the
// agency text.
class TqxBanco453 : public ArquivosIndisponiveis<TqxBanco453> {
public:
    static constexpr const char* Codigo = "453";

    QString GetNomeBanco() const { return QStringLiteral("BANCO RURAL"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        // The 4 + 2 + 7 + 1 + 7 = 21 places must keep this order, since the weights go by
        // position. The first character of the result is read back as a number, so that result
        // must not be empty.
        const int s = digits::valueOf(Modulo10Pesos(zeros(c.CodigoAgencia, 4) + zeros(c.TipoContrato, 2)
                                                    + zeros(c.NumeroContrato, 7) + zeros(c.DigitoContrato, 1)
                                                    + zeros(t.NossoNumero, 7))[0]);
        // The outer remainder is for s = 0, where 10 - 0 would give two digits: 0 stays 0, while 3
        // gives 7.
        return QString::number((10 - s) % 10);
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        // The agency's last three digits, on purpose: the check digit above takes all four.
        return u"0" + ultimos(c.CodigoAgencia, 3) + zeros(c.TipoContrato, 2) + zeros(c.NumeroContrato, 7)
            + zeros(c.DigitoContrato, 1) + zeros(t.NossoNumero, 7) + zeros(CalcularDigitoNossoNumero(t), 1) + u"000";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u" " + zeros(c.TipoConta, 2) + u"."
            + zeros(c.NumeroConta, 7) + u"-" + aparado(c.DigitoConta);
        ANossoNumero = zeros(t.NossoNumero, 7) + u"-" + dv(t);
        // Printed the same for every title; t.Carteira is not read by this rule.
        ACarteira = QStringLiteral("CV");
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = ultimos(c.UsoBanco, 10);
    }
};

} // namespace

BankRuleClass classeTqxBanco453() { return classe<TqxBanco453>(); }

} // namespace bankslips::banks
