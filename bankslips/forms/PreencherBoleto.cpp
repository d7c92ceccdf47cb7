// The four fillers: one sequence of steps, with the differences of each form where they fall.
#include "bankslips/forms/PreencherBoleto.h"

#include <memory>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/forms/SlipLayouts_p.h"
#include "bankslips/forms/TBoleto.h"
#include "bankslips/forms/TBoleto021.h"
#include "bankslips/forms/TBoleto104.h"
#include "bankslips/forms/TBoletoSemRegistro.h"
#include "platform/core/Errors.h"
#include "platform/core/Format.h"

namespace bankslips {

namespace {

using layouts::Compensacao;
using layouts::Entrega;
using layouts::LogoBanco;
using layouts::logosTBoleto;
using layouts::Pagador;
using layouts::Registro;

// Selects the form being filled. Every difference between the four fillers is a test on this
// value, often combined with the bank code, so a new value must be considered in each of those
// tests.
enum class Forma { Geral, Banestes021, Caixa104, SemRegistro399 };

/// The controls the fillers write, by role and section (nullptr: the section has none).
enum Papel {
    NomeBanco,
    CodigoBanco,
    LblLocalPagamento,
    LocalPagamento,
    DataVencimento,
    NomeCedente,
    EnderecoCedente,
    LblNomeCedente,
    AgenciaCodigoCedente,
    NumeroDocumento,
    DataProcessamento,
    NossoNumero,
    EspecieMoeda,
    ValorDocumento,
    SacadoNome,
    DataDocumento,
    Cip,
    EspecieDocumento,
    Aceite,
    UsoBanco,
    QuantidadeMoeda,
    ValorMoeda,
    LblInstrucoes,
    Instrucoes,
    Carteira,
    ValorDescontoAbatimento,
    ValorCobrado,
    ValorMoraMultaB,
    LblOutrasDeducoes,
    LblOutrosAcrescimos,
    ValorDescontoAbatimentoB,
    ValorMoraMulta,
    SacadoCPFCGC,
    SacadoRuaNumeroComplemento,
    SacadoCEPBairroCidadeEstado,
    CodigoBaixa,
    LblSacadoAvalista,
    SacadoAvalistaNome,
    SacadoAvalistaCPFCGC,
    ChaveASBACE,
    Parcela,
    // Not a control but the number of roles, which sizes the table of names, so it has to stay
    // last.
    Papeis
};

// Expands a base name into the four control names in section order. For example "txtNomeBanco"
// gives txtNomeBancoEntrega, txtNomeBanco, txtNomeBanco2 and txtNomeBanco3.
#define S4(b)                        \
    {                                \
        b "Entrega", b, b "2", b "3" \
    }
// As S4, but with a null name for the delivery receipt, so a write to that section finds no
// control and is skipped.
#define S3(b)                    \
    {                            \
        nullptr, b, b "2", b "3" \
    }
// Row p belongs to the enumerator p of Papel and the column to the section, so a role added or
// moved there must be added or moved here in the same place. A row left out still compiles and
// leaves null names at the end, whose writes are then silently dropped. Rows that fit neither
// macro, through a missing section or a different spelling such as txtCip2, are written out.
const char* const nomes[Papeis][4] = {
    S4("txtNomeBanco"),
    S4("txtCodigoBanco"),
    S4("lblLocalPagamento"),
    S4("txtLocalPagamento"),
    S4("txtDataVencimento"),
    S4("txtNomeCedente"),
    S3("txtEnderecoCedente"),
    S3("lblNomeCedente"),
    S4("txtAgenciaCodigoCedente"),
    S4("txtNumeroDocumento"),
    S4("txtDataProcessamento"),
    S4("txtNossoNumero"),
    S4("txtEspecieMoeda"),
    S4("txtValorDocumento"),
    S4("txtSacadoNome"),
    S3("txtDataDocumento"),
    {nullptr, "txtCIP", "txtCip2", "txtCIP3"},
    S3("txtEspecieDocumento"),
    S3("txtAceite"),
    S3("txtUsoBanco"),
    S3("txtQuantidadeMoeda"),
    S3("txtValorMoeda"),
    S3("lblInstrucoes"),
    S3("txtInstrucoes"),
    S3("txtCarteira"),
    S3("txtValorDescontoAbatimento"),
    S3("txtValorCobrado"),
    S3("txtValorMoraMultaB"),
    S3("lblOutrasDeducoes"),
    S3("lblOutrosAcrescimos"),
    S3("txtValorDescontoAbatimentoB"),
    S3("txtValorMoraMulta"),
    S3("txtSacadoCPFCGC"),
    S3("txtSacadoRuaNumeroComplemento"),
    S3("txtSacadoCEPBairroCidadeEstado"),
    S3("txtCodigoBaixa"),
    {nullptr, "lblSacadoAvalista", nullptr, "lblSacadoAvalista3"},
    {nullptr, "txtSacadoAvalistaNome", nullptr, "txtSacadoAvalistaNome3"},
    {nullptr, "txtSacadoAvalistaCPFCGC", nullptr, "txtSacadoAvalistaCPFCGC3"},
    {nullptr, "txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"},
    {nullptr, "txtParcela", "txtParcela2", "txtParcela3"},
};
#undef S4
#undef S3

// Indexed by section like the table above, with the delivery receipt first.
const char* const logos021[4] = {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2",
                                 "imgNomeBancoBanestes3"};
const char* const logos104[4] = {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"};

/// R6 tops (name label, address label, caption "Beneficiário") with and without an address.
struct TopsEndereco {
    double nome, endereco, legenda;
};
// The first entry stays empty because the delivery receipt has no address and r6 is not run for
// it. With an address, the name shares the caption's row and the address goes below: in the second
// entry the name is at 61, the caption at 63 and the address at 74.
const TopsEndereco comEndereco[4] = {{}, {61, 74, 63}, {59, 72, 61}, {63, 76, 65}};
// Without an address the caption moves up and the name drops below it: in the second entry the
// caption goes from 63 to 61 and the name from 61 to 71.
const TopsEndereco semEndereco[4] = {{}, {71, 74, 61}, {68, 72, 59}, {72, 76, 61}};

/// Upper case letter for letter, accented letters included (never longer, as "ß" would be).
QString maiusculas(const QString& s)
{
    // Works on a copy and maps one character to one character, so the length is unchanged.
    QString out = s;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

// Exact comparison of the whole code: "1" does not match "001", and an empty code matches none of
// the listed ones.
bool in(const QString& codigo, std::initializer_list<const char16_t*> codigos)
{
    for (const char16_t* c : codigos)
        if (codigo == QStringView(c))
            return true;
    return false;
}

// One filling of one form. run() first prepares the texts shared by the sections and then writes
// the sections, each through the rules r1 to r12 that apply to it. The object keeps references to
// the slip, the form and the format settings, so it must not outlive them, and it serves a single
// run because the instruction lines are only appended.
class Preenchimento {
public:
    // The parameter titulo hides the method of the same name in the initialisers. The bank code
    // and the correspondent are read through conta, so conta must stay declared before them in the
    // class.
    Preenchimento(TqxTitulo& titulo, SlipForm& form, Forma forma, const core::FormatSettings& fs)
        : t(titulo), f(form), forma(forma), fs(fs), conta(titulo.Cedente().ContaBancaria()),
          codigo(conta.Banco().Codigo()), correspondente(ApararCampo(conta.BancoCorrespondente))
    {
    }

    // Fills the whole form. The steps up to the date prepare the member texts, and the section
    // writers after them only read those members, so a section must not be written earlier.
    void run()
    {
        // Built before anything is written: its errors leave the form untouched, and bank 021's
        // key is there for every section. Built before the display texts too, so that a slip
        // without an our-number or with a letter in it is refused in the barcode's words, naming
        // the field and the bank, whichever way it is printed.
        const std::unique_ptr<TqxCobCodBar> barras = t.CodigoBarra();
        textosExibicao();
        linhaDigitavel = barras->LinhaDigitavel();
        linhasInstrucao();
        // Needed before the title and before any section, as both titulo() and r1 print it.
        nomeBanco = conta.Banco().Nome();
        titulo();
        // Read once, so that the sections written in this run show the same processing date even
        // when it passes midnight.
        hoje = data(t.Relogio().today());

        // The band is switched on or off in both cases, so a form filled before does not keep its
        // earlier state. When it is off its controls are not written and keep whatever text they
        // had.
        f.QRBandComprovanteEntrega->Enabled = t.ImprimeComprovanteEntrega == aSim;
        if (t.ImprimeComprovanteEntrega == aSim)
            comprovanteEntrega();
        secao(Pagador);
        f.QRFichaRegistro->Enabled = t.ImprimeFichaRegistro == tSim;
        if (t.ImprimeFichaRegistro == tSim)
            secao(Registro);
        // The payer receipt and this section are written for every slip; only the delivery receipt
        // and the register copy are optional.
        secao(Compensacao);
        set(f.control(QStringLiteral("txtLinhaDigitavel3")), linhaDigitavel);
        if (forma == Forma::Caixa104)
            set(f.control(QStringLiteral("txtLinhaDigitavel4")), linhaDigitavel);
        f.setCodigoBarras(*barras);
    }

private:
    // ---------------------------------------------------------------- texts
    // A date never set is printed blank, not as the date-time 0 (30/12/1899).
    QString data(core::TDateTime d) const
    {
        return d.isNull() ? QString() : core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), d, fs);
    }
    QString valor(Currency v, const char* formato = "#,##0.00") const
    {
        // The currency's integer counts ten-thousandths: 1500000 is 150.0 before formatting. The
        // separators come from the settings passed in, not from the pattern.
        return core::FormatFloat(QString::fromLatin1(formato), double(v.value) / 10000.0, fs);
    }
    // Zero and negative amounts leave the box blank instead of printing 0,00.
    QString valorPositivo(Currency v) const { return v.value > 0 ? valor(v) : QString(); }
    // Bank 399 on the general form. It shares the beneficiary code and the currency text with the
    // SemRegistro399 form, but not its other rules, which is why the two are tested separately.
    bool geral399() const { return forma == Forma::Geral && codigo == u"399"; }

    // Null in two cases: the table has no name for this section, or the form has no control of
    // that name. Callers that use the result directly must test it.
    report::Element* el(Papel p, int s) const
    {
        const char* n = nomes[p][s];
        return n ? f.findControl(QString::fromLatin1(n)) : nullptr;
    }
    static void set(report::Element& e, const QString& text) { e.Caption = text; }
    // A role missing from the section is skipped without an error, which lets the rules write the
    // same list of roles whatever the section.
    void set(Papel p, int s, const QString& text) const
    {
        if (report::Element* e = el(p, s))
            e->Caption = text;
    }
    // Accepts null, so a lookup result can be passed straight in. The text is cleared as well as
    // hidden, so an old value does not remain in the control.
    void ocultar(report::Element* e) const
    {
        if (!e)
            return;
        e->Caption.clear();
        e->Visible = false;
        e->SendToBack();
    }

    // ---------------------------------------------------------------- step 1
    void textosExibicao()
    {
        // The values as the barcode took them: blanks typed around a field are printed nowhere.
        const QString codigoCedente = ApararCampo(t.Cedente().CodigoCedente);
        const QString numero = ApararCampo(t.NossoNumero);
        // Usually branch and beneficiary code joined by a slash, such as 1234/567890; for bank 399
        // on the general form and for the SemRegistro399 form, the beneficiary code alone.
        agencia = forma == Forma::SemRegistro399 || geral399()
            ? codigoCedente
            : ApararCampo(conta.CodigoAgencia) + u"/" + codigoCedente;
        // The empty test comes first so that no blank text reaches the conversion. A number made
        // only of zeros, such as "000", is refused too. The message shows the field as typed, with
        // its blanks.
        if (numero.isEmpty() || core::StrToFloat(numero, fs) == 0)
            throw core::Error(QString(u"Nosso Número em branco ou Inválido (" + t.NossoNumero + u")!").toStdString());
        // The check digit is joined only when the account asks for it: number 12345 with digit 7
        // becomes 12345-7. The SemRegistro399 form leaves it out whatever the account says.
        nossoNumero = forma != Forma::SemRegistro399 && conta.ImprimirDigitoBoleto == 1
            ? numero + u"-" + t.CalcularDigitoNossoNumero()
            : numero;
        carteira = ApararCampo(t.Carteira);
        // These two have no default text: they stay blank unless the bank's hook fills them.
        especie.clear();
        usoBanco.clear();
        cip = conta.CIP;
        // A bank without the class or the hook keeps the texts above.
        const Code3 code3(codigo);
        if (const BankRuleClass* classe = BankRegistry::instance().FindClass(QString(u"TqxBanco" + code3.text()))) {
            if (auto hook = classe->MethodAddress<FormatarBoletoHook>(u"FormatarBoleto")) {
                detail::RuleObject objeto(*classe);
                // The hook is handed the texts prepared above, so it has to run after them. The
                // CIP is not among its arguments and stays as the account gives it.
                CallHook(hook, *classe, *objeto.rule, t, agencia, nossoNumero, carteira, especie, usoBanco);
            }
        }
    }

    // ---------------------------------------------------------------- step 2
    void linhasInstrucao()
    {
        // Bank 329 on the general form prints the slip's own instructions before the generated
        // lines; otherwise they come after them. The two tests of this flag exclude each other, so
        // the instructions are added exactly once.
        const bool proprioPrimeiro = forma == Forma::Geral && codigo == u"329";
        if (proprioPrimeiro)
            instrucoes << t.Instrucoes;
        // Governs only the generated lines; the slip's own instructions and the correspondent's
        // lines below are added regardless.
        if (t.GeraObsevacaoPadraoVariaveis == 1) {
            if (!t.DataProtesto.isNull())
                instrucoes << u"Protestar em " + data(t.DataProtesto);
            // A rebate without its own date is offered until the due date, so this line always
            // names a limit, unlike the discount below.
            if (t.ValorAbatimento.value != 0)
                instrucoes << u"Conceder abatimento de " + valor(t.ValorAbatimento, "R$ #,##0.00")
                        + u" para pagamento até "
                        + data(t.DataAbatimento.isNull() ? t.DataVencimento : t.DataAbatimento);
            // Without a date the sentence simply ends after the amount; the due date is not used
            // in its place.
            if (t.ValorDesconto.value != 0)
                instrucoes << (t.DataDesconto.isNull()
                                   ? QString(u"Conceder desconto de " + valor(t.ValorDesconto, "R$ #,##0.00"))
                                   : QString(u"Conceder desconto de " + valor(t.ValorDesconto, "R$ #,##0.00")
                                             + u" para pagamento até " + data(t.DataDesconto)));
            // The amount is charged per day of delay. The starting date is added only when one is
            // set.
            if (t.ValorMoraJuros.value != 0)
                instrucoes << (t.DataMoraJuros.isNull()
                                   ? QString(u"Cobrar juros de " + valor(t.ValorMoraJuros, "R$ #,##0.00")
                                             + u" por dia de atraso")
                                   : QString(u"Cobrar juros de " + valor(t.ValorMoraJuros, "R$ #,##0.00")
                                             + u" por dia de atraso para pagamento a partir de "
                                             + data(t.DataMoraJuros)));
        }
        if (!proprioPrimeiro)
            instrucoes << t.Instrucoes;
        // Correspondent 320 adds lines identifying the beneficiary by legal name, tax number and
        // address. The SemRegistro399 form gets these two lines but not the warning about the
        // assignment, and the 021 form gets none of them.
        if (correspondente == u"320" && forma != Forma::Banestes021) {
            const TqxCedente& ced = t.Cedente();
            const TqxEndereco& e = ced.Endereco();
            if (forma != Forma::SemRegistro399)
                instrucoes << u"Titulo cedido fiduciariamente, não pagar diretamente a " + ced.RazaoSocial;
            instrucoes << ced.RazaoSocial + u" CNPJ: " + ced.NumeroCPFCGC;
            instrucoes << e.Rua + u", " + e.Numero + u" - " + e.CEP.toString() + u" " + e.Bairro + u" " + e.Cidade
                    + u" " + e.Estado.toString();
        }
    }

    // ---------------------------------------------------------------- step 3
    void titulo()
    {
        const QString& banco = nomeBanco;
        // The two titles differ in blanks and dashes as well: the general one starts with a blank
        // and has two blanks before the bank's name, where the other has " - ".
        f.Title = forma == Forma::SemRegistro399
            ? QString(u"Cobrança - " + t.NumeroDocumento + u" - " + banco + u" - Sacado: " + t.Sacado().Nome)
            : QString(u" Cobrança - " + t.NumeroDocumento + u"  " + banco + u" - Sacado: " + t.Sacado().Nome);
    }

    // ---------------------------------------------------------------- rules
    /// R1: the bank's name and mark in a section.
    void r1(int s)
    {
        report::Element* nome = el(NomeBanco, s);
        // Written first as the fallback; the branches below clear it again where a mark takes its
        // place.
        if (nome)
            nome->Caption = nomeBanco;
        // Shows a mark and tells whether it could: false when the section has no image name or the
        // form has no such control. The general form uses that answer to decide between mark and
        // name.
        auto mostrar = [&](const char* logo, bool naFrente) {
            report::Element* img = logo && logo[0] ? f.findControl(QString::fromLatin1(logo)) : nullptr;
            if (!img)
                return false;
            img->Picture = f.logoPicture(img->Name());
            if (naFrente)
                img->BringToFront();
            return true;
        };
        switch (forma) {
        case Forma::Banestes021: mostrar(logos021[s], true); return;
        // Here the name is cleared whether or not the mark was found, while the 021 form above
        // keeps the name and puts the mark in front.
        case Forma::Caixa104:
            mostrar(logos104[s], true);
            set(NomeBanco, s, {});
            return;
        case Forma::SemRegistro399:
            // Clears the marks of this section first, so that one left by an earlier filling does
            // not show beside the new one. The mark then shown is the first entry of the table, so
            // the order of that table matters here.
            for (const LogoBanco& l : logosTBoleto())
                if (report::Element* img = f.findControl(QString::fromLatin1(l.imagens[s])))
                    img->Picture = QImage();
            mostrar(logosTBoleto()[0].imagens[s], false);
            return;
        case Forma::Geral: break;
        }
        const LogoBanco* banco = nullptr;
        // Does two jobs, clearing every mark of the section and finding the bank's entry, so it
        // must not stop at the match.
        for (const LogoBanco& l : logosTBoleto()) {
            if (report::Element* img = f.findControl(QString::fromLatin1(l.imagens[s])))
                img->Picture = QImage();
            if (codigo == QLatin1String(l.codigo))
                banco = &l;
        }
        // These two banks show mark and name together, with the mark not brought forward. Both
        // need an entry in the table, since it is used without a test. A bank with no entry falls
        // to the last branch and prints its name in 10 points, or 8 for bank 004.
        if (in(codigo, {u"399", u"356"}))
            mostrar(banco->imagens[s], false);
        else if (banco) {
            // The delivery receipt has no mark for 707 and 224: it keeps the name.
            if (mostrar(banco->imagens[s], true))
                set(NomeBanco, s, {});
            else if (nome)
                nome->Font.setPointSize(10);
        } else if (nome)
            nome->Font.setPointSize(codigo == u"004" ? 8 : 10);
    }

    /// R2: the payment-place caption.
    void r2(int s)
    {
        QString texto;
        switch (forma) {
        // The 021 form keeps the caption it was designed with.
        case Forma::Banestes021: return;
        case Forma::Caixa104: texto = QStringLiteral("Local de Pagamento"); break;
        case Forma::SemRegistro399:
            texto = QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
            break;
        case Forma::Geral:
            if (codigo == u"341")
                texto = QStringLiteral("Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
            else if (codigo == u"399")
                texto = QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
            else if (codigo == u"409")
                texto = QStringLiteral("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
            else if (in(codigo, {u"001", u"329"}) || (codigo == u"237" && in(correspondente, {u"229", u"707"})))
                texto = QStringLiteral("Local de Pagamento");
            else {
                // Reads what r1 left in the name control, not the bank's name itself, so r1 must
                // have run for this section. Where r1 replaced the name by a mark, this part of
                // the caption is empty.
                const report::Element* nome = el(NomeBanco, s);
                texto = u"Local de Pagamento (Pagável preferencialmente em qualquer Agência "
                    + (nome ? nome->Caption : QString()) + u")";
            }
            break;
        }
        set(LblLocalPagamento, s, texto);
    }

    /// R3: the bank's code with its digit.
    QString r3() const
    {
        // On the general form some banks have a fixed text that overrides the registered digit.
        // Bank 237 depends on the correspondent: 237-2 with 229, 237-4 with 707, and the
        // registered digit otherwise.
        if (forma == Forma::Geral) {
            if (codigo == u"237" && correspondente == u"229")
                return QStringLiteral("237-2");
            if (codigo == u"094")
                return QStringLiteral("094-1");
            if (codigo == u"748")
                return QStringLiteral("748-X");
            if (codigo == u"237" && correspondente == u"707")
                return QStringLiteral("237-4");
            if (codigo == u"329")
                return QStringLiteral("329-8");
        }
        return codigo + u"-" + conta.Banco().Digito();
    }

    /// R4: the payment place; the font size only in the boxed sections.
    void r4(int s)
    {
        report::Element* e = el(LocalPagamento, s);
        if (!e)
            return;
        // Bank 409 on the general form prints the payment place as typed; the others get it in
        // upper case.
        e->Caption = forma == Forma::Geral && codigo == u"409" ? t.LocalPagamento : maiusculas(t.LocalPagamento);
        if (s == Entrega)
            return;
        // The size is set for each bank so that a form filled earlier for bank 001, at 7 points,
        // goes back to 8. The other two forms keep their designed size.
        if (forma == Forma::Geral)
            e->Font.setPointSize(codigo == u"001" ? 7 : 8);
        else if (forma == Forma::Banestes021)
            e->Font.setPointSize(8);
    }

    /// R5: the beneficiary's name line.
    QString r5(int s) const
    {
        const TqxCedente& ced = t.Cedente();
        const QString nome = maiusculas(ced.Nome);
        // The order of these tests is the rule. On the 021 form only the register copy can go past
        // this point, so the suffix and the tax number below never reach its other sections.
        if (forma == Forma::Banestes021 && s != Registro)
            return nome;
        // Takes precedence over the tax number, and comes before the test for the delivery
        // receipt, which therefore carries the suffix too.
        if (correspondente == u"707")
            return nome + u" / BANCO DAYCOVAL S.A";
        if (s == Entrega)
            return nome;
        const bool comDocumento = forma == Forma::SemRegistro399 || correspondente == u"637";
        return comDocumento && !ced.NumeroCPFCGC.isEmpty() ? nome + u"      CNPJ: " + ced.NumeroCPFCGC : nome;
    }

    /// R6: the beneficiary's address, and where the name and its caption go.
    void r6(int s)
    {
        // This form has its address controls in the payer section only, and nothing is moved on
        // it.
        if (forma == Forma::SemRegistro399) {
            if (s == Pagador) {
                set(f.control(QStringLiteral("txtCedenteRuaNumeroComplementoBairro")), t.Cedente().Endereco().Rua);
                set(f.control(QStringLiteral("txtCedenteCEPEstado")), t.Cedente().Endereco().Complemento);
            }
            return;
        }
        report::Element* nome = el(NomeCedente, s);
        report::Element* endereco = el(EnderecoCedente, s);
        report::Element* legenda = el(LblNomeCedente, s);
        const QString& texto = t.Cedente().EnderecoCedente;
        // The 021 form never shows the address in the compensation section, even when there is
        // one, and that section then takes the positions for no address.
        const bool com = !texto.isEmpty() && !(forma == Forma::Banestes021 && s == Compensacao);
        const TopsEndereco& tops = com ? comEndereco[s] : semEndereco[s];
        if (com) {
            endereco->Caption = texto;
            // Undoes the hiding that an earlier filling without an address may have left.
            endereco->Visible = true;
            nome->Left = 48;
        } else {
            ocultar(endereco);
            nome->Left = 8;
        }
        // All three controls are used without a test, so this rule is only for the sections whose
        // rows in the table name them; the delivery receipt must not call it.
        nome->Top = tops.nome;
        endereco->Top = tops.endereco;
        legenda->Top = tops.legenda;
    }

    /// R7: the portfolio and the value boxes.
    void r7(int s)
    {
        set(ValorDescontoAbatimentoB, s, {});
        set(ValorMoraMulta, s, {});
        // For an unregistered slip of bank 341 the portfolio, the value boxes and two of their
        // captions are blanked, so amounts present in the slip are not printed.
        if (forma == Forma::Geral && codigo == u"341" && t.CobrancaRegistrada == 0) {
            for (Papel p : {Carteira, ValorDescontoAbatimento, ValorCobrado, ValorMoraMultaB, LblOutrasDeducoes,
                            LblOutrosAcrescimos})
                set(p, s, {});
            return;
        }
        set(Carteira, s,
            forma == Forma::Geral && codigo == u"033" && carteira == u"101" ? QStringLiteral("RCR") : carteira);
        set(ValorDescontoAbatimento, s, valorPositivo(t.DescontoAbatimento));
        set(ValorCobrado, s, valorPositivo(t.ValorCobrado));
        set(ValorMoraMultaB, s, valorPositivo(t.ValorOutrosCreditos));
    }

    /// A person's tax number with the prefix and mask of its kind (R8; R12 likewise).
    static QString documento(const TqxPessoa& p)
    {
        // The mask follows the declared kind, not the length of the number: 11122233344 as a
        // natural person prints as CPF: 111.222.333-44. Another kind prints the number as stored,
        // without prefix.
        switch (p.TipoInscricao) {
        case tiPessoaFisica:
            return u"CPF: " + AplicarMascara(QStringLiteral("!000\\.000\\.000\\-00;0; "), p.NumeroCPFCGC);
        case tiPessoaJuridica:
            return u"CNPJ: " + AplicarMascara(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "), p.NumeroCPFCGC);
        case tiOutro: break;
        }
        return p.NumeroCPFCGC;
    }

    /// R8: the payer.
    void r8(int s)
    {
        // The separators are fixed text: an address without number or complement still prints the
        // comma and the blanks between the parts.
        const TqxPessoa& p = t.Sacado();
        const TqxEndereco& e = p.Endereco();
        set(SacadoNome, s, maiusculas(p.Nome));
        set(SacadoCPFCGC, s, documento(p));
        set(SacadoRuaNumeroComplemento, s, maiusculas(e.Rua + u", " + e.Numero + u"   " + e.Complemento));
        set(SacadoCEPBairroCidadeEstado, s,
            maiusculas(AplicarMascara(QStringLiteral("00000-000;0; "), e.CEP) + u"    " + e.Bairro + u"    " + e.Cidade
                       + u"    " + e.Estado.toString()));
    }

    /// R10: the instruction caption.
    void r10(int s)
    {
        // Only an exact "S" makes the guarantor responsible; any other value, blank included,
        // names the beneficiary.
        const bool sacador = conta.BoletoResponsabilidade == u"S";
        QString texto;
        if (forma == Forma::Caixa104)
            texto = !sacador    ? QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)")
                : s == Registro ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista.)")
                                : QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista)");
        else
            texto = sacador ? QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                             "responsabilidade do Sacador/Avalista.)")
                            : QStringLiteral("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                             "responsabilidade do beneficiário.)");
        set(LblInstrucoes, s, texto);
    }

    /// R11: the typeable line in the payer receipt's header, or its caption.
    void r11()
    {
        report::Element& linha = f.control(QStringLiteral("txtLinhaDigitavel"));
        report::Element& sacado = f.control(QStringLiteral("lblReciboSacado"));
        report::Element& pagador = f.control(QStringLiteral("lblReciboPagador"));
        // Shows either the typeable line with the payer caption, or the older caption alone. Both
        // branches set the visibility of all three controls, so a form can be filled again with
        // the other choice.
        if (t.Cedente().LinhaDigitavelRecibPagador == u"1") {
            linha.Caption = linhaDigitavel;
            linha.Visible = true;
            linha.BringToFront();
            sacado.Visible = false;
            sacado.SendToBack();
            pagador.Visible = true;
            pagador.Caption = QStringLiteral("Recibo Pagador");
        } else {
            ocultar(&linha);
            sacado.Visible = true;
            sacado.BringToFront();
            pagador.Visible = false;
            pagador.Caption.clear();
        }
    }

    /// R12: the guarantor, its document by its kind of tax number.
    void r12(int s)
    {
        const TqxPessoa& a = t.SacadoAvalista();
        // The name decides: a guarantor with a tax number but no name is treated as absent.
        if (a.Nome.isEmpty()) {
            set(LblSacadoAvalista, s, {});
            set(SacadoAvalistaNome, s, {});
            set(SacadoAvalistaCPFCGC, s, {});
            return;
        }
        set(SacadoAvalistaNome, s, maiusculas(a.Nome));
        set(SacadoAvalistaCPFCGC, s, documento(a));
    }

    // ---------------------------------------------------------------- sections
    /// The texts every section starts with: bank, payment place, due date, beneficiary.
    void cabecalho(int s)
    {
        // r1 must come before r2, which may build its caption from the name r1 leaves.
        r1(s);
        r2(s);
        set(CodigoBanco, s, r3());
        r4(s);
        set(DataVencimento, s, data(t.DataVencimento));
        set(NomeCedente, s, r5(s));
    }

    // A reduced section: it has no address, instructions, portfolio or value boxes, so it does not
    // go through secao().
    void comprovanteEntrega()
    {
        const int s = Entrega;
        cabecalho(s);
        set(AgenciaCodigoCedente, s, agencia);
        set(NumeroDocumento, s, t.NumeroDocumento);
        set(DataProcessamento, s, hoje);
        set(NossoNumero, s, nossoNumero);
        set(EspecieMoeda, s, moeda());
        set(ValorDocumento, s, valor(t.ValorDocumento));
        set(SacadoNome, s, maiusculas(t.Sacado().Nome));
    }

    QString moeda() const
    {
        return forma == Forma::SemRegistro399 || geral399() ? QStringLiteral("REAL") : QStringLiteral("R$");
    }

    // Writes one of the three full sections. The form's differences are tested here when they
    // concern which text goes into a box, and inside the rules otherwise.
    void secao(int s)
    {
        const bool semRegistro = forma == Forma::SemRegistro399;
        cabecalho(s);
        r6(s);
        set(AgenciaCodigoCedente, s, agencia);
        // The payer receipt's header has the typeable line only on these two forms, so r11 must
        // not run for the others.
        if (s == Pagador && (forma == Forma::Geral || forma == Forma::Banestes021))
            r11();
        r10(s);
        set(DataDocumento, s, data(t.DataDocumento));
        set(NumeroDocumento, s, t.NumeroDocumento);
        if (forma == Forma::Geral || forma == Forma::Banestes021)
            set(Cip, s, cip);
        set(EspecieDocumento, s, semRegistro ? QString() : geral399() ? QStringLiteral("PD") : especie);
        set(Aceite, s,
            semRegistro                      ? QString()
                : t.AceiteDocumento == adSim ? QStringLiteral("S")
                                             : QStringLiteral("N"));
        set(DataProcessamento, s, semRegistro ? QString() : hoje);
        set(NossoNumero, s, nossoNumero);
        set(UsoBanco, s, usoBanco);
        set(EspecieMoeda, s, moeda());
        set(QuantidadeMoeda, s, {});
        set(ValorMoeda, s, {});
        set(ValorDocumento, s, valor(t.ValorDocumento));
        // Replaces the whole list, so text from an earlier filling does not accumulate.
        if (report::Element* memo = el(Instrucoes, s))
            memo->Lines = instrucoes;
        r7(s);
        r8(s);
        set(CodigoBaixa, s, semRegistro || (geral399() && t.CobrancaRegistrada == 0) ? QString() : nossoNumero);
        // Matches the table, where the register copy has no guarantor controls.
        if (s != Registro)
            r12(s);
        if (forma == Forma::Banestes021)
            set(ChaveASBACE, s, u"CHAVE ASBACE: " + t.ChaveASBACE);
        if (semRegistro)
            set(Parcela, s, ApararCampo(t.Parcela));
    }

    TqxTitulo& t;
    SlipForm& f;
    Forma forma;
    const core::FormatSettings& fs;
    const TqxContaBancaria& conta;
    const QString codigo;
    const QString correspondente;

    QString agencia, nossoNumero, carteira, especie, usoBanco, cip;
    // Starts empty and is only appended to, in printing order; a second run on the same object
    // would repeat the lines.
    QStringList instrucoes;
    QString linhaDigitavel, nomeBanco, hoje;
};

} // namespace

// A new Preenchimento is built for each call, so no text carries over from one slip to the next.
// Errors raised while filling reach the caller.
void PreencherBoleto(TqxTitulo& ATitulo, TBoleto& AForm, const core::FormatSettings& fs)
{
    Preenchimento(ATitulo, AForm, Forma::Geral, fs).run();
}

void PreencherBoleto021(TqxTitulo& ATitulo, TBoleto021& AForm, const core::FormatSettings& fs)
{
    Preenchimento(ATitulo, AForm, Forma::Banestes021, fs).run();
}

// Besides the mark in place of the name, this form receives the typeable line a second time, in
// txtLinhaDigitavel4.
void PreencherBoleto104(TqxTitulo& ATitulo, TBoleto104& AForm, const core::FormatSettings& fs)
{
    Preenchimento(ATitulo, AForm, Forma::Caixa104, fs).run();
}

// Leaves document kind, acceptance, processing date and write-off code blank in the full sections,
// and is the only filler that prints the instalment.
void PreencherBoletoSemRegistro(TqxTitulo& ATitulo, TBoletoSemRegistro& AForm, const core::FormatSettings& fs)
{
    Preenchimento(ATitulo, AForm, Forma::SemRegistro399, fs).run();
}

} // namespace bankslips
