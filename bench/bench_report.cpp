// The grid listing of 10,000 rows of a five-column grid (two texts, an integer, an amount, a date):
// built on the grid, laid out into pages and written to PDF, beside QPdfWriter drawing the same
// texts at the same places directly (the reference: the least a PDF of these pages costs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "bench/MedianReporter.h"
#include "forms/TF_Listagem5.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/report/Document.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "shell/LibraryContext.h"

namespace {

// Fills an in-memory dataset, shows it through a grid and times the listing made from that grid,
// with and without the PDF step. The three benchmarks share one lazily built fixture, and
// listing() makes a fresh form on it each time. Gera turns the form into a report document, which
// is either written by the report code or replayed item by item on a QPdfWriter. main creates the
// QApplication first and drops the fixture before leaving.
constexpr int rowCount = 10000;

// Member order matters: destruction runs backwards, so the context and the grid go before the data
// source, the source before the dataset it points to, and the temporary directory last.
struct Fixture {
    Fixture()
    {
        // The order of these definitions fixes the indexes 0 to 4 used when the rows are filled.
        data.addFieldDef("DOCUMENTO", db::FieldType::String, 20);
        data.addFieldDef("HISTORICO", db::FieldType::String, 60);
        data.addFieldDef("QUANTIDADE", db::FieldType::Integer);
        data.addFieldDef("VALOR", db::FieldType::Float);
        data.addFieldDef("VENCIMENTO", db::FieldType::Date);
        data.CreateDataSet();
        const core::TDateTime start = core::EncodeDate(2024, 1, 1);
        for (int i = 1; i <= rowCount; ++i) {
            data.Append();
            data.Fields(0).setValue(QStringLiteral("NF %1").arg(100000 + i));
            // 7919 shares no factor with 100000, so the 10,000 rows get different numbers in
            // scattered order: i = 1 gives 7919 and i = 13 gives 102947, cut to 2947. The largest
            // product, 79,190,000, fits an int.
            data.Fields(1).setValue(QStringLiteral("Fornecedor número %1 Ltda").arg(i * 7919 % 100000));
            data.Fields(2).setValue(i % 500);
            // Divides by 100.0 to get two decimals: i = 1 gives 0.37 and i = 10000 gives 3700.00.
            data.Fields(3).setValue((i * 37 % 1000000) / 100.0);
            // The offset runs from 0 to 364 and then repeats, so row 365 is back at the start
            // date.
            data.Fields(4).setValue(start + (i % 365));
            data.Post();
        }
        // Appending leaves the cursor at the end, so it is moved back before the grid is attached.
        data.First();
        source.setDataSet(&data);
        grid.addColumn("colDocumento", "DOCUMENTO", "Documento").setWidth(90);
        grid.addColumn("colHistorico", "HISTORICO", "Histórico").setWidth(260);
        grid.addColumn("colQuantidade", "QUANTIDADE", "Quantidade").setWidth(80);
        grid.addColumn("colValor", "VALOR", "Valor").setKind(ui::GridColumnKind::Currency).setWidth(110);
        grid.addColumn("colVencimento", "VENCIMENTO", "Vencimento").setKind(ui::GridColumnKind::Date).setWidth(90);
        grid.setDataSource(&source);

        shell::LibraryContext::Services services;
        services.hostDirectory = dir.path();
        context = std::make_unique<shell::LibraryContext>(std::move(services));
    }
    // Files land in the temporary directory and disappear with the fixture.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    db::MemDataset data;
    db::DataSource source;
    ui::GridView grid;
    std::unique_ptr<shell::LibraryContext> context;
};

// Built on first use, freed by main while the QApplication still exists.
std::unique_ptr<Fixture>& fixtureHolder()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture& fixture()
{
    // Builds again if the holder is empty, so nothing may call this after main has reset it.
    if (!fixtureHolder())
        fixtureHolder() = std::make_unique<Fixture>();
    return *fixtureHolder();
}

std::unique_ptr<forms::TF_Listagem5> listing()
{
    auto l = std::make_unique<forms::TF_Listagem5>(*fixture().context);
    // An empty optional means that the listing gets no logo image.
    l->LeLogotipo = [] { return std::optional<QImage>(); };
    l->CriaRelatorio(fixture().grid);
    l->QRLabel1->Caption = QStringLiteral("Listagem de Lançamentos");
    return l;
}

// Built on the grid, laid out and written: what the listing's "save as PDF" costs.
void BM_ListingToPdf(benchmark::State& state)
{
    // Called for its side effect: the rows are built here, outside the timed loop.
    fixture();
    int pages = 0;
    for (auto _ : state) {
        auto l = listing();
        const report::Document doc = l->Gera();
        report::writePdf(doc, fixture().path("listagem.pdf"));
        pages = doc.pageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ListingToPdf)->Unit(benchmark::kMillisecond);

// The reference: the same texts, fonts and places, drawn straight on a QPdfWriter.
void BM_ReferenceQPdfWriter(benchmark::State& state)
{
    // Layout happens once, before timing, so the loop below measures drawing and writing alone.
    const report::Document doc = listing()->Gera();
    for (auto _ : state) {
        QFile file(fixture().path("referencia.pdf"));
        file.open(QIODevice::WriteOnly);
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter(&writer);
        // Item rectangles are in units of 1/96 inch and the writer has 1200 dots per inch, so one
        // unit becomes 12.5 dots.
        const double scale = 1200.0 / 96.0;
        painter.scale(scale, scale);
        // Qt already converts point sizes to the writer's resolution, and the painter's scale
        // would enlarge them again. Multiplying by 0.08 cancels that: 10 pt is set as 0.8 pt and
        // comes out as 10 pt after the scaling by 12.5.
        const double fontFactor = 96.0 / 1200.0;
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            // A QPdfWriter starts with its first page open, so a break is due only from the second
            // page on.
            if (p > 0)
                writer.newPage();
            for (const report::Item& item : doc.pages[p].items) {
                if (item.kind == report::Item::Kind::Fill) {
                    painter.fillRect(item.rect, item.color);
                    continue;
                }
                if (item.kind != report::Item::Kind::Text)
                    continue;
                QFont font = report::printedFont(item.font);
                font.setPointSizeF(item.font.pointSizeF() * fontFactor);
                painter.setFont(font);
                // TextDontClip lets a text wider than its rectangle be drawn whole, and
                // TextSingleLine keeps it from breaking.
                painter.drawText(item.rect, item.flags | Qt::TextDontClip | Qt::TextSingleLine, item.text);
            }
        }
        // Finishes the PDF while the writer and the file are still alive.
        painter.end();
    }
    state.counters["pages"] = doc.pageCount();
}
BENCHMARK(BM_ReferenceQPdfWriter)->Unit(benchmark::kMillisecond);

// Only the layout (no PDF), to show where the time goes.
void BM_ListingLayout(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        auto l = listing();
        benchmark::DoNotOptimize(l->Gera());
    }
}
BENCHMARK(BM_ListingLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Lets the program run without a display, yet keeps a platform chosen by the user. It has to
    // precede the QApplication, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%d rows, five columns, A4 portrait, medians; reference: QPdfWriter drawing the same texts\n",
                rowCount);
    reporter.printRatio("listing laid out + written to PDF", "BM_ListingToPdf", "BM_ReferenceQPdfWriter", 2.0);
    // There is no median when a filter left this benchmark out, and then the line is skipped.
    if (const auto layout = reporter.median("BM_ListingLayout"))
        std::printf("%-34s ours %10.2f ms\n", "  of which the layout", *layout);
    // Left to static destruction, the fixture would be freed after main returns, when the local
    // QApplication is already gone.
    fixtureHolder().reset();
    benchmark::Shutdown();
    return 0;
}
