// Bank 329 (QI SCD): bank 237's rule; it writes no remittance and refuses a return.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Hands the check digit and the free field to the helpers shared with bank 237 and keeps just the
// slip's texts for itself. The digit is taken over 13 places, portfolio then our-number, and that
// order matters because each place has its own weight.
class TqxBanco329 : public ArquivosSemEfeito<TqxBanco329> {
public:
    static constexpr const char* Codigo = "329";

    QString GetNomeBanco() const { return QStringLiteral("QI SCD"); }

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
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, larguraCedente(t)) + u"-"
            + aparado(ced.DigitoCodigoCedente);
        // The cut comes before the padding: 123456789012 keeps its first 11 characters,
        // 12345678901, while 42 is filled up to 00000000042.
        ANossoNumero = zeros(aparado(t.NossoNumero).left(11), 11) + u"-" + dv(t);
        // Three places on the slip against two in the check digit: portfolio 9 prints as 009 but
        // is weighed as 09.
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        usoAte(t, 7, AUsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco329() { return classe<TqxBanco329>(); }

} // namespace bankslips::banks
