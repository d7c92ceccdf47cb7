// Bank 422 (Banco Safra): the alternative modulo 11.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Takes the our-number at 8 places in the digit, the free field and the slip, so the three agree
// on the number. The free field asks CalcularDigitoNossoNumero for its digit instead of working it
// out again. Barcode and slip differ in the field before the beneficiary's digit: the first
// carries the account number, the second the beneficiary code.
class TqxBanco422 : public ArquivosIndisponiveis<TqxBanco422> {
public:
    static constexpr const char* Codigo = "422";

    QString GetNomeBanco() const { return QStringLiteral("Banco Safra"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Alternativo(zeros(t.NossoNumero, 8), 9, false);
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // 1 + 5 + 8 + 1 + 8 + 1 + 1 = 25 places, opened by a fixed 7 and closed by a fixed 2.
        // Agency 12 becomes 00012, as this bank's agency takes five places here and on the slip.
        return u"7" + zeros(c.CodigoAgencia, 5) + zeros(c.NumeroConta, 8) + zeros(ced.DigitoCodigoCedente, 1)
            + zeros(t.NossoNumero, 8) + zeros(CalcularDigitoNossoNumero(t), 1) + u"2";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 5) + u"/" + zeros(ced.CodigoCedente, 8) + u"-" + zeros(ced.DigitoCodigoCedente, 1);
        ANossoNumero = zeros(t.NossoNumero, 8) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco422() { return classe<TqxBanco422>(); }

} // namespace bankslips::banks
