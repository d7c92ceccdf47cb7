/*
 * Builds a ready grid over five rows held in memory, so that a grid test can start from known data
 * without a database. The constructor defines the fields, fills the dataset, connects it through a
 * data source and then adds bands, columns and footer summaries to the grid. Tests work on the
 * public members directly: a change to the dataset reaches the grid through the source, and the
 * helpers read back what the grid shows. After an action that posts events, settle() lets them run
 * before the result is read.
 */
#pragma once
// A grid on an in-memory dataset of invoice-like rows, for the grid tests.
#include <memory>

#include <QApplication>

#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/GridView.h"
#include "support/QtApp.h"

namespace grid_test {

// One row of test data; day is a day of March 2024, and marcado is the 0 or 1 behind the check
// box.
struct Invoice {
    int id;
    const char* empresa;
    const char* nome;
    double valor;
    int day;
    int marcado;
};

// The two companies are interleaved, so grouping by company changes the order of the rows. "Alfa"
// is also the start of "Alfama", so a filter on it matches two rows. The amounts add up to 432.75.
inline const Invoice invoices[] = {
    {1, "01 - ACME", "Alfa", 100.50, 3, 0},  {2, "02 - BETA", "Bravo", 20.00, 4, 1},
    {3, "01 - ACME", "Charlie", 5.25, 5, 0}, {4, "02 - BETA", "Delta", 300.00, 6, 0},
    {5, "01 - ACME", "Alfama", 7.00, 7, 1},
};

class GridFixture {
public:
    GridFixture()
    {
        // Must come before the grid is made, because a widget needs a running QApplication.
        testing_support::qtApp();
        dataset.addFieldDef("ID", db::FieldType::Integer);
        dataset.addFieldDef("EMPRESA", db::FieldType::String, 40);
        dataset.addFieldDef("NOME", db::FieldType::String, 40);
        dataset.addFieldDef("VALOR", db::FieldType::Float);
        dataset.addFieldDef("DATA", db::FieldType::Date);
        dataset.addFieldDef("MARCADO", db::FieldType::Integer);
        dataset.CreateDataSet();
        for (const Invoice& i : invoices) {
            dataset.Append();
            dataset.FieldByName("ID").setValue(i.id);
            dataset.FieldByName("EMPRESA").setValue(QString::fromUtf8(i.empresa));
            dataset.FieldByName("NOME").setValue(QString::fromUtf8(i.nome));
            dataset.FieldByName("VALOR").setValue(i.valor);
            dataset.FieldByName("DATA").setValue(core::EncodeDate(2024, 3, i.day));
            dataset.FieldByName("MARCADO").setValue(i.marcado);
            dataset.Post();
        }
        // Appending leaves the cursor on the last row; the grid is to start on the first.
        dataset.First();
        source.setDataSet(&dataset);

        grid = std::make_unique<ui::GridView>();
        grid->setObjectName("grdTeste");
        const int nota = grid->addBand("Nota Fiscal");
        const int valores = grid->addBand("Valores");
        grid->addColumn("colMarcado", "MARCADO", "Sel.").setKind(ui::GridColumnKind::CheckBox).setBandIndex(nota);
        grid->addColumn("colId", "ID", "ID").setVisible(false);
        grid->addColumn("colEmpresa", "EMPRESA", "Empresa").setVisible(false);
        grid->addColumn("colNome", "NOME", "Nome").setBandIndex(nota).setWidth(120);
        grid->addColumn("colData", "DATA", "Data").setKind(ui::GridColumnKind::Date).setBandIndex(nota);
        grid->addColumn("colValor", "VALOR", "Valor")
            .setKind(ui::GridColumnKind::Currency)
            .setDisplayFormat(",0.00")
            .setBandIndex(valores)
            .setFooterSummary(ui::GridSummaryKind::Sum, ",0.00");
        grid->Columns(3).setFooterSummary(ui::GridSummaryKind::Count, "Total:,0");
        grid->setFooterVisible(true);
        grid->setDataSource(&source);
        grid->resize(600, 300);
    }

    // Takes the column's own name, such as "colNome", not its field or caption, and it must be one
    // added above.
    ui::GridColumn& column(const char* name) { return *grid->columnByName(QString::fromLatin1(name)); }
    /// The ID of every data row shown, top to bottom.
    std::vector<int> shownIds() const
    {
        std::vector<int> ids;
        // Group headings are view rows too but carry no record, so they are skipped. The ID can be
        // read although its column is hidden.
        for (int r = 0; r < grid->ViewRowCount(); ++r)
            if (!grid->isGroupRow(r))
                ids.push_back(grid->displayedValue(r, "ID").toInt());
        return ids;
    }
    static void settle()
    {
        // Handling one event may post others, so a few rounds are run instead of one.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Members are destroyed in reverse order: the grid goes first, then the source, then the
    // dataset, so neither outlives what it points to. The grid is held by pointer because it can
    // be made only after the application exists.
    db::MemDataset dataset;
    db::DataSource source;
    std::unique_ptr<ui::GridView> grid;
};

} // namespace grid_test
