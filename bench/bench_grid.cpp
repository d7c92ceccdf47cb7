// Building the grid's model over 50,000 records and painting every visible row offscreen,
// page after page, beside a plain Qt table over precomputed strings (the reference: the least a
// Qt view costs) and the 16.7 ms budget of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/GridView.h"

namespace {

constexpr int rowCount = 50000;
constexpr int width = 1280, height = 800;

struct Fixture {
    Fixture()
    {
        dataset.addFieldDef("ID", db::FieldType::Integer);
        dataset.addFieldDef("EMPRESA", db::FieldType::String, 60);
        dataset.addFieldDef("NOME", db::FieldType::String, 60);
        dataset.addFieldDef("DOCUMENTO", db::FieldType::String, 20);
        dataset.addFieldDef("DATA", db::FieldType::Date);
        dataset.addFieldDef("VALOR", db::FieldType::Float);
        dataset.addFieldDef("VALOR_IR", db::FieldType::Float);
        dataset.addFieldDef("MARCADO", db::FieldType::Integer);
        dataset.CreateDataSet();
        const core::TDateTime start = core::EncodeDate(2024, 1, 1);
        for (int i = 0; i < rowCount; ++i) {
            dataset.Append();
            dataset.Fields(0).setValue(i + 1);
            dataset.Fields(1).setValue(QStringLiteral("%1 - Empresa %1").arg(i % 7, 2, 10, QLatin1Char('0')));
            dataset.Fields(2).setValue(QStringLiteral("Fornecedor número %1 Ltda").arg(i * 7919 % 100000));
            dataset.Fields(3).setValue(QStringLiteral("NF %1").arg(100000 + i));
            dataset.Fields(4).setValue(start + (i % 365));
            dataset.Fields(5).setValue((i * 37 % 100000) / 100.0);
            dataset.Fields(6).setValue((i * 11 % 10000) / 100.0);
            dataset.Fields(7).setValue(i % 2);
            dataset.Post();
        }
        dataset.First();
        source.setDataSet(&dataset);
        // The reference's strings, formatted once.
        for (int i = 0; i < rowCount; ++i) {
            std::array<QString, 8> row;
            for (int c = 0; c < 8; ++c)
                row[c] = dataset.recordValue(i, c).toString();
            strings.push_back(std::move(row));
        }
    }
    db::MemDataset dataset;
    db::DataSource source;
    std::vector<std::array<QString, 8>> strings;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<ui::GridView> makeGrid()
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
    grid->setDataSource(&fixture().source);
    grid->resize(width, height);
    return grid;
}

class PlainModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(fixture().strings.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 8; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(fixture().strings[index.row()][index.column()]) : QVariant();
    }
};

void paint(QWidget& widget)
{
    QPixmap pixmap(widget.size());
    widget.render(&pixmap);
    benchmark::DoNotOptimize(pixmap);
}

// Model bound, layout done and the first page painted.
void BM_GridBuildAndPaint(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        auto grid = makeGrid();
        paint(*grid);
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_GridBuildAndPaint)->Unit(benchmark::kMillisecond);

void BM_ReferenceBuildAndPaint(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        PlainModel model;
        QTableView view;
        view.setModel(&model);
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
    auto grid = makeGrid();
    paint(*grid);
    QScrollBar* bar = grid->tableView()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position = (position + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(position);
        paint(*grid->tableView());
    }
    state.counters["visible"] = grid->tableView()->viewport()->height()
        / std::max(1, grid->tableView()->verticalHeader()->defaultSectionSize());
}
BENCHMARK(BM_GridScrollFrame)->Unit(benchmark::kMillisecond);

void BM_ReferenceScrollFrame(benchmark::State& state)
{
    PlainModel model;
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
    auto grid = makeGrid();
    paint(*grid);
    bool ascending = true;
    for (auto _ : state) {
        grid->columnByName("colValor")
            ->setSortOrder(ascending ? ui::GridSortOrder::Ascending : ui::GridSortOrder::Descending);
        ascending = !ascending;
        paint(*grid->tableView());
    }
}
BENCHMARK(BM_GridSortAndPaint)->Unit(benchmark::kMillisecond);

// Captures each run's time to print the figures side by side at the end.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // milliseconds
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto figure = [&](const char* name) {
        auto it = reporter.times.find(name);
        return it == reporter.times.end() ? -1.0 : it->second;
    };
    std::printf("\n50,000 rows, %dx%d offscreen        ours      reference (plain Qt table)\n", width, height);
    std::printf("build model + paint first page  %8.2f ms  %8.2f ms\n", figure("BM_GridBuildAndPaint"),
                figure("BM_ReferenceBuildAndPaint"));
    std::printf("one scrolling frame (a page)    %8.2f ms  %8.2f ms   (60 Hz budget: 16.67 ms)\n",
                figure("BM_GridScrollFrame"), figure("BM_ReferenceScrollFrame"));
    std::printf("sort by a title + paint         %8.2f ms\n", figure("BM_GridSortAndPaint"));
    benchmark::Shutdown();
    return 0;
}
