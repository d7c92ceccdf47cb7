// Bank 094 (Banco FINAXIS): bank 237's rule; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Applies regra237 to bank 094's own field widths. The digit is taken over 12 places, Carteira 2
// and our-number 10, where bank 237 itself takes 11 for the number. It can therefore be "P" as
// well as a figure. The barcode and the slip are built separately from the same slip data.
class TqxBanco094 : public ArquivosSemEfeito<TqxBanco094> {
public:
    static constexpr const char* Codigo = "094";

    QString GetNomeBanco() const { return QStringLiteral("Banco FINAXIS"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return regra237(zeros(t.Carteira, 2) + zeros(t.NossoNumero, 10));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // The places are 12 + 10 + 2 and a closing fixed "3", 25 in all. The our-number's digit is
        // not among them, so a "P" never reaches the barcode.
        return zeros(ced.CodigoCedente, 12) + zeros(t.NossoNumero, 10) + zeros(t.Carteira, 2) + u"3";
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, larguraCedente(t)) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = zeros(aparado(t.NossoNumero).left(10), 10) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        usoAte(t, 7, AUsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco094() { return classe<TqxBanco094>(); }

} // namespace bankslips::banks
