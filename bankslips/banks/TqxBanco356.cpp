// Bank 356 (Banco Real ABN AMRO): modulo 10 over our-number, agency and account.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

class TqxBanco356 : public ArquivosIndisponiveis<TqxBanco356> {
public:
    static constexpr const char* Codigo = "356";

    QString GetNomeBanco() const { return QStringLiteral("Banco Real ABN AMRO"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        return Modulo10(zeros(t.NossoNumero, 15) + zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        return zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7)
            + Modulo10(zeros(t.NossoNumero, 13) + zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7))
            + zeros(t.NossoNumero, 13);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        // The box shows the 13 digits the barcode carries when the number needs them; leading
        // zeros weigh nothing in the modulo-10 digit, so it is the barcode's for any number.
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"/" + zeros(c.NumeroConta, 7) + u"-"
            + Modulo10(zeros(t.NossoNumero, 13) + zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7));
        ANossoNumero = zerosAte(t.NossoNumero, 7, 13);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco356() { return classe<TqxBanco356>(); }

} // namespace bankslips::banks
