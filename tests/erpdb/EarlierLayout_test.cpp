// A data folder of the last release (erp.db and one file per schema) opens as the one database
// file, in WAL mode, every row and value type kept; a kill at any moment of that upgrade loses
// nothing; a session writing the earlier files makes it wait, then refuse naming the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/EarlierLayoutUpgrade.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"
#include "support/ProcessosTeste.h"
#include "support/ScopedEnv.h"

namespace fs = std::filesystem;
using erpdb::SqlRow;
using erpdb::SqlValue;

namespace {

const std::vector<std::string> schemas = {"KAVRO",    "KAVRO_FIS", "KAVRO_MAT", "KAVRO_VEN", "KAVRO_FIN",
                                          "KAVRO_RH", "KAVRO_NFE", "KAVRO_PEC", "KAVRO_PCP"};

struct Closer {
    void operator()(sqlite3* h) const { sqlite3_close_v2(h); }
};
using Raw = std::unique_ptr<sqlite3, Closer>;

// Every row of every table of the earlier layout's files in `folder`, by the one file's name of
// the table ("KAVRO_FIS.REINF_EVENTO"; erp.db's own by theirs), in rowid order, values with their
// types. Read with SQLite alone, read only.
std::map<std::string, std::vector<SqlRow>> earlierRows(const fs::path& folder)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2((folder / "erp.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Raw h(raw);
    for (const std::string& s : schemas)
        erpdb::execute(h.get(), "ATTACH DATABASE ?1 AS " + s, {(folder / (s + ".db")).string()});
    std::map<std::string, std::vector<SqlRow>> rows;
    std::vector<std::pair<std::string, std::string>> files = {{"main", ""}};
    for (const std::string& s : schemas)
        files.emplace_back(s, s + ".");
    for (const auto& [attached, prefix] : files)
        for (const SqlRow& t : erpdb::select(h.get(), "SELECT name FROM " + attached
                                                          + ".sqlite_master WHERE type = 'table' AND sql NOT LIKE "
                                                            "'CREATE VIRTUAL%' AND name NOT LIKE 'sqlite%'"))
            rows[prefix + erpdb::asText(t[0])] =
                erpdb::select(h.get(), "SELECT * FROM " + attached + ".\"" + erpdb::asText(t[0]) + "\" ORDER BY rowid");
    return rows;
}

// The same of the one file.
std::map<std::string, std::vector<SqlRow>> oneFileRows(const fs::path& folder)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2((folder / erpdb::dataFileName).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Raw h(raw);
    std::map<std::string, std::vector<SqlRow>> rows;
    for (const SqlRow& t : erpdb::select(h.get(), "SELECT name FROM main.sqlite_master WHERE type = 'table' AND sql "
                                                  "NOT LIKE 'CREATE VIRTUAL%' AND name NOT LIKE 'sqlite%'"))
        rows[erpdb::asText(t[0])] =
            erpdb::select(h.get(), "SELECT * FROM main.\"" + erpdb::asText(t[0]) + "\" ORDER BY rowid");
    return rows;
}

std::string pragmaOf(const fs::path& file, const std::string& pragma)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Raw h(raw);
    return erpdb::asText(erpdb::select(h.get(), "PRAGMA " + pragma).at(0).at(0));
}

std::vector<std::string> entriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class EarlierLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::string fixture = std::string(KAVRO_SOURCE_DIR) + "/tests/erpdb/fixtures/pasta-ultima-versao.tar.xz";
        ASSERT_EQ(std::system(("tar -C '" + dir.path().toStdString() + "' -xJf '" + fixture + "'").c_str()), 0);
        folder = fs::path(dir.path().toStdString()) / "pasta-ultima-versao";
        before = earlierRows(folder);
        ASSERT_GT(before.size(), 60u);
    }

    // The folder opened by this release, as the host does; the rows it then holds are checked.
    void expectUpgradedWhole()
    {
        db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
        ASSERT_EQ(erpdb::inspectFolder(QString::fromStdString(folder.string())), erpdb::FolderState::Database);
        EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "PRAGMA main.journal_mode").at(0).at(0)), "wal");
        EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "PRAGMA main.integrity_check").at(0).at(0)), "ok");
        EXPECT_EQ(erpdb::schemaVersion(h.get()), erpdb::lastSchemaVersion());
        // The library's texts read the schemas as they always have.
        EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO").at(0).at(0)),
                  std::to_string(before.at("KAVRO_FIS.REINF_EVENTO").size()));
        h.reset();
        // The last session to close folds the WAL back into the file: nothing else is left.
        const std::vector<std::string> expected = {"arquivos-anteriores", "erp.db", erpdb::dataFileName};
        EXPECT_EQ(entriesOf(folder), expected);
        // In erp.db's place an empty file, which a session of the last release refuses.
        EXPECT_EQ(fs::file_size(folder / "erp.db"), 0u);
        const auto after = oneFileRows(folder);
        for (const auto& [table, rows] : before) {
            ASSERT_TRUE(after.count(table)) << table;
            EXPECT_EQ(after.at(table), rows) << table; // values and their types
        }
        for (const std::string& s : schemas)
            EXPECT_TRUE(fs::exists(folder / "arquivos-anteriores" / (s + ".db"))) << s;
        EXPECT_TRUE(fs::exists(folder / "arquivos-anteriores" / "erp.db"));
        // The earlier files were never written: they still hold what they held.
        EXPECT_EQ(earlierRows(folder / "arquivos-anteriores"), before);
    }

    QTemporaryDir dir;
    fs::path folder;
    std::map<std::string, std::vector<SqlRow>> before;
};

TEST_F(EarlierLayout, ALastReleaseFolderOpensAsOneWalFileWithEveryRowKept)
{
    ASSERT_EQ(erpdb::inspectFolder(QString::fromStdString(folder.string())), erpdb::FolderState::EarlierLayout);
    expectUpgradedWhole();
    // Indexes, views and sequences came along under their schemas' names.
    const std::string file = (folder / erpdb::dataFileName).string();
    EXPECT_EQ(pragmaOf(file, "index_list('KAVRO_FIS.REINF_EVENTO')").empty(), false);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Raw h(raw);
    EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'index' AND "
                                                   "name = 'KAVRO_FIS.REINF_EVENTO_PENDENTES'")
                                .at(0)
                                .at(0)),
              "1");
    EXPECT_NE(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM \"KAVRO_FIS.V_REINF_2060_AJUSTE\"").at(0).at(0)),
              "0");
    // A foreign key of a schema's table names that schema's table.
    EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT \"table\" FROM pragma_foreign_key_list('KAVRO_FIS.REINF_EVENTO')")
                                .at(0)
                                .at(0)),
              "KAVRO_FIS.REINF_APURACAO");
}

TEST_F(EarlierLayout, OnceTheOneFileStandsEarlierFilesBesideItAreNeitherReadNorUpgraded)
{
    db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string())));
    // A copy of an earlier schema file put back beside the one file (a restore from a backup, say).
    fs::copy_file(folder / "arquivos-anteriores" / "KAVRO_FIS.db", folder / "KAVRO_FIS.db");
    {
        db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
        erpdb::execute(h.get(), "DELETE FROM KAVRO_FIS.REINF_VERSAO");
    }
    db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
    EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_VERSAO").at(0).at(0)), "0");
    EXPECT_FALSE(fs::exists(folder / "KAVRO_FIS.db"));
}

// The upgrade in a process of its own, killed at every moment of it; the next opening ends it.
TEST_F(EarlierLayout, AKillAtAnyMomentOfTheUpgradeLeavesTheEarlierFilesOrTheOneFileWhole)
{
    const fs::path pristine = fs::path(dir.path().toStdString()) / "pristine";
    fs::copy(folder, pristine, fs::copy_options::recursive);
    std::mt19937 random(4711);
    int killedMidway = 0;
    for (int round = 0; round < 24; ++round) {
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string())));
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFSIGNALED(status))
            ++killedMidway;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        // Whatever the moment: the earlier layout untouched, or the one file.
        const erpdb::FolderState state = erpdb::inspectFolder(QString::fromStdString(folder.string()));
        if (state == erpdb::FolderState::EarlierLayout && fs::file_size(folder / "erp.db") != 0) {
            EXPECT_EQ(earlierRows(folder), before) << "round " << round;
        }
        expectUpgradedWhole();
        if (HasFailure())
            FAIL() << "round " << round;
    }
    EXPECT_GT(killedMidway, 0);
}

// A session of the earlier release as the project plays it: erp.db with every schema's file
// attached, refused as that release refuses it (an erp.db of 0 bytes, a file missing: part of a
// database; no erp.db at all would make a demo database there, which no moment may show).
// Returns whether its write was accepted.
bool earlierSessionWrites(const fs::path& folder, const std::string& name)
{
    EXPECT_TRUE(fs::exists(folder / "erp.db")) << "a folder the earlier release takes for empty";
    if (!fs::exists(folder / "erp.db") || fs::file_size(folder / "erp.db") == 0)
        return false;
    for (const std::string& s : schemas)
        if (!fs::exists(folder / (s + ".db")))
            return false;
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2((folder / "erp.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        for (const std::string& s : schemas)
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(raw, ("ATTACH DATABASE '" + (folder / (s + ".db")).string() + "' AS " + s).c_str(),
                                  nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(raw, ("UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = '" + name + "' WHERE CODIGO_EMPRESA = 3").c_str(),
                              nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && sqlite3_changes(raw) != 1)
            rc = SQLITE_ERROR;
        sqlite3_close_v2(raw);
        _exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* stepName(erpdb::UpgradeStep step)
{
    switch (step) {
    case erpdb::UpgradeStep::MakeOneFile: return "MakeOneFile";
    case erpdb::UpgradeStep::MarkOneFileReady: return "MarkOneFileReady";
    case erpdb::UpgradeStep::MakeSetAside: return "MakeSetAside";
    case erpdb::UpgradeStep::KeepEarlierMain: return "KeepEarlierMain";
    case erpdb::UpgradeStep::MakeEmptyEarlierMain: return "MakeEmptyEarlierMain";
    case erpdb::UpgradeStep::PutEmptyEarlierMain: return "PutEmptyEarlierMain";
    case erpdb::UpgradeStep::PutOneFileInPlace: return "PutOneFileInPlace";
    case erpdb::UpgradeStep::MoveEarlierFile: return "MoveEarlierFile";
    case erpdb::UpgradeStep::CloseSetAside: return "CloseSetAside";
    }
    return "?";
}

// The upgrade killed before each of its steps in turn; then a session of the earlier release
// writes, and this release opens the folder: the write was refused, or it is in the one file, and
// the folder is whole, its earlier files kept once.
TEST_F(EarlierLayout, AKillBeforeEveryStepLosesNoWriteOfAnEarlierSession)
{
    const fs::path pristine = fs::path(dir.path().toStdString()) / "pristine";
    fs::copy(folder, pristine, fs::copy_options::recursive);
    const fs::path said = fs::path(dir.path().toStdString()) / "passo";
    std::vector<std::string> killedBefore;
    for (int stop = 1; stop < 100; ++stop) {
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int steps = 0;
            try {
                erpdb::upgradeEarlierLayout(QString::fromStdString(folder.string()), {},
                                            [&](erpdb::UpgradeStep step) {
                                                if (++steps < stop)
                                                    return;
                                                testsupport::gravarArquivo(said, stepName(step));
                                                ::kill(::getpid(), SIGKILL);
                                            });
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            break; // every step done: no step left to stop before
        }
        const std::string step = testsupport::lerArquivo(said);
        killedBefore.push_back(step);
        SCOPED_TRACE("killed before step " + std::to_string(stop) + ", " + step);
        const std::string written = "ESCRITA " + std::to_string(stop);
        const bool accepted = earlierSessionWrites(folder, written);
        {
            db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
            EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "PRAGMA main.integrity_check").at(0).at(0)), "ok");
            const std::string name = erpdb::asText(
                erpdb::select(h.get(), "SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").at(0).at(0));
            EXPECT_EQ(name, accepted ? written : "Transportadora Pampa Ltda.");
            for (const auto& [table, rows] : before)
                EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM main.\"" + table + "\"").at(0).at(0)),
                          std::to_string(rows.size()))
                    << table;
        }
        const std::vector<std::string> expected = {"arquivos-anteriores", "erp.db", erpdb::dataFileName};
        EXPECT_EQ(entriesOf(folder), expected);
        EXPECT_EQ(fs::file_size(folder / "erp.db"), 0u);
        // The earlier files kept once, whole, with nothing set aside twice.
        const std::vector<std::string> kept = entriesOf(folder / "arquivos-anteriores");
        EXPECT_EQ(kept.size(), schemas.size() + 2) << testing::PrintToString(kept);
        auto keptRows = earlierRows(folder / "arquivos-anteriores");
        if (accepted)
            std::get<std::string>(keptRows.at("KAVRO_FIS.EMPRESA").at(2).at(1)) = "Transportadora Pampa Ltda.";
        EXPECT_EQ(keptRows, before);
        if (HasFailure())
            FAIL() << "killed before step " << stop << ", " << step;
    }
    // Every kind of step was stopped before, the moves of the earlier files among them.
    for (const char* step : {"MakeOneFile", "MarkOneFileReady", "MakeSetAside", "KeepEarlierMain", "MakeEmptyEarlierMain",
                             "PutEmptyEarlierMain", "PutOneFileInPlace", "MoveEarlierFile", "CloseSetAside"})
        EXPECT_NE(std::find(killedBefore.begin(), killedBefore.end(), step), killedBefore.end()) << step;
    EXPECT_GT(killedBefore.size(), 15u);
}

// A copy of the earlier files put back beside the one file (a restore from a backup) is set aside
// where it replaces nothing: the copy the upgrade kept stays as it was, and the log says where.
TEST_F(EarlierLayout, FilesPutBackBesideTheOneFileNeverReplaceTheKeptCopy)
{
    std::vector<std::string> told;
    erpdb::SessionOptions options;
    options.folderNotice = [&](const std::string& text) { told.push_back(text); };
    db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string()), options));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("convertido para o arquivo único kavro-erp.db"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find((folder / "arquivos-anteriores").string()), std::string::npos) << told[0];
    const fs::path kept = folder / "arquivos-anteriores";
    // A KAVRO_FIS.db of other rows, and a whole earlier folder's erp.db, put back beside.
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2((kept / "KAVRO_FIS.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        Raw h(raw);
        erpdb::execute(h.get(), "VACUUM INTO ?1", {(folder / "KAVRO_FIS.db").string()});
    }
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2((folder / "KAVRO_FIS.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Raw h(raw);
        erpdb::execute(h.get(), "UPDATE EMPRESA SET RAZAO_SOCIAL = 'RESTAURADA'");
    }
    fs::remove(folder / "erp.db");
    fs::copy_file(kept / "erp.db", folder / "erp.db");
    told.clear();
    db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string()), options));
    EXPECT_EQ(earlierRows(kept), before); // the upgrade's copy untouched
    EXPECT_EQ(fs::file_size(folder / "erp.db"), 0u);
    EXPECT_FALSE(fs::exists(folder / "KAVRO_FIS.db"));
    // The files put back went into a subfolder of their own, named in the log.
    std::vector<fs::path> subfolders;
    for (const auto& e : fs::directory_iterator(kept))
        if (e.is_directory())
            subfolders.push_back(e.path());
    ASSERT_EQ(subfolders.size(), 1u);
    EXPECT_EQ(entriesOf(subfolders[0]), (std::vector<std::string>{"KAVRO_FIS.db", "erp.db"}));
    EXPECT_EQ(pragmaOf(subfolders[0] / "KAVRO_FIS.db", "quick_check"), "ok");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(subfolders[0].string()), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("KAVRO_FIS.db"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("convertido"), std::string::npos) << told[0];
    // Opened again: nothing more to set aside, nothing told.
    told.clear();
    db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string()), options));
    EXPECT_TRUE(told.empty());
}

// Starts at every moment of an upgrade another session makes (slowed at each step): each waits for
// it and opens the one file; none is refused for files it saw come or go.
TEST_F(EarlierLayout, AStartBesideAnUpgradeWaitsForItAndOpens)
{
    const pid_t upgrading = fork();
    ASSERT_GE(upgrading, 0);
    if (upgrading == 0) {
        try {
            erpdb::upgradeEarlierLayout(QString::fromStdString(folder.string()), [](const std::string&) {},
                                        [](erpdb::UpgradeStep) { std::this_thread::sleep_for(std::chrono::milliseconds(25)); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(2);
        }
        _exit(0);
    }
    std::vector<pid_t> starts;
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
                erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "start %d: %s\n", i, e.what());
                _exit(2);
            }
            _exit(0);
        }
        starts.push_back(child);
    }
    int status = 0;
    waitpid(upgrading, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const pid_t child : starts) {
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectUpgradedWhole();
}

// Folder checks looking again and again while another session upgrades the folder: the files
// they see come and go between two looks, and never make them take the folder for part of one.
TEST_F(EarlierLayout, FolderChecksBesideAnUpgradeNeverFindPartOfADatabase)
{
    const fs::path done = folder.parent_path() / "feito";
    std::vector<pid_t> checks;
    for (int i = 0; i < 3; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int looks = 0;
            while (!fs::exists(done)) {
                try {
                    erpdb::inspectFolder(QString::fromStdString(folder.string()));
                    ++looks;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "check %d after %d looks: %s\n", i, looks, e.what());
                    _exit(2);
                }
            }
            _exit(looks > 0 ? 0 : 3);
        }
        checks.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    erpdb::upgradeEarlierLayout(QString::fromStdString(folder.string()), [](const std::string&) {},
                                [](erpdb::UpgradeStep) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    testsupport::gravarArquivo(done, "");
    for (const pid_t child : checks) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectUpgradedWhole();
}

// Setting aside files put back beside the one file, killed before each of its steps: the next
// opening finishes it; the put-back files lie whole together in one subfolder, the upgrade's copy
// untouched, erp.db never missing.
TEST_F(EarlierLayout, AKillBeforeEveryStepOfALaterSetAsideLosesNothing)
{
    db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string())));
    const fs::path kept = folder / "arquivos-anteriores";
    fs::copy_file(kept / "KAVRO_FIS.db", folder / "KAVRO_FIS.db");
    fs::copy_file(kept / "attach.sql", folder / "attach.sql");
    fs::remove(folder / "erp.db");
    fs::copy_file(kept / "erp.db", folder / "erp.db");
    const fs::path pristine = fs::path(dir.path().toStdString()) / "pristine";
    fs::copy(folder, pristine, fs::copy_options::recursive);
    int stops = 0;
    for (int stop = 1; stop < 50; ++stop) {
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int steps = 0;
            try {
                const erpdb::UpgradeTurn turn(QString::fromStdString(folder.string()));
                erpdb::setEarlierLayoutAside(QString::fromStdString(folder.string()), [](const std::string&) {},
                                             [&](erpdb::UpgradeStep) {
                                                 if (++steps >= stop)
                                                     ::kill(::getpid(), SIGKILL);
                                             });
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            break;
        }
        ++stops;
        SCOPED_TRACE("killed before step " + std::to_string(stop));
        EXPECT_TRUE(fs::exists(folder / "erp.db"));
        db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string()), erpdb::SessionOptions{}));
        EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"arquivos-anteriores", "erp.db", erpdb::dataFileName}));
        EXPECT_EQ(fs::file_size(folder / "erp.db"), 0u);
        EXPECT_EQ(earlierRows(kept), before);
        std::vector<fs::path> subfolders;
        for (const auto& e : fs::directory_iterator(kept))
            if (e.is_directory())
                subfolders.push_back(e.path());
        ASSERT_EQ(subfolders.size(), 1u);
        EXPECT_EQ(entriesOf(subfolders[0]), (std::vector<std::string>{"KAVRO_FIS.db", "attach.sql", "erp.db"}));
        EXPECT_EQ(fs::file_size(subfolders[0] / "erp.db"), fs::file_size(kept / "erp.db"));
        EXPECT_EQ(pragmaOf(subfolders[0] / "KAVRO_FIS.db", "quick_check"), "ok");
        if (HasFailure())
            FAIL() << "killed before step " << stop;
    }
    EXPECT_GE(stops, 6);
}

// Sessions of this release opening the folder at the same moment: one upgrades, the others find
// the one file (also those that set out to upgrade too), and every one of them opens it.
TEST_F(EarlierLayout, SessionsOpeningItTogetherAllOpenTheOneUpgrade)
{
    const fs::path go = folder.parent_path() / "ja";
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            while (!fs::exists(go))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            try {
                db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
                erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                _exit(2);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    testsupport::gravarArquivo(go, "");
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectUpgradedWhole();
}

// An earlier release's session in the middle of a write: the upgrade waits its turn, then says the
// folder is in use, and leaves it as it was; once that session is done the next opening upgrades.
TEST_F(EarlierLayout, ASessionWritingTheEarlierFilesMakesTheUpgradeWaitThenRefuse)
{
    const testsupport::ScopedEnv wait("KAVRO_BANCO_ESPERA_SEGUNDOS", "1");
    const fs::path ready = folder.parent_path() / "pronto";
    const std::string script = "ATTACH 'KAVRO_FIS.db' AS KAVRO_FIS;\nBEGIN IMMEDIATE;\n"
                               "UPDATE KAVRO_FIS.REINF_VERSAO SET VERSAO = VERSAO;\n"
                               ".shell touch '"
        + ready.string() + "'\n.shell sleep 4\nCOMMIT;\n";
    const fs::path input = folder.parent_path() / "sessao.sql";
    testsupport::gravarArquivo(input, script);
    testsupport::Processo other({"sh", "-c", "cd '" + folder.string() + "' && sqlite3 erp.db < '" + input.string() + "'"},
                                {}, folder.parent_path() / "sessao.log");
    ASSERT_TRUE(testsupport::esperarArquivo(ready, std::chrono::seconds(20)));
    const auto began = std::chrono::steady_clock::now();
    try {
        db::closeNativeHandle(erpdb::openDatabase(QString::fromStdString(folder.string())));
        FAIL() << "opened beside a writing session of the earlier release";
    } catch (const erpdb::SqlError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("A pasta de dados está sendo gravada por outra sessão (" + folder.string() + ")"),
                  std::string::npos)
            << message;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
    EXPECT_EQ(erpdb::inspectFolder(QString::fromStdString(folder.string())), erpdb::FolderState::EarlierLayout);
    EXPECT_FALSE(fs::exists(folder / "arquivos-anteriores"));
    EXPECT_EQ(other.esperar(std::chrono::seconds(20)), 0);
    expectUpgradedWhole();
}

// A session of the last release left running across the upgrade (which the README warns of): its
// writes are refused, SQLite finding the files it holds moved, and the one file and the sessions
// of this release never see it: nothing of theirs is lost.
TEST_F(EarlierLayout, ASessionOfTheLastReleaseRunningAcrossTheUpgradeCannotReachTheOneFile)
{
    const fs::path ready = folder.parent_path() / "aberta", go = folder.parent_path() / "segue",
                   done = folder.parent_path() / "gravou";
    const std::string script = "ATTACH 'KAVRO_FIS.db' AS KAVRO_FIS;\n"
                               "SELECT COUNT(*) FROM KAVRO_FIS.REINF_VERSAO;\n"
                               ".shell touch '"
        + ready.string() + "'\n.shell while [ ! -f '" + go.string()
        + "' ]; do sleep 0.05; done\n"
          "UPDATE KAVRO_FIS.REINF_VERSAO SET VERSAO = 'ANTIGA';\n"
          "SELECT COUNT(*) FROM KAVRO_FIS.REINF_VERSAO WHERE VERSAO = 'ANTIGA';\n"
          ".shell touch '"
        + done.string() + "'\n";
    const fs::path input = folder.parent_path() / "sessao.sql";
    testsupport::gravarArquivo(input, script);
    testsupport::Processo other({"sh", "-c", "cd '" + folder.string() + "' && sqlite3 erp.db < '" + input.string() + "'"},
                                {}, folder.parent_path() / "sessao.log");
    ASSERT_TRUE(testsupport::esperarArquivo(ready, std::chrono::seconds(20)));
    {
        db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
        erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'NOVA' WHERE CODIGO_EMPRESA = 1");
        testsupport::gravarArquivo(go, "");
        ASSERT_TRUE(testsupport::esperarArquivo(done, std::chrono::seconds(20)));
        EXPECT_NE(other.esperar(std::chrono::seconds(20)), -1);
        EXPECT_EQ(erpdb::asText(
                      erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_VERSAO WHERE VERSAO = 'ANTIGA'").at(0).at(0)),
                  "0");
        erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'NOVA 2' WHERE CODIGO_EMPRESA = 1");
    }
    const std::string said = testsupport::lerArquivo(folder.parent_path() / "sessao.log");
    EXPECT_NE(said.find("attempt to write a readonly database"), std::string::npos) << said;
    db::OwnedHandle h(erpdb::openDatabase(QString::fromStdString(folder.string())));
    EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "PRAGMA main.integrity_check").at(0).at(0)), "ok");
    EXPECT_EQ(erpdb::asText(
                  erpdb::select(h.get(), "SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").at(0).at(0)),
              "NOVA 2");
    EXPECT_EQ(erpdb::asText(erpdb::select(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_VERSAO WHERE VERSAO = 'ANTIGA'")
                                .at(0)
                                .at(0)),
              "0");
}

} // namespace
