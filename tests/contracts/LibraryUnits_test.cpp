// The library's unit initialisations: the contract units register once each, in one explicit
// list, without any QApplication; finalisation only steps the guards back.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "contracts/gen/Units.h"
#include "library/Startup.h"

namespace {

// Reads each unit's count before, between and after the calls into the library. The count works as
// a guard: initialising raises it by one each time and finalising lowers it by one, so the two
// kinds of call have to pair up. The test depends on starting in a process where nothing has
// registered yet, since the first loop expects 0.
const char* const units[] = {"WS_CEP",
                             "WSIntegracaoRavex",
                             "WSIntegracaoSafeTrace",
                             "WSCargas",
                             "WSNFe",
                             "WSCTe",
                             "WSMDFe",
                             "InvoiceCareServices1",
                             "WS_MDE",
                             "U_RoterizacaoVisilogWS",
                             "ApisulLog",
                             "WS_PamCard",
                             "U_AverbacaoSeguroATM",
                             "U_WSIntegracaoCTF"};

TEST(LibraryUnits, RegisterWithoutAnApplicationAndOnlyOnce)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    for (const char* u : units)
        EXPECT_EQ(contracts::unitCount(u), 0) << u;
    kavro::initializeUnits();
    for (const char* u : units)
        EXPECT_EQ(contracts::unitCount(u), 1) << u;
    // Takes the count from 1 to 2, which is why two finalizeUnits calls follow before the last
    // loop expects 0 again.
    kavro::initializeUnits();
    EXPECT_EQ(contracts::unitCount("WSCargas"), 2);
    kavro::finalizeUnits();
    kavro::finalizeUnits();
    for (const char* u : units)
        EXPECT_EQ(contracts::unitCount(u), 0) << u;
}

} // namespace
