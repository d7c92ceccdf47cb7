// contracts-registry: runs the contract units' registrations as the library does at load and
// prints them, one tab-separated line per call; with --request IFACE OP, prints that operation's
// SOAP action and a request filled with sample values instead (credentials masked).
#include <cstring>
#include <exception>
#include <iostream>

#include "contracts/gen/Units.h"
#include "contracts/model/RegistryDump.h"

int main(int argc, char** argv)
{
    try {
        contracts::initializeUnits();
        if (argc == 4 && std::strcmp(argv[1], "--request") == 0) {
            const contracts::SampleRequest r = contracts::sampleRequest(argv[2], argv[3]);
            std::cout << "SOAPAction: \"" << r.soapAction << "\"\n" << r.message;
            return 0;
        }
        if (argc != 1) {
            std::cerr << "usage: contracts-registry [--request INTERFACE OPERATION]\n";
            return 2;
        }
        contracts::writeRegistrationLines(std::cout);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "contracts-registry: " << e.what() << '\n';
        return 1;
    }
}
