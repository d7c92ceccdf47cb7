// Bank 653 (Banco Indusval S. A. - Voiter): the company code at the bank in the free field; CNAB400 files in Itaú's layout.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Fills the free field from the our-number and the company code at the bank between fixed digits.
// The modulo 10 digit is worked out from the our-number alone and enters neither the free field
// nor the slip's texts. The slip names the beneficiary by CodigoCedente, so its agency text and
// the barcode draw on different fields.
class TqxBanco653 : public ArquivosCnab400Itau<TqxBanco653> {
public:
    static constexpr const char* Codigo = "653";

    QString GetNomeBanco() const { return QStringLiteral("Banco Indusval S. A. - Voiter"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo10(zeros(t.NossoNumero, 8));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // 5 + 8 + 8 + 4 = 25 places: our-number 42 and company code 77 give 30000, 00000042,
        // 00000077 and 0000 end to end.
        return u"30000" + zeros(t.NossoNumero, 8) + zeros(ced.CodigoEmpresaBanco, 8) + u"0000";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, 9) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(t.NossoNumero, 8);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco653() { return classe<TqxBanco653>(); }

} // namespace bankslips::banks
