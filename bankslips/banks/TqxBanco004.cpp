// Bank 004 (BANCO DO NORDESTE): modulo 11 over the our-number.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Computes bank 004's our-number digit and uses it in the barcode's free field, while the slip
// prints the same number with its digit after a hyphen. The our-number takes 7 places in all three
// methods, and that width must change in all of them together. The methods are const and keep
// nothing between calls.
class TqxBanco004 : public ArquivosIndisponiveis<TqxBanco004> {
public:
    static constexpr const char* Codigo = "004";

    QString GetNomeBanco() const { return QStringLiteral("BANCO DO NORDESTE"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 7));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        // The places add up to 25: agency 4, account 7 and its digit 1, our-number 7 and its digit
        // 1, Carteira 2, then three fixed zeros.
        return zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7) + zeros(c.DigitoConta, 1) + zeros(t.NossoNumero, 7)
            + zeros(CalcularDigitoNossoNumero(t), 1) + zeros(t.Carteira, 2) + u"000";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // The beneficiary code is printed here but is not in the barcode, which carries the
        // account number instead.
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, 7) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.NossoNumero, 7) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco004() { return classe<TqxBanco004>(); }

} // namespace bankslips::banks
