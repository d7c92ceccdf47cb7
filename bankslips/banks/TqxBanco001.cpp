// Bank 001 (Banco do Brasil SA): agreements of 7 characters and the others.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Builds the our-number digit, free field and printed texts of bank 001 in two layouts, chosen by
// the length of the agreement. With 7 characters the our-number takes 17 places, otherwise 11. The
// digit, the barcode and the slip each ask convenio7 again, so the three agree as long as they
// share that one test.
class TqxBanco001 : public ArquivosIndisponiveis<TqxBanco001> {
public:
    static constexpr const char* Codigo = "001";

    QString GetNomeBanco() const { return QStringLiteral("Banco do Brasil SA"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(convenio7(t) ? zeros(t.NossoNumero, 17) : zeros(t.NossoNumero, 11));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // Both layouts fill 25 places: 6 + 17 + 2 here, 11 + 4 + 8 + 2 below. The long form leaves
        // out agency and beneficiary code.
        if (convenio7(t))
            return u"000000" + zeros(t.NossoNumero, 17) + zeros(t.Carteira, 2);
        return zeros(t.NossoNumero, 11) + zeros(c.CodigoAgencia, 4) + zeros(ced.CodigoCedente, 8)
            + zeros(t.Carteira, 2);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = zeros(c.CodigoAgencia, 4) + u"-" + aparado(c.DigitoAgencia) + u"/"
            + zeros(ced.CodigoCedente, 8) + u"-" + aparado(ced.DigitoCodigoCedente);
        ANossoNumero = convenio7(t) ? zeros(t.NossoNumero, 17) : zeros(t.NossoNumero, 11);
        // The digit is printed only when the account asks for it; otherwise the number stands
        // alone, so our-number 123 in the short layout prints as 00000000123.
        if (c.ImprimirDigitoBoleto == 1)
            ANossoNumero += u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 2);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // Counted as the field takes it: blanks around an agreement of 5 would choose the other layout.
    static bool convenio7(const TqxTitulo& t) { return aparado(t.Cedente().CodigoConvenio).size() == 7; }
};

} // namespace

// The class sits in an unnamed namespace, so other files reach it only through this function.
BankRuleClass classeTqxBanco001() { return classe<TqxBanco001>(); }

} // namespace bankslips::banks
