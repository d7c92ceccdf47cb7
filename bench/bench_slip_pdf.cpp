// 1,000 slips of bank 341 filled, laid out and rendered into one 1,000-page PDF by the code the
// slip's PDF file uses, beside QPdfWriter drawing the same texts, box lines and bars (and the
// bank marks) at the same places directly: the least a PDF of these pages costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include "bankslips/banks/BankRules.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/forms/SaidaBoleto.h"
#include "bankslips/forms/SlipForm.h"
#include "bench/MedianReporter.h"

using namespace bankslips;

namespace {

// Prepares a fixed set of titles and times turning them into a PDF held in memory. prepared()
// makes a form for one title and returns its laid-out document, which is the common input of all
// three benchmarks. One of them hands the documents to DocumentoPDF, one replays their items on a
// QPdfWriter, and one stops after the layout. The titles and the clock are shared statics, and
// main empties the titles before the application object goes away.
constexpr int slipCount = 1000;

// A fixed moment makes each run produce the same slips. It is static because the titles are given
// its address.
const core::FixedClock& clock()
{
    static const core::FixedClock c(core::EncodeDateTime(2026, 12, 14, 9, 29, 12));
    return c;
}

// Built once, on first use. The reference is not const so that main can empty the vector. The
// clock is first used while the vector is being built, so it is destroyed after it.
std::vector<std::unique_ptr<TqxTitulo>>& slips()
{
    static std::vector<std::unique_ptr<TqxTitulo>> all = [] {
        // Registration comes before the first title receives its bank code.
        registerBankRules();
        std::vector<std::unique_ptr<TqxTitulo>> out;
        for (int i = 0; i < slipCount; ++i) {
            auto t = std::make_unique<TqxTitulo>();
            t->setRelogio(&clock());
            TqxContaBancaria& c = t->Cedente().ContaBancaria();
            c.Banco().setCodigo(QStringLiteral("341"));
            // Gives 57 to 356, padded to four digits: i = 0 becomes 0057 and i = 299 becomes 0356.
            c.CodigoAgencia = QString::number(57 + i % 300).rightJustified(4, u'0');
            c.NumeroConta = QString::number(12345 + i % 5000);
            c.DigitoConta = QStringLiteral("7");
            t->Cedente().CodigoCedente = QStringLiteral("12345");
            t->Cedente().Nome = QStringLiteral("Transportes Ação Ltda");
            t->Cedente().TipoInscricao = tiPessoaJuridica;
            t->Cedente().NumeroCPFCGC = QStringLiteral("11222333000181");
            t->Sacado().Nome = QStringLiteral("Cliente número %1 Ltda").arg(i);
            t->Sacado().TipoInscricao = tiPessoaJuridica;
            t->Sacado().NumeroCPFCGC = QStringLiteral("44555666000199");
            t->Sacado().Endereco().Rua = QStringLiteral("Avenida Brasil");
            t->Sacado().Endereco().Numero = QString::number(100 + i);
            t->Sacado().Endereco().Cidade = QStringLiteral("São Paulo");
            t->Sacado().Endereco().Estado = QStringLiteral("SP");
            t->Sacado().Endereco().CEP = QStringLiteral("01430000");
            t->NossoNumero = QString::number(i * 37 + 1);
            t->NumeroDocumento = QStringLiteral("NF %1").arg(4000 + i);
            t->Carteira = QStringLiteral("109");
            t->DataDocumento = core::EncodeDate(2026, 12, 1);
            // The offset runs from 0 to 59, so the due dates start on 28 December 2026 and pass
            // into the next year.
            t->DataVencimento = core::EncodeDate(2026, 12, 28) + i % 60;
            // Amounts are counted in cents: i = 0 gives 1.00, i = 1 gives 80.19 and i = 999 gives
            // 79,111.81. The cast makes the product a long long.
            t->ValorDocumento = Currency::fromCents(100 + static_cast<long long>(i) * 7919);
            t->Instrucoes = QStringList{QStringLiteral("Não receber após 30 dias do vencimento.")};
            out.push_back(std::move(t));
        }
        return out;
    }();
    return all;
}

// The form lives only for this call, while the document is returned by value and can be kept.
// Pages are generated for the fixed clock's moment, not the current time.
report::Document prepared(TqxTitulo& t)
{
    const std::unique_ptr<SlipForm> form = CriarFormulario(t, core::FormatSettings::brazil());
    return form->Generate(clock().now());
}

// Filled, laid out and rendered: what 1,000 calls of the PDF file cost, in one file.
void BM_SlipsToPdf(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Writing to memory keeps disk speed out of the timing. The buffer is declared before pdf,
        // so it outlives the object writing to it.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        DocumentoPDF pdf(buffer, QStringLiteral("Boletos"));
        for (const auto& t : slips())
            pdf.adicionar(prepared(*t));
        // Closes the PDF before its size is read, so that the count covers the finished file.
        pdf.fechar();
        bytes = static_cast<std::size_t>(buffer.size());
    }
    // Decimal megabytes, taken from the last iteration.
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SlipsToPdf)->Unit(benchmark::kMillisecond);

// The reference: the same pages' items drawn straight on a QPdfWriter.
void BM_ReferenceQPdfWriter(benchmark::State& state)
{
    // All layouts are made before the loop, which leaves drawing and writing as the timed work.
    std::vector<report::Document> pages;
    for (const auto& t : slips())
        pages.push_back(prepared(*t));
    std::size_t bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter(&writer);
        // One layout unit is 1/96 inch, or 12.5 dots at this resolution, so a rectangle 96 units
        // wide covers 1200 dots, one inch.
        const double scale = 1200.0 / 96.0;
        painter.scale(scale, scale);
        // Point sizes are already resolved at 1200 dots per inch, so they are shrunk by the same
        // 12.5 that the painter's scale puts back: 8 pt is set as 0.64 pt.
        const double fontFactor = 96.0 / 1200.0;
        bool first = true;
        for (const report::Document& doc : pages) {
            if (!first)
                writer.newPage();
            first = false;
            // Takes a single page from each document, which relies on a slip filling exactly one.
            for (const report::Item& item : doc.pages[0].items) {
                switch (item.kind) {
                case report::Item::Kind::Fill: painter.fillRect(item.rect, item.color); break;
                // A line is stored as a rectangle whose opposite corners are its end points, so a
                // flat rectangle gives a horizontal line.
                case report::Item::Kind::Line:
                    painter.setPen(QPen(item.color, item.pen));
                    painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                    break;
                case report::Item::Kind::Frame:
                    painter.setPen(QPen(item.color, item.pen));
                    // Without this the rectangle could be filled with a brush and cover what lies
                    // under it.
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(item.rect);
                    break;
                case report::Item::Kind::Image: painter.drawImage(item.rect, *item.image); break;
                case report::Item::Kind::Text: {
                    QFont font = report::printedFont(item.font);
                    font.setPointSizeF(item.font.pointSizeF() * fontFactor);
                    painter.setFont(font);
                    // The pen has to be set again because a line or frame drawn earlier may have
                    // left another colour.
                    painter.setPen(item.color);
                    painter.drawText(item.rect, item.flags | Qt::TextDontClip | Qt::TextSingleLine, item.text);
                    break;
                }
                }
            }
        }
        // Ending the painter completes the PDF, so the buffer's size is read only afterwards.
        painter.end();
        bytes = static_cast<std::size_t>(buffer.size());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReferenceQPdfWriter)->Unit(benchmark::kMillisecond);

// Only filling and laying out (no PDF), to show where the time goes.
void BM_SlipsFilledAndLaidOut(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& t : slips())
            benchmark::DoNotOptimize(prepared(*t));
}
BENCHMARK(BM_SlipsFilledAndLaidOut)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Chosen before the application object is created, since that is when Qt picks its platform. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d slips of bank 341, one A4 page each, medians; reference: QPdfWriter drawing the same pages\n",
                slipCount);
    reporter.printRatio("slips filled, laid out + written to PDF", "BM_SlipsToPdf", "BM_ReferenceQPdfWriter", 2.0);
    // Skipped when this benchmark was filtered out and has no median.
    if (const auto layout = reporter.median("BM_SlipsFilledAndLaidOut"))
        std::printf("%-40s ours %10.2f ms\n", "  of which filling and layout", *layout);
    // Frees the titles while the application object still exists; the static vector itself would
    // otherwise release them after main has returned.
    slips().clear();
    benchmark::Shutdown();
    return 0;
}
