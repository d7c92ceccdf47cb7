// The field map through the library's start-up and unloading, on fresh library contexts.
#include <gtest/gtest.h>

#include <QDir>

#include "bankslips/registration/UDeDadosParaJSON.h"
#include "library/Startup.h"
#include "support/LibraryFixture.h"

namespace {

// The five lists with the number of entries each holds.
struct Counted {
    // The accessor is stored, not the list it returns, because the lists appear and vanish with
    // the library. Each check calls it again and sees the present state.
    const bankslips::FieldList* (*list)();
    int count;
};
constexpr Counted lists[] = {{&bankslips::ListaCamposTitulo, 58},
                             {&bankslips::ListaCamposImpressao, 1},
                             {&bankslips::ListaCamposCedente, 11},
                             {&bankslips::ListaCamposConta, 10},
                             {&bankslips::ListaCamposConvenio, 15}};

// A null list ends this helper at the ASSERT, before count() would dereference it. It does not end
// the calling test, which goes on with its next statement.
void expectWholeLists()
{
    for (const Counted& l : lists) {
        ASSERT_NE(l.list(), nullptr);
        EXPECT_EQ(l.list()->count(), l.count);
    }
    EXPECT_EQ(bankslips::ListaCamposTitulo()->key(0), "LOCAL_PAGAMENTO");
    EXPECT_EQ(bankslips::ListaCamposConvenio()->key(14), "ConvenioNossoNumeroBanco");
}

void expectNoLists()
{
    for (const Counted& l : lists)
        EXPECT_EQ(l.list(), nullptr);
}

class FieldListsStartup : public testing_support::LibraryFixture {};

TEST_F(FieldListsStartup, FilledAtStartUpAndFreedAtUnloadingEachTime)
{
    expectNoLists();
    // Rounds two and three show that freeing leaves a state from which the lists can be filled
    // again.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        makeContext();
        kavro::startUp(*context);
        expectWholeLists();
        context.reset(); // the library unloads
        expectNoLists();
    }
}

TEST_F(FieldListsStartup, FilledBeforeAFailingStartUpBlockAndFreedAllTheSame)
{
    makeContext();
    // A directory bearing the file's name cannot be read as a file. It must exist before startUp,
    // which is expected to throw because of it.
    ASSERT_TRUE(QDir(hostDir.path()).mkdir("traducaodevexpress.ini")); // unreadable translation file
    EXPECT_THROW(kavro::startUp(*context), std::exception);
    expectWholeLists();
    context.reset();
    expectNoLists();
}

TEST_F(FieldListsStartup, AContextStartedInsideAnotherLeavesItsListsAlone)
{
    makeContext();
    kavro::startUp(*context);
    const bankslips::FieldList* titulo = bankslips::ListaCamposTitulo();
    {
        shell::LibraryContext inner{shell::LibraryContext::Services{}};
        kavro::startUp(inner);
        // The same address shows that the inner start-up kept the outer context's list. The check
        // after the block shows that the inner unloading freed nothing.
        EXPECT_EQ(bankslips::ListaCamposTitulo(), titulo); // not doubled, not rebuilt
        expectWholeLists();
    }
    expectWholeLists();
    context.reset();
    expectNoLists();
}

} // namespace
