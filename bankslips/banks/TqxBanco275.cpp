// Bank 275 (Banco Real S.A.): modulo 10 over our-number, agency and account.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Builds the our-number digit, the barcode's free field and the slip's texts from the title and
// its account, keeping no data of its own. The digit and the printed number take the our-number at
// 15 places but the free field takes it at 13, so a width changed in one method does not carry
// over to the others.
class TqxBanco275 : public ArquivosIndisponiveis<TqxBanco275> {
public:
    static constexpr const char* Codigo = "275";

    QString GetNomeBanco() const { return QStringLiteral("Banco Real S.A."); }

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
        // 4 + 7 + 1 + 13 places fill the 25 of the free field: agency 12, account 345, digit 6 and
        // our-number 789 give 0012, 0000345, 6 and 0000000000789 end to end.
        return zeros(c.CodigoAgencia, 4) + zeros(c.NumeroConta, 7) + zeros(c.DigitoConta, 1) + zeros(t.NossoNumero, 13);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(c.NumeroConta, 7) + u"-" + aparado(c.DigitoConta);
        ANossoNumero = zeros(t.NossoNumero, 15) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 1);
        AEspecieDocumento = QString();
        AUsoBanco = aparado(c.UsoBanco);
    }
};

} // namespace

BankRuleClass classeTqxBanco275() { return classe<TqxBanco275>(); }

} // namespace bankslips::banks
