// Bank 707 (DAYCOVAL): family A; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Gets the check digit and the free field from the family A helpers and formats just the slip's
// texts. The agency's own digit is printed in both the agency text and the our-number, joined by a
// dash in the first and written straight on in the second.
class TqxBanco707 : public ArquivosSemEfeito<TqxBanco707> {
public:
    static constexpr const char* Codigo = "707";

    QString GetNomeBanco() const { return QStringLiteral("DAYCOVAL"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return digitoFamiliaA(t);
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return campoLivreFamiliaA(t);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, 7) + u"-" + aparado(ced.DigitoCodigoCedente);
        // Agency 1 with digit 9, portfolio 121, our-number 55 and check digit 7 print as
        // 00019/121/0000000055-7.
        ANossoNumero = zeros(c.CodigoAgencia, 4) + aparado(c.DigitoAgencia) + u"/" + zeros(t.Carteira, 3) + u"/"
            + zeros(t.NossoNumero, 10) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        // Taken over as stored, without the aparado used on the digits above.
        AUsoBanco = c.UsoBanco;
    }
};

} // namespace

BankRuleClass classeTqxBanco707() { return classe<TqxBanco707>(); }

} // namespace bankslips::banks
