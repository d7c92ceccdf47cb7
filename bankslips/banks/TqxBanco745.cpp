// Bank 745 (CITIBANK): the agreement in the free field.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Identifies the beneficiary by its agreement code, in the free field and on the slip alike, and
// takes the check digit over the our-number at 11 places. The free field carries the number at
// that same width, followed by that digit. The account supplies just the agency and the bank-use
// text of the slip.
class TqxBanco745 : public ArquivosIndisponiveis<TqxBanco745> {
public:
    static constexpr const char* Codigo = "745";

    QString GetNomeBanco() const { return QStringLiteral("CITIBANK"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 11));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // 1 + 3 + 9 + 11 + 1 = 25 places, opened by a fixed 3.
        return u"3" + zeros(t.Carteira, 3) + zeros(ced.CodigoConvenio, 9) + zeros(t.NossoNumero, 11)
            + CalcularDigitoNossoNumero(t);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoConvenio, 9);
        // All 11 digits the barcode carries when the number needs them.
        ANossoNumero = zerosAte(t.NossoNumero, 10, 11) + u"-" + dv(t);
        // Kinds other than these two leave AEspecieDocumento as the caller passed it, and
        // ACarteira is not assigned for any kind, so the caller has to set both beforehand.
        if (t.EspecieDocumento == edDuplicataMercantil)
            AEspecieDocumento = QStringLiteral("DM");
        else if (t.EspecieDocumento == edDuplicataMercantialIndicacao)
            AEspecieDocumento = QStringLiteral("DMI");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco745() { return classe<TqxBanco745>(); }

} // namespace bankslips::banks
