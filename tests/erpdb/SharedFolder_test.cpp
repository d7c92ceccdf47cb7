// A folder a group shares: two members, each with a primary group of their own (umask 022), open
// it one beside the other and one after the other was killed, on a folder with and without the
// set-group bit; the upgrade of the earlier layout leaves files every member can write.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "ErpFixture.h"
#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"
#include "support/SystemText.h"

namespace fs = std::filesystem;

namespace {

// Spare numbers: no such users or groups need exist.
constexpr gid_t shared = 64100;
struct Member {
    uid_t uid;
    gid_t primary;
};
constexpr Member alice{64001, 64001}, bob{64002, 64002};

struct Rights {
    gid_t group;
    mode_t mode;
    bool operator==(const Rights&) const = default;
};
void PrintTo(const Rights& r, std::ostream* os) { *os << "group " << r.group << ", mode " << std::oct << r.mode; }

Rights rightsOf(const fs::path& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_gid, mode_t(st.st_mode & 07777)};
}

// Runs `body` in a child process as `who` (of the shared group unless `inGroup` is false); the
// child's exit code: 0 when the body returned, 1 with its error written out when it threw.
// `pipe` (when given) is where the child says it is ready; it then stays until killed.
pid_t runAs(const Member& who, const std::function<void()>& body, bool inGroup = true, int ready = -1)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    const gid_t groups[] = {shared};
    if (::setgroups(inGroup ? 1 : 0, groups) != 0 || ::setgid(who.primary) != 0 || ::setuid(who.uid) != 0)
        _exit(3);
    ::umask(022);
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        _exit(1);
    }
    if (ready >= 0) {
        (void)!::write(ready, "x", 1);
        for (;;)
            ::pause();
    }
    _exit(0);
}

int exitOf(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// One write of `who` in the folder, and what it then reads back.
void writeAs(const QString& folder, const std::string& name)
{
    db::OwnedHandle h(erpdb::openDatabase(folder));
    erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = ?1 WHERE CODIGO_EMPRESA = 3", {name});
}

std::string nameIn(const QString& folder)
{
    db::OwnedHandle h(erpdb::openDatabase(folder));
    return erpdb::asText(
        erpdb::select(h.get(), "SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").at(0).at(0));
}

class SharedFolder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to play two users";
        ASSERT_TRUE(temp.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0755), 0);
        folder = temp.filePath(QStringLiteral("pasta"));
    }

    // The folder and its files as the administrator left them: the shared group's, 0664, the folder
    // 0775 or (the parameter) 02775.
    void share()
    {
        const std::string path = folder.toStdString();
        ASSERT_EQ(std::system(
                      ("chown -R 0:" + std::to_string(shared) + " '" + path + "' && chmod 0664 '" + path + "'/*")
                          .c_str()),
                  0);
        ASSERT_EQ(::chmod(path.c_str(), GetParam() ? 02775 : 0775), 0);
    }

    QTemporaryDir temp;
    QString folder;
};

// One member's session open (and then killed, its WAL left behind): the other opens and writes
// beside it and after it, and finds the first one's write.
TEST_P(SharedFolder, EachMemberOpensBesideAnotherMembersSessionAndAfterItWasKilled)
{
    erpdb::testing::copyDemoDatabase(folder);
    share();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = runAs(
        alice,
        [&] {
            static db::OwnedHandle h(erpdb::openDatabase(folder)); // held open until killed
            erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'ALICE' WHERE CODIGO_EMPRESA = 3");
        },
        true, ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the first member's session did not open";
    const fs::path file = fs::path(folder.toStdString()) / erpdb::dataFileName;
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(rightsOf(file.string() + suffix), (Rights{shared, 0664}));
    }
    EXPECT_EQ(exitOf(runAs(bob,
                           [&] {
                               if (nameIn(folder) != "ALICE")
                                   throw std::runtime_error("the first member's write is not seen");
                               writeAs(folder, "BOB");
                           })),
              0);
    ::kill(first, SIGKILL);
    EXPECT_EQ(exitOf(first), -SIGKILL);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(fs::exists(file.string() + "-wal")); // left by the killed session
    EXPECT_EQ(exitOf(runAs(bob,
                           [&] {
                               if (nameIn(folder) != "BOB")
                                   throw std::runtime_error("a write is lost");
                               writeAs(folder, "BOB 2");
                           })),
              0);
    EXPECT_EQ(exitOf(runAs(alice, [&] { writeAs(folder, "ALICE 2"); })), 0);
    EXPECT_EQ(rightsOf(file), (Rights{shared, 0664}));
}

// The WAL and shared memory a killed session of the last release left of its user's own group:
// another member is refused, told the files' group and the one they should have; their owner's next
// session gives them the database file's group, and from then on the other member opens the
// folder and finds the killed session's write.
TEST_P(SharedFolder, SideFilesLeftOfAMembersOwnGroupAreNamedAndPutRightByTheirOwner)
{
    erpdb::testing::copyDemoDatabase(folder);
    share();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = runAs(
        alice,
        [&] {
            static db::OwnedHandle h(erpdb::openDatabase(folder));
            erpdb::execute(h.get(), "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = 'ALICE' WHERE CODIGO_EMPRESA = 3");
        },
        true, ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(first, SIGKILL);
    exitOf(first);
    ::close(ready[0]);
    ::close(ready[1]);
    const std::string file = erpdb::mainFilePath(folder).toStdString();
    for (const char* suffix : {"-wal", "-shm"})
        ASSERT_EQ(::chown((file + suffix).c_str(), uid_t(-1), alice.primary), 0); // as the last release left them
    const fs::path said = temp.filePath(QStringLiteral("erro.txt")).toStdString();
    const pid_t child = fork();
    if (child == 0) {
        const int to = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(to, STDERR_FILENO);
        _exit(exitOf(runAs(bob, [&] { writeAs(folder, "BOB"); })));
    }
    EXPECT_EQ(exitOf(child), 1);
    std::string text;
    if (FILE* f = std::fopen(said.c_str(), "r")) {
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    const std::string group = "é do grupo " + std::to_string(alice.primary) + ", deveria ser do grupo "
        + std::to_string(shared) + ", o de kavro-erp.db";
    EXPECT_NE(text.find("kavro-erp.db-wal (" + testsupport::systemText(EACCES) + "; " + group + ")"), std::string::npos)
        << text;
    EXPECT_NE(text.find("kavro-erp.db-shm (" + testsupport::systemText(EACCES) + "; " + group + ")"), std::string::npos)
        << text;
    EXPECT_EQ(exitOf(runAs(alice,
                           [&] {
                               if (nameIn(folder) != "ALICE")
                                   throw std::runtime_error("the killed session's write is lost");
                               db::OwnedHandle h(erpdb::openDatabase(folder));
                               for (const char* suffix : {"-wal", "-shm"}) {
                                   struct stat st = {};
                                   if (::stat((file + suffix).c_str(), &st) != 0 || st.st_gid != shared)
                                       throw std::runtime_error(std::string(suffix) + " keeps its group");
                               }
                           })),
              0);
    EXPECT_EQ(exitOf(runAs(bob,
                           [&] {
                               if (nameIn(folder) != "ALICE")
                                   throw std::runtime_error("the killed session's write is lost");
                               writeAs(folder, "BOB");
                           })),
              0);
}

// A member upgrades a folder of the earlier layout: the one file, the empty erp.db and the folder of
// the earlier files are the group's as the earlier files were; the other member writes in it.
TEST_P(SharedFolder, TheUpgradeLeavesFilesEveryMemberWrites)
{
    const std::string fixture = std::string(KAVRO_SOURCE_DIR) + "/tests/erpdb/fixtures/pasta-ultima-versao.tar.xz";
    ASSERT_EQ(std::system(("tar -C '" + temp.path().toStdString() + "' -xJf '" + fixture + "' && mv '"
                           + temp.path().toStdString() + "/pasta-ultima-versao' '" + folder.toStdString() + "'")
                              .c_str()),
              0);
    share();
    EXPECT_EQ(exitOf(runAs(alice, [&] { writeAs(folder, "ALICE"); })), 0);
    const fs::path path = folder.toStdString();
    EXPECT_EQ(rightsOf(path / erpdb::dataFileName), (Rights{shared, 0664}));
    EXPECT_EQ(rightsOf(path / "erp.db"), (Rights{shared, 0664}));
    EXPECT_EQ(fs::file_size(path / "erp.db"), 0u);
    EXPECT_EQ(rightsOf(path / "arquivos-anteriores"), (Rights{shared, mode_t(GetParam() ? 02775 : 0775)}));
    EXPECT_EQ(exitOf(runAs(bob,
                           [&] {
                               if (nameIn(folder) != "ALICE")
                                   throw std::runtime_error("the upgrading member's write is not seen");
                               writeAs(folder, "BOB");
                           })),
              0);
}

// A user who owns the folder and the database file but is not of the file's group cannot give the
// WAL that group: refused, naming the group the files should have, before anything is written.
// In a folder with the set-group bit the files get the group from the folder: that session opens.
TEST_P(SharedFolder, WhereTheGroupCannotBeGivenTheRefusalNamesIt)
{
    erpdb::testing::copyDemoDatabase(folder);
    share();
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), alice.uid, shared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), GetParam() ? 02775 : 0775), 0);
    ASSERT_EQ(::chown(QFile::encodeName(erpdb::mainFilePath(folder)).constData(), alice.uid, shared), 0);
    const fs::path said = temp.filePath(QStringLiteral("erro.txt")).toStdString();
    const pid_t child = fork();
    if (child == 0) {
        const int to = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(to, STDERR_FILENO);
        _exit(exitOf(runAs(
            alice, [&] { writeAs(folder, "ALICE"); }, false)));
    }
    EXPECT_EQ(exitOf(child), GetParam() ? 0 : 1);
    std::string text;
    if (FILE* f = std::fopen(said.c_str(), "r")) {
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    if (GetParam()) {
        EXPECT_EQ(nameIn(folder), "ALICE");
        return;
    }
    EXPECT_NE(text.find("os arquivos kavro-erp.db-wal, kavro-erp.db-shm deveriam ser do grupo " + std::to_string(shared)
                        + ", o de kavro-erp.db"),
              std::string::npos)
        << text;
    EXPECT_EQ(nameIn(folder), "Transportadora Pampa Ltda.");
}

// The owner of the earlier files who is not of their group upgrades: without the set-group bit the
// one file could not be the group's, so the upgrade is refused naming the group and the folder is
// left as it was; with it the files get the group from the folder and the upgrade goes through.
TEST_P(SharedFolder, AnUpgradeThatCannotGiveTheGroupIsRefusedNamingIt)
{
    const std::string fixture = std::string(KAVRO_SOURCE_DIR) + "/tests/erpdb/fixtures/pasta-ultima-versao.tar.xz";
    ASSERT_EQ(std::system(("tar -C '" + temp.path().toStdString() + "' -xJf '" + fixture + "' && mv '"
                           + temp.path().toStdString() + "/pasta-ultima-versao' '" + folder.toStdString() + "'")
                              .c_str()),
              0);
    share();
    const std::string path = folder.toStdString();
    ASSERT_EQ(std::system(("chown -R " + std::to_string(alice.uid) + " '" + path + "'").c_str()), 0);
    ASSERT_EQ(::chmod(path.c_str(), GetParam() ? 02775 : 0775), 0);
    const fs::path said = temp.filePath(QStringLiteral("erro.txt")).toStdString();
    const pid_t child = fork();
    if (child == 0) {
        const int to = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(to, STDERR_FILENO);
        _exit(exitOf(runAs(
            alice, [&] { writeAs(folder, "ALICE"); }, false)));
    }
    EXPECT_EQ(exitOf(child), GetParam() ? 0 : 1);
    if (GetParam()) {
        EXPECT_EQ(rightsOf(fs::path(path) / erpdb::dataFileName), (Rights{shared, 0664}));
        EXPECT_EQ(nameIn(folder), "ALICE");
        return;
    }
    std::string text;
    if (FILE* f = std::fopen(said.c_str(), "r")) {
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    EXPECT_NE(text.find("kavro-erp.db não pode ser do grupo " + std::to_string(shared)), std::string::npos) << text;
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::EarlierLayout);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"KAVRO.db", "KAVRO_FIN.db", "KAVRO_FIS.db", "KAVRO_MAT.db", "KAVRO_NFE.db",
                                        "KAVRO_PCP.db", "KAVRO_PEC.db", "KAVRO_RH.db", "KAVRO_VEN.db", "attach.sql",
                                        "erp.db"}));
}

INSTANTIATE_TEST_SUITE_P(SetGroupBit, SharedFolder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithSetGid" : "WithoutSetGid"; });

} // namespace
