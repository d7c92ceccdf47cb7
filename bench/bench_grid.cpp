// Filling the dataset of 50,000 records, building the grid's model over it and painting every
// visible row offscreen, page after page, beside a plain Qt table over the same records formatted
// to strings (the reference: the least a Qt view costs) and the 16.7 ms budget of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include "bench/MedianReporter.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/GridView.h"

namespace {

// Five benchmarks draw on one list of records that records() builds on first use. The grid side
// passes it through fill() into a dataset and makeGrid() binds a grid to that, while the reference
// side passes it through format() into strings that PlainModel serves to a QTableView. The two
// build benchmarks create everything anew in each iteration, and the scroll and sort ones prepare
// their widget before the timed loop. Both sides end in paint(), so they pay for the same kind of
// rendering. main() sets up Qt first, runs the benchmarks and then prints the medians side by
// side.
constexpr int rowCount = 50000;
constexpr int width = 1280, height = 800;

// The rows, as a program holds them before any dataset or model sees them.
struct Record {
    int id;
    QString empresa, nome, documento;
    core::TDateTime data;
    double valor, valorIr;
    int marcado;
};

// Built by the lambda on the first call and kept for the whole run; callers get a reference to the
// same vector, so the records are never copied here.
const std::vector<Record>& records()
{
    static const std::vector<Record> all = [] {
        std::vector<Record> out;
        out.reserve(rowCount);
        const core::TDateTime start = core::EncodeDate(2024, 1, 1);
        // Each value follows from i alone, so every run sees the same data. For i = 10 the id is
        // 11, the company "03 - Empresa 03", the supplier 79190, the document "NF 100010", valor
        // 3.70, valorIr 1.10 and marcado 0. 37 shares no factor with 100000, so valor differs in
        // all 50,000 rows and a sort on it meets no ties; valorIr repeats every 10,000 rows. The
        // largest product, 49,999 * 7919, still fits an int.
        for (int i = 0; i < rowCount; ++i)
            out.push_back({i + 1, QStringLiteral("%1 - Empresa %1").arg(i % 7, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Fornecedor número %1 Ltda").arg(i * 7919 % 100000),
                           QStringLiteral("NF %1").arg(100000 + i), start + (i % 365), (i * 37 % 100000) / 100.0,
                           (i * 11 % 10000) / 100.0, i % 2});
        return out;
    }();
    return all;
}

// The dataset the grid binds, filled with every record.
void fill(db::MemDataset& dataset)
{
    // The order of these definitions fixes the indexes 0 to 7 used by Fields() below; a field
    // inserted in the middle shifts those after it.
    dataset.addFieldDef("ID", db::FieldType::Integer);
    dataset.addFieldDef("EMPRESA", db::FieldType::String, 60);
    dataset.addFieldDef("NOME", db::FieldType::String, 60);
    dataset.addFieldDef("DOCUMENTO", db::FieldType::String, 20);
    dataset.addFieldDef("DATA", db::FieldType::Date);
    dataset.addFieldDef("VALOR", db::FieldType::Float);
    dataset.addFieldDef("VALOR_IR", db::FieldType::Float);
    dataset.addFieldDef("MARCADO", db::FieldType::Integer);
    dataset.CreateDataSet();
    for (const Record& r : records()) {
        dataset.Append();
        dataset.Fields(0).setValue(r.id);
        dataset.Fields(1).setValue(r.empresa);
        dataset.Fields(2).setValue(r.nome);
        dataset.Fields(3).setValue(r.documento);
        dataset.Fields(4).setValue(r.data);
        dataset.Fields(5).setValue(r.valor);
        dataset.Fields(6).setValue(r.valorIr);
        dataset.Fields(7).setValue(r.marcado);
        dataset.Post();
    }
    // Appending leaves the cursor at the end, so it goes back to the first record before a grid is
    // bound.
    dataset.First();
}

// The reference's cells: every record formatted to its strings by plain Qt.
using Strings = std::vector<std::array<QString, 8>>;
// The eight strings follow the field order of fill(), and PlainModel uses a cell's position in the
// array as its column.
Strings format()
{
    Strings out;
    out.reserve(records().size());
    for (const Record& r : records())
        out.push_back({QString::number(r.id), r.empresa, r.nome, r.documento,
                       core::ToQDateTime(r.data).date().toString(QStringLiteral("dd/MM/yyyy")),
                       QString::number(r.valor, 'f', 2), QString::number(r.valorIr, 'f', 2),
                       QString::number(r.marcado)});
    return out;
}

// A dataset filled once, for the benchmarks that time what follows the building.
struct Filled {
    Filled()
    {
        fill(dataset);
        source.setDataSet(&dataset);
    }
    // Declared before source, which holds its address, so it is constructed first and destroyed
    // last.
    db::MemDataset dataset;
    db::DataSource source;
};

// The first call pays for the filling. The benchmarks make it before their timed loop, and later
// ones reuse the same dataset.
Filled& filled()
{
    static Filled f;
    return f;
}

// The grid keeps using the source it is given, so callers keep that source alive longer than the
// grid. The column widths add up to 940, which fits the 1280 of the widget, so all eight columns
// are painted.
std::unique_ptr<ui::GridView> makeGrid(db::DataSource& source)
{
    auto grid = std::make_unique<ui::GridView>();
    const int band = grid->addBand(QStringLiteral("Documento"));
    grid->addColumn("colMarcado", "MARCADO", "Sel.").setKind(ui::GridColumnKind::CheckBox).setWidth(40);
    grid->addColumn("colId", "ID", "ID").setWidth(60);
    grid->addColumn("colEmpresa", "EMPRESA", "Empresa").setWidth(180);
    grid->addColumn("colNome", "NOME", "Nome").setWidth(260).setBandIndex(band);
    grid->addColumn("colDocumento", "DOCUMENTO", "Documento").setWidth(100).setBandIndex(band);
    grid->addColumn("colData", "DATA", "Data").setKind(ui::GridColumnKind::Date).setWidth(90).setBandIndex(band);
    grid->addColumn("colValor", "VALOR", "Valor")
        .setKind(ui::GridColumnKind::Currency)
        .setWidth(110)
        .setFooterSummary(ui::GridSummaryKind::Sum, ",0.00");
    grid->addColumn("colIr", "VALOR_IR", "Valor IR")
        .setKind(ui::GridColumnKind::Currency)
        .setWidth(100)
        .setFooterSummary(ui::GridSummaryKind::Sum, ",0.00");
    grid->setFooterVisible(true);
    grid->setDataSource(&source);
    grid->resize(width, height);
    return grid;
}

// Holds only a reference to the strings, which must outlive the model. Roles other than the
// display one get an empty QVariant, so the view falls back to its defaults for fonts, colours and
// alignment.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(const Strings& strings) : m_strings(strings) {}
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(m_strings.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 8; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_strings[index.row()][index.column()]) : QVariant();
    }

private:
    const Strings& m_strings;
};

// The widget is never shown: render() lays it out if needed and draws it with its children into
// the pixmap. DoNotOptimize keeps the result from being discarded as unused.
void paint(QWidget& widget)
{
    QPixmap pixmap(widget.size());
    widget.render(&pixmap);
    benchmark::DoNotOptimize(pixmap);
}

// The dataset filled, the model bound, the layout done and the first page painted.
void BM_GridBuildAndPaint(benchmark::State& state)
{
    // Generates the records before the timing starts, or the first iteration would pay for them.
    records();
    // The objects are destroyed at the end of the body, inside the measured time, in reverse
    // order: grid, source, dataset.
    for (auto _ : state) {
        db::MemDataset dataset;
        fill(dataset);
        db::DataSource source(&dataset);
        auto grid = makeGrid(source);
        paint(*grid);
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_GridBuildAndPaint)->Unit(benchmark::kMillisecond);

// The strings formatted, the plain model bound and the first page painted.
void BM_ReferenceBuildAndPaint(benchmark::State& state)
{
    records();
    for (auto _ : state) {
        const Strings strings = format();
        PlainModel model(strings);
        QTableView view;
        view.setModel(&model);
        // Without its row header the reference paints no row numbers.
        view.verticalHeader()->hide();
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.resize(width, height);
        paint(view);
    }
}
BENCHMARK(BM_ReferenceBuildAndPaint)->Unit(benchmark::kMillisecond);

// One frame of scrolling: jump a page and paint every visible row.
void BM_GridScrollFrame(benchmark::State& state)
{
    auto grid = makeGrid(filled().source);
    // This untimed paint does the first layout, which gives the scroll bar its range and page
    // step.
    paint(*grid);
    QScrollBar* bar = grid->tableView()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Moves on by a page and wraps before the maximum. With a page step of 25 and a maximum of
        // 49,975, position 49,950 is followed by 0. The lower bound of 1 avoids a modulo by zero
        // when there is nothing to scroll.
        position = (position + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(position);
        paint(*grid->tableView());
    }
    // Integer division counts whole rows only: a viewport of 700 with rows of 24 gives 29.
    state.counters["visible"] = grid->tableView()->viewport()->height()
        / std::max(1, grid->tableView()->verticalHeader()->defaultSectionSize());
}
BENCHMARK(BM_GridScrollFrame)->Unit(benchmark::kMillisecond);

// Steps through the pages by the same rule as BM_GridScrollFrame, with formatting and first layout
// also left out of the time.
void BM_ReferenceScrollFrame(benchmark::State& state)
{
    const Strings strings = format();
    PlainModel model(strings);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(width, height);
    paint(view);
    QScrollBar* bar = view.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position = (position + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(position);
        paint(view);
    }
}
BENCHMARK(BM_ReferenceScrollFrame)->Unit(benchmark::kMillisecond);

// Sorting the 50,000 rows by a title click, then painting.
void BM_GridSortAndPaint(benchmark::State& state)
{
    auto grid = makeGrid(filled().source);
    paint(*grid);
    // Flipped after each sort, so every iteration asks for the opposite of the order the previous
    // one left.
    bool ascending = true;
    for (auto _ : state) {
        grid->columnByName("colValor")
            ->setSortOrder(ascending ? ui::GridSortOrder::Ascending : ui::GridSortOrder::Descending);
        ascending = !ascending;
        paint(*grid->tableView());
    }
}
BENCHMARK(BM_GridSortAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n50,000 rows, %dx%d offscreen, medians; reference: a plain Qt table\n", width, height);
    // The benchmarks are looked up by name, so these strings must match the registered functions.
    reporter.printRatio("fill + build model + paint a page", "BM_GridBuildAndPaint", "BM_ReferenceBuildAndPaint", 0);
    reporter.printRatio("one scrolling frame (a page)", "BM_GridScrollFrame", "BM_ReferenceScrollFrame", 0);
    // Printed only if the reporter has a median for this benchmark. The budget is 1000 ms / 60 =
    // 16.67 ms.
    if (const auto frame = reporter.median("BM_GridScrollFrame"))
        std::printf("%-34s ours %10.2f ms   budget     16.67 ms (a 60 Hz frame)\n", "  against the frame budget",
                    *frame);
    if (const auto sort = reporter.median("BM_GridSortAndPaint"))
        std::printf("%-34s ours %10.2f ms\n", "sort by a title + paint", *sort);
    benchmark::Shutdown();
    return 0;
}
