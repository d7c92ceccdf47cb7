// Bank 479 (Bank Boston): modulo 11 over the our-number.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Takes the check digit over the our-number at 8 places, then places number and digit behind the
// beneficiary code in the free field. The barcode carries the number at 14 places, so the digit's
// width and the carried width are set apart from each other. Agency and account play no part in
// the barcode.
class TqxBanco479 : public ArquivosIndisponiveis<TqxBanco479> {
public:
    static constexpr const char* Codigo = "479";

    QString GetNomeBanco() const { return QStringLiteral("Bank Boston"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 8));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // 9 + 14 + 1 + 1 = 25 places, the last a fixed 8: code 123 and our-number 45 start it as
        // 000000123 and 00000000000045.
        return zeros(ced.CodigoCedente, 9) + zeros(t.NossoNumero, 14) + CalcularDigitoNossoNumero(t) + u"8";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // Neither part is padded, so agency 12 prints as 12 and not as 0012.
        AAgenciaCodigoCedente = aparado(c.CodigoAgencia) + u"/" + aparado(ced.CodigoCedente);
        ANossoNumero = brancos(t.NossoNumero, 14) + u"-" + dv(t);
        ACarteira = esquerda(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco479() { return classe<TqxBanco479>(); }

} // namespace bankslips::banks
