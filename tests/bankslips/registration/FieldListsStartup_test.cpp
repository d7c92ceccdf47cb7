// The field map through the library's start-up and unloading, on fresh library contexts.
#include <gtest/gtest.h>

#include <QDir>

#include "bankslips/registration/UDeDadosParaJSON.h"
#include "library/Startup.h"
#include "support/LibraryFixture.h"

namespace {

void expectWholeLists()
{
    ASSERT_NE(bankslips::ListaCamposTitulo(), nullptr);
    ASSERT_NE(bankslips::ListaCamposImpressao(), nullptr);
    ASSERT_NE(bankslips::ListaCamposCedente(), nullptr);
    ASSERT_NE(bankslips::ListaCamposConta(), nullptr);
    ASSERT_NE(bankslips::ListaCamposConvenio(), nullptr);
    EXPECT_EQ(bankslips::ListaCamposTitulo()->count(), 58);
    EXPECT_EQ(bankslips::ListaCamposImpressao()->count(), 1);
    EXPECT_EQ(bankslips::ListaCamposCedente()->count(), 11);
    EXPECT_EQ(bankslips::ListaCamposConta()->count(), 10);
    EXPECT_EQ(bankslips::ListaCamposConvenio()->count(), 15);
    EXPECT_EQ(bankslips::ListaCamposTitulo()->key(0), "LOCAL_PAGAMENTO");
    EXPECT_EQ(bankslips::ListaCamposConvenio()->key(14), "ConvenioNossoNumeroBanco");
}

void expectNoLists()
{
    EXPECT_EQ(bankslips::ListaCamposTitulo(), nullptr);
    EXPECT_EQ(bankslips::ListaCamposImpressao(), nullptr);
    EXPECT_EQ(bankslips::ListaCamposCedente(), nullptr);
    EXPECT_EQ(bankslips::ListaCamposConta(), nullptr);
    EXPECT_EQ(bankslips::ListaCamposConvenio(), nullptr);
}

class FieldListsStartup : public testing_support::LibraryFixture {};

TEST_F(FieldListsStartup, FilledAtStartUpAndFreedAtUnloadingEachTime)
{
    expectNoLists();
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
        EXPECT_EQ(bankslips::ListaCamposTitulo(), titulo); // not doubled, not rebuilt
        expectWholeLists();
    }
    expectWholeLists();
    context.reset();
    expectNoLists();
}

} // namespace
