// The registry dump: one tab-separated line per registration call, and sample requests with
// their credentials masked; the contracts-registry tool prints the production units' dump.
#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/model/RegistryDump.h"
#include "platform/soap/SoapError.h"

namespace {

using namespace contractstest;

// Compares text output with what registration recorded, at three levels: the lines written for the
// registration calls, sample requests built by interface and operation name, and the separate
// command-line tool run as a child process. The first two read the process-wide registries, so
// registerAll has to run before them. The tool fills its own registries, and its output therefore
// shows nothing of the test units.
class RegistryDump : public testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }
};

TEST_F(RegistryDump, OneTabSeparatedLinePerCall)
{
    std::ostringstream out;
    contracts::writeRegistrationLines(out);
    const std::string text = out.str();
    // Empty arguments keep their place: the two tabs before the line end stand for two empty
    // fields, so column positions stay fixed.
    EXPECT_NE(text.find("TestFreight\tRegisterInterface\tICargasTeste\thttp://tempuri.org/\tutf-8\t\t\n"),
              std::string::npos);
    EXPECT_NE(text.find("TestFreight\tRegisterInvokeOptions\tICargasTeste\tioDocument\n"), std::string::npos);
    EXPECT_NE(text.find("TestFreight\tRegisterParamInfo\tICargasTeste\tAgruparCargas\tProtocoloCargas\t\t"
                        "[Namespace=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\", "
                        "ArrayItemName=\"int\"]\tnillable\n"),
              std::string::npos);
    EXPECT_NE(text.find(
                  "TestCopy\tRegisterHeaderClass\tIWsCopiaTeste\tSoapLogin_Element\tSoapLogin\thttp://tempuri.org/"
                  "\thmtAll\tFalse\n"),
              std::string::npos);
    EXPECT_NE(text.find("TestFreight\tRegisterXSClass\tCarga_Element\thttp://schemas.datacontract.org/2004/07/"
                        "Dominio.ObjetosDeValor.Embarcador.Carga\tCarga_Element\tCarga\tFalse\tocDefault\n"),
              std::string::npos);
    std::istringstream lines(text);
    // Two tabs mean at least three fields, here the unit, the call and a first argument.
    for (std::string line; std::getline(lines, line);)
        EXPECT_GE(std::count(line.begin(), line.end(), '\t'), 2) << line;
}

TEST_F(RegistryDump, SampleRequestsMaskCredentials)
{
    const contracts::SampleRequest r = contracts::sampleRequest("ICargasTeste", "EnviarArquivo");
    EXPECT_EQ(r.soapAction, "http://tempuri.org/ICargasTeste/EnviarArquivo");
    EXPECT_NE(r.message.find("<ns1:token>****</ns1:token>"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("<ns1:arquivo>AQE=</ns1:arquivo>"), std::string::npos) << r.message;

    const contracts::SampleRequest copy = contracts::sampleRequest("IWsCopiaTeste", "Copiar");
    // Masking goes by parameter, not by message: login keeps its sample value while senha beside
    // it is starred.
    EXPECT_NE(copy.message.find("<ns1:login>x1</ns1:login><ns1:senha>****</ns1:senha>"), std::string::npos)
        << copy.message;
    // The stars are still valid content for the element, so the masked message passes its schema.
    EXPECT_EQ(validateBody(copy.message, TEST_XSD_DIR, "sample-copiar"), "");

    const contracts::SampleRequest cep = contracts::sampleRequest("ICepTeste", "ConsultaCep");
    // The mask also applies where the value carries an xsi:type attribute and no prefix.
    EXPECT_NE(cep.message.find("<pHashAut xsi:type=\"xsd:string\">****</pHashAut>"), std::string::npos) << cep.message;

    // An operation missing from a known interface and an interface that is not registered both
    // throw.
    EXPECT_THROW(contracts::sampleRequest("ICargasTeste", "Nada"), soap::Error);
    EXPECT_THROW(contracts::sampleRequest("INada", "Nada"), soap::Error);
}

TEST_F(RegistryDump, TheToolPrintsTheProductionUnits)
{
    const std::string tool = std::string(KAVRO_BINARY_DIR) + "/contracts/tool/contracts-registry";
    // Starts at a value that is neither of the expected exit codes, so a run that never sets it
    // fails the check.
    int status = -1;
    const std::string out = run("'" + tool + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("TestFreight"), std::string::npos); // the tool runs the production list only
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_GE(std::count(line.begin(), line.end(), '\t'), 2) << line;
    // The exit code tells the two failures apart: 1 for a request naming an unknown interface, 2
    // for an option the tool does not know.
    run("'" + tool + "' --request INada op", &status);
    EXPECT_EQ(status, 1);
    run("'" + tool + "' --bogus", &status);
    EXPECT_EQ(status, 2);
}

} // namespace
