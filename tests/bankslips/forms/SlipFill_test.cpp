// The fillers read back by control name: the rules of the general form across banks, the bank
// forms' differences, and the errors that leave the form untouched.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/forms/SlipFixture.h"
#include "platform/core/Errors.h"

using namespace bankslips;
using slipforms::Form;

namespace {

// A bank that publishes no display-text hook: the texts stay as the filler prefills them.
class TqxBanco902 : public BankRule {
public:
    QString GetNomeBanco() const { return QStringLiteral("BANCO DE TESTE"); }
    // The digit is taken over the number as the slip stores it. The 902 case below calls the same
    // Modulo10 for its expected text, so that case checks how the digit is joined to the number,
    // not the arithmetic.
    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const { return Modulo10(ATitulo.NossoNumero); }
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        // The free field of a Brazilian slip barcode has 25 positions, so the number is fitted to
        // that width with zeros as the fill character. Another length would not fit the barcode
        // layout.
        return AjustarCampo(ATitulo.NossoNumero, 25, false, u'0');
    }
};

// Googletest builds a new fixture object for each test, so changes to the slip do not leak from
// one test to the next. Within one test, repeated fill() calls work on the same slip, which is why
// loops here set the field under test on each pass, in both directions. Table-driven tests create
// a local slip for each row instead.
class SlipFill : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The Qt application comes first because the
    // forms work with fonts and images, and the bank rules must be registered before a slip is
    // filled for a bank.
    static void SetUpTestSuite()
    {
        slipforms::ensureApplication();
        registerBankRules();
        // The registry is a shared instance, so this bank stays registered for the rest of the
        // process. The published names are plain strings, separate from the C++ names: renaming a
        // method does not rename its entry. Adding a display-text entry here would defeat the 902
        // case, which needs it absent.
        BankRegistry::instance().RegisterClass(BankRuleClass::of<TqxBanco902>(
            QStringLiteral("TqxBanco902"),
            {{QStringLiteral("GetNomeBanco"), publish<&TqxBanco902::GetNomeBanco>()},
             {QStringLiteral("CalcularDigitoNossoNumero"), publish<&TqxBanco902::CalcularDigitoNossoNumero>()},
             {QStringLiteral("GetCampoLivreCodigoBarra"), publish<&TqxBanco902::GetCampoLivreCodigoBarra>()}}));
    }

    // The slip receives the address of the fixture's clock, so dates that depend on today are the
    // same on each run.
    void SetUp() override { t.setRelogio(&clock); }

    // Loads the sample slip for the bank, applies the tweak, then fills a new form of the
    // requested kind. The slip stays in the fixture's t, so a test can read its barcode or key
    // afterwards and compare them with what the form shows.
    std::unique_ptr<SlipForm> fill(const char* banco, Form form = Form::Geral,
                                   const std::function<void(TqxTitulo&)>& tweak = {})
    {
        slipforms::preencher(t, QString::fromLatin1(banco));
        // The tweak comes after the sample data so that its values win. The check is needed
        // because calling an empty std::function throws std::bad_function_call.
        if (tweak)
            tweak(t);
        return slipforms::filled(t, form);
    }

    // Declared before the slip on purpose of lifetime: members are destroyed in reverse order, so
    // the clock outlives the slip that points to it.
    core::FixedClock clock{slipforms::hoje()};
    TqxTitulo t;
};

// For controls that must exist, since control() yields a reference. Tests that ask whether a name
// exists use findControl(), which gives nullptr for an absent one.
QString cap(const SlipForm& f, const char* name) { return f.control(QString::fromLatin1(name)).Caption; }

/// Position of an element in its band's drawing order.
int zOrder(const SlipForm& f, const char* name)
{
    // The element leads to its own band, so the caller needs no knowledge of the section.
    // Positions are comparable only between elements of the same band.
    const report::Element& e = f.control(QString::fromLatin1(name));
    const auto& all = e.band().elements();
    // Matches by address rather than by name. A higher index is drawn later and so lies in front
    // of the lower ones.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &e)
            return int(i);
    return -1;
}

// Turns a thrown error into its text so that tests can compare whole messages. Exceptions not
// derived from std::exception pass through to the test framework.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // A marker no expected message equals, so a call that fails to throw shows up as a clear
    // mismatch instead of an empty string.
    return "<no error>";
}

using Tweak = std::function<void(TqxTitulo&)>;
// Makes a tweak that sets the correspondent bank and nothing else. The lambda keeps the bare
// pointer and runs long after the table is built, so the argument must be a string literal or
// something that lives as long.
auto correspondente(const char* bc)
{
    return [bc](TqxTitulo& t) { t.Cedente().ContaBancaria().BancoCorrespondente = QString::fromLatin1(bc); };
}

// One row: a bank, the form to fill, an optional change to the sample slip, and pairs of control
// name and expected caption. A pair with an empty caption demands that the control be blank;
// controls not listed are not checked.
struct Caso {
    const char* nome;
    const char* banco;
    Form form;
    Tweak tweak;
    std::vector<std::pair<const char*, QString>> captions;
};

// The caption with no bank named in it. This string and the next must stay above the table:
// objects at namespace scope in one source file are initialised in order of declaration, and the
// rows copy them.
const QString local = QStringLiteral("Local de Pagamento");
// Left open on purpose: each row appends the bank name and the closing parenthesis. When a mark
// has replaced the name, as with 756, nothing stands between them and the caption ends in "Agência
// )".
const QString agenciaDe = QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer Agência ");

// Built before main, so the expected texts here cannot depend on the bank registry; the tweaks run
// later, inside the test. As a rule a plain control name belongs to the payer receipt, a final 2
// to the registration copy, a final 3 to the compensation slip and Entrega to the delivery
// receipt, so the suffix chosen in a row decides which section is checked.
const std::vector<Caso> casos = {
    // R1 and R2: the name label as R1 leaves it goes into the payment-place caption
    {"399 keeps its name",
     "399",
     Form::Geral,
     {},
     {{"txtNomeBanco", "HSBC"},
      {"lblLocalPagamento3", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"}}},
    {"356 keeps its name",
     "356",
     Form::Geral,
     {},
     {{"txtNomeBanco2", "Banco Real ABN AMRO"}, {"lblLocalPagamento", agenciaDe + "Banco Real ABN AMRO)"}}},
    {"756 mark replaces the name",
     "756",
     Form::Geral,
     {},
     {{"txtNomeBanco", ""}, {"txtNomeBanco3", ""}, {"lblLocalPagamento", agenciaDe + ")"}}},
    {"004 name inside the caption",
     "004",
     Form::Geral,
     {},
     {{"txtNomeBanco", "BANCO DO NORDESTE"}, {"lblLocalPagamento3", agenciaDe + "BANCO DO NORDESTE)"}}},
    {"341 fixed caption",
     "341",
     Form::Geral,
     {},
     {{"lblLocalPagamento", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)"},
      {"txtCodigoBanco3", "341-7"}}},
    {"409 caption and place as written",
     "409",
     Form::Geral,
     [](TqxTitulo& t) { t.LocalPagamento = QStringLiteral("Pagável em qualquer banco"); },
     {{"lblLocalPagamento2", "Local de Pagamento:   Até o vencimento pagável em qualquer Banco."},
      {"txtLocalPagamento", "Pagável em qualquer banco"}}},
    {"001 plain caption",
     "001",
     Form::Geral,
     {},
     {{"lblLocalPagamento", local}, {"txtLocalPagamento", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"}}},
    {"329 plain caption and its code",
     "329",
     Form::Geral,
     {},
     {{"lblLocalPagamento3", local}, {"txtCodigoBanco", "329-8"}}},
    // R3
    {"237 through 229",
     "237",
     Form::Geral,
     correspondente("229"),
     {{"lblLocalPagamento", local}, {"txtCodigoBanco", "237-2"}, {"txtCodigoBanco3", "237-2"}}},
    {"237 through 707",
     "237",
     Form::Geral,
     correspondente("707"),
     {{"lblLocalPagamento", local},
      {"txtCodigoBanco2", "237-4"},
      {"txtNomeCedente", "TRANSPORTES AÇÃO LTDA / BANCO DAYCOVAL S.A"},
      {"txtNomeCedenteEntrega", "TRANSPORTES AÇÃO LTDA / BANCO DAYCOVAL S.A"}}},
    {"748 code", "748", Form::Geral, {}, {{"txtCodigoBanco3", "748-X"}}},
    {"094 code", "094", Form::Geral, {}, {{"txtCodigoBanco", "094-1"}}},
    {"237 own code",
     "237",
     Form::Geral,
     {},
     {{"txtCodigoBanco", "237-2"}, {"lblLocalPagamento", agenciaDe + "BRADESCO S.A.)"}}},
    // R5
    {"637 adds the document but not on the delivery receipt",
     "001",
     Form::Geral,
     correspondente("637"),
     {{"txtNomeCedente", "TRANSPORTES AÇÃO LTDA      CNPJ: 11222333000181"},
      {"txtNomeCedente3", "TRANSPORTES AÇÃO LTDA      CNPJ: 11222333000181"},
      {"txtNomeCedenteEntrega", "TRANSPORTES AÇÃO LTDA"}}},
    // R7
    {"341 unregistered: no portfolio nor values",
     "341",
     Form::Geral,
     [](TqxTitulo& t) {
         t.CobrancaRegistrada = 0;
         // A real discount of 10,00 is given so that the blank captions prove the values are
         // suppressed for unregistered collection. With a zero discount, a blank would prove
         // little.
         t.DescontoAbatimento = Currency::fromCents(1000);
     },
     {{"txtCarteira", ""},
      {"txtValorDescontoAbatimento", ""},
      {"lblOutrasDeducoes3", ""},
      {"lblOutrosAcrescimos", ""},
      {"txtValorMoraMulta", ""}}},
    {"341 registered: portfolio and values",
     "341",
     Form::Geral,
     [](TqxTitulo& t) {
         // Amounts are in cents: 1000 prints as "10,00" and, on the next line, 122456 as
         // "1.224,56", with a dot for thousands and a comma for decimals.
         t.DescontoAbatimento = Currency::fromCents(1000);
         t.ValorCobrado = Currency::fromCents(122456);
         t.ValorOutrosCreditos = Currency::fromCents(0);
     },
     {{"txtCarteira", "009"},
      {"txtValorDescontoAbatimento3", "10,00"},
      {"txtValorCobrado2", "1.224,56"},
      {"txtValorMoraMultaB", ""},
      {"lblOutrasDeducoes", "(-) Outras Deduções"},
      {"txtValorDescontoAbatimentoB", ""}}},
    {"033 portfolio 101 prints RCR",
     "033",
     Form::Geral,
     [](TqxTitulo& t) { t.Carteira = QStringLiteral("101"); },
     {{"txtCarteira", "RCR"}, {"txtCarteira3", "RCR"}}},
    // R8
    {"payer with a CPF",
     "001",
     Form::Geral,
     [](TqxTitulo& t) {
         // The kind of registration picks both prefix and mask: eleven digits become "CPF:
         // 123.456.789-09". The payer's name is left as the sample has it, and prints in capitals.
         t.Sacado().TipoInscricao = tiPessoaFisica;
         t.Sacado().NumeroCPFCGC = QStringLiteral("12345678909");
     },
     {{"txtSacadoCPFCGC", "CPF: 123.456.789-09"}, {"txtSacadoNome3", "COMÉRCIO SÃO JOÃO LTDA"}}},
    {"payer with a CNPJ and its address",
     "001",
     Form::Geral,
     {},
     {{"txtSacadoCPFCGC2", "CNPJ: 44.555.666/0001-99"},
      {"txtSacadoRuaNumeroComplemento", "AVENIDA BRASIL, 2500   BLOCO B"},
      {"txtSacadoCEPBairroCidadeEstado3", "01430-000    JARDIM AMÉRICA    SÃO PAULO    SP"}}},
    {"payer of another kind",
     "001",
     Form::Geral,
     [](TqxTitulo& t) {
         // A kind that is neither person nor company gets no prefix and no mask, so the text
         // prints exactly as given. Letters and a hyphen in the value make an attempted mask
         // visible.
         t.Sacado().TipoInscricao = tiOutro;
         t.Sacado().NumeroCPFCGC = QStringLiteral("X-123");
     },
     {{"txtSacadoCPFCGC3", "X-123"}}},
    // R9, R10
    {"399 unregistered on the general form",
     "399",
     Form::Geral,
     [](TqxTitulo& t) {
         // The agency is given its own value, 0001, so that the expected caption "123" shows the
         // beneficiary code standing alone, without an agency before it.
         t.CobrancaRegistrada = 0;
         t.Cedente().CodigoCedente = QStringLiteral("123");
         t.Cedente().ContaBancaria().CodigoAgencia = QStringLiteral("0001");
     },
     {{"txtAgenciaCodigoCedente", "123"},
      {"txtCodigoBaixa", ""},
      {"txtEspecieDocumento", "PD"},
      {"txtEspecieMoeda3", "REAL"},
      {"txtEspecieMoedaEntrega", "REAL"}}},
    {"guarantor's text",
     "001",
     Form::Geral,
     [](TqxTitulo& t) { t.Cedente().ContaBancaria().BoletoResponsabilidade = QStringLiteral("S"); },
     {{"lblInstrucoes3",
       "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
       "Sacador/Avalista.)"}}},
    {"beneficiary's text, code of settlement",
     "001",
     Form::Geral,
     {},
     {{"lblInstrucoes",
       "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
       "beneficiário.)"},
      {"txtCodigoBaixa2", "00000000001234567"},
      {"txtNossoNumero", "00000000001234567"},
      {"txtAceite", "N"},
      {"txtDataProcessamento3", "15/12/2026"},
      {"txtDataDocumento", "01/12/2026"},
      {"txtDataVencimento3", "28/12/2026"},
      {"txtValorDocumento", "1.234,56"},
      {"txtCIP", "865"},
      {"txtCip2", "865"},
      {"txtQuantidadeMoeda", ""}}},
    // R12: the guarantor's document by its kind
    {"guarantor with a CPF",
     "001",
     Form::Geral,
     [](TqxTitulo& t) {
         // Mixed case with an accent: the expected "JOSÉ AVALISTA" requires capitals that handle
         // letters outside ASCII as well.
         t.SacadoAvalista().Nome = QStringLiteral("José Avalista");
         t.SacadoAvalista().TipoInscricao = tiPessoaFisica;
         t.SacadoAvalista().NumeroCPFCGC = QStringLiteral("12345678909");
     },
     {{"txtSacadoAvalistaNome", "JOSÉ AVALISTA"},
      {"txtSacadoAvalistaCPFCGC", "CPF: 123.456.789-09"},
      {"txtSacadoAvalistaCPFCGC3", "CPF: 123.456.789-09"},
      {"lblSacadoAvalista", "Sacador / Avalista "}}},
    {"guarantor with a CNPJ",
     "001",
     Form::Geral,
     [](TqxTitulo& t) {
         // The same fourteen digits appear elsewhere as the beneficiary's document. The
         // guarantor's are masked as 11.222.333/0001-81, while the beneficiary line prints them
         // bare.
         t.SacadoAvalista().Nome = QStringLiteral("Fomento Sul S/A");
         t.SacadoAvalista().TipoInscricao = tiPessoaJuridica;
         t.SacadoAvalista().NumeroCPFCGC = QStringLiteral("11222333000181");
     },
     {{"txtSacadoAvalistaNome3", "FOMENTO SUL S/A"}, {"txtSacadoAvalistaCPFCGC3", "CNPJ: 11.222.333/0001-81"}}},
    {"no guarantor",
     "001",
     Form::Geral,
     {},
     {{"lblSacadoAvalista", ""}, {"txtSacadoAvalistaNome3", ""}, {"txtSacadoAvalistaCPFCGC", ""}}},
    // a bank without the display-text hook keeps the prefilled texts
    {"no display-text hook",
     "902",
     Form::Geral,
     [](TqxTitulo& t) { t.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1; },
     {{"txtAgenciaCodigoCedente", "0057/12345"},
      {"txtNossoNumero", "1234567-" + Modulo10(QStringLiteral("1234567"))},
      {"txtCarteira", "09"},
      {"txtEspecieDocumento", ""},
      {"txtNomeBanco", "BANCO DE TESTE"}}},
    // bank 104
    {"104 beneficiary's text, typeable line in the header",
     "104",
     Form::B104,
     {},
     {{"lblInstrucoes", "Instruções (Texto de Responsabilidade do Beneficiário)"},
      {"lblLocalPagamento3", local},
      {"txtNomeBanco", ""},
      {"txtCodigoBanco", "104-0"},
      {"txtEspecieMoeda", "R$"},
      {"txtEspecieDocumento", "RC"}}},
    {"104 guarantor's text, the period only on the registration copy",
     "104",
     Form::B104,
     [](TqxTitulo& t) {
         // "S" names the guarantor as the responsible party in place of the beneficiary, as it
         // does on the general form, but with the shorter wording of this form.
         t.Cedente().ContaBancaria().BoletoResponsabilidade = QStringLiteral("S");
         t.ImprimeFichaRegistro = tSim;
     },
     {{"lblInstrucoes", "Instruções (Texto de Responsabilidade do Sacador/Avalista)"},
      {"lblInstrucoes2", "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"},
      {"lblInstrucoes3", "Instruções (Texto de Responsabilidade do Sacador/Avalista)"}}},
    // bank 399 unregistered
    {"399 unregistered form",
     "399",
     Form::SemRegistro,
     [](TqxTitulo& t) {
         t.CobrancaRegistrada = 0;
         t.ImprimeComprovanteEntrega = aSim;
         t.ImprimeFichaRegistro = tSim;
         // Asks for the check digit, yet the expected number is the bare "1234567": this form
         // leaves the digit off, unlike the 902 case on the general form, where the same flag adds
         // it.
         t.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
         // The instalment has controls on this form that the general form lacks; the form layout
         // test checks that difference.
         t.Parcela = QStringLiteral("3");
     },
     {{"txtNossoNumero", "1234567"},
      {"txtNossoNumero3", "1234567"},
      {"txtNossoNumeroEntrega", "1234567"},
      {"txtAgenciaCodigoCedente", "12345"},
      {"txtEspecieDocumento", ""},
      {"txtEspecieDocumento2", ""},
      {"txtAceite3", ""},
      {"txtDataProcessamento", ""},
      {"txtDataProcessamento2", ""},
      {"txtDataProcessamentoEntrega", "15/12/2026"},
      {"txtCodigoBaixa3", ""},
      {"txtEspecieMoeda", "REAL"},
      {"txtEspecieMoeda3", "REAL"},
      {"txtParcela", "3"},
      {"txtParcela3", "3"},
      {"txtNomeBanco", "HSBC"},
      {"txtCodigoBanco", "399-9"},
      {"lblLocalPagamento2", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"},
      {"txtNomeCedente", "TRANSPORTES AÇÃO LTDA      CNPJ: 11222333000181"},
      {"txtNomeCedente2", "TRANSPORTES AÇÃO LTDA      CNPJ: 11222333000181"},
      {"txtNomeCedenteEntrega", "TRANSPORTES AÇÃO LTDA"},
      {"txtCedenteRuaNumeroComplementoBairro", "Rua das Flores"},
      {"txtCedenteCEPEstado", "Sala 2"},
      {"txtCarteira", "09"}}},
    // bank 021
    {"021 captions of the form, digits of the bank",
     "021",
     Form::B021,
     {},
     {{"lblLocalPagamento", "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"},
      {"lblLocalPagamentoEntrega", local},
      {"txtCodigoBanco", "021-3"},
      {"txtEspecieDocumento", "DM"},
      {"txtCIP3", "865"}}},
};

// Runs each row on a fresh slip and reads the result back through control names, so a row can be
// added without touching the test body.
TEST_F(SlipFill, RulesAcrossBanksReadBackByControlName)
{
    for (const Caso& c : casos) {
        // Adds the row's name to any failure message; without it a failure inside the loop would
        // not tell which bank was at fault.
        SCOPED_TRACE(c.nome);
        TqxTitulo slip;
        slip.setRelogio(&clock);
        slipforms::preencher(slip, QString::fromLatin1(c.banco));
        // Both optional sections are switched on because a disabled section is not written, and
        // the rows read controls from all four. This comes before the tweak, so a row can still
        // change it.
        slip.ImprimeComprovanteEntrega = aSim;
        slip.ImprimeFichaRegistro = tSim;
        if (c.tweak)
            c.tweak(slip);
        const std::unique_ptr<SlipForm> f = slipforms::filled(slip, c.form);
        // Both sides are turned into std::string so that a failure prints readable accented text
        // instead of the internals of a QString.
        for (const auto& [name, expected] : c.captions)
            EXPECT_EQ(cap(*f, name).toStdString(), expected.toStdString()) << name;
    }
}

TEST_F(SlipFill, MarksNameLabelsAndTheirFonts)
{
    // What a bank's identity looks like in the payer receipt: its mark, its name label, or both,
    // and the font size of that label.
    struct Marca {
        const char* banco;
        const char* logo; // the section's mark shown, nullptr when none
        // True where the mark is laid over the name label and so must be drawn after it. Such a
        // row needs a logo, because its name is used to look up the position.
        bool inFront;
        double nameSize; // 0: the form's own size
    };
    // The first two banks keep the form's font size beside their mark, the next two have the mark
    // in front of the label, and the last two have no mark and a size of their own: 8 for 004 and
    // 10 for 001.
    const Marca marcas[] = {{"399", "imgNomeBanco", false, 0},
                            {"356", "imgNomeBancoReal", false, 0},
                            {"756", "imgNomeBancoSicoob", true, 0},
                            {"707", "imgNomeBancoDaycoval1", true, 0},
                            {"004", nullptr, false, 8},
                            {"001", nullptr, false, 10}};
    // Read from an unfilled form, so a change to the design size does not require a change to the
    // table.
    const double formSize = TBoleto().control(QStringLiteral("txtNomeBanco")).Font.pointSizeF();
    for (const Marca& m : marcas) {
        SCOPED_TRACE(m.banco);
        TqxTitulo slip;
        slip.setRelogio(&clock);
        slipforms::preencher(slip, QString::fromLatin1(m.banco));
        auto f = slipforms::filled(slip, Form::Geral);
        // Only the bank's own mark has a picture in the payer receipt.
        for (const auto& e : f->QRSubDetail1->elements())
            if (e->Name().startsWith(u"imgNomeBanco")) {
                // The whole name is compared because "imgNomeBanco" is also the beginning of the
                // other marks' names. For a bank without a mark the logo is nullptr, the condition
                // is false before the name is built, and each of these pictures must be empty.
                EXPECT_EQ(!e->Picture.isNull(), m.logo && e->Name() == QLatin1String(m.logo))
                    << e->Name().toStdString();
            }
        if (m.inFront) {
            EXPECT_GT(zOrder(*f, m.logo), zOrder(*f, "txtNomeBanco"));
        }
        // Zero in the table stands for the form's own size; any other value is the size the filler
        // must have set.
        EXPECT_EQ(f->control(QStringLiteral("txtNomeBanco")).Font.pointSizeF(), m.nameSize ? m.nameSize : formSize);
    }
}

TEST_F(SlipFill, DeliveryReceiptOfABankWithoutItsMarkThereKeepsTheName)
{
    // The delivery receipt must be asked for, otherwise its name label would be blank because the
    // section is not written, and the comparison would fail for the wrong reason.
    auto f = fill("224", Form::Geral, [](TqxTitulo& t) { t.ImprimeComprovanteEntrega = aSim; });
    EXPECT_EQ(cap(*f, "txtNomeBancoEntrega"), "BANCO FIBRA");
    // Where the mark is shown the name label is emptied; the delivery receipt, with no mark for
    // this bank, keeps the name as its only identification.
    EXPECT_EQ(cap(*f, "txtNomeBanco"), "");
    EXPECT_FALSE(f->control(QStringLiteral("imgNomebancoFibra2")).Picture.isNull());
}

TEST_F(SlipFill, PaymentPlaceFontInTheBoxedSectionsOnly)
{
    // Two banks with different sizes, 7 and 8, show that the size depends on the bank and is not a
    // constant of the form.
    for (const auto& [banco, size] : {std::pair{"001", 7.0}, std::pair{"237", 8.0}}) {
        TqxTitulo slip;
        slip.setRelogio(&clock);
        slipforms::preencher(slip, QString::fromLatin1(banco));
        // The registration copy has to be on, since the second control in the loop below belongs
        // to it and would otherwise keep its design size.
        slip.ImprimeFichaRegistro = tSim;
        // Taken from an unfilled form as the reference: the delivery receipt's text must keep
        // exactly this size whatever the bank.
        const double entrega = TBoleto().control(QStringLiteral("txtLocalPagamentoEntrega")).Font.pointSizeF();
        auto f = slipforms::filled(slip, Form::Geral);
        for (const char* n : {"txtLocalPagamento", "txtLocalPagamento2", "txtLocalPagamento3"})
            EXPECT_EQ(f->control(QString::fromLatin1(n)).Font.pointSizeF(), size) << banco << n;
        EXPECT_EQ(f->control(QStringLiteral("txtLocalPagamentoEntrega")).Font.pointSizeF(), entrega);
    }
}

TEST_F(SlipFill, BeneficiaryAddressMovesTheNameAndItsCaption)
{
    // One section's three controls with their expected tops in the order name, address, caption;
    // com holds them with an address and sem without.
    struct Tops {
        const char *nome, *endereco, *legenda;
        double com[3], sem[3];
    };
    // In the first section the name sits at 61 above the address at 74. Without an address it
    // drops to 71 and its caption rises from 63 to 61, while the address control stays at 74. The
    // other two sections follow the same pattern with their own numbers.
    const Tops secoes[] = {{"txtNomeCedente", "txtEnderecoCedente", "lblNomeCedente", {61, 74, 63}, {71, 74, 61}},
                           {"txtNomeCedente2", "txtEnderecoCedente2", "lblNomeCedente2", {59, 72, 61}, {68, 72, 59}},
                           {"txtNomeCedente3", "txtEnderecoCedente3", "lblNomeCedente3", {63, 76, 65}, {72, 76, 61}}};
    for (const bool comEndereco : {true, false}) {
        auto f = fill("001", Form::Geral, [&](TqxTitulo& t) {
            t.ImprimeFichaRegistro = tSim;
            // The empty string is assigned explicitly in the second pass, because the slip is the
            // one used in the first.
            t.Cedente().EnderecoCedente = comEndereco ? QStringLiteral("Rua das Flores, 100 - Curitiba") : QString();
        });
        for (const Tops& s : secoes) {
            SCOPED_TRACE(std::string(s.nome) + (comEndereco ? " with address" : " without"));
            const double* tops = comEndereco ? s.com : s.sem;
            const report::Element& nome = f->control(QString::fromLatin1(s.nome));
            const report::Element& endereco = f->control(QString::fromLatin1(s.endereco));
            EXPECT_EQ(nome.Top, tops[0]);
            EXPECT_EQ(endereco.Top, tops[1]);
            EXPECT_EQ(f->control(QString::fromLatin1(s.legenda)).Top, tops[2]);
            // With an address the name is indented to 48; without one it starts at the left edge
            // of the box, at 8.
            EXPECT_EQ(nome.Left, comEndereco ? 48 : 8);
            EXPECT_EQ(endereco.Visible, comEndereco);
            EXPECT_EQ(endereco.Caption, comEndereco ? "Rua das Flores, 100 - Curitiba" : "");
            // Without an address the name lies three units or so from the unused address control,
            // close enough to overlap it, so that control must be behind the name and not cover
            // it.
            if (!comEndereco) {
                EXPECT_LT(zOrder(*f, s.endereco), zOrder(*f, s.nome));
            }
        }
    }
}

TEST_F(SlipFill, TypeableLineInThePayerReceiptOnlyWhenTheBeneficiaryAsks)
{
    // Both answers are tried on the same slip, so the second pass also shows that nothing from the
    // first survives in the new form.
    for (const char* pede : {"1", "0"}) {
        SCOPED_TRACE(pede);
        auto f = fill("341", Form::Geral,
                      [&](TqxTitulo& t) { t.Cedente().LinhaDigitavelRecibPagador = QString::fromLatin1(pede); });
        // Read from the slip after the filling and compared with the form, so the test does not
        // depend on the digits of the sample data.
        const QString linha = t.CodigoBarra()->LinhaDigitavel();
        const report::Element& txt = f->control(QStringLiteral("txtLinhaDigitavel"));
        const report::Element& sacado = f->control(QStringLiteral("lblReciboSacado"));
        const report::Element& pagador = f->control(QStringLiteral("lblReciboPagador"));
        const bool mostra = pede[0] == '1';
        EXPECT_EQ(txt.Caption, mostra ? linha : QString());
        EXPECT_EQ(txt.Visible, mostra);
        // Two title labels take turns: one is visible without the typeable line, the other with
        // it. The first keeps its caption even while hidden, whereas the second is emptied, so the
        // caption checks below differ in form.
        EXPECT_EQ(sacado.Visible, !mostra);
        EXPECT_EQ(sacado.Caption, "Recibo do Pagador");
        EXPECT_EQ(pagador.Visible, mostra);
        EXPECT_EQ(pagador.Caption, mostra ? "Recibo Pagador" : "");
        // The compensation slip carries the typeable line under both answers; the beneficiary's
        // choice affects the payer receipt alone.
        EXPECT_EQ(cap(*f, "txtLinhaDigitavel3"), linha);
    }
}

TEST_F(SlipFill, BandsPrintByTheTwoFlags)
{
    // Covers the four combinations of the two flags, to show that each controls its own band and
    // leaves the other alone. The payer receipt and the compensation slip print in each case.
    for (const auto entrega : {aSim, aNao})
        for (const auto registro : {tSim, tNao}) {
            auto f = fill("001", Form::Geral, [&](TqxTitulo& t) {
                t.ImprimeComprovanteEntrega = entrega;
                t.ImprimeFichaRegistro = registro;
            });
            EXPECT_EQ(f->QRBandComprovanteEntrega->Enabled, entrega == aSim);
            EXPECT_EQ(f->QRFichaRegistro->Enabled, registro == tSim);
            EXPECT_TRUE(f->QRSubDetail1->Enabled);
            EXPECT_TRUE(f->bandDetalhe->Enabled);
            // A disabled section is not written.
            EXPECT_EQ(cap(*f, "txtNomeCedenteEntrega").isEmpty(), entrega == aNao);
            EXPECT_EQ(cap(*f, "txtNomeCedente2").isEmpty(), registro == tNao);
            const report::Document doc = f->Generate(clock.now());
            // By the heights in the layout test, the general form's bands add up to 187 + 367 +
            // 339 + 378 = 1271 units. That needs a second page; leaving out one or both of the
            // optional bands brings the slip back to a single page.
            ASSERT_EQ(doc.pageCount(), entrega == aSim && registro == tSim ? 2 : 1);
        }
}

TEST_F(SlipFill, InstructionLinesInTheirOrder)
{
    // Turns on the standard instructions and gives a value to each of the four. The discount has
    // no date, so its line ends after the amount; the interest has a start date, so its line names
    // it. Amounts are in cents: 500 gives 5,00 and 41 gives 0,41.
    const auto padrao = [](TqxTitulo& t) {
        t.GeraObsevacaoPadraoVariaveis = 1;
        t.DataProtesto = core::EncodeDate(2027, 1, 10);
        t.ValorAbatimento = Currency::fromCents(500);
        t.ValorDesconto = Currency::fromCents(1000);
        t.ValorMoraJuros = Currency::fromCents(41);
        t.DataMoraJuros = core::EncodeDate(2026, 12, 29);
    };
    // The order is part of what is checked: protest, abatement, discount, interest. The abatement
    // line ends with the slip's due date, 28/12/2026, since the tweak sets no date for it.
    const QStringList standard = {QStringLiteral("Protestar em 10/01/2027"),
                                  QStringLiteral("Conceder abatimento de R$ 5,00 para pagamento até 28/12/2026"),
                                  QStringLiteral("Conceder desconto de R$ 10,00"),
                                  QStringLiteral("Cobrar juros de R$ 0,41 por dia de atraso para pagamento a partir "
                                                 "de 29/12/2026")};
    // The lines the sample slip itself carries; they must match what the fixture helper puts
    // there.
    const QStringList own = {QStringLiteral("Não receber após 30 dias do vencimento."),
                             QStringLiteral("Referente à NF 4521.")};
    // The lines added when the correspondent is 320. Names keep their mixed case here, and the
    // postal code and document number print without a mask, unlike in the payer's block.
    const QStringList cedido = {QStringLiteral(
                                    "Titulo cedido fiduciariamente, não pagar diretamente a Transportes Ação Ltda"),
                                QStringLiteral("Transportes Ação Ltda CNPJ: 11222333000181"),
                                QStringLiteral("Rua das Flores, 100 - 80010000 Centro Curitiba PR")};
    struct Linhas {
        const char* nome;
        const char* banco;
        Form form;
        Tweak tweak;
        QStringList expected;
    };
    // The expected list is put together from the three groups above, so each row shows its order
    // directly: 329 reverses own and standard lines, and the lines for correspondent 320 come last
    // where they are used.
    const Linhas linhas[] = {
        {"own lines only", "001", Form::Geral, {}, own},
        {"standard lines first", "001", Form::Geral, padrao, standard + own},
        {"329 puts its own lines first", "329", Form::Geral, padrao, own + standard},
        {"correspondent 320", "001", Form::Geral, correspondente("320"), own + cedido},
        {"discount with a date, interest without",
         "001",
         Form::Geral,
         [](TqxTitulo& t) {
             t.GeraObsevacaoPadraoVariaveis = 1;
             t.ValorDesconto = Currency::fromCents(1000);
             // The reverse of the shared tweak: the discount has a date and the interest has none,
             // so the date phrase moves from one line to the other. 123456 cents also shows the
             // thousands separator.
             t.DataDesconto = core::EncodeDate(2026, 12, 20);
             t.ValorMoraJuros = Currency::fromCents(123456);
             // Drops the sample's own lines so that the list holds the two standard ones and
             // nothing else.
             t.Instrucoes.clear();
         },
         {QStringLiteral("Conceder desconto de R$ 10,00 para pagamento até 20/12/2026"),
          QStringLiteral("Cobrar juros de R$ 1.234,56 por dia de atraso")}},
        {"021 without correspondent lines", "021", Form::B021, correspondente("320"), own},
        {"104 with them", "104", Form::B104, correspondente("320"), own + cedido},
        {"399 unregistered with two of them", "399", Form::SemRegistro,
         [](TqxTitulo& t) {
             // Sets both fields in one tweak because a row takes a single one. The expected list
             // uses mid(1), which skips the first correspondent line and keeps the remaining two.
             t.CobrancaRegistrada = 0;
             t.Cedente().ContaBancaria().BancoCorrespondente = QStringLiteral("320");
         },
         own + cedido.mid(1)},
    };
    for (const Linhas& l : linhas) {
        SCOPED_TRACE(l.nome);
        TqxTitulo slip;
        slip.setRelogio(&clock);
        slipforms::preencher(slip, QString::fromLatin1(l.banco));
        slip.ImprimeFichaRegistro = tSim;
        if (l.tweak)
            l.tweak(slip);
        auto f = slipforms::filled(slip, l.form);
        // The payer receipt, the registration copy and the compensation slip must hold the same
        // list, line by line, hence the registration copy being switched on above.
        for (const char* memo : {"txtInstrucoes", "txtInstrucoes2", "txtInstrucoes3"})
            EXPECT_EQ(f->control(QString::fromLatin1(memo)).Lines, l.expected) << memo;
    }
}

TEST_F(SlipFill, NineInstructionLinesFitTheMemo)
{
    // Ten lines are given, one more than fits, and the check is made on the generated page,
    // because the memo control may hold text that is cut off when printed.
    auto f = fill("001", Form::Geral, [](TqxTitulo& t) {
        t.ImprimeFichaRegistro = tSim;
        t.Instrucoes.clear();
        for (int i = 1; i <= 10; ++i)
            t.Instrucoes << QStringLiteral("Linha %1").arg(i);
    });
    const report::Document doc = f->Generate(clock.now());
    QStringList texts;
    // Without the delivery receipt the slip takes one page, so the first page holds the three
    // memos. The prefix singles out the numbered lines from the other texts on it.
    for (const report::Item& item : doc.pages[0].items)
        if (item.kind == report::Item::Kind::Text && item.text.startsWith(u"Linha "))
            texts << item.text;
    // Three memos of nine lines; the tenth line is left out, and the bands keep their height.
    EXPECT_EQ(texts.size(), 27);
    EXPECT_FALSE(texts.contains(QStringLiteral("Linha 10")));
}

TEST_F(SlipFill, ReportTitleNamesDocumentBankAndPayer)
{
    auto geral = fill("341");
    // The comparison is exact, spacing included: this form starts its title with a blank and puts
    // two before the bank name, while the unregistered form separates the parts with " - ". The
    // payer keeps mixed case in both.
    EXPECT_EQ(geral->Title, " Cobrança - NF 4521/1  Banco Itaú S.A. - Sacado: Comércio São João Ltda");
    auto cnr = fill("399", Form::SemRegistro, [](TqxTitulo& t) { t.CobrancaRegistrada = 0; });
    EXPECT_EQ(cnr->Title, "Cobrança - NF 4521/1 - HSBC - Sacado: Comércio São João Ltda");
    // The title must also reach the generated document, not just the form object.
    EXPECT_EQ(cnr->Generate(clock.now()).title, cnr->Title);
}

TEST_F(SlipFill, ErrorsBeforeTheFormIsTouched)
{
    // A refused slip and the exact message expected. Since the text is compared whole, a change in
    // wording or in the named field has to be made here too.
    struct Falha {
        const char* nome;
        const char* banco;
        Tweak tweak;
        std::string message;
    };
    // "0000" is refused as a zero number with its own message, while an empty one and "12A" reach
    // the barcode's errors. Bank 229 needs no tweak: it is refused as the slip's bank, though it
    // is accepted as a correspondent in the 237 case above.
    const Falha falhas[] = {
        {"zero our-number", "341", [](TqxTitulo& t) { t.NossoNumero = QStringLiteral("0000"); },
         "Nosso Número em branco ou Inválido (0000)!"},
        // The barcode's refusals, which name the field and the bank.
        {"empty our-number", "341", [](TqxTitulo& t) { t.NossoNumero.clear(); },
         "Título sem nosso número: o código de barras não pode ser gerado sem ele (campo NossoNumero, banco 341 - "
         "Banco Itaú S.A.)"},
        {"our-number not a number", "341", [](TqxTitulo& t) { t.NossoNumero = QStringLiteral("12A"); },
         "'A' não é um valor inteiro válido (campo NossoNumero, valor \"12A\", banco 341 - Banco Itaú S.A.)"},
        {"no due date", "341", [](TqxTitulo& t) { t.DataVencimento = core::TDateTime(); },
         "Título sem data de vencimento: o código de barras não pode ser gerado sem ela (campo DataVencimento)"},
        {"bank 229", "229", {}, "Os boletos para o banco 229 não estão disponíveis"},
    };
    for (const Falha& falha : falhas) {
        SCOPED_TRACE(falha.nome);
        // Each failure is repeated on the four kinds of form, because they have fillers with
        // differences of their own and each must check before writing.
        for (const Form form : {Form::Geral, Form::B021, Form::B104, Form::SemRegistro}) {
            TqxTitulo slip;
            slip.setRelogio(&clock);
            slipforms::preencher(slip, QString::fromLatin1(falha.banco));
            slip.ImprimeComprovanteEntrega = aSim;
            falha.tweak ? falha.tweak(slip) : void();
            // An unfilled twin of the form under test. Comparing with it reveals an early write
            // without listing the design values of the controls.
            const std::unique_ptr<SlipForm> fresh = slipforms::blank(form);
            std::unique_ptr<SlipForm> f = slipforms::blank(form);
            // Calls the free function on an existing form rather than the fixture's helper: when
            // that one throws, no form is returned and there would be nothing left to inspect. The
            // qualifier is needed because the fixture's member hides the name.
            EXPECT_EQ(messageOf([&] { slipforms::fill(slip, *f, form); }), falha.message);
            EXPECT_EQ(f->Title, fresh->Title);
            EXPECT_EQ(f->QRBandComprovanteEntrega->Enabled, fresh->QRBandComprovanteEntrega->Enabled);
            for (const auto& band : f->bands())
                for (const auto& e : band->elements()) {
                    // Looked up by name in the twin, so the comparison does not rely on the
                    // drawing order. The assertions below stop at the first difference, which
                    // avoids a long list of failures from one early write.
                    const report::Element& was = fresh->control(e->Name());
                    ASSERT_EQ(e->Caption, was.Caption) << e->Name().toStdString();
                    ASSERT_EQ(e->Picture.isNull(), was.Picture.isNull()) << e->Name().toStdString();
                    ASSERT_EQ(e->Lines, was.Lines) << e->Name().toStdString();
                }
        }
    }
}

TEST_F(SlipFill, Bank021KeyLinesWithNoInstructions)
{
    auto f = fill("021", Form::B021, [](TqxTitulo& t) {
        t.Instrucoes.clear();
        t.ImprimeFichaRegistro = tSim;
    });
    // Checked first and fatally: with an empty key, the comparisons below would be satisfied by
    // the bare "CHAVE ASBACE: " label.
    ASSERT_EQ(t.ChaveASBACE.size(), 25);
    for (const char* n : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
        EXPECT_EQ(cap(*f, n), "CHAVE ASBACE: " + t.ChaveASBACE) << n;
    // The key has controls of its own, so clearing the instructions must leave the memos empty and
    // still print the key.
    for (const char* n : {"txtInstrucoes", "txtInstrucoes2", "txtInstrucoes3"})
        EXPECT_TRUE(f->control(QString::fromLatin1(n)).Lines.isEmpty());
    // Marks in every section, no name labels; the compensation slip is laid out without address.
    for (const char* n :
         {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"})
        EXPECT_FALSE(f->control(QString::fromLatin1(n)).Picture.isNull()) << n;
    // Absent from the form, not just blank, so the lookup must give nullptr; control() is for
    // names that exist.
    EXPECT_EQ(f->findControl(QStringLiteral("txtNomeBanco")), nullptr);
    EXPECT_EQ(cap(*f, "txtCodigoBaixa"), cap(*f, "txtNossoNumero"));
    EXPECT_EQ(cap(*f, "txtEspecieMoeda"), "R$");
    EXPECT_EQ(f->control(QStringLiteral("txtLocalPagamento3")).Font.pointSizeF(), 8);
}

TEST_F(SlipFill, Bank021CompensationSlipAlwaysWithoutAddress)
{
    // An address is supplied so that its absence from the compensation slip comes from the form's
    // rule. The payer receipt shows it as usual.
    auto f = fill("021", Form::B021, [](TqxTitulo& t) { t.Cedente().EnderecoCedente = QStringLiteral("Rua A, 1"); });
    EXPECT_EQ(cap(*f, "txtEnderecoCedente"), "Rua A, 1");
    EXPECT_FALSE(f->control(QStringLiteral("txtEnderecoCedente3")).Visible);
    // 72 and 8 are the same top and left that the general form uses in this section when there is
    // no address.
    EXPECT_EQ(f->control(QStringLiteral("txtNomeCedente3")).Top, 72);
    EXPECT_EQ(f->control(QStringLiteral("txtNomeCedente3")).Left, 8);
    // The registration copy takes the 707 rule, the other sections the name alone.
    auto g = fill("021", Form::B021, [](TqxTitulo& t) {
        // The registration copy must be on, because its beneficiary name is the one expected to
        // carry the correspondent's name.
        t.ImprimeFichaRegistro = tSim;
        t.Cedente().ContaBancaria().BancoCorrespondente = QStringLiteral("707");
    });
    EXPECT_EQ(cap(*g, "txtNomeCedente2").toStdString(), "TRANSPORTES AÇÃO LTDA / BANCO DAYCOVAL S.A");
    EXPECT_EQ(cap(*g, "txtNomeCedente").toStdString(), "TRANSPORTES AÇÃO LTDA");
}

TEST_F(SlipFill, Bank104TypeableLineInTheHeaderWhateverTheBeneficiarySays)
{
    // On the general form this setting decides whether the payer receipt shows the line. Here both
    // values must give the same result, so the expectations do not depend on it.
    for (const char* pede : {"0", "1"}) {
        auto f = fill("104", Form::B104,
                      [&](TqxTitulo& t) { t.Cedente().LinhaDigitavelRecibPagador = QString::fromLatin1(pede); });
        const QString linha = t.CodigoBarra()->LinhaDigitavel();
        EXPECT_EQ(cap(*f, "txtLinhaDigitavel4"), linha);
        EXPECT_EQ(cap(*f, "txtLinhaDigitavel3"), linha);
        EXPECT_EQ(cap(*f, "lblReciboSacado"), "Recibo do Pagador");
        EXPECT_FALSE(f->control(QStringLiteral("imgNomeBanco")).Picture.isNull());
        EXPECT_FALSE(f->control(QStringLiteral("imgNomeBancox3")).Enabled);
        EXPECT_EQ(f->control(QStringLiteral("QRMemo1")).Lines.size(), 3);
    }
}

TEST_F(SlipFill, FormsHaveTheirOwnControlsAndBands)
{
    // The expected shape of an unfilled form: the four bands' positions and heights, names it must
    // and must not have, and whether the compensation band has a handler that runs before
    // printing.
    struct Forma {
        Form form;
        double tops[4], heights[4];
        std::vector<const char*> has, lacks;
        bool repaints;
    };
    // Each top is the one before plus its band's height: 19 + 187 = 206, then 206 + 367 = 573 and
    // 573 + 339 = 912. A taller second band, 390 on the 104 form, moves those below it to 596 and
    // 935, so a changed height means changing the later tops as well.
    const Forma formas[] = {
        {Form::Geral,
         {19, 206, 573, 912},
         {187, 367, 339, 378},
         {"imgNomeBancoItau3", "imgNomebancoFibra2", "txtLinhaDigitavel", "lblReciboPagador", "txtCip2"},
         {"txtChaveASBACE1", "txtLinhaDigitavel4", "txtParcela"},
         true},
        {Form::B021,
         {19, 206, 573, 912},
         {187, 367, 339, 378},
         {"txtChaveASBACE2", "imgNomeBancoBanestes1", "txtCIP"},
         {"txtNomeBanco", "txtNomeBanco3", "imgNomeBancoItau"},
         true},
        {Form::B104,
         {19, 206, 596, 935},
         {187, 390, 339, 380},
         {"txtLinhaDigitavel4", "QRMemo1", "imgNomeBancox3", "imgNomeBanco3", "txtNomeBanco"},
         {"txtCIP", "txtCip2", "txtLinhaDigitavel", "lblReciboPagador", "imgNomeBanco03"},
         true},
        {Form::SemRegistro,
         {19, 206, 594, 933},
         {187, 388, 339, 378},
         {"txtParcela2", "imgNomeBanco03", "imgNomeBancoReal3", "txtCedenteCEPEstado"},
         {"txtCIP", "txtEnderecoCedente", "txtEnderecoCedente3", "txtLinhaDigitavel", "lblReciboPagador",
          "lblOutrasDeducoes", "imgNomeBancoItau"},
         false},
    };
    for (const Forma& forma : formas) {
        const std::unique_ptr<SlipForm> f = slipforms::blank(forma.form);
        // Adds up the real heights from the starting offset of 19, so a band of the wrong height
        // also shows as a wrong top for those after it.
        double top = 19;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(top, forma.tops[i]);
            EXPECT_EQ(f->section(i).Height, forma.heights[i]);
            top += f->section(i).Height;
        }
        EXPECT_EQ(f->QRBandComprovanteEntrega->Kind(), report::BandKind::Title);
        EXPECT_EQ(f->QRSubDetail1->Kind(), report::BandKind::SubDetail);
        EXPECT_EQ(f->bandDetalhe->Kind(), report::BandKind::Summary);
        for (const char* n : forma.has)
            EXPECT_NE(f->findControl(QString::fromLatin1(n)), nullptr) << n;
        for (const char* n : forma.lacks)
            EXPECT_EQ(f->findControl(QString::fromLatin1(n)), nullptr) << n;
        // The handler is converted to bool to tell whether one is set. The unregistered form is
        // the one without it.
        EXPECT_EQ(bool(f->bandDetalhe->OnBeforePrint), forma.repaints);
        const report::Element& barras = f->control(QStringLiteral("imgCodigoBarras3"));
        // The barcode box is the same on the four forms. It ends at 316 + 49 = 365, inside the
        // shortest compensation band, which is 378 high.
        EXPECT_EQ(QRectF(barras.Left, barras.Top, barras.Width, barras.Height), QRectF(0, 316, 415, 49));
    }
}

TEST_F(SlipFill, CompensationBandRepaintsTheBarcodeBeforePrinting)
{
    auto f = fill("341");
    // A non-const reference, because the test wipes the control further down and then looks at the
    // same object again.
    report::Element& barras = f->control(QStringLiteral("imgCodigoBarras3"));
    const QString padrao = t.CodigoBarra()->GetPadraoBarras();
    EXPECT_EQ(barras.Bars, padrao);
    // The picture has the width of the slip's own barcode image, so it was stored without scaling.
    EXPECT_EQ(barras.Picture.width(), t.CodigoBarra()->Imagem().width());
    // Both the bar pattern and the picture are emptied, so that finding them again afterwards can
    // only come from the handler.
    barras.Bars.clear();
    barras.Picture = QImage();
    // Passed by reference, so the handler could cancel the band by clearing it. It has to remain
    // true for the compensation slip to print.
    bool print = true;
    // Called directly instead of through Generate(). No slip is passed in, so the handler must
    // work from what the form has kept since it was filled.
    f->bandDetalheBeforePrint(*f->bandDetalhe, print);
    EXPECT_TRUE(print);
    EXPECT_EQ(barras.Bars, padrao);
    EXPECT_FALSE(barras.Picture.isNull());
}

} // namespace
