// Bank 347 (SUDAMERIS): modulo 10 of our-number, agency and code in the free field.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Works with two separate check digits. CalcularDigitoNossoNumero weighs portfolio and our-number,
// and its result appears neither in the free field nor in the slip's texts built here.
// digitoAgencia weighs our-number, agency and beneficiary code, and both the barcode and the
// printed agency text carry it, so the two show the same digit.
class TqxBanco347 : public ArquivosIndisponiveis<TqxBanco347> {
public:
    static constexpr const char* Codigo = "347";

    QString GetNomeBanco() const { return QStringLiteral("SUDAMERIS"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.Carteira, 2) + zeros(t.NossoNumero, 6));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // 4 + 7 + 1 + 13 = 25 places, with the check digit between the beneficiary code and the
        // our-number.
        return zeros(c.CodigoAgencia, 4) + zeros(ced.CodigoCedente, 7) + digitoAgencia(t) + zeros(t.NossoNumero, 13);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        ANossoNumero = zeros(t.NossoNumero, 13);
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"." + zeros(ced.CodigoCedente, 7) + u"." + digitoAgencia(t);
        ACarteira = esquerda(t.Carteira, 2);
        AUsoBanco = aparado(c.UsoBanco);
        // A trade bill and its "by indication" variant share one code, as do the two service
        // bills. Kinds without a case clear the text, so nothing the caller passed in survives.
        switch (t.EspecieDocumento) {
        case edDuplicataMercantil:
        case edDuplicataMercantialIndicacao: AEspecieDocumento = QStringLiteral("01"); break;
        case edDuplicataServico:
        case edDuplicataServicoIndicacao: AEspecieDocumento = QStringLiteral("08"); break;
        case edNotaSeguro: AEspecieDocumento = QStringLiteral("03"); break;
        case edRecibo: AEspecieDocumento = QStringLiteral("05"); break;
        default: AEspecieDocumento = QString(); break;
        }
    }

private:
    static QString digitoAgencia(const TqxTitulo& t)
    {
        // Despite the name, the digit covers 13 + 4 + 7 = 24 places, not the agency alone; the
        // our-number comes first here but last in the free field.
        return Modulo10(zeros(t.NossoNumero, 13) + zeros(conta(t).CodigoAgencia, 4)
                        + zeros(t.Cedente().CodigoCedente, 7));
    }
};

} // namespace

BankRuleClass classeTqxBanco347() { return classe<TqxBanco347>(); }

} // namespace bankslips::banks
