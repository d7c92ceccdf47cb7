// Bank 409 (UNIBANCO): the due date in the free field.
#include "bankslips/banks/BankRule_p.h"
#include "platform/core/Format.h"

namespace bankslips::banks {

namespace {

// Protects the our-number with two modulo 11 digits: the first covers the number at 10 places, the
// second covers a 1, the number and the first digit. The free field and the slip both build them
// through nossoNumeroComDigito, so what is printed matches what is scanned.
class TqxBanco409 : public ArquivosIndisponiveis<TqxBanco409> {
public:
    static constexpr const char* Codigo = "409";

    QString GetNomeBanco() const { return QStringLiteral("UNIBANCO"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(zeros(t.NossoNumero, 10));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxTitulo& t = ATitulo;
        // 2 + 6 + 4 + 1 + 11 + 1 = 25 places; a due date of 15 March 2024 fills its six as 240315.
        // The 1 ahead of the number counts in the last digit but is not itself written to the
        // barcode.
        return u"04" + core::FormatDateTime(QStringLiteral("yymmdd"), t.DataVencimento) + zeros(c.CodigoAgencia, 4)
            + zeros(c.DigitoAgencia, 1) + nossoNumeroComDigito(t) + Modulo11Base9(u"1" + nossoNumeroComDigito(t));
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente = brancos(c.CodigoAgencia, 4) + u"-" + zeros(c.DigitoAgencia, 1) + u"/"
            + zeros(ced.CodigoCedente, 6) + u"-" + zeros(ced.DigitoCodigoCedente, 1);
        ANossoNumero = u"1/" + nossoNumeroComDigito(t) + u"/" + Modulo11Base9(u"1" + nossoNumeroComDigito(t));
        ACarteira = esquerda(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    static QString nossoNumeroComDigito(const TqxTitulo& t)
    {
        // Same width and modulus as CalcularDigitoNossoNumero, so a change to one has to be made
        // in the other.
        return zeros(t.NossoNumero, 10) + Modulo11Base9(zeros(t.NossoNumero, 10));
    }
};

} // namespace

BankRuleClass classeTqxBanco409() { return classe<TqxBanco409>(); }

} // namespace bankslips::banks
