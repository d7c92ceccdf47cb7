// Bank 033 (Santander): our-numbers of 12 digits, or of 7.
#include "bankslips/banks/BankRule_p.h"

namespace bankslips::banks {

namespace {

// Serves bank 033 with our-numbers of two widths, 7 places or 12, decided by the private helpers.
// The check digit, the free field and the printed slip all take the number from nossoNumero, so
// they see the same width. The barcode always needs 12 places and fills up the short form itself.
class TqxBanco033 : public ArquivosIndisponiveis<TqxBanco033> {
public:
    static constexpr const char* Codigo = "033";

    QString GetNomeBanco() const { return QStringLiteral("Santander"); }

    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxTitulo& t = ATitulo;
        return Modulo11Base9(nossoNumero(t));
    }

    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        // A short number gets five fixed zeros to reach 12 places: 1234 becomes 0001234, then
        // 000000001234. The field then totals 1 + 7 + 12 + 1 + 1 + 3 = 25.
        const QString nn = longo(t.NossoNumero) ? nossoNumero(t) : u"00000" + nossoNumero(t);
        return u"9" + zeros(ced.CodigoCedente, 7) + nn + CalcularDigitoNossoNumero(t) + u"0" + zeros(t.Carteira, 3);
    }

    void FormatarBoleto(const TqxTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const
    {
        const TqxContaBancaria& c = conta(ATitulo);
        const TqxCedente& ced = ATitulo.Cedente();
        const TqxTitulo& t = ATitulo;
        AAgenciaCodigoCedente =
            zeros(c.CodigoAgencia, 4) + u"/" + zeros(ced.CodigoCedente, longo(ced.CodigoCedente) ? 9 : 7);
        ANossoNumero = nossoNumero(t) + u"-" + dv(t);
        ACarteira = zeros(t.Carteira, 3);
        AEspecieDocumento = QStringLiteral("DM");
        AUsoBanco = aparado(c.UsoBanco);
    }

private:
    // More than 7 characters, counted as the field takes them (blanks around are none).
    static bool longo(const QString& v) { return aparado(v).size() > 7; }
    // Eight characters are enough for the long form, so 12345678 becomes 000012345678, while
    // 1234567 stays at 7 places.
    static QString nossoNumero(const TqxTitulo& t) { return zeros(t.NossoNumero, longo(t.NossoNumero) ? 12 : 7); }
};

} // namespace

BankRuleClass classeTqxBanco033() { return classe<TqxBanco033>(); }

} // namespace bankslips::banks
