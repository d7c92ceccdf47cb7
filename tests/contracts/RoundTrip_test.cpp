// Every registered data class, filled from its metadata alone: written, read back, compared
// member by member, written again byte for byte; a fresh one writes only its required elements.
// Types of later catalogues join this test by registering.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SampleValues.h"
#include "platform/soap/SoapMessage.h"

namespace {

std::vector<const soap::ClassInfo*> registeredClasses()
{
    contractstest::registerAll();
    std::vector<const soap::ClassInfo*> out;
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types())
        if (r->type->typeKind == soap::TypeKind::Class)
            out.push_back(reinterpret_cast<const soap::ClassInfo*>(r->type));
    return out;
}

void requiredNames(const soap::ClassInfo& cls, std::vector<std::string>& out)
{
    if (cls.base)
        requiredNames(*cls.base, out);
    for (int i = 0; i < cls.memberCount; ++i) {
        const soap::MemberInfo& m = cls.members[i];
        if (m.marks & soap::mark::optional)
            continue;
        if (m.kind == soap::Kind::List && (m.marks & soap::mark::unbounded))
            continue; // an empty inline list has no element
        out.push_back(m.name);
    }
}

TEST(RoundTrip, EveryRegisteredClassWritesReadsAndRewritesUnchanged)
{
    const auto classes = registeredClasses();
    ASSERT_GE(classes.size(), 20u);
    for (const soap::ClassInfo* cls : classes) {
        SCOPED_TRACE(cls->head.name);
        std::unique_ptr<soap::TRemotable> sample = soap::makeSample(*cls);
        const std::string first = soap::writeObject(*sample);
        std::unique_ptr<soap::TRemotable> back = soap::readObject(first, *cls);
        ASSERT_EQ(&back->classInfo(), cls);
        EXPECT_EQ(soap::deepDifference(*sample, *back), "") << first;
        EXPECT_EQ(soap::writeObject(*back), first);
    }
}

TEST(RoundTrip, AFreshObjectOfEveryClassWritesOnlyItsRequiredElements)
{
    for (const soap::ClassInfo* cls : registeredClasses()) {
        SCOPED_TRACE(cls->head.name);
        std::unique_ptr<soap::TRemotable> fresh(cls->create());
        std::vector<std::string> expected;
        requiredNames(*cls, expected);
        const std::string xml = soap::writeObject(*fresh);
        EXPECT_EQ(contractstest::rootChildren(xml), expected) << xml;
        std::unique_ptr<soap::TRemotable> back = soap::readObject(xml, *cls);
        EXPECT_EQ(soap::writeObject(*back), xml);
    }
}

TEST(RoundTrip, SamplesOfPairedClassesValidateAgainstTheGeneratedSchemas)
{
    // A paired class has a global element of its name: its document is a schema instance.
    contractstest::registerAll();
    int checked = 0;
    for (const soap::TypeRegistration* r : soap::RemClassRegistry().types()) {
        if (r->type->typeKind != soap::TypeKind::Class || std::string(r->type->name) == r->xmlName)
            continue; // only element classes (registered under another internal name)
        const auto* cls = reinterpret_cast<const soap::ClassInfo*>(r->type);
        const soap::TypeRegistration* base = cls->base ? soap::RemClassRegistry().find(cls->base->head) : nullptr;
        if (cls->memberCount || !base || base->xmlName != r->xmlName)
            continue; // a second declaration of a type (no global element), not an element class
        if (cls->isHeader)
            continue;
        const bool test = r->units.front().rfind("Test", 0) == 0;
        const std::string xml = soap::writeObject(*soap::makeSample(*cls));
        EXPECT_EQ(contractstest::validateBody(xml, test ? TEST_XSD_DIR : CONTRACTS_XSD_DIR, cls->head.name), "") << xml;
        ++checked;
    }
    EXPECT_GE(checked, 5);
}

} // namespace
