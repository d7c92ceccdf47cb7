// 100,000 slips of bank 341: barcode, typeable line and our-number digit through the bank-rule
// dispatch (free field from a bench rule class), beside a plain loop on char buffers computing the
// same free field, mod-11 digit, three mod-10 digits and line from the same inputs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bankslips/core/BankRegistry.h"
#include "bankslips/core/CheckDigits.h"
#include "bankslips/core/FieldText.h"
#include "bankslips/core/TqxTitulo.h"
#include "bench/MedianReporter.h"

using namespace bankslips;

namespace {

constexpr int slipCount = 100000;

// Bank 341's free field: portfolio, our-number, DAC, agency, account, DAC of agency + account, "000";
// written as the bank's own rule class is.
class TqxBanco341 : public BankRule {
public:
    // Uses the same dac and the same field widths as the free field below, so this digit equals
    // the one inside the barcode.
    QString CalcularDigitoNossoNumero(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = ATitulo.Cedente().ContaBancaria();
        FieldBuffer<9> agenciaConta;
        agenciaConta.appendField(c.CodigoAgencia, 4, false, u'0').appendField(c.NumeroConta, 5, false, u'0');
        FieldBuffer<11> carteiraNossoNumero;
        carteiraNossoNumero.appendField(ATitulo.Carteira, 3, false, u'0')
            .appendField(ATitulo.NossoNumero, 8, false, u'0');
        return dac(agenciaConta.view(), carteiraNossoNumero.view());
    }

    // Put together on the stack: every barcode of the bank's slips comes through here.
    QString GetCampoLivreCodigoBarra(const TqxTitulo& ATitulo) const
    {
        const TqxContaBancaria& c = ATitulo.Cedente().ContaBancaria();
        FieldBuffer<9> agenciaConta;
        agenciaConta.appendField(c.CodigoAgencia, 4, false, u'0').appendField(c.NumeroConta, 5, false, u'0');
        FieldBuffer<25> livre;
        livre.appendField(ATitulo.Carteira, 3, false, u'0').appendField(ATitulo.NossoNumero, 8, false, u'0');
        // livre holds just portfolio and our-number here, the 11 digits dac expects, so the digit
        // has to be taken before anything else is appended. The widths 3 + 8 + 1 + 9 + 1 + 3 fill
        // the 25 places exactly.
        livre.append(dac(agenciaConta.view(), livre.view()))
            .append(agenciaConta.view())
            .append(Modulo10(agenciaConta.view()))
            .append(u"000");
        return livre.toString();
    }

private:
    // The our-number digit: Modulo10 of agency, account, portfolio and our-number.
    static QString dac(QStringView agenciaConta, QStringView carteiraNossoNumero)
    {
        // 9 + 11 digits. Agency and account go first although the free field starts with the
        // portfolio; swapping the two parts would change the weight of every digit.
        FieldBuffer<20> digitos;
        digitos.append(agenciaConta).append(carteiraNossoNumero);
        return Modulo10(digitos.view());
    }
};

struct Input {
    char agencia[5], conta[6], carteira[4], nossoNumero[9];
    int dias; // since 07/10/1997
    long long centavos;
};

const std::vector<Input>& inputs()
{
    static const std::vector<Input> all = [] {
        std::vector<Input> out(slipCount);
        // Comes to 10660 days, so with up to 699 added every slip is past day 9999 and takes the
        // restarted factor in reference, from 1660 to 2359.
        const int base = static_cast<int>(core::EncodeDate(2026, 12, 14) - core::EncodeDate(1997, 10, 7));
        for (int i = 0; i < slipCount; ++i) {
            Input& in = out[static_cast<std::size_t>(i)];
            // The ranges fit the fixed widths, so nothing is cut: agencies 0057 to 0356, accounts
            // 12345 to 17344, and our-numbers 1 to 3699964, different for each slip.
            std::snprintf(in.agencia, sizeof in.agencia, "%04d", 57 + i % 300);
            std::snprintf(in.conta, sizeof in.conta, "%05d", 12345 + i % 5000);
            std::snprintf(in.carteira, sizeof in.carteira, "%s", i % 2 ? "109" : "175");
            std::snprintf(in.nossoNumero, sizeof in.nossoNumero, "%08d", i * 37 + 1);
            in.dias = base + i % 700;
            // The modulo applies before the 100 is added, so amounts run from 1.00 to at most
            // 1,000,000.99 and fit the barcode's ten places.
            in.centavos = 100 + static_cast<long long>(i) * 7919 % 100000000;
        }
        return out;
    }();
    return all;
}

const std::vector<std::unique_ptr<TqxTitulo>>& slips()
{
    static const std::vector<std::unique_ptr<TqxTitulo>> all = [] {
        std::vector<std::unique_ptr<TqxTitulo>> out;
        out.reserve(slipCount);
        const core::TDateTime base = core::EncodeDate(1997, 10, 7);
        // Keeps the order of inputs(), which checkOnce relies on when it pairs the two by index.
        for (const Input& in : inputs()) {
            auto t = std::make_unique<TqxTitulo>();
            t->Cedente().ContaBancaria().Banco().setCodigo(QStringLiteral("341"));
            t->Cedente().ContaBancaria().CodigoAgencia = QString::fromLatin1(in.agencia);
            t->Cedente().ContaBancaria().NumeroConta = QString::fromLatin1(in.conta);
            t->Carteira = QString::fromLatin1(in.carteira);
            t->NossoNumero = QString::fromLatin1(in.nossoNumero);
            t->DataVencimento = base + in.dias;
            t->ValorDocumento = Currency::fromCents(in.centavos);
            out.push_back(std::move(t));
        }
        return out;
    }();
    return all;
}

// The reference: fixed char buffers, no allocation.
int mod10(const char* s, int n)
{
    // Weights 2 and 1 alternate from the right, and a two-digit product counts as the sum of its
    // digits. For "341": 1*2 + 4*1 + 3*2 = 12, so the digit is 8. The text must hold decimal
    // digits only.
    int sum = 0, w = 2;
    for (int i = n - 1; i >= 0; --i) {
        const int p = (s[i] - '0') * w;
        sum += p / 10 + p % 10;
        w = 3 - w;
    }
    // The outer % 10 turns a sum that is a multiple of 10 into 0 instead of 10.
    return (10 - sum % 10) % 10;
}

struct Output {
    char codigo[45], linha[55];
    char digito;
};

// Fills the barcode out of order: free field at 19 to 43, bank and currency at 0 to 3, factor and
// amount at 5 to 18, and only then the check digit at 4, which needs all the others. The line
// comes last because it copies from the finished barcode.
void reference(const Input& in, Output& out)
{
    char buf[20];
    // Free field.
    char* ff = out.codigo + 19;
    std::memcpy(ff, in.carteira, 3);
    std::memcpy(ff + 3, in.nossoNumero, 8);
    // Same digit order as in dac. The first 9 chars, agency and account, are used again below for
    // the free field and its second digit.
    std::memcpy(buf, in.agencia, 4);
    std::memcpy(buf + 4, in.conta, 5);
    std::memcpy(buf + 9, in.carteira, 3);
    std::memcpy(buf + 12, in.nossoNumero, 8);
    out.digito = static_cast<char>('0' + mod10(buf, 20));
    ff[11] = out.digito;
    std::memcpy(ff + 12, buf, 9);
    ff[21] = static_cast<char>('0' + mod10(buf, 9));
    std::memcpy(ff + 22, "000", 3);
    // Bank, currency, factor, amount.
    std::memcpy(out.codigo, "3419", 4);
    // Past 9999 the factor starts again at 1000: day 10000 gives 1000 and day 10660 gives 1660.
    int f = in.dias > 9999 ? 1000 + (in.dias - 1000) % 9000 : in.dias;
    for (int i = 8; i >= 5; --i, f /= 10)
        out.codigo[i] = static_cast<char>('0' + f % 10);
    long long c = in.centavos;
    for (int i = 18; i >= 9; --i, c /= 10)
        out.codigo[i] = static_cast<char>('0' + c % 10);
    // General check digit over the other 43.
    int sum = 0, w = 2;
    for (int i = 43; i >= 0; --i) {
        // The check digit's own place is skipped before the weight moves on, so its two neighbours
        // get consecutive weights.
        if (i == 4)
            continue;
        sum += (out.codigo[i] - '0') * w;
        w = w == 9 ? 2 : w + 1;
    }
    // Ranges from 1 to 11; 10 and 11, from remainders 1 and 0, become 1, so this digit is never 0.
    const int dv = 11 - sum % 11;
    out.codigo[4] = static_cast<char>('0' + (dv > 9 ? 1 : dv));
    out.codigo[44] = 0;
    // Typeable line.
    char* l = out.linha;
    std::memcpy(buf, out.codigo, 4);
    std::memcpy(buf + 4, out.codigo + 19, 5);
    buf[9] = static_cast<char>('0' + mod10(buf, 9));
    std::memcpy(l, buf, 5);
    l[5] = '.';
    std::memcpy(l + 6, buf + 5, 5);
    l[11] = ' ';
    for (int k = 0; k < 2; ++k) {
        // The other 20 free-field digits go out in two tens: k = 0 takes 24 to 33 into places 12
        // to 24 of the line, k = 1 takes 34 to 43 into 25 to 37.
        const char* src = out.codigo + 24 + 10 * k;
        char* dst = l + 12 + 13 * k;
        std::memcpy(dst, src, 5);
        dst[5] = '.';
        std::memcpy(dst + 6, src + 5, 5);
        dst[11] = static_cast<char>('0' + mod10(src, 10));
        dst[12] = ' ';
    }
    l[38] = out.codigo[4];
    l[39] = ' ';
    std::memcpy(l + 40, out.codigo + 5, 14);
    l[54] = 0;
}

void checkOnce()
{
    // Makes sure both sides of the ratio produce the same results; the first slip that differs in
    // barcode, line or digit ends the program with status 1.
    std::size_t i = 0;
    for (const auto& t : slips()) {
        Output ref;
        reference(inputs()[i++], ref);
        const auto barcode = t->CodigoBarra();
        if (barcode->Codigo != QLatin1String(ref.codigo) || barcode->LinhaDigitavel() != QLatin1String(ref.linha)
            || t->DigitoNossoNumero() != QChar(ref.digito)) {
            std::fprintf(stderr, "slip %zu differs: %s / %s\n", i - 1, qPrintable(barcode->Codigo), ref.codigo);
            std::exit(1);
        }
    }
}

void BM_Slips(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& t : slips()) {
            const std::unique_ptr<TqxCobCodBar> barcode = t->CodigoBarra();
            QString line = barcode->LinhaDigitavel();
            QString digit = t->DigitoNossoNumero();
            benchmark::DoNotOptimize(line);
            benchmark::DoNotOptimize(digit);
        }
    }
    state.SetItemsProcessed(state.iterations() * slipCount);
}

void BM_CharBuffers(benchmark::State& state)
{
    Output out;
    for (auto _ : state) {
        for (const Input& in : inputs()) {
            reference(in, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * slipCount);
}

// The function names are also the keys given to printRatio in main, so a rename has to be made in
// both places.
BENCHMARK(BM_Slips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharBuffers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before checkOnce, the first code to ask a title for its barcode.
    BankRegistry::instance().RegisterClass(BankRuleClass::of<TqxBanco341>(
        QStringLiteral("TqxBanco341"),
        {{QStringLiteral("CalcularDigitoNossoNumero"), publish<&TqxBanco341::CalcularDigitoNossoNumero>()},
         {QStringLiteral("GetCampoLivreCodigoBarra"), publish<&TqxBanco341::GetCampoLivreCodigoBarra>()}}));
    // Also builds inputs() and slips(), which are made on first use, so their cost stays out of
    // the timed loops.
    checkOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("100,000 slips of bank 341", "BM_Slips", "BM_CharBuffers", 2.0, "TqxTitulo", "char buffers");
    benchmark::Shutdown();
    return 0;
}
