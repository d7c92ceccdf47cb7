// Bank 457 (UY3): bank 237's rule; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Reuses the helpers shared with bank 237 for the check digit and the free field, and lays out the
// slip's texts itself. The slip prints portfolio and our-number at 2 and 11 places, the same 13
// that the digit is taken over, so the printed digit can be checked against the digits beside it.
class TqxBanco457 : public ArquivosSemEfeito<TqxBanco457> {
public:
    static constexpr const char* Codigo = "457";

    QString GetNomeBanco() const { return QStringLiteral("UY3"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return regra237(zeros(t.Carteira, 2) + zeros(t.NossoNumero, 11));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        return campoLivre237(t, c.NumeroConta);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, larguraCedente(t)) + u"-" + aparado(ced.DigitoCodigoCedente);
        // Portfolio 9 and our-number 42 print as 09/00000000042 and then the digit.
        ANossoNumero = zeros(t.Carteira, 2) + u"/" + zeros(t.NossoNumero, 11) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        // Copied as stored, without the aparado that the agency and beneficiary digits go through
        // above.
        AUsoBanco = c.UsoBanco;
    }
};

} // namespace

BankRuleClass classeTqxBanco457() { return classe<TqxBanco457>(); }

} // namespace bankslips::banks
