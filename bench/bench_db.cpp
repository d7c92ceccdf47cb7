// The data-access layer against the raw SQLite C API, measured in the same run: opening and
// iterating a 100,000-row query, and applying 10,000 cached updates in one transaction.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench/MedianReporter.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

namespace {

// Each benchmark fills its own in-memory SQLite table through the raw C API before its timed loop,
// so building the data is not measured. Three of them read the same SELECT: raw row by row, raw
// into a vector, and through db::Query. The other two write the same new values to every row in
// one transaction, by a prepared UPDATE or by cached updates. main runs them with one reporter and
// then prints the layer's time against the raw one, so both sides of a ratio must keep doing equal
// work.
constexpr int queryRows = 100000;
constexpr int updateRows = 10000;

// Fills ids 1 to rows without gaps, which the update benchmarks rely on when they use a loop
// counter as the ID. VALOR is i * 1.25, so row 4 holds 5.0. The caller owns the returned handle
// and closes it with db::closeNativeHandle.
sqlite3* makeDatabase(int rows)
{
    sqlite3* h = db::openNativeHandle(QStringLiteral(":memory:"));
    sqlite3_exec(h, "CREATE TABLE t(ID INTEGER PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(15,2), DATA DATE)", nullptr,
                 nullptr, nullptr);
    // One transaction around all the inserts; otherwise SQLite would commit each row on its own
    // and the setup would take longer.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const std::string name = "Fornecedor " + std::to_string(i);
        sqlite3_bind_int(st, 1, i);
        // SQLITE_TRANSIENT makes SQLite copy the text, since name is destroyed at the end of each
        // pass; the date is a literal that outlives the statement, so SQLITE_STATIC is enough.
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i * 1.25);
        sqlite3_bind_text(st, 4, "2024-03-05 10:30:00", -1, SQLITE_STATIC);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return h;
}

// Shared by the three reading benchmarks. The raw ones read by position, so the column order here
// must match their indexes 0 to 3. ID is the table's integer primary key, so ORDER BY needs no
// separate sort.
const char* selectSql = "SELECT ID, NOME, VALOR, DATA FROM t ORDER BY ID";

// Raw: step every row, reading each column into values a program can keep (the date read as
// a date, as AsDateTime gives it).
void BM_IterateRaw(benchmark::State& state)
{
    sqlite3* h = makeDatabase(queryRows);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, selectSql, -1, &st, nullptr);
        long long ids = 0;
        double total = 0, days = 0;
        std::size_t chars = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ids += sqlite3_column_int64(st, 0);
            // SQLite's text pointer is valid only until the next step, so a name that is to be
            // kept has to be copied.
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
            total += sqlite3_column_double(st, 2);
            const std::string_view date(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
            // A date that does not parse counts as a default TDateTime instead of ending the loop.
            days += core::FromIsoText(date).value_or(core::TDateTime()).value;
            chars += name.size();
        }
        sqlite3_finalize(st);
        // The sums are used nowhere else; this keeps the compiler from dropping the reads that
        // produce them.
        benchmark::DoNotOptimize(ids);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(days);
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows"] = queryRows;
    db::closeNativeHandle(h);
}

// Raw, buffered as the layer is: every row kept in a vector first, then iterated.
void BM_IterateRawBuffered(benchmark::State& state)
{
    struct Row {
        long long id;
        std::string name;
        double value;
        core::TDateTime date;
    };
    sqlite3* h = makeDatabase(queryRows);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, selectSql, -1, &st, nullptr);
        // Declared inside the loop, so growing the vector and freeing it are part of every
        // measured iteration.
        std::vector<Row> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string_view date(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, 3)));
            rows.push_back(
                {sqlite3_column_int64(st, 0),
                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1)),
                 sqlite3_column_double(st, 2), core::FromIsoText(date).value_or(core::TDateTime())});
        }
        sqlite3_finalize(st);
        long long ids = 0;
        double total = 0, days = 0;
        std::size_t chars = 0;
        for (const Row& r : rows) {
            ids += r.id;
            total += r.value;
            days += r.date.value;
            chars += r.name.size();
        }
        benchmark::DoNotOptimize(ids);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(days);
        benchmark::DoNotOptimize(chars);
    }
    state.counters["rows"] = queryRows;
    db::closeNativeHandle(h);
}

// Ours: Open fetches every row into the buffer, then First/Next reads each field.
void BM_IterateLayer(benchmark::State& state)
{
    sqlite3* h = makeDatabase(queryRows);
    db::Database database(QStringLiteral("Data_Base"));
    database.attachHandle(h);
    db::Query q(&database);
    q.SQL().Add(QString::fromUtf8(selectSql));
    db::Field* id = nullptr;
    db::Field* name = nullptr;
    db::Field* value = nullptr;
    db::Field* date = nullptr;
    for (auto _ : state) {
        // The query is still open from the iteration before; closing it first makes Open run the
        // SELECT again.
        q.Close();
        q.Open();
        // Looked up once per opening and not per row, so the name search happens 4 times an
        // iteration instead of 400,000.
        id = &q.FieldByName(QStringLiteral("ID"));
        name = &q.FieldByName(QStringLiteral("NOME"));
        value = &q.FieldByName(QStringLiteral("VALOR"));
        date = &q.FieldByName(QStringLiteral("DATA"));
        long long ids = 0;
        double total = 0, days = 0;
        std::size_t chars = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            ids += id->AsLargeInt();
            // Dereferenced without a check, which requires text in every NOME; makeDatabase never
            // leaves one null.
            chars += name->Value().textIf()->size(); // read in place, as AsString would copy
            total += value->AsFloat();
            days += date->AsDateTime().value;
        }
        benchmark::DoNotOptimize(ids);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(days);
        benchmark::DoNotOptimize(chars);
    }
    q.Close();
    state.counters["rows"] = queryRows;
    // The handle was opened here, not by the Database, so it is detached first and then closed
    // once, after the query is closed.
    database.detachHandle();
    db::closeNativeHandle(h);
}

// Raw: one transaction of prepared UPDATEs keyed by id, each checked for one changed row.
void BM_ApplyRaw(benchmark::State& state)
{
    sqlite3* h = makeDatabase(updateRows);
    int round = 0;
    for (auto _ : state) {
        // The round goes into both columns, so every iteration writes values that differ from the
        // stored ones: row 4 gets 11 in round 1 and 12 in round 2.
        ++round;
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Prepared once per iteration inside the timed part, then reused for all 10,000 rows.
        sqlite3_prepare_v2(h, "UPDATE t SET NOME = ?, VALOR = ? WHERE ID = ?", -1, &st, nullptr);
        for (int i = 1; i <= updateRows; ++i) {
            const std::string name = "Alterado " + std::to_string(round) + " " + std::to_string(i);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, i * 2.5 + round);
            sqlite3_bind_int(st, 3, i);
            sqlite3_step(st);
            // sqlite3_changes counts the rows of the latest UPDATE; 0 would mean that the id
            // matched nothing.
            if (sqlite3_changes(h) != 1)
                state.SkipWithError("update failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.counters["updates"] = updateRows;
    db::closeNativeHandle(h);
}

// Ours: the rows are already open and edited in the cache (not timed); the timed part is
// ApplyUpdates + CommitUpdates inside StartTransaction/Commit.
void BM_ApplyLayer(benchmark::State& state)
{
    sqlite3* h = makeDatabase(updateRows);
    db::Database database(QStringLiteral("Data_Base"));
    database.attachHandle(h);
    db::UpdateSQL update;
    update.ModifySQL().Add(QStringLiteral("UPDATE t SET NOME = :NOME, VALOR = :VALOR WHERE ID = :OLD_ID"));
    db::Query q(&database);
    // ID is never edited but must be selected, as the UPDATE finds its row by it.
    q.SQL().Add(QStringLiteral("SELECT ID, NOME, VALOR FROM t ORDER BY ID"));
    q.setCachedUpdates(true);
    q.setUpdateObject(&update);
    q.Open();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        db::Field& name = q.FieldByName(QStringLiteral("NOME"));
        db::Field& value = q.FieldByName(QStringLiteral("VALOR"));
        int i = 0;
        // The query stays open across iterations. i equals the row's ID, because the ids have no
        // gaps and are read in order, so these are the values BM_ApplyRaw writes.
        for (q.First(); !q.Eof(); q.Next()) {
            ++i;
            q.Edit();
            name.setAsString(QStringLiteral("Alterado %1 %2").arg(round).arg(i));
            value.setAsFloat(i * 2.5 + round);
            q.Post();
        }
        state.ResumeTiming();
        database.StartTransaction();
        q.ApplyUpdates();
        // Ends the cycle of the edits just applied, so that the next iteration starts with only
        // its own edits pending.
        q.CommitUpdates();
        database.Commit();
    }
    state.counters["updates"] = updateRows;
    q.Close();
    database.detachHandle();
    db::closeNativeHandle(h);
}

} // namespace

// Without arguments or UseRealTime the run names are the bare function names, which main passes to
// printRatio; UseRealTime, for one, would append /real_time.
BENCHMARK(BM_IterateRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateRawBuffered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyLayer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlayer / raw SQLite, medians:\n");
    // Must come after the run, because the ratios are taken from the results the reporter has
    // gathered.
    reporter.printRatio("open and iterate 100,000 rows", "BM_IterateLayer", "BM_IterateRaw", 1.5, "layer", "raw");
    // The closer comparison: here the raw side also pays for storing every row before reading it.
    reporter.printRatio("  (raw keeping its rows too)", "BM_IterateLayer", "BM_IterateRawBuffered", 1.5, "layer",
                        "raw");
    reporter.printRatio("apply 10,000 cached updates", "BM_ApplyLayer", "BM_ApplyRaw", 1.5, "layer", "raw");
    benchmark::Shutdown();
    return 0;
}
